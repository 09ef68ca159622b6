/*
 * Drives the main window through the forms fixture, against a temporary database and a control
 * double. It checks the toolbar and panel states, the checks and confirmations on save and delete,
 * conflicts with other desks, searching and type-ahead lookup, language switching, photos, and
 * fingerprint enrollment and verification. expectButtons and expectEditing assert the whole
 * enabled state at once, so each test states the expected mode in one call. Message boxes are
 * recorded rather than shown. m_answers supplies the replies to confirmations in turn, and once it
 * is used up every confirmation is answered yes.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QToolButton>

#include "app/core/DatabaseError.h"
#include "app/forms/Setting.h"
#include "app/widgets/DBDateEdit.h"
#include "app/widgets/UserGridView.h"
#include "tests/support/app/FormsFixture.h"

using namespace lumo::app;

namespace {

// The expected enabled state of the seven row buttons, filled positionally in the order
// expectButtons checks them.
struct Buttons {
    bool add, edit, del, save, cancel, enroll, verify;
};

// Checks each flag. ToolButton5 and Exit are asserted enabled in every state.
void expectButtons(const TfrmMain& w, Buttons b) {
    EXPECT_EQ(w.tbMain->tBtnAdd->isEnabled(), b.add);
    EXPECT_EQ(w.tbMain->tBtnEdit->isEnabled(), b.edit);
    EXPECT_EQ(w.tbMain->tBtnDelete->isEnabled(), b.del);
    EXPECT_EQ(w.tbMain->tBtnSave->isEnabled(), b.save);
    EXPECT_EQ(w.tbMain->tBtnCancel->isEnabled(), b.cancel);
    EXPECT_EQ(w.tbMain->tbtnEnroll->isEnabled(), b.enroll);
    EXPECT_EQ(w.tbMain->tBtnVerify->isEnabled(), b.verify);
    // Never disabled.
    EXPECT_TRUE(w.tbMain->ToolButton5->isEnabled());
    EXPECT_TRUE(w.tbMain->tBtnExit->isEnabled());
}

// Editing enables the detail panel and its photo buttons and disables search, the grid and
// settings. Browsing is the exact reverse.
void expectEditing(const TfrmMain& w, bool editing) {
    EXPECT_EQ(w.gbDetail->isEnabled(), editing);
    EXPECT_EQ(w.gbSearch->isEnabled(), !editing);
    EXPECT_EQ(reinterpret_cast<const QWidget*>(w.dbUser)->isEnabled(), !editing);
    EXPECT_EQ(w.gbDetail->btnLoad->isEnabled(), editing);
    EXPECT_EQ(w.gbDetail->btnClear->isEnabled(), editing);
    EXPECT_EQ(w.tbMain->tbtnSetting->isEnabled(), !editing);
}

class MainFormTest : public FormsFixture {
protected:
    // Sends real key presses, so edit handlers such as lookup completion run as they would for a
    // user.
    void type(QWidget* w, const QString& text) { QTest::keyClicks(w, text); }
};

TEST_F(MainFormTest, EmptyTableThenTheFirstSave) {
    TfrmMain& w = start();
    // An empty table allows only Add.
    expectButtons(w, {true, false, false, false, false, false, false});
    expectEditing(w, false);
    EXPECT_EQ(w.gbDetail->lblTotal->text(), "0");

    w.tbMain->tBtnAdd->click();
    expectButtons(w, {false, false, false, true, true, false, false});
    expectEditing(w, true);
    EXPECT_EQ(w.focusWidget(), w.gbDetail->dbedtUserID);

    // The checks run in order, User ID before Name, and each one moves focus to the failing box.
    w.tbMain->tBtnSave->click();
    EXPECT_EQ(messageTexts(), QStringList({"User ID cannot be blank!"}));
    EXPECT_EQ(w.focusWidget(), w.gbDetail->dbedtUserID);
    type(w.gbDetail->dbedtUserID, "1001");
    w.tbMain->tBtnSave->click();
    EXPECT_EQ(m_messages.back().text, "Name cannot be blank!");
    EXPECT_EQ(w.focusWidget(), w.gbDetail->dbedtName);
    expectEditing(w, true);

    type(w.gbDetail->dbedtName, "Alice");
    // This save consumes the only reply. The next save finds the list empty and goes ahead as if
    // the answer were yes.
    m_answers = {false};  // No to "Do you want to save?"
    w.tbMain->tBtnSave->click();
    EXPECT_EQ(m_messages.back().kind, Kind::Confirmation);
    EXPECT_EQ(m_messages.back().text, "Do you want to save?");
    expectEditing(w, true);
    // Answering no keeps the edit open and writes nothing.
    EXPECT_EQ(m_db.count("SELECT COUNT(*) FROM USERS"), 0);

    w.tbMain->tBtnSave->click();  // Yes
    expectEditing(w, false);
    // With one row stored, every row button is enabled again.
    expectButtons(w, {true, true, true, false, false, true, true});
    EXPECT_EQ(w.gbDetail->lblTotal->text(), "1");
    EXPECT_EQ(m_db.count("SELECT COUNT(*) FROM USERS WHERE UserID='1001' AND Name='Alice'"), 1);
}

TEST_F(MainFormTest, BlanksOnlyPassTheChecksAndCancelDiscards) {
    m_db.addPersons({{"1001", "Alice"}});
    TfrmMain& w = start();
    w.tbMain->tBtnAdd->click();
    // A single space passes both blank checks here, so the save reaches the confirmation.
    type(w.gbDetail->dbedtUserID, " ");
    type(w.gbDetail->dbedtName, " ");
    m_answers = {false};
    w.tbMain->tBtnSave->click();
    EXPECT_EQ(messageTexts(), QStringList({"Do you want to save?"}));
    // Cancel discards the pending row and leaves the one stored person current.
    w.tbMain->tBtnCancel->click();
    expectEditing(w, false);
    EXPECT_EQ(w.qryUser().recordCount(), 1);
    EXPECT_EQ(w.gbDetail->dbedtUserID->text(), "1001");
}

TEST_F(MainFormTest, EditSavesTheBoxesAndTheDate) {
    m_db.addPersons({{"1001", "Alice", "1984-03-12"}});
    TfrmMain& w = start();
    // Dates are typed through the box's own mask, so the test does not depend on the date format.
    const DateMask mask = w.gbDetail->dbedtAge->mask();
    EXPECT_EQ(w.gbDetail->dbedtAge->text(), mask.toText(QDate(1984, 3, 12)));
    w.tbMain->tBtnEdit->click();
    w.gbDetail->dbedtName->selectAll();
    type(w.gbDetail->dbedtName, "Alicia");
    w.gbDetail->dbedtAge->setText(mask.toText(QDate(1990, 12, 31)));
    w.gbDetail->dbedtAdd->setPlainText("Line 1\nLine 2");
    w.tbMain->tBtnSave->click();
    EXPECT_EQ(m_db.count("SELECT COUNT(*) FROM USERS WHERE Name='Alicia' AND DOB='1990-12-31' AND "
                         "Address='Line 1\nLine 2'"),
              1);

    // A partly typed date is refused before the confirmation; an empty box clears the date.
    m_messages.clear();
    w.tbMain->tBtnEdit->click();
    // A partly typed date fails before the confirmation, so only the error is shown and editing
    // continues.
    w.gbDetail->dbedtAge->setText("12/3");
    w.tbMain->tBtnSave->click();
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].kind, Kind::Error);
    expectEditing(w, true);
    // An empty date box saves NULL.
    w.gbDetail->dbedtAge->setText("");
    w.tbMain->tBtnSave->click();
    EXPECT_EQ(m_db.count("SELECT COUNT(*) FROM USERS WHERE DOB IS NULL"), 1);
}

TEST_F(MainFormTest, DeleteAsksAndRemovesThePersonWithTemplates) {
    m_db.addPersons({{"1001", "Alice"}, {"1002", "Bruno"}});
    // Alice gets three templates and Bruno one. After Alice is deleted, the one remaining template
    // shows that USER_ID 1 is her.
    m_db.exec(
        {"INSERT INTO TEMPLATE (USER_ID, TPL_INDEX, TPL) VALUES (1, 1, 'a'), (1, 2, 'b'), (1, 3, "
         "'c'), (2, 1, 'd')"});
    TfrmMain& w = start();
    m_answers = {false};
    w.tbMain->tBtnDelete->click();
    EXPECT_EQ(messageTexts(),
              QStringList({"Do you want to delete this person and the person's fingerprints?"}));
    EXPECT_EQ(m_messages[0].kind, Kind::Confirmation);
    EXPECT_EQ(w.qryUser().recordCount(), 2);
    w.tbMain->tBtnDelete->click();
    EXPECT_EQ(w.qryUser().recordCount(), 1);
    EXPECT_EQ(w.gbDetail->lblTotal->text(), "1");
    // After the delete, the next row, Bruno, becomes current.
    EXPECT_EQ(w.gbDetail->dbedtUserID->text(), "1002");
    EXPECT_EQ(m_db.count("SELECT COUNT(*) FROM TEMPLATE"), 1);
}

TEST_F(MainFormTest, RowsChangedAtAnotherDeskAreNotOverwritten) {
    m_db.addPersons({{"1001", "Alice"}, {"1002", "Bruno"}});
    m_db.exec({"INSERT INTO TEMPLATE (USER_ID, TPL_INDEX, TPL) VALUES (2, 1, 'b')"});
    TfrmMain& w = start();
    // Another desk renames Alice while this one edits her.
    w.tbMain->tBtnEdit->click();
    // The row changes between Edit and Save, so it no longer matches what this desk read.
    m_db.exec({"UPDATE USERS SET Name='Alice M.' WHERE UserID='1001'"});
    w.gbDetail->dbedtName->selectAll();
    type(w.gbDetail->dbedtName, "Alicia");
    w.tbMain->tBtnSave->click();
    ASSERT_EQ(m_messages.size(), 2u);  // the confirmation, then the refusal
    EXPECT_EQ(m_messages[1].kind, Kind::UnhandledError);
    EXPECT_TRUE(m_messages[1].text.contains("changed by someone else"))
        << m_messages[1].text.toStdString();
    expectEditing(w, true);  // the typing is kept; Cancel and Search show the row as it is now
    EXPECT_EQ(w.gbDetail->dbedtName->text(), "Alicia");
    EXPECT_EQ(m_db.count("SELECT COUNT(*) FROM USERS WHERE Name='Alice M.'"), 1);
    w.tbMain->tBtnCancel->click();

    // Another desk changes Bruno; deleting him here keeps him and his fingerprint.
    m_messages.clear();
    ASSERT_TRUE(w.qryUser().locate("UserID", "1002"));
    // The same rule holds for delete. Once Bruno's phone changes, his delete is refused and
    // neither his row nor his template is removed.
    m_db.exec({"UPDATE USERS SET Tel='555' WHERE UserID='1002'"});
    w.tbMain->tBtnDelete->click();
    ASSERT_EQ(m_messages.size(), 2u);
    EXPECT_TRUE(m_messages[1].text.contains("not deleted")) << m_messages[1].text.toStdString();
    EXPECT_EQ(m_db.count("SELECT COUNT(*) FROM USERS"), 2);
    EXPECT_EQ(m_db.count("SELECT COUNT(*) FROM TEMPLATE"), 1);
    EXPECT_EQ(w.qryUser().recordCount(), 2);
}

TEST_F(MainFormTest, VerificationShowsAPersonAddedAtAnotherDesk) {
    m_db.addPersons({{"1001", "Alice"}});
    TfrmMain& w = start();
    // Added and enrolled at another desk after this desk read its list.
    m_db.addPersons({{"1002", "Bruno"}});
    m_db.exec({"INSERT INTO TEMPLATE (USER_ID, TPL_INDEX, TPL) VALUES (2, 6, 'bruno')"});
    // Capture succeeds once and "bruno" is reported as the match. Verification must read the
    // templates again to find the person added after start.
    m_control->captureResults = {true};
    m_control->matchingTemplate = "bruno";
    w.tbMain->tBtnVerify->click();
    EXPECT_EQ(w.gbDetail->dbedtUserID->text(), "1002");
    // The label counts the single stored template, the one added after start.
    EXPECT_EQ(w.gbDetail->lblTotal->text(), "1/1");
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(MainFormTest, ExitAsksAndNoKeepsTheWindowOpen) {
    TfrmMain& w = start();
    m_answers = {false};
    w.tbMain->tBtnExit->click();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(m_messages.back().text, "Are you sure you want to exit?");
    // With no answers left, the reply is yes and the window hides.
    w.tbMain->tBtnExit->click();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(MainFormTest, SearchesDisableAndEnableTheRowButtonsAndResetKeepsTheList) {
    m_db.addPersons({{"1001", "Alice"}, {"1002", "Bruno"}, {"2001", "Chen Wei"}});
    TfrmMain& w = start();
    // Index 2 searches by name. "nobody" matches no row, so only Add stays enabled.
    w.gbSearch->cboSearch->setCurrentIndex(2);
    w.gbSearch->edtKey->setText("nobody");
    w.gbSearch->btnSearch->click();
    EXPECT_EQ(w.gbDetail->lblTotal->text(), "0");
    expectButtons(w, {true, false, false, false, false, false, false});
    // This search ignores letter case, unlike the type-ahead lookup.
    w.gbSearch->edtKey->setText("chen");
    w.gbSearch->btnSearch->click();
    EXPECT_EQ(w.gbDetail->lblTotal->text(), "1");
    expectButtons(w, {true, true, true, false, false, true, true});
    EXPECT_EQ(w.gbDetail->dbedtName->text(), "Chen Wei");

    // Reset clears the key and the mode but does not rerun the query. The next search, with an
    // empty key, lists all three persons.
    w.gbSearch->btnReset->click();
    EXPECT_TRUE(w.gbSearch->edtKey->text().isEmpty());
    EXPECT_EQ(w.gbSearch->cboSearch->currentIndex(), 0);
    EXPECT_EQ(w.qryUser().recordCount(), 1);  // not reloaded
    w.gbSearch->btnSearch->click();
    EXPECT_EQ(w.qryUser().recordCount(), 3);
}

class LookupTest : public MainFormTest {
protected:
    void SetUp() override {
        MainFormTest::SetUp();
        // 1002 is the first row the lookup meets for "1".
        m_db.addPersons({{"2001", "Alice"}, {"1500", "Bruno"}, {"1002", "Chen"}, {"ABC", "Dana"}});
        start();
        // The window is activated so that the focus given to the key box is real application
        // focus.
        m_main->activateWindow();
        m_main->gbSearch->edtKey->setFocus();
    }
    void mode(int index) { m_main->gbSearch->cboSearch->setCurrentIndex(index); }
};

TEST_F(LookupTest, CompletionSelectsTheRestAndTheNextKeyReplacesIt) {
    TfrmMain& w = *m_main;
    // Mode 1 looks up by user ID.
    mode(1);
    // "1" completes to the first match, 1002. The added part is selected, so the next key
    // overwrites it.
    type(w.gbSearch->edtKey, "1");
    EXPECT_EQ(w.gbSearch->edtKey->text(), "1002");
    EXPECT_EQ(w.gbSearch->edtKey->selectedText(), "002");
    EXPECT_EQ(w.gbSearch->edtKey->selectionStart(), 1);
    EXPECT_EQ(w.gbDetail->dbedtUserID->text(), "1002");  // the grid moved to the person
    // "0" equals the next selected character, so the completion stays and the selection shrinks to
    // "02".
    type(w.gbSearch->edtKey, "0");
    EXPECT_EQ(w.gbSearch->edtKey->text(), "1002");
    EXPECT_EQ(w.gbSearch->edtKey->selectedText(), "02");
    // "105" matches no ID, so the text stays as typed with nothing selected.
    type(w.gbSearch->edtKey, "5");
    EXPECT_EQ(w.gbSearch->edtKey->text(), "105");
    EXPECT_FALSE(w.gbSearch->edtKey->hasSelectedText());
}

TEST_F(LookupTest, BackspaceNeverCompletes) {
    TfrmMain& w = *m_main;
    mode(1);
    type(w.gbSearch->edtKey, "1");
    ASSERT_EQ(w.gbSearch->edtKey->text(), "1002");
    QTest::keyClick(w.gbSearch->edtKey, Qt::Key_Backspace);  // removes the completed part
    EXPECT_EQ(w.gbSearch->edtKey->text(), "1");
    QTest::keyClick(w.gbSearch->edtKey, Qt::Key_Backspace);
    EXPECT_EQ(w.gbSearch->edtKey->text(), "");
    // "15" completes to 1500. Delete then removes the completion instead of completing again.
    type(w.gbSearch->edtKey, "15");
    EXPECT_EQ(w.gbSearch->edtKey->text(), "1500");
    QTest::keyClick(w.gbSearch->edtKey, Qt::Key_Delete);
    EXPECT_EQ(w.gbSearch->edtKey->text(), "15");
}

TEST_F(LookupTest, OtherLetterCaseAndQuotesCompleteNothing) {
    TfrmMain& w = *m_main;
    mode(1);
    const QString before = w.gbDetail->dbedtUserID->text();
    // "ab" does not complete "ABC" because the lookup keeps letter case, and the grid stays where
    // it was.
    type(w.gbSearch->edtKey, "ab");
    EXPECT_EQ(w.gbSearch->edtKey->text(), "ab");
    EXPECT_EQ(w.gbDetail->dbedtUserID->text(), before);
    w.gbSearch->edtKey->clear();
    mode(2);
    // Mode 2 looks up names.
    type(w.gbSearch->edtKey, "Ch");
    EXPECT_EQ(w.gbSearch->edtKey->text(), "Chen");
    EXPECT_EQ(w.gbDetail->dbedtName->text(), "Chen");
    w.gbSearch->edtKey->clear();
    // A key holding a quote is left as typed.
    type(w.gbSearch->edtKey, "D'");
    EXPECT_EQ(w.gbSearch->edtKey->text(), "D'");
    // Mode 0 has no lookup.
    w.gbSearch->edtKey->clear();
    mode(0);
    type(w.gbSearch->edtKey, "1");
    EXPECT_EQ(w.gbSearch->edtKey->text(), "1");
}

TEST_F(LookupTest, EnterAndCtrlBMoveTheFocus) {
    TfrmMain& w = *m_main;
    mode(1);
    // Return in the key box moves focus to the mode combo.
    QTest::keyClick(w.gbSearch->edtKey, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w.gbSearch->cboSearch);
    w.gbSearch->edtKey->setFocus();
    // Ctrl+B moves focus away from both search controls; where it lands is not fixed by this test.
    QTest::keyClick(w.gbSearch->edtKey, Qt::Key_B, Qt::ControlModifier);
    EXPECT_NE(QApplication::focusWidget(), w.gbSearch->edtKey);
    EXPECT_NE(QApplication::focusWidget(), w.gbSearch->cboSearch);
}

TEST_F(LookupTest, GridTypeToFind) {
    TfrmMain& w = *m_main;
    w.dbUser->setFocus();
    // Type-to-find works on the current column, here Name.
    w.dbUser->setCurrentIndex(w.dbUser->model()->index(0, 1));  // the Name column
    type(w.dbUser, "d");
    EXPECT_EQ(w.gbDetail->dbedtName->text(), "Dana");
    // "z" matches nobody, so the current row stays on Dana.
    type(w.dbUser, "z");
    EXPECT_EQ(w.gbDetail->dbedtName->text(), "Dana");
}

TEST_F(MainFormTest, LanguageSelectionSelectClosesDoubleClickStaysOpen) {
    m_db.addPersons({{"1001", "Alice"}});
    TfrmMain& w = start();
    // Mode 2 is set first so the test can see the language change reset it to 0.
    w.gbSearch->cboSearch->setCurrentIndex(2);
    auto* dialog = qobject_cast<TfrmSetting*>(w.dialogs().languageSelection);
    whenModal([&](QWidget* modal) {
        ASSERT_EQ(modal, dialog);
        QListWidget* list = dialog->FileList;
        QStringList names;
        for (int i = 0; i < list->count(); ++i) names << list->item(i)->text();
        EXPECT_EQ(names,
                  QStringList({"Chinese Simplified", "Chinese Traditional", "English", "Spanish"}));
        list->setCurrentRow(names.indexOf("Spanish"));
        // A double click applies the language at once but leaves the dialog open.
        emit list->itemDoubleClicked(list->currentItem());
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(w.tbMain->tBtnAdd->text(), QString::fromUtf8("Añadir"));
        list->setCurrentRow(names.indexOf("Chinese Simplified"));
        // Select applies the chosen language and closes the dialog.
        dialog->btnSelect->click();
    });
    w.tbMain->tbtnLanguage1->trigger();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(w.tbMain->tBtnAdd->text(), QString::fromUtf8("新增"));
    EXPECT_EQ(w.gbDetail->lblUserID->text(), QString::fromUtf8("* 用户编号:"));
    EXPECT_EQ(w.gbSearch->cboSearch->currentIndex(), 0);
    EXPECT_EQ(w.gbSearch->cboSearch->itemText(0), QString::fromUtf8("全文查找"));
    // ToolButton5's caption stays "MF Card" in Chinese too.
    EXPECT_EQ(w.tbMain->ToolButton5->text(), "MF Card");
    EXPECT_EQ(TempRegistry::lumoValue("Language"),
              (m_db.folder() + "/Chinese Simplified.ini").toStdString());
    // Each applied language also sends the control its own file, so both files appear, in order.
    EXPECT_TRUE(m_controlLog.contains("SetLanguageFile lumo.spa"));
    EXPECT_EQ(m_controlLog.filter("SetLanguageFile").last(), "SetLanguageFile lumo.chs");
    // Messages read the table at the moment they are shown.
    w.tbMain->tBtnAdd->click();
    w.tbMain->tBtnSave->click();
    EXPECT_EQ(m_messages.back().text, QString::fromUtf8("用户编号不能为空！"));
}

TEST_F(MainFormTest, MissingDatabaseShowsTheErrorAndEndsTheProgram) {
    // Removing the database file makes the connection fail at start.
    QFile::remove(m_db.path());
    TfrmMain& w = start();
    EXPECT_TRUE(w.terminated());
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].kind, Kind::Error);
    EXPECT_TRUE(m_messages[0].text.startsWith("Unable to connect to the database!\n\r"))
        << m_messages[0].text.toStdString();
    // The message carries a description after the fixed prefix.
    EXPECT_GT(m_messages[0].text.size(), QString("Unable to connect to the database!\n\r").size());
    // The missing file is not recreated.
    EXPECT_FALSE(QFile::exists(m_db.path()));
}

TEST_F(MainFormTest, PhotoLoadAndClear) {
    m_db.addPersons({{"1001", "Alice"}});
    TfrmMain& w = start();
    EXPECT_TRUE(w.gbDetail->imgPhoto->pixmap().isNull());
    const QString picture = m_db.folder() + "/face.bmp";
    // A 40 by 60 image is written so the chooser returns a real file.
    QImage(40, 60, QImage::Format_RGB32).save(picture);
    QString shownFolder, shownFilter;
    // Replaces the file dialog. It records the folder and filter it is given and returns the
    // image.
    w.setPictureChooser([&](QWidget*, const QString& folder, const QString& filter) {
        shownFolder = folder;
        shownFilter = filter;
        return picture;
    });
    w.tbMain->tBtnEdit->click();
    w.gbDetail->btnLoad->click();
    EXPECT_EQ(shownFolder, m_db.folder() + "/");
    EXPECT_EQ(shownFilter,
              "All (*.gif *.jpg *.jpeg *.bmp);;GIF Image (*.gif);;JPEG Image File (*.jpg);;"
              "JPEG Image File (*.jpeg);;Bitmaps (*.bmp)");
    EXPECT_FALSE(w.gbDetail->imgPhoto->pixmap().isNull());
    w.tbMain->tBtnSave->click();
    // The PHOTO column stores the file path.
    EXPECT_EQ(m_db.count("SELECT COUNT(*) FROM USERS WHERE PHOTO='" + picture + "'"), 1);
    w.tbMain->tBtnEdit->click();
    w.gbDetail->btnClear->click();
    EXPECT_TRUE(w.gbDetail->imgPhoto->pixmap().isNull());
    w.tbMain->tBtnSave->click();
    // Clearing the photo saves the text "nil", not NULL.
    EXPECT_EQ(m_db.count("SELECT COUNT(*) FROM USERS WHERE PHOTO='nil'"), 1);
}

TEST_F(MainFormTest, EnrollmentWritesOneRowPerFinger) {
    m_db.addPersons({{"1001", "Alice"}, {"1002", "Bruno"}});
    // Four enrollments of the current person, Alice: three succeed, with fingers 3, 3 and 4, and
    // the fourth fails. The second finger-3 template replaces the first, so two rows remain.
    m_control->registerResults = {true, true, true, false};
    m_control->registerTemplates = {"first", "second", "other"};
    m_control->registerFingers = {3, 3, 4};
    TfrmMain& w = start();
    for (int i = 0; i < 4; ++i) w.tbMain->tbtnEnroll->click();
    EXPECT_EQ(m_db.count("SELECT COUNT(*) FROM TEMPLATE"), 2);
    EXPECT_EQ(m_db.count(
                  "SELECT COUNT(*) FROM TEMPLATE WHERE USER_ID=1 AND TPL_INDEX=3 AND TPL='second'"),
              1);
    EXPECT_EQ(
        m_db.count("SELECT COUNT(*) FROM TEMPLATE WHERE USER_ID=1 AND TPL_INDEX=4 AND TPL='other'"),
        1);
    // Every attempt sets auto-register, the failed one included.
    EXPECT_EQ(m_controlLog.filter("IsAutoRegister=1").size(), 4);
    // The failed enrollment shows no message.
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(MainFormTest, VerificationSelectsTheMatchingPersonAndFollowsReEnrollment) {
    std::initializer_list<Person> persons = {
        {"1001", "A"}, {"1002", "B"}, {"1003", "C"}, {"1004", "D"}};
    m_db.addPersons(persons);
    QStringList rows;
    // Template ti goes to USER_ID (i+1)/3+1: i=1 gives 1, i=2..4 give 2, i=5..7 give 3 and i=8..10
    // give 4.
    for (int i = 1; i <= 10; ++i)
        rows << QString("INSERT INTO TEMPLATE (USER_ID, TPL_INDEX, TPL) VALUES (%1, %2, 't%3')")
                    .arg((i + 1) / 3 + 1)
                    .arg(i)
                    .arg(i);
    m_db.exec(rows);
    TfrmMain& w = start();
    auto& control = dynamic_cast<HostDouble&>(*w.LumoMain());
    m_control->captureResults = {true, true, false};
    m_control->matchingTemplate = "t3";  // third row in USER_ID order belongs to person 2
    w.tbMain->tBtnVerify->click();
    EXPECT_EQ(w.gbDetail->lblTotal->text(), "10/10");  // every stored template took part
    EXPECT_EQ(w.gbDetail->dbedtUserID->text(), "1002");
    // All ten templates are loaded into the control's buffer.
    EXPECT_EQ(control.buffer.size(), 10u);
    EXPECT_TRUE(m_messages.empty());

    // Finger 9 of person 4 enrolled again: the next identification swaps its template and
    // loads nothing else.
    ASSERT_TRUE(w.qryUser().locate("UserID", "1004"));
    m_control->registerResults = {true};
    m_control->registerTemplates = {"t11"};
    // Finger 9 held t9, which belongs to USER_ID 4, so the change must replace buffer entry 9 with
    // template 11.
    m_control->registerFingers = {9};
    w.tbMain->tbtnEnroll->click();
    control.bufferCalls.clear();
    m_control->matchingTemplate = "t11";
    ASSERT_TRUE(w.qryUser().locate("UserID", "1001"));
    w.tbMain->tBtnVerify->click();
    EXPECT_EQ(w.gbDetail->dbedtUserID->text(), "1004");
    EXPECT_EQ(w.gbDetail->lblTotal->text(), "10/10");
    EXPECT_EQ(control.bufferCalls, QStringList({"Remove 9", "Add 11 t11", "Identify captured"}));

    // The third capture result is false.
    w.tbMain->tBtnVerify->click();  // capture cancelled
    EXPECT_EQ(messageTexts(), QStringList({"Fingerprint does not exist!"}));
}

TEST_F(MainFormTest, VerificationWithoutTemplatesLeavesTheCount) {
    m_db.addPersons({{"1001", "A"}});
    TfrmMain& w = start();
    m_control->captureResults = {true};
    w.tbMain->tBtnVerify->click();
    // The label keeps the row count, 1.
    EXPECT_EQ(w.gbDetail->lblTotal->text(), "1");
    EXPECT_EQ(messageTexts(), QStringList({"Fingerprint does not exist!"}));
}

// An error that comes without a text (a driver that gave none) still says something.
TEST_F(MainFormTest, AnErrorWithoutTextIsNeverAnEmptyBox) {
    // Three routes: a direct error box, a DatabaseError with no text and a std::runtime_error
    // holding only whitespace through guarded. All three must show the same LANG(91) text.
    SkinnedMessageBox::error(nullptr, "");
    guarded(nullptr, [] { throw DatabaseError(""); });
    guarded(nullptr, [] { throw std::runtime_error(" \n"); });
    EXPECT_EQ(messageTexts(), QStringList(3, LANG(91)));
    EXPECT_EQ(LANG(91), "An error occurred, but no description of it was given.");
}

}  // namespace
