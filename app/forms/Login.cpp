/*
 * Builds and runs the login dialog: a painted banner above one password box and two buttons. The
 * dialog will not end until LoginState has accepted a password or Cancel is pressed: done and
 * closeEvent both check this. The first show creates the other dialogs through the factory and
 * adds them to the language targets after this dialog and the main form. It then reads the
 * language for all of those targets. Login presses go to LoginState::checkLogin.
 */
#include "app/forms/Login.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/LumoHost.h"
#include "app/widgets/KestrelSkin.h"
#include "app/widgets/SkinnedMessageBox.h"

namespace lumo::app {

namespace {
// Both the layout's top margin and the fixed height add to this, so the rows start 24 pixels below
// the banner and the window is 178 + 122 = 300 pixels tall.
constexpr int kBannerHeight = 178;
constexpr int kPasswordLength = 10;
}  // namespace

TfrmLogin::TfrmLogin(const LoginNeeds& needs)
    : QDialog(needs.mainWindow), m_needs(needs), m_languageTargets{this, needs.mainForm} {
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(applicationTitle());
    setModal(true);
    // The main window is not on screen yet: the dialog is centred on the screen.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    lblVersion = new QLabel(QStringLiteral("ver 2.0.0 "), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setStyleSheet(
        QStringLiteral("color: #dce9f7; background: transparent; font-size: 8pt;"));

    lblPassword = new QLabel(QStringLiteral("Password :"), this);
    lblPassword->setObjectName(QStringLiteral("lblPassword"));
    edtPassword = new QLineEdit(this);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->setMaxLength(kPasswordLength);
    edtPassword->setMinimumWidth(170);
    lblPassword->setBuddy(edtPassword);
    btnOk = new QPushButton(QStringLiteral("Login"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    // Enter in the password box presses Login; Cancel is not auto-default, so focusing it does not
    // take Enter.
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnOk->setMinimumWidth(88);
    btnCancel->setMinimumWidth(88);
    btnOk->setAutoDefault(true);
    btnCancel->setAutoDefault(false);

    auto* fields = new QHBoxLayout;
    fields->addStretch(1);
    fields->addWidget(lblPassword);
    fields->addSpacing(6);
    fields->addWidget(edtPassword);
    fields->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addSpacing(8);
    buttons->addWidget(btnCancel);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    // The banner is painted rather than laid out, so the margin is what keeps the rows clear of
    // it.
    layout->setContentsMargins(24, kBannerHeight + 24, 24, 14);
    layout->setSpacing(14);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->addStretch(1);

    setFixedSize(500, kBannerHeight + 122);
    lblVersion->adjustSize();
    // Right-aligned 30 pixels from the edge; FormShow places it again once its text, and so its
    // width, changes.
    lblVersion->move(width() - lblVersion->width() - 30, 18);

    connect(btnOk, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { btnOkClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &TfrmLogin::btnCancelClick);
}

void TfrmLogin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Without this flag, a second show would create the dialogs again and append duplicate
    // targets.
    if (m_shown) return;
    m_shown = true;
    guarded(this, [this] { FormShow(); });
}

void TfrmLogin::FormShow() {
    lblVersion->setText(QString::fromLatin1(kVersionText));
    lblVersion->adjustSize();
    lblVersion->move(width() - lblVersion->width() - 30, 18);
    edtPassword->setFocus();
    // Kestrel's other dialogs live from here until the program ends; the card dialogs work
    // through the main window's control.
    m_needs.dialogs =
        m_needs.forms.createDialogs(this, {m_needs.control, m_login, m_languageTargets});
    const LanguageTargets& made = m_needs.dialogs.languageTargets;
    // For example, {this, main form} becomes {this, main form, then the created dialogs in their
    // own order}.
    m_languageTargets.insert(m_languageTargets.end(), made.begin(), made.end());
    ReadDefaultLanguage(m_languageTargets, m_needs.control);
}

void TfrmLogin::applyLanguage(const LanguageTable& table) {
    lblPassword->setText(table.text(35) + QStringLiteral(":"));
    btnOk->setText(table.text(36));
    btnCancel->setText(table.text(37));
}

void TfrmLogin::btnOkClick() {
    switch (m_login.checkLogin(edtPassword->text())) {
        case LoginState::LoginResult::Accepted:
            // Once a password is accepted, closeEvent lets the close through and ends the dialog,
            // so exec returns Accepted.
            close();
            return;
        case LoginState::LoginResult::Empty:
        case LoginState::LoginResult::Wrong:
            // Both Empty and Wrong show message 38; the typed text stays in the box.
            SkinnedMessageBox::error(parentWidget(), LANG(38));
            edtPassword->setFocus();
            return;
    }
}

void TfrmLogin::btnCancelClick() {
    // This is set before done so that the dialog can end as Rejected.
    m_cancelled = true;
    QDialog::done(QDialog::Rejected);
}

void TfrmLogin::done(int result) {
    // Escape, the window's close button or any other way out waits for an accepted password.
    if (!m_login.isAccepted() && !m_cancelled) return;
    // Once a password is accepted, every way out of the dialog yields Accepted.
    QDialog::done(m_login.isAccepted() ? QDialog::Accepted : result);
}

void TfrmLogin::closeEvent(QCloseEvent* event) {
    if (!m_login.isAccepted() && !m_cancelled) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
    // If the base handler left the dialog visible, it is ended here with the result that matches
    // the login state.
    if (isVisible()) QDialog::done(m_login.isAccepted() ? QDialog::Accepted : QDialog::Rejected);
}

void TfrmLogin::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF banner(0, 0, width(), kBannerHeight);
    QLinearGradient sky(banner.topLeft(), banner.bottomRight());
    sky.setColorAt(0, QColor(0x16, 0x3d, 0x73));
    sky.setColorAt(1, QColor(0x3a, 0x7b, 0xc8));
    p.fillRect(banner, sky);

    // Background picture: ridges of a fingerprint fading out to the right.
    p.save();
    p.setClipRect(banner);
    const QPointF core(width() - 95, kBannerHeight * 0.62);
    // There are 13 arcs with radii from 14 to 128 and alpha from 46 down to 22, so the outer rings
    // are fainter. Angles are in sixteenths of a degree: starts cycle through 20, 27 and 34
    // degrees, and spans through 250, 238, 226 and 214 degrees.
    for (int i = 0; i < 13; ++i) {
        const double r = 14 + i * 9.5;
        QPen pen(QColor(255, 255, 255, 46 - i * 2), 3.2);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        const QRectF arc(core.x() - r, core.y() - r * 1.2, 2 * r, 2.4 * r);
        p.drawArc(arc, (20 + (i % 3) * 7) * 16, (250 - (i % 4) * 12) * 16);
    }
    p.restore();

    // Logo and the product name in raised lettering.
    p.drawPixmap(QPointF(30, 30), kestrelPixmap(QStringLiteral("logo"), 58));
    QFont small = font();
    small.setPointSizeF(9.5);
    small.setBold(true);
    small.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    p.setFont(small);
    p.setPen(QColor(0xdc, 0xe9, 0xf7));
    p.drawText(QPointF(104, 46), QStringLiteral("VANTOR"));

    QFont big = font();
    big.setPointSize(30);
    big.setBold(true);
    QPainterPath name;
    name.addText(QPointF(102, 90), big, QStringLiteral("Kestrel"));
    // Shadow copies sit 4 down to 1 pixels away with alpha 170 down to 95, so the nearer and
    // lighter copies are painted over the farther ones.
    for (int depth = 4; depth >= 1; --depth) {
        p.fillPath(name.translated(depth, depth), QColor(0x0b, 0x22, 0x45, 70 + depth * 25));
    }
    QLinearGradient face(0, 55, 0, 92);
    face.setColorAt(0, QColor(0xff, 0xff, 0xff));
    face.setColorAt(1, QColor(0xc9, 0xdc, 0xf3));
    p.fillPath(name, face);
    p.setPen(QPen(QColor(0x0b, 0x22, 0x45, 120), 0.8));
    p.drawPath(name);

    QFont tag = font();
    tag.setPointSizeF(9.5);
    p.setFont(tag);
    p.setPen(QColor(0xe6, 0xef, 0xfa));
    p.drawText(QPointF(104, 118), QStringLiteral("Fingerprint identification and person records"));

    QFont print = font();
    print.setPointSizeF(7.5);
    p.setFont(print);
    p.setPen(QColor(0xb8, 0xcd, 0xe8));
    p.drawText(QRectF(30, kBannerHeight - 30, width() - 60, 18), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("© 2026 Vantor Systems. Authorised personnel only."));

    // The white lower half with a thin accent line.
    const QRectF lower(0, kBannerHeight, width(), height() - kBannerHeight);
    p.fillRect(lower, QColor(0xff, 0xff, 0xff));
    // The accent line is painted after the white fill so that it lies on top of it.
    p.fillRect(QRectF(0, kBannerHeight, width(), 3), QColor(0xf0, 0xb4, 0x29));
}

}  // namespace lumo::app
