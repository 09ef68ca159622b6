/*
 * Verifies a card against a finger captured when the dialog is shown. The capture goes into the
 * hidden memo. Verify opens the card with the stored key, reads its template and user id, then
 * asks MatchFinger to compare the card's template with the memo's. Only result 0 leads to a match
 * attempt; codes 1 to 3 get a read-result text.
 */
#include "app/card/MFVer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/card/CardMessages.h"
#include "app/core/LumoHost.h"
#include "app/widgets/SkinnedMessageBox.h"

namespace lumo::app {

TfrmMFVer::TfrmMFVer(LumoHost* control, QWidget* parent)
    : CardDialog("frmMFVer", 73, control, ShowingFails::Close, parent) {
    addSteps({&lbl1, &lbl2, &lbl3}, 74);
    btnVerify = button("btnVerify", 77);
    lblStatus = statusLine(78);
    mmFP = templateMemo();

    frame()->addSpacing(6);
    auto* buttonRow = new QHBoxLayout;
    // Stretches on both sides centre the single button.
    buttonRow->addStretch(1);
    buttonRow->addWidget(btnVerify);
    buttonRow->addStretch(1);
    frame()->addLayout(buttonRow);
    frame()->addWidget(lblStatus);
    frame()->addWidget(mmFP);
    frame()->addStretch(1);
    resize(480, 240);

    connect(btnVerify, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { btnVerifyClick(); }); });
}

void TfrmMFVer::applyTexts(const LanguageTable& table) {
    QLabel* steps[] = {lbl1, lbl2, lbl3};
    for (int i = 0; i < 3; ++i) steps[i]->setText(table.text(74 + i));
    btnVerify->setText(table.text(77));
    lblStatus->setText(table.text(78));
}

void TfrmMFVer::FormShow() {
    LumoHost* host = controlOrClose();
    if (!host) return;
    keepTemplate(mmFP, host->GetVerTemplate(), [host] { return host->VerifyTemplate(); });
    readCardKey();
}

void TfrmMFVer::btnVerifyClick() {
    lblStatus->setVisible(true);
    const CardKeyDigits key = cardKeyDigits();
    if (!control()) return;
    loadCardKey(key);
    QString cardTemplate;
    // userId starts at 0 and is shown only after a read that returned 0.
    int userId = 0;
    int result;
    {
        WaitCursor wait;
        // The template and user id come back through the two reference arguments.
        result = control()->ReadTemplateFromCard(cardTemplate, userId, true);
    }
    const QString captured = mmFP->toPlainText().trimmed();
    if (result == 0) {
        lblStatus->setText(LANG(82));
        // repaint puts "Reading" on screen at once, because MatchFinger runs before the event loop
        // can paint.
        lblStatus->repaint();
        if (control()->MatchFinger(cardTemplate, captured)) {
            const QString text = LANG(83) + QString::number(userId);
            lblStatus->setText(text);
            SkinnedMessageBox::information(this, text);
        } else {
            lblStatus->setText(LANG(84));
            SkinnedMessageBox::error(this, LANG(84));
        }
    } else if (result >= 1 && result <= 3) {
        lblStatus->setText(readResultText(result));
        SkinnedMessageBox::information(this, readResultText(result));
    }
    // Any other result: the control has already said what went wrong.
}

}  // namespace lumo::app
