// The main window with the card dialogs and the control's finger status: the card menu opens
// the dialogs, the finger status carries from one person's enrollment to the next unless the
// card enrollment ran, and identification over a filtered browse set.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>
#include <QToolButton>

#include "app/card/CardKey.h"
#include "app/card/Empty.h"
#include "app/card/MFReg.h"
#include "app/card/MFVer.h"
#include "app/forms/Login.h"
#include "app/forms/Main.h"
#include "tests/support/app/FormsFixture.h"
#include "tests/support/app/HostDouble.h"

using namespace lumo::app;

namespace {

// Drives the whole main window through FormsFixture, with the control replaced by a HostDouble
// that records calls and returns scripted results.
class MainCardTest : public FormsFixture {
protected:
    // Schedules the login answer and then builds the window with a factory that creates the
    // HostDouble. The factory hands the unique_ptr to the window, so m_host is only a borrowed
    // pointer that stays valid while m_main lives.
    TfrmMain& startWithCardHost() {
        scheduleLogin({"907531"});
        m_main = std::make_unique<TfrmMain>(
            [this] {
                auto host = std::make_unique<HostDouble>();
                m_host = host.get();
                return host;
            },
            m_kestrelForms);
        // Showing the window and then handling pending events lets work queued by show() finish
        // before the test uses the window.
        m_main->show();
        QApplication::processEvents();
        return *m_main;
    }

    // Stays null until the window calls the factory in startWithCardHost.
    HostDouble* m_host = nullptr;
};

// The same checks run once while browsing and once after Edit is pressed, so the card menu must
// work in both dataset states.
TEST_F(MainCardTest, CardMenuOpensEachDialogInBrowseAndEditMode) {
    m_db.addPersons({{"1001", "A"}});
    TfrmMain& w = startWithCardHost();
    const KestrelDialogs& dialogs = w.dialogs();
    ASSERT_TRUE(dialogs.cardKey && dialogs.cardEnroll && dialogs.cardVerify && dialogs.cardEmpty);
    for (bool editing : {false, true}) {
        SCOPED_TRACE(editing ? "editing" : "browsing");
        if (editing) w.tbMain->tBtnEdit->click();
        for (QAction* item : {w.tbMain->tbtnMFCardKey, w.tbMain->tbtnEmptyFP}) {
            SCOPED_TRACE(item->objectName().toStdString());
            EXPECT_TRUE(item->isEnabled());
            QString shown;
            // The handler records which modal dialog appeared and rejects it, so trigger() returns
            // and the next item can be tested.
            whenModal([&](QWidget* modal) {
                shown = modal->objectName();
                static_cast<QDialog*>(modal)->reject();
            });
            item->trigger();
            EXPECT_EQ(shown, item == w.tbMain->tbtnMFCardKey ? "frmCardKey" : "frmEmpty");
        }
        // The card enrollment and verification open the control's dialogs first; cancelled,
        // they close their card dialog at once.
        m_host->log.clear();
        // With Register and capture both failing, the log shows that enrollment asks
        // IsAutoRegister and CheckFinger before Register, and that verification calls
        // GetVerTemplate. Afterwards neither card dialog may stay visible.
        m_host->registerResults = {false};
        m_host->captureResults = {false};
        w.tbMain->tbtnEnrollFP->trigger();
        w.tbMain->tbtnVerifyFP->trigger();
        EXPECT_EQ(m_host->log, QStringList({"IsAutoRegister=1", "CheckFinger=0000000000",
                                            "Register", "GetVerTemplate"}));
        EXPECT_FALSE(dialogs.cardEnroll->isVisible());
        EXPECT_FALSE(dialogs.cardVerify->isVisible());
    }
    // A message box at any step fails the test, and the first message's text is printed to show
    // which one appeared.
    EXPECT_TRUE(m_messages.empty()) << (m_messages.empty() ? "" : m_messages[0].text.toStdString());
}

// Three scripted enrollments store finger 2 and finger 7 for person 1001, then finger 3 for person
// 1002.
TEST_F(MainCardTest, FingerStatusCarriesBetweenPersonsUnlessTheCardEnrollmentRan) {
    m_db.addPersons({{"1001", "A"}, {"1002", "B"}});
    TfrmMain& w = startWithCardHost();
    m_host->checkFinger = "0000000000";
    m_host->registerResults = {true, true, true};
    m_host->registerFingers = {2, 7, 3};
    m_host->registerTemplates = {"a2", "a7", "b3"};
    ASSERT_TRUE(w.qryUser().locate("UserID", "1001"));
    w.tbMain->tbtnEnroll->click();
    w.tbMain->tbtnEnroll->click();
    ASSERT_TRUE(w.qryUser().locate("UserID", "1002"));
    w.tbMain->tbtnEnroll->click();
    // flagsSeen holds the status each enrollment received. It starts all zero, finger 2 sets the
    // second character and finger 7 the seventh, and the marks carry over to person 1002 instead
    // of being reset.
    EXPECT_EQ(m_host->flagsSeen, QStringList({"0000000000", "0100000000", "0100001000"}));
    // The toolbar enrollment never asks the control for the finger status, so the carried string
    // is the only source.
    EXPECT_TRUE(m_host->log.filter("CheckFinger").isEmpty());
    EXPECT_EQ(m_db.count("SELECT COUNT(*) FROM TEMPLATE"), 3);

    // The card enrollment starts from no finger; the next enrollment keeps that status.
    m_host->registerResults = {false, true};
    // The card enrollment fails at Register; the next toolbar enrollment then succeeds with finger
    // 4.
    m_host->registerFingers = {4};
    m_host->registerTemplates = {"b4"};
    w.tbMain->tbtnEnrollFP->trigger();
    w.tbMain->tbtnEnroll->click();
    // mid(3) skips the three earlier enrollments. Both the card run and the enrollment after it
    // start from all zero, so the card run cleared the carried status.
    EXPECT_EQ(m_host->flagsSeen.mid(3), QStringList({"0000000000", "0000000000"}));
    EXPECT_EQ(m_db.count("SELECT COUNT(*) FROM TEMPLATE WHERE TPL='b4'"), 1);
}

TEST_F(MainCardTest, MatchOfAPersonOutsideTheSearchMovesNothing) {
    m_db.addPersons({{"1001", "Alice"}, {"1002", "Bruno"}});
    // Bruno has two templates, so three templates exist in total.
    m_db.exec({"INSERT INTO TEMPLATE (USER_ID, TPL_INDEX, TPL) VALUES (1, 2, 'alice')",
               "INSERT INTO TEMPLATE (USER_ID, TPL_INDEX, TPL) VALUES (2, 2, 'bruno')",
               "INSERT INTO TEMPLATE (USER_ID, TPL_INDEX, TPL) VALUES (2, 7, 'bruno7')"});
    TfrmMain& w = startWithCardHost();
    // Searching with entry 2 of the combo box for "Alice" leaves a browse set of one row, which
    // the assertion checks.
    w.gbSearch->cboSearch->setCurrentIndex(2);
    w.gbSearch->edtKey->setText("Alice");
    w.gbSearch->btnSearch->click();
    ASSERT_EQ(w.qryUser().recordCount(), 1);
    m_host->captureResults = {true};
    m_host->verifyTemplate = "bruno";
    w.tbMain->tBtnVerify->click();
    // The capture returns Bruno's template, which matches a person outside the filtered set. The
    // label reads 3/3, the shown user stays 1001, and no message appears.
    EXPECT_EQ(w.gbDetail->lblTotal->text(), "3/3");
    EXPECT_EQ(w.gbDetail->dbedtUserID->text(), "1001");
    EXPECT_TRUE(m_messages.empty()) << (m_messages.empty() ? "" : m_messages[0].text.toStdString());
}

}  // namespace
