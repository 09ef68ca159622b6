/*
 * Enrols a finger and writes it to a card. Showing runs the control's registration and keeps its
 * template in the hidden memo. Enroll checks the user id and stored key, lets planCardWrite choose
 * the opening key and any new key, then passes the memo's trimmed text to WriteTemplateToCard. The
 * memo is the only link between showing and clicking, so every click writes the template from the
 * last showing.
 */
#include "app/card/MFReg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/card/CardMessages.h"
#include "app/card/UserIdText.h"
#include "app/core/LumoHost.h"
#include "app/widgets/SkinnedMessageBox.h"

namespace lumo::app {

namespace {
constexpr const char* kNoFingerEnrolled = "0000000000";
}

TfrmMFReg::TfrmMFReg(LumoHost* control, QWidget* parent)
    : CardDialog("frmMFReg", 58, control, ShowingFails::Close, parent) {
    addSteps({&lbl1, &lbl2, &lbl3, &lbl4, &lbl5}, 65);
    lblUserID = new QLabel(LANG(1), this);
    lblUserID->setObjectName(QStringLiteral("lblUserID"));
    edtUserID = new QLineEdit(this);
    edtUserID->setObjectName(QStringLiteral("edtUserID"));
    // The length limit does not check the content; parseCardUserId does that when Enroll is
    // clicked.
    edtUserID->setMaxLength(kCardUserIdLength);
    lblUserID->setBuddy(edtUserID);
    cNewMF = new QCheckBox(LANG(70), this);
    cNewMF->setObjectName(QStringLiteral("cNewMF"));
    cNewMF->setChecked(false);
    btnEnroll = button("btnEnroll", 71);
    btnEnroll->setMinimumWidth(100);
    lblStatus = statusLine(72);
    mmFP = templateMemo();

    auto* idRow = new QHBoxLayout;
    idRow->addWidget(lblUserID);
    idRow->addWidget(edtUserID, 1);
    frame()->addSpacing(6);
    frame()->addLayout(idRow);
    addButtonRow({cNewMF}, {btnEnroll});
    frame()->addWidget(lblStatus);
    frame()->addWidget(mmFP);
    frame()->addStretch(1);
    resize(500, 330);

    connect(btnEnroll, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { btnEnrollClick(); }); });
}

void TfrmMFReg::applyTexts(const LanguageTable& table) {
    QLabel* steps[] = {lbl1, lbl2, lbl3, lbl4, lbl5};
    for (int i = 0; i < 5; ++i) steps[i]->setText(table.text(65 + i));
    lblUserID->setText(table.text(1));
    cNewMF->setText(table.text(70));
    btnEnroll->setText(table.text(71));
    lblStatus->setText(table.text(72));
}

void TfrmMFReg::FormShow() {
    LumoHost* host = controlOrClose();
    if (!host) return;
    host->setIsAutoRegister(true);
    host->setCheckFinger(QString::fromLatin1(kNoFingerEnrolled));
    // RegisterTemplate is called only when Register returned true.
    keepTemplate(mmFP, host->Register(), [host] { return host->RegisterTemplate(); });
    readCardKey();
}

void TfrmMFReg::btnEnrollClick() {
    lblStatus->setVisible(true);
    // With an empty id, the status line is already visible, nothing is sent to the control and the
    // dialog stays open.
    if (edtUserID->text().isEmpty()) {
        SkinnedMessageBox::error(this, LANG(1) + QLatin1Char(' ') + LANG(46));
        edtUserID->setFocus();
        return;
    }
    // Both texts are checked before the control is asked for anything.
    const CardKeyDigits key = cardKeyDigits();
    // Both parses can throw, and both run before the control check, so the control is untouched
    // when either text is bad.
    const int userId = parseCardUserId(edtUserID->text());
    if (!control()) return;
    // For example, with the box unchecked the card is opened with the stored key and no new key is
    // set. With it checked and a stored "12", the card is opened with the all-zero key, and
    // {1,2,0,0,0,0} is written as its new key with changePwd true.
    const CardKeyPlan plan = planCardWrite(cNewMF->isChecked(), key);
    loadCardKey(plan.openKey);
    if (plan.newKey) loadNewCardKey(*plan.newKey);
    int result;
    {
        WaitCursor wait;
        result = control()->WriteTemplateToCard(mmFP->toPlainText().trimmed(), userId,
                                                plan.changePwd, true);
    }
    if (result == 0) {
        lblStatus->setText(LANG(59));
        SkinnedMessageBox::information(this, LANG(59));
        accept();
        return;
    }
    // The status line joins the two texts directly, while the box puts "\n\r" between them. The
    // dialog stays open for another attempt.
    lblStatus->setText(LANG(60) + GetErrorMsg(result));
    SkinnedMessageBox::information(this, LANG(60) + QStringLiteral("\n\r") + GetErrorMsg(result));
}

}  // namespace lumo::app
