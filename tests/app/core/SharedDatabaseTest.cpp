// Several desks on one person database: the local file and a PostgreSQL server of the test's
// own (PostgresServer.h), with the same statements. The program starts the server once, makes
// the tables with scripts/pg-schema, and runs the cases; without the server binaries it reports
// itself skipped (exit status 77).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

#include "app/core/CommonPF.h"
#include "app/core/DatabaseError.h"
#include "app/core/DatabaseSettings.h"
#include "app/core/IncrementalLookup.h"
#include "app/core/LumoHost.h"
#include "app/core/TemplateIndex.h"
#include "app/core/UserStore.h"
#include "tests/support/app/BufferedHost.h"
#include "tests/support/app/PostgresServer.h"
#include "tests/support/app/TestDatabase.h"
#include "tests/support/registry/TempRegistry.h"

using namespace lumo::app;
using lumo::test::TempRegistry;
using postgres_test::PostgresServer;

namespace {

PostgresServer* g_server = nullptr;

DatabaseSettings serverSettings() {
    DatabaseSettings s;
    s.server = g_server->socketDir();
    s.port = PostgresServer::kPort;
    s.database = QString::fromLatin1(PostgresServer::kDatabase);
    s.user = QString::fromLatin1(PostgresServer::kRole);
    return s;
}

// Matches a captured template with a stored one when they are equal.
class EqualTemplates final : public BufferedHost {
public:
    void setVisible(bool) override {}
    void setIsAutoRegister(bool) override {}
    bool Register() override { return false; }
    QString RegisterTemplate() override { return {}; }
    int FingerIndex() override { return 1; }
    bool GetVerTemplate() override { return false; }
    QString VerifyTemplate() override { return {}; }
    bool MatchFinger(const QString& reg, const QString& ver) override { return reg == ver; }
    void SetLanguageFile(const QString&) override {}
};

// One case runs on the local file ("file") and on the server ("server"): the same
// data layer, the same statements.
class SharedDatabase : public ::testing::TestWithParam<const char*> {
protected:
    bool onServer() const { return QLatin1String(GetParam()) == QLatin1String("server"); }

    void SetUp() override {
        if (onServer()) {
            exec({"TRUNCATE USERS, TEMPLATE RESTART IDENTITY"});
        } else {
            m_file = std::make_unique<TestDatabase>();
        }
    }

    // A desk: a data layer of its own on the database of the case.
    std::unique_ptr<UserStore> desk(const QString& name) {
        auto store = std::make_unique<UserStore>(name);
        connectDesk(*store);
        return store;
    }
    void connectDesk(UserStore& store) {
        if (onServer())
            store.connect(serverSettings(), QString());
        else
            store.connect(m_file->path());
    }

    // Statements on a connection of their own (as another program would run them).
    void exec(const QStringList& statements) {
        withConnection([&](QSqlDatabase& db) {
            QSqlQuery q(db);
            for (const QString& s : statements)
                ASSERT_TRUE(q.exec(s))
                    << s.toStdString() << ": " << q.lastError().text().toStdString();
        });
    }
    QString scalar(const QString& sql) {
        QString value = QStringLiteral("<error>");
        withConnection([&](QSqlDatabase& db) {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next()) value = q.value(0).toString();
        });
        return value;
    }
    int count(const QString& sql) { return scalar(sql).toInt(); }

    template <class F>
    void withConnection(F&& work) {
        const QString name = QUuid::createUuid().toString();
        {
            QSqlDatabase db;
            if (onServer()) {
                const DatabaseSettings s = serverSettings();
                db = QSqlDatabase::addDatabase("QPSQL", name);
                db.setHostName(s.server);
                db.setPort(s.port);
                db.setDatabaseName(s.database);
                db.setUserName(s.user);
            } else {
                db = QSqlDatabase::addDatabase("QSQLITE", name);
                db.setDatabaseName(m_file->path());
            }
            ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
            work(db);
        }
        QSqlDatabase::removeDatabase(name);
    }

    std::unique_ptr<TestDatabase> m_file;
};

QStringList userIds(Dataset& d) {
    QStringList ids;
    for (int row = 0; row < d.recordCount(); ++row)
        ids << d.valueAt(row, d.fieldIndex("UserID")).toString();
    return ids;
}

template <class F>
std::string conflictMessage(F&& action) {
    try {
        action();
    } catch (const RowConflictError& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("other error: ") + e.what();
    }
    return "no error";
}

// The statements of the search, lookup, templates and deletion give the same answers on both.
TEST_P(SharedDatabase, StatementsGiveTheSameAnswers) {
    exec(
        {"INSERT INTO USERS (UserID, Name, DOB, Address, Remark3, PHOTO) VALUES "
         "('1002', 'Bruno Keller', '1979-11-02', 'Seestrasse 8', NULL, '/p/b.jpg'), "
         "('1001', 'Alice Moreau', '1984-03-12', 'Rue des Lilas', NULL, NULL), "
         "('2001', 'Dana O''Neil', '1988-01-30', NULL, 'likes ''quotes''', 'nil'), "
         "('ABC', 'Chen Wei', NULL, 'C:\\Road\\5', NULL, '')"});
    auto store = desk("statements");
    EXPECT_EQ(store->dialect(), onServer() ? SqlDialect::PostgreSQL : SqlDialect::SQLite);
    Dataset& users = store->qryUser();
    users.open();
    EXPECT_EQ(userIds(users), QStringList({"1001", "1002", "2001", "ABC"}));
    EXPECT_EQ(users.text("PHOTO"), "");  // NULL reads as empty text
    const struct {
        const char* keyword;
        int mode;
        QStringList expected;
    } searches[] = {
        {"O'Neil", 0, {"2001"}},
        {"o'neil", 2, {"2001"}},  // LIKE ignores letter case on both
        {"'quotes'", 0, {"2001"}},
        {"   ", 0, {"1001", "1002", "2001", "ABC"}},
        {"1984", 0, {"1001"}},  // the date of birth as text
        {"road", 0, {"ABC"}},
        {"\\road\\", 0, {"ABC"}},  // a backslash matches itself
        {"\\", 0, {"ABC"}},
        {"00", 1, {"1001", "1002", "2001"}},
        {"%", 1, {"1001", "1002", "2001", "ABC"}},
        {"') OR 1=1 --", 0, {}},
    };
    for (const auto& c : searches) {
        SCOPED_TRACE(c.keyword);
        store->search(c.keyword, c.mode);
        EXPECT_EQ(userIds(users), c.expected);
    }
    const LookupCompletion completion = IncrementalLookup::evaluate(*store, "ch", SearchName, 'h');
    EXPECT_FALSE(completion.complete);  // found "Chen Wei": other letter case completes nothing
    const LookupCompletion ab = IncrementalLookup::evaluate(*store, "AB", SearchUserId, 'B');
    EXPECT_TRUE(ab.complete);
    EXPECT_EQ(ab.text, "ABC");

    store->search("", 0);
    ASSERT_TRUE(users.locate("UserID", "1002"));
    const QString bruno = users.text("ID");
    store->writeTemplate(bruno, "3", "first");
    store->writeTemplate(bruno, "3", "second");  // one row per person and finger
    store->writeTemplate(bruno, "7", "other finger");
    EXPECT_EQ(count("SELECT COUNT(*) FROM TEMPLATE"), 2);
    Dataset& all = store->GetAllUser();
    ASSERT_EQ(all.recordCount(), 2);
    EXPECT_EQ(all.text("TPL"), "second");
    EXPECT_THROW(store->GetUserTemplate("1 OR 1=1", "3"), DatabaseError);
    store->deletePerson();
    EXPECT_EQ(count("SELECT COUNT(*) FROM TEMPLATE"), 0);
    EXPECT_EQ(userIds(users), QStringList({"1001", "2001", "ABC"}));
}

// A desk that posts or deletes a row that another desk changed meanwhile is told so, and
// nothing of the other desk's work is overwritten.
TEST_P(SharedDatabase, ConflictingEditsAreRefusedWithAClearMessage) {
    exec(
        {"INSERT INTO USERS (UserID, Name) VALUES ('1', 'alice'), ('2', 'Bruno'), "
         "('3', 'Chen'), ('4', 'Dana')",
         "INSERT INTO TEMPLATE (USER_ID, TPL_INDEX, TPL) SELECT ID, 1, 'tpl' FROM USERS"});
    auto a = desk("desk-a");
    auto b = desk("desk-b");
    a->qryUser().open();
    b->qryUser().open();
    Dataset& ua = a->qryUser();
    Dataset& ub = b->qryUser();

    // Only the letter case changes at desk A: still a change for desk B.
    ASSERT_TRUE(ua.locate("UserID", "1"));
    ua.edit();
    ua.setValue("Name", "Alice");
    ua.post();
    ASSERT_TRUE(ub.locate("UserID", "1"));
    ub.edit();
    ub.setValue("Remark1", "from desk B");
    const std::string changed = conflictMessage([&] { ub.post(); });
    EXPECT_NE(changed.find("changed by someone else"), std::string::npos) << changed;
    EXPECT_EQ(ub.state(), Dataset::State::Edit);  // desk B's typing is still there
    EXPECT_EQ(scalar("SELECT Name FROM USERS WHERE UserID='1'"), "Alice");
    EXPECT_EQ(count("SELECT COUNT(*) FROM USERS WHERE Remark1 IS NOT NULL"), 0);
    // After reading the row again, desk B's edit goes through.
    ub.cancel();
    b->search("", 0);
    ASSERT_TRUE(ub.locate("UserID", "1"));
    ub.edit();
    ub.setValue("Remark1", "from desk B");
    ub.post();
    EXPECT_EQ(scalar("SELECT Name || '/' || Remark1 FROM USERS WHERE UserID='1'"),
              "Alice/from desk B");

    // Deleted at desk A, edited at desk B.
    ASSERT_TRUE(ua.locate("UserID", "2"));
    a->deletePerson();
    ASSERT_TRUE(ub.locate("UserID", "2"));
    ub.edit();
    ub.setValue("Name", "Bruno K.");
    const std::string deleted = conflictMessage([&] { ub.post(); });
    EXPECT_NE(deleted.find("deleted by someone else"), std::string::npos) << deleted;
    EXPECT_EQ(count("SELECT COUNT(*) FROM USERS WHERE UserID='2'"), 0);  // not brought back
    ub.cancel();

    // Changed at desk A, deleted at desk B: the person and the templates stay.
    ASSERT_TRUE(ua.locate("UserID", "3"));
    ua.edit();
    ua.setValue("Tel", "555");
    ua.post();
    ASSERT_TRUE(ub.locate("UserID", "3"));
    const std::string notDeleted = conflictMessage([&] { b->deletePerson(); });
    EXPECT_NE(notDeleted.find("not deleted"), std::string::npos) << notDeleted;
    EXPECT_EQ(count("SELECT COUNT(*) FROM USERS WHERE UserID='3'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM TEMPLATE t JOIN USERS u ON u.ID=t.USER_ID "
                    "WHERE u.UserID='3'"),
              1);
    EXPECT_EQ(ub.text("UserID"), "3");  // still in desk B's list

    // Deleted at both desks: the second deletion has nothing left to do and says nothing.
    ASSERT_TRUE(ua.locate("UserID", "4"));
    ASSERT_TRUE(ub.locate("UserID", "4"));
    a->deletePerson();
    EXPECT_NO_THROW(b->deletePerson());
    EXPECT_FALSE(ub.locate("UserID", "4"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM USERS"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM TEMPLATE"), 2);
}

// A finger enrolled at desk A is found by identification at desk B at once; re-enrolled and
// deleted fingers are followed too.
TEST_P(SharedDatabase, EnrollmentAtOneDeskIsFoundAtTheOther) {
    exec({"INSERT INTO USERS (UserID, Name) VALUES ('1', 'Alice')"});
    auto a = desk("desk-a");
    auto b = desk("desk-b");
    b->qryUser().open();  // desk B's list is read before desk A adds anybody
    EqualTemplates control;
    TemplateIndex index(control);  // desk B's, kept from one identification to the next
    const auto identify = [&](const QString& captured) {
        const TemplateIndex::Identification r = index.identify(captured, b->GetAllUser(), nullptr);
        return r.userId.value_or(QString());
    };
    EXPECT_EQ(identify("tpl-new"), "");

    Dataset& ua = a->qryUser();
    ua.open();
    ua.insert();
    ua.setValue("UserID", "2");
    ua.setValue("Name", "Bruno");
    ua.post();
    const QString bruno = ua.text("ID");
    a->writeTemplate(bruno, "4", "tpl-new");

    EXPECT_EQ(identify("tpl-new"), bruno);
    // Desk B's list did not hold Bruno yet: the identified person is shown all the same.
    EXPECT_FALSE(b->qryUser().locate("ID", bruno));
    EXPECT_TRUE(b->locatePerson(bruno));
    EXPECT_EQ(b->qryUser().text("Name"), "Bruno");
    // A person the list leaves out (a search) is not selected; the selection stays.
    b->search("Alice", SearchName);
    EXPECT_FALSE(b->locatePerson(bruno));
    EXPECT_EQ(b->qryUser().text("Name"), "Alice");

    a->writeTemplate(bruno, "4", "tpl-again");
    EXPECT_EQ(identify("tpl-new"), "");
    EXPECT_EQ(identify("tpl-again"), bruno);
    ASSERT_TRUE(ua.locate("ID", bruno));
    a->deletePerson();
    EXPECT_EQ(identify("tpl-again"), "");
}

INSTANTIATE_TEST_SUITE_P(Database, SharedDatabase, ::testing::Values("file", "server"),
                         [](const auto& info) { return std::string(info.param); });

// Two desks on the server at the same time, each adding, editing, enrolling and deleting
// persons, and both enrolling the same finger of one person over and over: nothing is lost.
TEST(SharedServer, TwoDesksAtOnceLoseNothing) {
    QString out;
    ASSERT_TRUE(g_server->psql(PostgresServer::kDatabase,
                               {"-c", "TRUNCATE USERS, TEMPLATE RESTART IDENTITY", "-c",
                                "INSERT INTO USERS (UserID, Name) VALUES ('S', 'Shared')"},
                               &out))
        << out.toStdString();
    constexpr int kRounds = 30;
    std::mutex errorsLock;
    QStringList errors;
    const auto work = [&](const QString& tag) {
        try {
            UserStore store(QStringLiteral("desk-") + tag);
            store.connect(serverSettings(), QString());
            Dataset& users = store.qryUser();
            users.open();
            if (!users.locate("UserID", "S")) throw DatabaseError("shared person not found");
            const QString shared = users.text("ID");
            for (int i = 0; i < kRounds; ++i) {
                users.insert();
                users.setValue("UserID", QStringLiteral("%1-%2").arg(tag).arg(i));
                users.setValue("Name", QStringLiteral("Person %1").arg(i));
                users.post();
                const QString id = users.text("ID");
                users.edit();
                users.setValue("Remark1", "edited");
                users.post();
                store.writeTemplate(id, "1", QStringLiteral("%1-tpl-%2").arg(tag).arg(i));
                store.writeTemplate(shared, "5", QStringLiteral("%1-shared-%2").arg(tag).arg(i));
                if (i % 2 == 0) {
                    if (!store.locatePerson(id)) throw DatabaseError("own person not found");
                    store.deletePerson();
                }
            }
        } catch (const std::exception& e) {
            std::lock_guard<std::mutex> lock(errorsLock);
            errors << tag + QStringLiteral(": ") + QString::fromUtf8(e.what());
        }
    };
    std::thread deskA(work, QStringLiteral("A"));
    std::thread deskB(work, QStringLiteral("B"));
    deskA.join();
    deskB.join();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    const auto query = [&](const QString& sql) {
        QString result;
        g_server->psql(PostgresServer::kDatabase, {"-At", "-c", sql}, &result);
        return result.trimmed();
    };
    // Every odd-numbered person of each desk, edited, with one template of its own.
    EXPECT_EQ(query("SELECT COUNT(*) FROM USERS WHERE UserID <> 'S' AND Remark1 = 'edited'"),
              QString::number(kRounds));
    EXPECT_EQ(query("SELECT COUNT(*) FROM USERS"), QString::number(kRounds + 1));
    EXPECT_EQ(query("SELECT COUNT(*) FROM TEMPLATE t JOIN USERS u ON u.ID = t.USER_ID "
                    "WHERE t.TPL_INDEX = 1 AND t.TPL = replace(u.UserID::text, '-', '-tpl-')"),
              QString::number(kRounds));
    EXPECT_EQ(query("SELECT COUNT(*) FROM TEMPLATE"), QString::number(kRounds + 1));
    // No template of a deleted person is left behind.
    EXPECT_EQ(query("SELECT COUNT(*) FROM TEMPLATE t LEFT JOIN USERS u ON u.ID = t.USER_ID "
                    "WHERE u.ID IS NULL"),
              "0");
    // One row for the shared finger, holding the last enrollment of one of the desks.
    const QString last = query("SELECT string_agg(TPL, ',') FROM TEMPLATE WHERE TPL_INDEX = 5");
    EXPECT_TRUE(last == QStringLiteral("A-shared-%1").arg(kRounds - 1) ||
                last == QStringLiteral("B-shared-%1").arg(kRounds - 1))
        << last.toStdString();
}

// What an action on a desk whose server went away gives: "lost" with the text for a
// ConnectionLostError, "error" with it for any other error, "ok" when it worked.
template <class F>
std::string outcome(F&& action) {
    try {
        action();
    } catch (const ConnectionLostError& e) {
        return std::string("lost: ") + e.what();
    } catch (const std::exception& e) {
        return std::string("error: ") + e.what();
    }
    return "ok";
}

// The server stopped under a desk and started again: while it is away every statement says so
// and loses nothing (the list, a new row's values, an enrolled template); afterwards the same
// data layer works on without being connected anew and stores what it kept.
TEST(SharedServer, AServerThatGoesAwayAndComesBackLosesNothing) {
    QString out;
    ASSERT_TRUE(g_server->psql(PostgresServer::kDatabase,
                               {"-c", "TRUNCATE USERS, TEMPLATE RESTART IDENTITY", "-c",
                                "INSERT INTO USERS (UserID, Name) VALUES ('1', 'Alice')"},
                               &out))
        << out.toStdString();
    const auto query = [&](const QString& sql) {
        QString result;
        g_server->psql(PostgresServer::kDatabase, {"-At", "-c", sql}, &result);
        return result.trimmed();
    };
    UserStore store("outage");
    store.connect(serverSettings(), QString());
    Dataset& users = store.qryUser();
    users.open();
    const QString alice = users.text("ID");
    store.writeTemplate(alice, "1", "tpl-1");

    // Restarted between two actions: the next one simply works.
    QString error;
    ASSERT_TRUE(g_server->shutDown(&error) && g_server->startAgain(&error)) << error.toStdString();
    EXPECT_EQ(outcome([&] { store.search("", SearchAllFields); }), "ok");

    // A statement under which the connection breaks: lost, whatever the server said.
    std::thread killer([] {
        for (int attempt = 0; attempt < 200; ++attempt) {
            QString killed;
            g_server->psql(PostgresServer::kDatabase,
                           {"-At", "-c",
                            "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity "
                            "WHERE application_name = 'Kestrel' AND query LIKE '%pg_sleep%'"},
                           &killed);
            if (killed.trimmed() == "1") return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    const std::string broken = outcome([&] { store.getQry("SELECT pg_sleep(20)"); });
    killer.join();
    EXPECT_EQ(broken.rfind("lost: ", 0), 0u) << broken;
    EXPECT_EQ(outcome([&] { store.getQry("SELECT 1"); }), "ok");

    ASSERT_TRUE(g_server->shutDown(&error)) << error.toStdString();
    const struct {
        const char* action;
        std::function<void()> run;
    } actions[] = {
        {"search", [&] { store.search("Alice", SearchName); }},
        {"lookup", [&] { IncrementalLookup::evaluate(store, "A", SearchName, 'A'); }},
        {"enroll", [&] { store.writeTemplate(alice, "2", "tpl-2"); }},
        {"identify", [&] { store.GetAllUser(); }},
        {"delete", [&] { store.deletePerson(); }},
    };
    for (const auto& a : actions) {
        SCOPED_TRACE(a.action);
        const std::string result = outcome(a.run);
        EXPECT_EQ(result.rfind("lost: ", 0), 0u) << result;
        EXPECT_NE(result.find(g_server->socketDir().toStdString()), std::string::npos) << result;
        EXPECT_EQ(result.find("FATAL"), std::string::npos) << result;
        EXPECT_FALSE(store.isConnected());
        EXPECT_EQ(userIds(users), QStringList({"1"}));  // the list stays
    }
    ASSERT_EQ(store.keptTemplates().size(), 1u);
    users.insert();
    users.setValue("UserID", "2");
    users.setValue("Name", "Bruno");
    EXPECT_EQ(outcome([&] { users.post(); }).rfind("lost: ", 0), 0u);
    EXPECT_EQ(users.state(), Dataset::State::Insert);
    EXPECT_EQ(users.text("Name"), "Bruno");

    ASSERT_TRUE(g_server->startAgain(&error)) << error.toStdString();
    EXPECT_EQ(outcome([&] { users.post(); }), "ok");
    EXPECT_TRUE(store.isConnected());
    EXPECT_TRUE(store.keptTemplates().empty());  // stored as the connection came back
    EXPECT_EQ(query("SELECT string_agg(UserID, ',' ORDER BY UserID) FROM USERS"), "1,2");
    EXPECT_EQ(query("SELECT string_agg(TPL, ',' ORDER BY TPL_INDEX) FROM TEMPLATE"), "tpl-1,tpl-2");
    EXPECT_EQ(store.GetAllUser().recordCount(), 2);
}

// Where the shared database is set, and what is refused.
TEST(SharedServer, SettingsAndPasswordFile) {
    TempRegistry registry;
    const std::string section = "SOFTWARE\\LUMO\\Database";
    const auto set = [&](const std::string& name, const std::string& value) {
        lumo::registry::writeValue(lumo::registry::Root::LocalMachine, section, name, value);
    };
    // Nothing set: the local file in the program folder.
    DatabaseSettings none = readDatabaseSettings();
    EXPECT_FALSE(none.onServer());
    TestDatabase file;
    UserStore store("settings");
    store.connect(none, file.folder() + "/");
    EXPECT_EQ(store.dialect(), SqlDialect::SQLite);

    set("Server", g_server->socketDir().toStdString());
    set("Port", std::to_string(PostgresServer::kPort));
    set("Database", PostgresServer::kDatabase);
    set("User", PostgresServer::kRole);
    const DatabaseSettings server = readDatabaseSettings();
    EXPECT_TRUE(server.onServer());
    EXPECT_EQ(server.port, PostgresServer::kPort);
    store.connect(server, QString());
    EXPECT_EQ(store.dialect(), SqlDialect::PostgreSQL);
    store.qryUser().open();  // the tables are there
    // And back to the file with the same data layer.
    store.connect(none, file.folder() + "/");
    store.qryUser().open();
    EXPECT_EQ(store.dialect(), SqlDialect::SQLite);

    const auto connectError = [&](const DatabaseSettings& s) {
        try {
            store.connect(s, QString());
        } catch (const DatabaseError& e) {
            return std::string(e.what());
        }
        return std::string("connected");
    };
    // The password comes from the password file only: without it the server refuses.
    const QByteArray passFile = qgetenv("PGPASSFILE");
    QTemporaryDir empty;
    qputenv("PGPASSFILE", empty.filePath("none").toUtf8());
    const std::string noPassword = connectError(server);
    qputenv("PGPASSFILE", passFile);
    EXPECT_NE(noPassword.find("password"), std::string::npos) << noPassword;
    EXPECT_NE(noPassword.find(".pgpass"), std::string::npos) << noPassword;
    EXPECT_FALSE(store.isConnected());

    DatabaseSettings noTables = server;
    noTables.database = "postgres";
    EXPECT_NE(connectError(noTables).find("no such table: USERS"), std::string::npos);
    DatabaseSettings noDatabase = server;
    noDatabase.database = "nowhere";
    EXPECT_NE(connectError(noDatabase).find("nowhere"), std::string::npos);

    const struct {
        const char* name;
        const char* value;
        const char* message;
    } refused[] = {
        {"Port", "54x", "not a port number"},
        {"Port", "70000", "not a port number"},
        {"Password", "secret", "password file"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.value);
        set(c.name, c.value);
        try {
            readDatabaseSettings();
            ADD_FAILURE() << "accepted";
        } catch (const DatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        lumo::registry::deleteValue(lumo::registry::Root::LocalMachine, section, c.name);
        set("Port", std::to_string(PostgresServer::kPort));
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    return postgres_test::runOnPrivateServer(LUMO_SOURCE_DIR, [](PostgresServer& server) {
        // Run twice, the script leaves the tables as they are and says why.
        QString out;
        if (server.runSchemaScript(LUMO_SOURCE_DIR, &out) || !out.contains("already exists")) {
            std::fprintf(stderr, "scripts/pg-schema run twice did not refuse: %s\n",
                         qPrintable(out));
            return 1;
        }
        g_server = &server;
        const int result = RUN_ALL_TESTS();
        g_server = nullptr;
        return result;
    });
}
