// Kestrel at a desk whose PostgreSQL server is stopped and started again while Kestrel runs:
// the real forms and data layer (with the scripted control) over a private server of the
// test's own (PostgresServer.h), stopped as an administrator stops it. Without the server
// binaries the program reports itself skipped (exit status 77).
#include <QComboBox>
#include <QToolButton>

#include "tests/support/app/FormsFixture.h"
#include "tests/support/app/PostgresServer.h"

using namespace lumo::app;
using postgres_test::PostgresServer;

namespace {

PostgresServer* g_server = nullptr;

class ServerOutage : public FormsFixture {
protected:
    void SetUp() override {
        FormsFixture::SetUp();
        run({"-c", "TRUNCATE USERS, TEMPLATE RESTART IDENTITY", "-c",
             "INSERT INTO USERS (UserID, Name) VALUES ('1001', 'Alice')"});
        const std::string section = "SOFTWARE\\LUMO\\Database";
        const auto set = [&](const char* name, const QString& value) {
            lumo::registry::writeValue(lumo::registry::Root::LocalMachine, section, name,
                                       value.toStdString());
        };
        set("Server", g_server->socketDir());
        set("Port", QString::number(PostgresServer::kPort));
        set("Database", PostgresServer::kDatabase);
        set("User", PostgresServer::kRole);
    }
    void TearDown() override {
        FormsFixture::TearDown();
        QString error;
        EXPECT_TRUE(g_server->startAgain(&error)) << error.toStdString();
    }

    void run(const QStringList& args) {
        QString out;
        ASSERT_TRUE(g_server->psql(PostgresServer::kDatabase, args, &out)) << out.toStdString();
    }
    QString query(const QString& sql) {
        QString out;
        g_server->psql(PostgresServer::kDatabase, {"-At", "-c", sql}, &out);
        return out.trimmed();
    }
    void serverDown() {
        QString error;
        ASSERT_TRUE(g_server->shutDown(&error)) << error.toStdString();
    }
    void serverUp() {
        QString error;
        ASSERT_TRUE(g_server->startAgain(&error)) << error.toStdString();
    }

    // The error boxes shown since the last call.
    QStringList newErrors() {
        QStringList texts;
        for (size_t i = m_seen; i < m_messages.size(); ++i)
            if (m_messages[i].kind != Kind::Confirmation) texts << m_messages[i].text;
        m_seen = m_messages.size();
        return texts;
    }
    // One box, saying that the server cannot be reached, then `followUp`, then where the
    // server is, in Kestrel's own words rather than the client library's.
    void expectUnreachable(const QString& followUp) {
        const QStringList errors = newErrors();
        ASSERT_EQ(errors.size(), 1) << errors.join('|').toStdString();
        const QString& text = errors.front();
        const QString start = followUp.isEmpty() ? LANG(87) : LANG(87) + "\n\r" + followUp;
        EXPECT_TRUE(text.startsWith(start)) << text.toStdString();
        EXPECT_TRUE(text.contains(g_server->socketDir())) << text.toStdString();
        for (const char* raw : {"FATAL", "QPSQL", "Unable to"})
            EXPECT_FALSE(text.contains(raw)) << text.toStdString();
    }
    void expectEditing(TfrmMain& w, const QString& userId, const QString& name) {
        EXPECT_EQ(w.qryUser().state(), Dataset::State::Insert);
        EXPECT_TRUE(w.tbMain->tBtnSave->isEnabled());
        EXPECT_TRUE(w.gbDetail->isEnabled());
        EXPECT_EQ(w.gbDetail->dbedtUserID->text(), userId);
        EXPECT_EQ(w.gbDetail->dbedtName->text(), name);
        EXPECT_EQ(w.qryUser().text("Name"), name);
    }

    size_t m_seen = 0;
};

// Stopped under a logged-in desk: saving, enrolling, identifying and searching say that the
// server cannot be reached and keep what was typed and enrolled; once it is back, the next
// actions store all of it and work as before, without a restart.
TEST_F(ServerOutage, SavesEnrollsAndIdentifiesAgainWithoutARestart) {
    m_control->registerResults = {true, true, true};
    m_control->registerTemplates = {"alice-1", "alice-2", "bruno-3"};
    m_control->registerFingers = {1, 2, 3};
    TfrmMain& w = start();
    ASSERT_TRUE(newErrors().isEmpty()) << messageTexts().join('|').toStdString();
    w.tbMain->tbtnEnroll->click();
    EXPECT_EQ(query("SELECT TPL FROM TEMPLATE"), "alice-1");

    // Restarted while the desk was idle: nothing to tell.
    serverDown();
    serverUp();
    w.gbSearch->btnSearch->click();
    EXPECT_TRUE(newErrors().isEmpty());
    EXPECT_EQ(w.qryUser().recordCount(), 1);

    serverDown();
    // Four presses of finger 2: the template is kept.
    w.tbMain->tbtnEnroll->click();
    expectUnreachable(LANG(89));
    ASSERT_EQ(w.store().keptTemplates().size(), 1u);
    // A search keeps the list; the lookup completes nothing and says nothing.
    w.gbSearch->btnSearch->click();
    expectUnreachable(QString());
    EXPECT_EQ(w.qryUser().recordCount(), 1);
    w.gbSearch->cboSearch->setCurrentIndex(SearchUserId);
    QTest::keyClicks(w.gbSearch->edtKey, "10");
    EXPECT_EQ(w.gbSearch->edtKey->text(), "10");
    EXPECT_TRUE(newErrors().isEmpty());
    w.gbSearch->btnReset->click();
    newErrors();
    // Identification says why it found nobody.
    m_control->captureResults = {true};
    m_control->verifyTemplate = "alice-2";
    w.tbMain->tBtnVerify->click();
    expectUnreachable(QString());
    // A new person: Save keeps the window editing with everything typed, as often as tried.
    w.tbMain->tBtnAdd->click();
    QTest::keyClicks(w.gbDetail->dbedtUserID, "1002");
    QTest::keyClicks(w.gbDetail->dbedtName, "Bruno");
    QTest::keyClicks(w.gbDetail->dbedtPhone, "555-0102");
    for (int attempt = 0; attempt < 2; ++attempt) {
        w.tbMain->tBtnSave->click();
        expectUnreachable(LANG(88));
        expectEditing(w, "1002", "Bruno");
    }

    serverUp();
    w.tbMain->tBtnSave->click();
    EXPECT_TRUE(newErrors().isEmpty());
    EXPECT_EQ(w.qryUser().state(), Dataset::State::Browse);
    EXPECT_FALSE(w.gbDetail->isEnabled());
    EXPECT_EQ(query("SELECT UserID || '/' || Name || '/' || Tel FROM USERS WHERE UserID = '1002'"),
              "1002/Bruno/555-0102");
    // The kept template went in as soon as the server answered again.
    EXPECT_TRUE(w.store().keptTemplates().empty());
    EXPECT_EQ(query("SELECT string_agg(TPL_INDEX || '=' || TPL, ',' ORDER BY TPL_INDEX) "
                    "FROM TEMPLATE t JOIN USERS u ON u.ID = t.USER_ID WHERE u.UserID = '1001'"),
              "1=alice-1,2=alice-2");
    // The finger enrolled during the outage identifies its person.
    m_control->captureResults = {true};
    w.tbMain->tBtnVerify->click();
    EXPECT_EQ(w.gbDetail->dbedtUserID->text(), "1001");
    // And enrollment stores at once again.
    ASSERT_TRUE(w.qryUser().locate("UserID", "1002"));
    w.tbMain->tbtnEnroll->click();
    EXPECT_EQ(query("SELECT t.TPL FROM TEMPLATE t JOIN USERS u ON u.ID = t.USER_ID "
                    "WHERE u.UserID = '1002' AND t.TPL_INDEX = 3"),
              "bruno-3");
    EXPECT_TRUE(newErrors().isEmpty());
    for (const ShownMessage& m : m_messages) EXPECT_FALSE(m.text.trimmed().isEmpty());
}

// Exit with an enrolled template that the server could not take yet asks first; once the
// server is back, Exit stores it and closes without asking.
TEST_F(ServerOutage, ExitAsksBeforeKeptFingerprintsAreLost) {
    m_control->registerResults = {true, true};
    m_control->registerTemplates = {"alice-1", "alice-5"};
    m_control->registerFingers = {1, 5};
    TfrmMain& w = start();
    w.tbMain->tbtnEnroll->click();  // opens the template row while the server runs
    serverDown();
    w.tbMain->tbtnEnroll->click();
    expectUnreachable(LANG(89));

    m_answers = {true, false};  // Yes to "exit?", No to losing the fingerprint
    w.tbMain->tBtnExit->click();
    ASSERT_GE(m_messages.size(), 2u);
    EXPECT_EQ(m_messages.back().kind, Kind::Confirmation);
    EXPECT_EQ(m_messages.back().text, LANG(90));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.store().keptTemplates().size(), 1u);

    serverUp();
    const size_t before = m_messages.size();
    m_answers = {true};
    w.tbMain->tBtnExit->click();
    EXPECT_FALSE(w.isVisible());
    ASSERT_EQ(m_messages.size(), before + 1);  // only "Are you sure you want to exit ?"
    EXPECT_EQ(query("SELECT TPL FROM TEMPLATE WHERE TPL_INDEX = 5"), "alice-5");
}

}  // namespace

int main(int argc, char** argv) {
    ensureApplication();
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    return postgres_test::runOnPrivateServer(LUMO_SOURCE_DIR, [](PostgresServer& server) {
        g_server = &server;
        const int result = RUN_ALL_TESTS();
        g_server = nullptr;
        return result;
    });
}
