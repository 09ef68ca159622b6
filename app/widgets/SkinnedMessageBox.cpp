/*
 * Shows every message through show(). show first replaces a blank error text with LANG(91). It
 * then hands the box to an installed Responder if there is one, uses QMessageBox for PlainError,
 * and otherwise builds the skinned dialog in execSkinned. The Responder is one function-local
 * static that all calls share. The file also holds the wait cursor and the guarded helpers, which
 * turn exceptions thrown by handlers into unhandled-error boxes.
 */
#include "app/widgets/SkinnedMessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "app/core/BoxButtonTexts.h"
#include "app/core/DatabaseError.h"
#include "app/core/LanguageTable.h"
#include "app/widgets/KestrelSkin.h"

namespace lumo::app {

namespace {

// A function-local static, empty until setResponder installs one, so the boxes are shown by
// default.
SkinnedMessageBox::Responder& responder() {
    static SkinnedMessageBox::Responder r;
    return r;
}

// The texts of the table use "\n\r" and "\r\n" for line breaks; a label wants "\n".
QString displayText(QString text) {
    // "\r\n" is replaced first so the pair becomes a single break, then "\n\r", then any lone
    // "\r". For example, "a\n\rb" becomes "a\nb".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

bool execSkinned(QWidget* parent, SkinnedMessageBox::Kind kind, const QString& text) {
    using Kind = SkinnedMessageBox::Kind;
    // The dialog lives on the stack, and every widget is parented to it, so all of them go when
    // execSkinned returns.
    QDialog box(parent);
    box.setObjectName(QStringLiteral("SkinnedMessageBox"));
    box.setWindowTitle(applicationTitle());
    box.setModal(true);

    auto* icon = new QLabel(&box);
    const char* iconName = kind == Kind::Confirmation  ? "question"
                           : kind == Kind::Information ? "information"
                                                       : "error";
    icon->setPixmap(kestrelPixmap(QString::fromLatin1(iconName), 40));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    auto* message = new QLabel(displayText(text), &box);
    message->setObjectName(QStringLiteral("messageText"));
    message->setWordWrap(true);
    // PlainText keeps a message containing "<" from being read as rich text.
    message->setTextFormat(Qt::PlainText);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message->setMinimumWidth(260);
    message->setMaximumWidth(460);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(20, 20, 24, 18);
    body->setSpacing(16);
    body->addWidget(icon, 0, Qt::AlignTop);
    body->addWidget(message, 1);

    // The button captions come from the control's language file, so they match the language the
    // control uses.
    const BoxButtonTexts captions = boxButtonTexts(languageTable().controlLanguageFile());
    auto* buttons = new QFrame(&box);
    buttons->setObjectName(QStringLiteral("messageButtons"));
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(16, 10, 16, 10);
    row->addStretch(1);
    if (kind == Kind::Confirmation) {
        auto* yes = new QPushButton(captions.yes, buttons);
        yes->setObjectName(QStringLiteral("btnYes"));
        auto* no = new QPushButton(captions.no, buttons);
        no->setObjectName(QStringLiteral("btnNo"));
        yes->setMinimumWidth(80);
        no->setMinimumWidth(80);
        QObject::connect(yes, &QPushButton::clicked, &box, &QDialog::accept);
        QObject::connect(no, &QPushButton::clicked, &box, &QDialog::reject);
        row->addWidget(yes);
        row->addWidget(no);
        yes->setDefault(true);
        yes->setFocus();
    } else {
        auto* ok = new QPushButton(captions.ok, buttons);
        ok->setObjectName(QStringLiteral("btnOK"));
        ok->setMinimumWidth(80);
        QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
        row->addWidget(ok);
        ok->setDefault(true);
        ok->setFocus();
    }

    auto* layout = new QVBoxLayout(&box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(body);
    layout->addWidget(buttons);
    // The dialog is fixed at its computed size, so the word-wrapped text cannot be resized out of
    // shape.
    box.setFixedSize(box.sizeHint());
    // Only Yes or OK accept. No and closing the window reject, so they give false.
    return box.exec() == QDialog::Accepted;
}

}  // namespace

void SkinnedMessageBox::setResponder(Responder r) { responder() = std::move(r); }

bool SkinnedMessageBox::show(QWidget* parent, Kind kind, const QString& givenText) {
    // This treats Error, PlainError and UnhandledError as errors.
    const bool error = kind != Kind::Information && kind != Kind::Confirmation;
    const QString text = error && givenText.trimmed().isEmpty() ? LANG(91) : givenText;
    // The responder receives the text after the LANG(91) substitution, and its answer stands in
    // for the user's.
    if (responder()) return responder()(kind, text);
    if (kind == Kind::PlainError) {
        // PlainError has no parent and always returns true.
        QMessageBox::critical(nullptr, applicationTitle(), text, QMessageBox::Ok);
        return true;
    }
    return execSkinned(parent, kind, text);
}

void SkinnedMessageBox::error(QWidget* parent, const QString& text) {
    show(parent, Kind::Error, text);
}

void SkinnedMessageBox::information(QWidget* parent, const QString& text) {
    show(parent, Kind::Information, text);
}

bool SkinnedMessageBox::confirm(QWidget* parent, const QString& text) {
    return show(parent, Kind::Confirmation, text);
}

void SkinnedMessageBox::showPlainError(const QString& text) {
    show(nullptr, Kind::PlainError, text);
}

void SkinnedMessageBox::showUnhandledError(QWidget* parent, const QString& text) {
    show(parent, Kind::UnhandledError, text);
}

WaitCursor::WaitCursor(int shape) {
    // The int is cast to Qt::CursorShape, so any value must be a valid shape.
    QApplication::setOverrideCursor(QCursor(static_cast<Qt::CursorShape>(shape)));
}

WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }

QString unreachableText(const ConnectionLostError& error, const QString& followUp) {
    // What the user needs first; where the server is and the client library's reason (for
    // whoever looks after the server) after a blank line.
    QString text = LANG(87);
    // The parts are joined with "\n\r" as the language table writes its breaks, and displayText
    // turns them into "\n". The layout is LANG(87), followUp when given, a blank line, where(),
    // and then each non-blank reason line trimmed.
    if (!followUp.isEmpty()) text += QStringLiteral("\n\r") + followUp;
    text += QStringLiteral("\n\r\n\r") + QString::fromStdString(error.where());
    const QStringList reason = QString::fromStdString(error.reason()).split(QLatin1Char('\n'));
    for (const QString& line : reason)
        if (!line.trimmed().isEmpty()) text += QStringLiteral("\n\r") + line.trimmed();
    return text;
}

void guarded(QWidget* parent, const std::function<void()>& action) {
    try {
        action();
    } catch (const ConnectionLostError& e) {
        SkinnedMessageBox::showUnhandledError(parent, unreachableText(e));
    } catch (const std::exception& e) {
        SkinnedMessageBox::showUnhandledError(parent, QString::fromUtf8(e.what()));
    }
}

void rejectSoon(QDialog* dialog) {
    // The queued call runs reject after the event in progress has finished, not inside it.
    QMetaObject::invokeMethod(
        dialog, [dialog] { dialog->reject(); }, Qt::QueuedConnection);
}

void guardedOrRejectSoon(QDialog* dialog, const std::function<void()>& action) {
    // guarded catches the error, so this flag, set only when action returns normally, is the only
    // way to know it failed.
    bool done = false;
    guarded(dialog, [&] {
        action();
        done = true;
    });
    if (!done) rejectSoon(dialog);
}

}  // namespace lumo::app
