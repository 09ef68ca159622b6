/*
 * Paints a QLabel's pixmap itself. A disabled label would draw it greyed, so this keeps the photo
 * in full colour.
 */
#include "app/widgets/PhotoView.h"

#include <QPainter>
#include <QStyleOption>

namespace lumo::app {

void PhotoView::paintEvent(QPaintEvent* event) {
    const QPixmap picture = pixmap();
    if (picture.isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    // The widget background is drawn as enabled, and the pixmap is drawn directly, centred at its
    // device-independent size, so a high-DPI pixmap shows at its logical size.
    option.state |= QStyle::State_Enabled;
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    const QRect target = QStyle::alignedRect(layoutDirection(), Qt::AlignCenter,
                                             picture.deviceIndependentSize().toSize(), rect());
    painter.drawPixmap(target, picture);
}

}  // namespace lumo::app
