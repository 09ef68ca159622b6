/*
 * Builds the frame that the card dialogs share. The constructor sets up the modal column, and the
 * helpers create widgets owned by the dialog and place them in that column. showEvent runs the
 * subclass's FormShow inside an error guard, which the ShowingFails value chooses. The card-key
 * helpers are meant to be called in order: readCardKey stores the text at showing time,
 * cardKeyDigits parses it when an action runs, and loadCardKey or loadNewCardKey hands the digits
 * to the control.
 */
#include "app/card/CardDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/LumoHost.h"
#include "app/widgets/SkinnedMessageBox.h"

namespace lumo::app {

namespace {
// This is a minimum, not a fixed width, so a translated caption that is longer still widens its
// button.
constexpr int kButtonWidth = 88;
}

CardDialog::CardDialog(const char* objectName, int titleKey, LumoHost* control,
                       ShowingFails onFailure, QWidget* parent)
    : QDialog(parent),
      m_titleKey(titleKey),
      m_control(control),
      m_onFailure(onFailure),
      m_frame(new QVBoxLayout(this)) {
    setObjectName(QString::fromLatin1(objectName));
    setModal(true);
    // This uses the table loaded at construction; applyLanguage sets the title again from
    // m_titleKey when the language changes.
    setWindowTitle(LANG(titleKey));
    m_frame->setContentsMargins(18, 16, 18, 14);
    m_frame->setSpacing(8);
}

void CardDialog::applyLanguage(const LanguageTable& table) {
    setWindowTitle(table.text(m_titleKey));
    applyTexts(table);
}

void CardDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only dialogs made with Close are rejected when FormShow throws; the others stay open with
    // whatever FormShow set before the error.
    if (m_onFailure == ShowingFails::Close)
        guardedOrRejectSoon(this, [this] { FormShow(); });
    else
        guarded(this, [this] { FormShow(); });
}

QPushButton* CardDialog::button(const char* name, int key, ButtonRole role) {
    auto* button = new QPushButton(LANG(key), this);
    button->setObjectName(QString::fromLatin1(name));
    button->setMinimumWidth(kButtonWidth);
    if (role == ButtonRole::Default) button->setDefault(true);
    if (role == ButtonRole::Cancel) {
        // Cancel never becomes the auto-default button, so Enter in a field reaches the Default
        // button. Its click is wired here, so subclasses never connect Cancel themselves.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    }
    return button;
}

QHBoxLayout* CardDialog::addButtonRow(std::initializer_list<QWidget*> left,
                                      std::initializer_list<QPushButton*> buttons) {
    auto* row = new QHBoxLayout;
    for (QWidget* widget : left) row->addWidget(widget);
    // The stretch takes the free space, keeping the left widgets at the left edge and the buttons
    // at the right.
    row->addStretch(1);
    for (QPushButton* button : buttons) row->addWidget(button);
    m_frame->addLayout(row);
    return row;
}

void CardDialog::addSteps(std::initializer_list<QLabel**> labels, int firstKey) {
    int n = 0;
    for (QLabel** label : labels) {
        *label = new QLabel(LANG(firstKey + n), this);
        (*label)->setObjectName(QStringLiteral("lbl%1").arg(n + 1));
        (*label)->setWordWrap(true);
        m_frame->addWidget(*label);
        ++n;
    }
}

QLabel* CardDialog::statusLine(int key) {
    auto* line = new QLabel(LANG(key), this);
    line->setObjectName(QStringLiteral("lblStatus"));
    line->setWordWrap(true);
    line->setVisible(false);
    return line;
}

QPlainTextEdit* CardDialog::templateMemo() {
    auto* memo = new QPlainTextEdit(this);
    memo->setObjectName(QStringLiteral("mmFP"));
    memo->setVisible(false);
    return memo;
}

LumoHost* CardDialog::controlOrClose() {
    // The null pointer is still returned, so the caller must test it. The rejection does not stop
    // the rest of FormShow.
    if (!m_control) rejectSoon(this);
    return m_control;
}

void CardDialog::keepTemplate(QPlainTextEdit* memo, bool produced,
                              const std::function<QString()>& producedTemplate) {
    // After a failed control dialog, producedTemplate is never called and the memo keeps its old
    // text.
    if (!produced) {
        rejectSoon(this);
        return;
    }
    memo->clear();
    memo->setPlainText(producedTemplate());
}

void CardDialog::readCardKey() { m_cardKey = ReadCardKeySetting(); }

void CardDialog::loadCardKey(const CardKeyDigits& key) {
    // Precondition: m_control is not null. Every card dialog tests control() before loading a key.
    m_control->Set6FPCardKey(key[0], key[1], key[2], key[3], key[4], key[5]);
}

void CardDialog::loadNewCardKey(const CardKeyDigits& key) {
    m_control->SetNew6FPCardKey(key[0], key[1], key[2], key[3], key[4], key[5]);
}

}  // namespace lumo::app
