/*
 * Paints a signal as a circle: its colour when lit, grey otherwise, with the state mirrored in its
 * accessible description.
 */
#include "tools/lumoscanner/SignalLamp.h"

#include <QPainter>

namespace lumo::scanner {

SignalLamp::SignalLamp(QColor litColour, QWidget* parent) : QWidget(parent), m_colour(litColour) {
    setAccessibleDescription(QStringLiteral("off"));
}

void SignalLamp::setLit(bool lit) {
    // An unchanged state returns early, so repeated sensor ticks do not repaint.
    if (lit == m_lit) return;
    m_lit = lit;
    setAccessibleDescription(lit ? QStringLiteral("on") : QStringLiteral("off"));
    update();
}

void SignalLamp::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The largest circle that fits, less 2 px for the outline: 16 x 16 gives 14.
    const int side = std::min(width(), height()) - 2;
    const QRectF circle((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    p.setPen(QPen(QColor(70, 70, 70), 1));
    p.setBrush(m_lit ? m_colour : QColor(190, 190, 190));
    p.drawEllipse(circle);
}

}  // namespace lumo::scanner
