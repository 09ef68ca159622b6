/*
 * Lets the operator view and change the stored card key. Showing reads the setting through the
 * base class and puts its numeric value in the edit box; OK checks the typed text, stores its
 * normalised form and accepts. The dialog is built without a control, so only the setting is read
 * and written, never a card. Invalid text ends an action by throwing CardKeyError, which the
 * guarded wrapper reports.
 */
#include "app/card/CardKey.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>

#include "app/widgets/SkinnedMessageBox.h"

namespace lumo::app {

TfrmCardKey::TfrmCardKey(QWidget* parent)
    : CardDialog("frmCardKey", 50, nullptr, ShowingFails::StayOpen, parent) {
    lblCardKey = new QLabel(LANG(49), this);
    lblCardKey->setObjectName(QStringLiteral("lblCardKey"));
    lblCardKey->setWordWrap(true);
    lblFPCardKey = new QLabel(LANG(50), this);
    lblFPCardKey->setObjectName(QStringLiteral("lblFPCardKey"));
    edtCardKey = new QLineEdit(QStringLiteral("0"), this);
    edtCardKey->setObjectName(QStringLiteral("edtCardKey"));
    edtCardKey->setMaxLength(kCardKeyDigits);
    // Whole numbers only: digits, no sign, no decimal point.
    edtCardKey->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,6}")), edtCardKey));
    edtCardKey->setAlignment(Qt::AlignRight);
    lblFPCardKey->setBuddy(edtCardKey);
    btnOK = button("btnOK", 42, ButtonRole::Default);
    btnCancel = button("btnCancel", 14, ButtonRole::Cancel);

    auto* field = new QHBoxLayout;
    field->addWidget(lblFPCardKey);
    field->addWidget(edtCardKey, 1);
    frame()->setSpacing(12);
    frame()->addWidget(lblCardKey);
    frame()->addLayout(field);
    addButtonRow({}, {btnOK, btnCancel});
    setFixedSize(420, 170);

    connect(btnOK, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { btnOKClick(); }); });
}

void TfrmCardKey::applyTexts(const LanguageTable& table) {
    lblCardKey->setText(table.text(49));
    lblFPCardKey->setText(table.text(50));
    btnOK->setText(table.text(42));
    btnCancel->setText(table.text(14));
}

void TfrmCardKey::showEvent(QShowEvent* event) {
    // Centred on the desktop.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // The move happens before the base handler, so FormShow runs with the dialog already placed.
    CardDialog::showEvent(event);
}

void TfrmCardKey::FormShow() {
    readCardKey();
    const QString stored = storedCardKey();
    const std::optional<int> value = cardKeyEditValue(stored);
    if (!value) {
        // The box is cleared before the throw, so after the error the operator starts from an
        // empty field.
        edtCardKey->clear();
        edtCardKey->setFocus();
        throw CardKeyError("The stored FP card key \"" + stored.toStdString() +
                           "\" is not a number of up to 6 digits. Type the card key again and "
                           "click Change.");
    }
    // Showing the parsed number drops leading zeros, so a stored "000042" appears as 42.
    edtCardKey->setText(QString::number(*value));
    edtCardKey->selectAll();
    edtCardKey->setFocus();
}

void TfrmCardKey::btnOKClick() {
    const QString typed = edtCardKey->text().trimmed();
    if (typed.isEmpty()) {
        SkinnedMessageBox::error(this, LANG(50) + QLatin1Char(' ') + LANG(46));
        edtCardKey->setFocus();
        return;
    }
    const std::optional<int> value = cardKeyEditValue(typed);
    if (!value)
        throw CardKeyError("\"" + typed.toStdString() +
                           "\" is not a card key: type up to 6 digits.");
    // The number is stored, not the typed text: leading zeros go.
    WriteCardKeySetting(storedCardKeyText(*value));
    SkinnedMessageBox::information(this, LANG(51));
    // accept runs only when the write returned normally; a throwing write leaves the dialog open.
    accept();
}

}  // namespace lumo::app
