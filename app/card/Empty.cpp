/*
 * Runs the empty-card action. Showing hides the working line and reads the stored key. OK then
 * parses that key, loads it into the control, empties the card under a wait cursor, reports the
 * status code and accepts.
 */
#include "app/card/Empty.h"

#include <QLabel>
#include <QPushButton>

#include "app/card/CardMessages.h"
#include "app/core/LumoHost.h"
#include "app/widgets/SkinnedMessageBox.h"

namespace lumo::app {

TfrmEmpty::TfrmEmpty(LumoHost* control, QWidget* parent)
    : CardDialog("frmEmpty", 52, control, ShowingFails::StayOpen, parent) {
    lblEmpty = new QLabel(LANG(53), this);
    lblEmpty->setObjectName(QStringLiteral("lblEmpty"));
    lblEmpty->setWordWrap(true);
    lblWork = new QLabel(LANG(54), this);
    lblWork->setObjectName(QStringLiteral("lblWork"));
    lblWork->setVisible(false);
    btnOK = button("btnOK", 57, ButtonRole::Default);
    btnCancel = button("btnCancel", 14, ButtonRole::Cancel);
    frame()->setSpacing(14);
    frame()->addWidget(lblEmpty);
    addButtonRow({lblWork}, {btnOK, btnCancel});
    resize(440, 150);

    connect(btnOK, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { btnOKClick(); }); });
}

void TfrmEmpty::applyTexts(const LanguageTable& table) {
    lblEmpty->setText(table.text(53));
    lblWork->setText(table.text(54));
    btnOK->setText(table.text(57));
    btnCancel->setText(table.text(14));
}

void TfrmEmpty::FormShow() {
    lblWork->setVisible(false);
    readCardKey();
}

void TfrmEmpty::btnOKClick() {
    lblWork->setVisible(true);
    // The working line goes also when the action ends with an error.
    struct HideWork {
        QLabel* label;
        ~HideWork() { label->setVisible(false); }
    } hideWork{lblWork};
    // The key is parsed before the control check, so a bad stored key is reported even when there
    // is no control.
    const CardKeyDigits key = cardKeyDigits();
    if (!control()) return;
    loadCardKey(key);
    int result;
    {
        // The wait cursor covers only the control call, so it is gone before the message box
        // appears.
        WaitCursor wait;
        result = control()->EmptyMFCard(true);
    }
    // Only 0 counts as success. A code outside 1 to 4 adds an empty text after the failure line.
    if (result == 0)
        SkinnedMessageBox::information(this, LANG(85));
    else
        SkinnedMessageBox::information(this,
                                       LANG(86) + QStringLiteral("\n\r") + GetErrorMsg(result));
    lblWork->setVisible(false);
    // The dialog closes after a failure as well as after a success.
    accept();
}

}  // namespace lumo::app
