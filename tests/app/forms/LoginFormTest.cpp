/*
 * Drives the login dialog, the change-password dialog and program start-up through the shared
 * forms fixture, and checks what the user sees and what lands in the temporary registry and the
 * control log. Each test builds the main window with start(), whose list gives the passwords typed
 * at the login prompt in turn, and then reads the recorded message boxes back from m_messages. A
 * recording factory wraps the program's own form factory to check which form creates which dialog,
 * and when. The last test launches the real program as a second process to exercise the
 * single-instance lock.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include "app/core/PasswordDigest.h"
#include "app/forms/ChangePwd.h"
#include "app/program/KestrelForms.h"
#include "app/program/KestrelProgram.h"
#include "tests/support/app/FormsFixture.h"

using namespace lumo::app;

namespace {

class LoginFormTest : public FormsFixture {};

TEST_F(LoginFormTest, DefaultPasswordWithBlanksOpensTheWindow) {
    // Both spellings must be accepted: blanks around the password are trimmed before the
    // comparison, so the accepted password is reported without them.
    for (const char* password : {"907531", "  907531  "}) {
        SCOPED_TRACE(password);
        // Each pass builds a fresh window, so messages from the previous pass are dropped first
        // and the window is released at the end of each pass.
        m_messages.clear();
        TfrmMain& main = start({password});
        EXPECT_TRUE(m_loginShown);
        EXPECT_TRUE(loginOf(main)->isLoginAccepted());
        EXPECT_EQ(loginOf(main)->loginState().acceptedPassword(), "907531");
        EXPECT_TRUE(main.isVisible());
        EXPECT_EQ(main.windowTitle(), "Vantor Kestrel v2.0.0");
        EXPECT_EQ(loginOf(main)->lblVersion->text(), "v2.0.0");
        // A correct password shows no message box at all.
        EXPECT_TRUE(m_messages.empty());
        m_main.reset();
    }
}

TEST_F(LoginFormTest, WrongEmptyAndBlankPasswordsAreRefusedUntilTheRightOne) {
    // Four attempts give three refusals. The wrong, the empty and the all-blank password each show
    // one error, and the fourth attempt is accepted and ends the prompt.
    TfrmMain& main = start({"123456", "", "     ", "907531"});
    const QString refusal = "Invalid password, please try again!";
    EXPECT_EQ(messageTexts(), QStringList({refusal, refusal, refusal}));
    for (const ShownMessage& m : m_messages) EXPECT_EQ(m.kind, Kind::Error);
    EXPECT_TRUE(loginOf(main)->isLoginAccepted());
}

TEST_F(LoginFormTest, TheDialogCannotBeClosedWithoutAPasswordAndCancelEndsTheRun) {
    bool stayedOpen = false;
    // The callback runs while the login dialog is modal. Close, reject and Escape are each tried
    // and must leave it shown, and only Cancel ends it.
    whenModal([&](QWidget* modal) {
        auto* login = qobject_cast<TfrmLogin*>(modal);
        ASSERT_NE(login, nullptr);
        EXPECT_EQ(login->edtPassword->maxLength(), 10);
        EXPECT_EQ(login->edtPassword->echoMode(), QLineEdit::Password);
        login->close();
        login->reject();
        QTest::keyClick(login, Qt::Key_Escape);
        // Read before Cancel is clicked, because the click is what hides the dialog.
        stayedOpen = login->isVisible();
        login->btnCancel->click();
    });
    // Built directly instead of through start(). The checks after this line rely on the
    // constructor itself having run the modal login.
    auto main = std::make_unique<TfrmMain>(
        [this] { return std::make_unique<HostDouble>(&m_controlLog); }, m_kestrelForms);
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(main->loginCancelled());
    EXPECT_FALSE(loginOf(*main)->isLoginAccepted());
}

// The program's factory, recording who asked for what and when.
class RecordingForms final : public FormFactory {
public:
    // Forwards to the real factory, then records the call and the parent the dialog was given, so
    // the test can check that the login dialog is parented to the main window.
    QDialog* createLogin(const LoginNeeds& needs) override {
        login = forms.createLogin(needs);
        calls << "createLogin";
        loginParent = login->parentWidget();
        return login;
    }
    // The label tells a call made by the visible login dialog apart from any other call. That is
    // how the test proves the dialogs are created only once the login is shown.
    KestrelDialogs createDialogs(QWidget* owner, const DialogNeeds& needs) override {
        calls << (owner == login && login->isVisible() ? "createDialogs by the shown login"
                                                       : "createDialogs");
        return forms.createDialogs(owner, needs);
    }

    // The real factory that every call is forwarded to.
    KestrelForms forms;
    QStringList calls;
    // Null until createLogin has run.
    QDialog* login = nullptr;
    QWidget* loginParent = nullptr;
};

TEST_F(LoginFormTest, ShowingTheLoginAppliesTheLanguageAndCreatesTheDialogsOnce) {
    // The main window creates the login dialog; the login dialog, once shown, creates the
    // other dialogs and owns them; the language then reaches every form in the fixed order.
    RecordingForms forms;
    // start() builds the window with m_forms, so the recorder must be set before it.
    m_forms = &forms;
    TfrmMain& main = start();
    EXPECT_EQ(forms.calls, QStringList({"createLogin", "createDialogs by the shown login"}));
    EXPECT_EQ(forms.loginParent, &main);
    EXPECT_EQ(main.frmLogin(), forms.login);
    const KestrelDialogs& dialogs = main.dialogs();
    const std::vector<std::pair<QDialog*, const char*>> made = {
        {dialogs.languageSelection, "frmSetting"}, {dialogs.changePassword, "frmChangePwd"},
        {dialogs.cardKey, "frmCardKey"},           {dialogs.cardEmpty, "frmEmpty"},
        {dialogs.cardEnroll, "frmMFReg"},          {dialogs.cardVerify, "frmMFVer"}};
    // The expected language order: the login dialog, then the main window, then the six dialogs in
    // the order listed in made.
    LanguageTargets order{loginOf(main), &main};
    for (const auto& [dialog, name] : made) {
        SCOPED_TRACE(name);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName(), name);
        // Every dialog is owned by the login dialog, not by the main window.
        EXPECT_EQ(dialog->parentWidget(), main.frmLogin());
        // Each dialog must also be a LanguageTarget; a failed cast would add a null entry and
        // break the comparison.
        order.push_back(dynamic_cast<LanguageTarget*>(dialog));
    }
    EXPECT_EQ(loginOf(main)->languageTargets(), order);
    // Showing the login dialog again makes nothing new.
    main.frmLogin()->show();
    main.frmLogin()->hide();
    // Still only the two calls made during start-up.
    EXPECT_EQ(forms.calls.size(), 2);
    EXPECT_EQ(loginOf(main)->btnOk->text(), "Login");
    EXPECT_EQ(loginOf(main)->lblPassword->text(), "Password:");
    // The fallback English.ini was chosen and written back; the control got its file.
    EXPECT_EQ(TempRegistry::lumoValue("Language"), (m_db.folder() + "/English.ini").toStdString());
    EXPECT_TRUE(m_controlLog.contains("SetLanguageFile lumo.en"));
    // The control is hidden once the window shows.
    EXPECT_EQ(m_controlLog.last(), "Visible=0");
}

TEST_F(LoginFormTest, ChangePasswordChecksInOrderWithFocus) {
    TfrmMain& main = start();
    auto* dialog = qobject_cast<TfrmChangePwd*>(main.dialogs().changePassword);
    // Each case leaves exactly one check failing and every earlier check passing. The expected
    // messages therefore pin the order: old blank, new blank, retype blank, old wrong, mismatch. A
    // single space counts as blank.
    const struct {
        const char* oldText;
        const char* newText;
        const char* retype;
        const char* message;
        // Member pointer to the box that must hold focus after the error.
        QLineEdit* TfrmChangePwd::*focus;
    } cases[] = {
        {"", "a", "a", "Old Password cannot be blank!", &TfrmChangePwd::edtOldPwd},
        {"907531", " ", "a", "New Password cannot be blank!", &TfrmChangePwd::edtNewPwd},
        {"907531", "a", "", "Re-Type Password cannot be blank!", &TfrmChangePwd::edtRePwd},
        {"90753", "a", "b", "Invalid old password!", &TfrmChangePwd::edtOldPwd},
        {"907531", "a", "b", "New password not matched!", &TfrmChangePwd::edtNewPwd},
    };
    dialog->show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        m_messages.clear();
        dialog->edtOldPwd->setText(c.oldText);
        dialog->edtNewPwd->setText(c.newText);
        dialog->edtRePwd->setText(c.retype);
        // The handler is called directly, so the already shown dialog is checked without a modal
        // loop.
        dialog->btnOKClick();
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(m_messages[0].kind, Kind::Error);
        EXPECT_EQ(m_messages[0].text, c.message);
        // Uses the member pointer to pick the expected box out of this dialog.
        EXPECT_EQ(dialog->focusWidget(), dialog->*c.focus);
        EXPECT_TRUE(dialog->isVisible());
    }
    for (QLineEdit* box : {dialog->edtOldPwd, dialog->edtNewPwd, dialog->edtRePwd})
        EXPECT_EQ(box->maxLength(), 10);
    // A failed attempt stores nothing, so the Password value is still absent.
    EXPECT_FALSE(TempRegistry::lumoValue("Password").has_value());
}

TEST_F(LoginFormTest, ChangedPasswordSurvivesARestartTwoChangesInOneRun) {
    {
        TfrmMain& main = start();
        auto* dialog = qobject_cast<TfrmChangePwd*>(main.dialogs().changePassword);
        // The change-password action opens the dialog modally. This callback fills the dialog and
        // presses OK, which must save the change and close the dialog.
        whenModal([&](QWidget* modal) {
            EXPECT_EQ(modal, dialog);
            dialog->edtOldPwd->setText("907531");
            dialog->edtNewPwd->setText("first");
            dialog->edtRePwd->setText("first");
            dialog->btnOK->click();
        });
        main.tbMain->tbtnPassword1->trigger();
        EXPECT_EQ(messageTexts(), QStringList({"Your changes have been saved."}));
        EXPECT_EQ(m_messages[0].kind, Kind::Information);
        EXPECT_FALSE(dialog->isVisible());
        // The second change asks for the first new password; the boxes kept their text.
        EXPECT_EQ(dialog->edtOldPwd->text(), "907531");
        dialog->show();
        // The old box still holds the default password, which no longer matches, because the
        // stored password is now "first".
        dialog->btnOKClick();
        EXPECT_EQ(m_messages.back().text, "Invalid old password!");
        dialog->edtOldPwd->setText("first");
        dialog->edtNewPwd->setText("second");
        dialog->edtRePwd->setText("second");
        dialog->btnOKClick();
        EXPECT_EQ(m_messages.back().text, "Your changes have been saved.");
        // The registry keeps the digest of the password, not its text.
        EXPECT_EQ(TempRegistry::lumoValue("Password"), passwordDigest("second").toStdString());
        m_main.reset();
    }
    m_messages.clear();
    // The new window reads the stored digest. The default password and the first new password are
    // refused, and only "second" is accepted.
    TfrmMain& again = start({"907531", "first", "second"});
    EXPECT_EQ(messageTexts(), QStringList({"Invalid password, please try again!",
                                           "Invalid password, please try again!"}));
    EXPECT_TRUE(loginOf(again)->isLoginAccepted());
}

TEST_F(LoginFormTest, CancelEndsTheProgramWithoutShowingTheWindow) {
    // With an empty list the login is cancelled. runKestrel returns 0 and the window never shows,
    // so the control is never hidden.
    scheduleLogin({});
    EXPECT_EQ(runKestrel(*qApp, [this] { return std::make_unique<HostDouble>(&m_controlLog); }), 0);
    EXPECT_FALSE(m_controlLog.contains("Visible=0"));
}

TEST_F(LoginFormTest, AControlThatCannotBeCreatedEndsTheProgramWithItsError) {
    // The host factory throws instead of building a control. runKestrel shows the exception's text
    // as an unhandled error and returns 1.
    const int code = runKestrel(*qApp, []() -> std::unique_ptr<LumoHost> {
        throw LumoHostError("Class not registered: {E9A5302A-F08E-4929-9717-79CDC84F2490}");
    });
    EXPECT_EQ(code, 1);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].kind, Kind::UnhandledError);
    EXPECT_TRUE(m_messages[0].text.startsWith("Class not registered"));
}

// The first copy is the real program; the second start is this process's start-up.
TEST_F(LoginFormTest, SecondStartRefusedWhileTheFirstRunsAndAllowedAfterItWasKilled) {
    // A private runtime folder holds the lock file, so no lock from another run is seen or left
    // behind. The old value is put back at the end.
    QTemporaryDir runtime;
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    QProcess first;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child process uses the offscreen platform, so it needs no display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    first.setProcessEnvironment(env);
    first.setWorkingDirectory(LUMO_BIN_DIR);
    first.start(LUMO_BIN_DIR "/kestrel", {});
    ASSERT_TRUE(first.waitForStarted(10000));
    // The first copy takes the lock as its very first step; probing earlier would take it
    // ourselves, so wait for its lock file and a moment more.
    const QString lockFile = runtime.filePath("Kestrel");
    // Polls for up to 500 times 20 ms, about ten seconds.
    for (int i = 0; i < 500 && !QFile::exists(lockFile); ++i) QTest::qWait(20);
    QTest::qWait(500);
    lumo::win::SingleInstanceLock probe(kInstanceLockName);
    // Returns true when the lock is already held, and in that case shows the plain error itself.
    const bool refused = refuseSecondCopy(probe);
    ASSERT_TRUE(refused);
    ASSERT_FALSE(m_messages.empty());
    EXPECT_EQ(m_messages.back().kind, Kind::PlainError);
    EXPECT_EQ(m_messages.back().text, "Vantor Kestrel is already running.");
    EXPECT_EQ(first.state(), QProcess::Running);  // left untouched

    // Killing the process, rather than letting it exit, shows that a lock left by a dead holder
    // does not block a new start.
    first.kill();
    ASSERT_TRUE(first.waitForFinished(10000));
    m_messages.clear();
    lumo::win::SingleInstanceLock after(kInstanceLockName);
    EXPECT_FALSE(refuseSecondCopy(after));
    EXPECT_TRUE(m_messages.empty());
    qputenv("XDG_RUNTIME_DIR", oldRuntime);
}

}  // namespace
