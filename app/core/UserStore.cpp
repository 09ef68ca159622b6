#include "app/core/UserStore.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include "app/core/DatabaseError.h"
#include "app/core/SearchStatements.h"

namespace lumo::app {

namespace {

[[noreturn]] void fail(const QSqlError& error) { throw DatabaseError(error.text().toStdString()); }

// Reads the table names that `catalogue` lists and returns the first of USERS and TEMPLATE that
// is missing (empty when both are there). A failing read closes the connection and throws.
QString missingTable(QSqlDatabase& db, const QString& catalogue) {
    QSqlQuery query(db);
    if (!query.exec(catalogue)) {
        const QSqlError error = query.lastError();
        query = QSqlQuery();
        db.close();
        fail(error);
    }
    bool hasUsers = false, hasTemplate = false;
    while (query.next()) {
        const QString name = query.value(0).toString();
        hasUsers |= name == QLatin1String("USERS");
        hasTemplate |= name == QLatin1String("TEMPLATE");
    }
    if (hasUsers && hasTemplate) return {};
    return !hasUsers ? QStringLiteral("USERS") : QStringLiteral("TEMPLATE");
}

}  // namespace

QString requireNumber(const QString& text) {
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    if (!ok) throw DatabaseError("'" + text.toStdString() + "' is not a valid number");
    return QString::number(n);
}

UserStore::UserStore(const QString& connectionName) : m_connectionName(connectionName) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_qryUser = std::make_unique<Dataset>(db);
    m_qryUser->setUpdateTable(QStringLiteral("USERS"));
    m_qryUser->setStatement(QString::fromLatin1(kUsersDesignStatement));
    m_qrySearch = std::make_unique<Dataset>(db);
    m_qryInsert = std::make_unique<Dataset>(db);
    m_qryInsert->setUpdateTable(QStringLiteral("TEMPLATE"));
    m_qryInsert->setStatement(QStringLiteral("SELECT * FROM TEMPLATE WHERE ID=0"));
    m_qryTemplate = std::make_unique<Dataset>(db);
}

UserStore::~UserStore() {
    m_qryUser.reset();
    m_qrySearch.reset();
    m_qryInsert.reset();
    m_qryTemplate.reset();
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen()) db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

void UserStore::useDriver(const QString& driver) {
    const std::initializer_list<Dataset*> sets = {m_qryUser.get(), m_qrySearch.get(),
                                                  m_qryInsert.get(), m_qryTemplate.get()};
    for (Dataset* d : sets) d->close();
    {
        QSqlDatabase current = QSqlDatabase::database(m_connectionName, false);
        current.close();
        if (current.driverName() == driver) return;
    }
    // The connection is made anew for the other driver; nothing may hold the old one.
    for (Dataset* d : sets) d->setDatabase(QSqlDatabase());
    QSqlDatabase::removeDatabase(m_connectionName);
    const QSqlDatabase db = QSqlDatabase::addDatabase(driver, m_connectionName);
    for (Dataset* d : sets) d->setDatabase(db);
}

void UserStore::connect(const DatabaseSettings& settings, const QString& programFolder) {
    if (!settings.onServer()) {
        connect(programFolder + QLatin1String(kDatabaseFileName));
        return;
    }
    const QString driver = QStringLiteral("QPSQL");
    if (!QSqlDatabase::isDriverAvailable(driver))
        throw DatabaseError(
            "The PostgreSQL driver of Qt (QPSQL, Debian package libqt6sql6-psql) is not "
            "installed, so the database on " +
            settings.describe().toStdString() + " cannot be opened.");
    useDriver(driver);
    m_dialect = SqlDialect::PostgreSQL;
    QSqlDatabase db = database();
    db.setHostName(settings.server);
    db.setPort(settings.port);
    db.setDatabaseName(settings.database);
    db.setUserName(settings.user);
    // No password here: the client library reads it from ~/.pgpass or $PGPASSFILE.
    db.setPassword(QString());
    db.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=Kestrel"));
    if (!db.open()) {
        QString message = settings.describe() + QStringLiteral(": ") + db.lastError().text();
        if (message.contains(QLatin1String("password"), Qt::CaseInsensitive))
            message += QStringLiteral(
                " (the password is read from the PostgreSQL password file: ~/.pgpass, or the "
                "file named by PGPASSFILE, readable by its owner only)");
        throw DatabaseError(message.toStdString());
    }
    const QString missing =
        missingTable(db, QStringLiteral("SELECT upper(table_name) FROM information_schema.tables "
                                        "WHERE table_schema = ANY (current_schemas(false))"));
    if (!missing.isEmpty()) {
        db.close();
        throw DatabaseError(settings.describe().toStdString() + ": no such table: " +
                            missing.toStdString() + " (scripts/pg-schema makes the tables)");
    }
}

void UserStore::connect(const QString& path) {
    useDriver(QStringLiteral("QSQLITE"));
    m_dialect = SqlDialect::SQLite;
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    // "mode=rw" makes SQLite refuse to create a missing file: the database is delivered with
    // the program and never made here.
    const QString uri =
        QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) +
        QStringLiteral("?mode=rw");
    db.setDatabaseName(uri);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) fail(db.lastError());
    // Opening is lazy: reading the catalogue is what finds a damaged or foreign file.
    const QString missing = missingTable(
        db, QStringLiteral("SELECT upper(name) FROM sqlite_master WHERE type='table'"));
    if (!missing.isEmpty()) {
        db.close();
        throw DatabaseError("no such table: " + missing.toStdString());
    }
    QSqlQuery pragma(db);
    pragma.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
}

bool UserStore::isConnected() const {
    return QSqlDatabase::database(m_connectionName, false).isOpen();
}

QSqlDatabase UserStore::database() const { return QSqlDatabase::database(m_connectionName, false); }

Dataset& UserStore::getQry(const QString& selectStatement) {
    m_qrySearch->close();
    m_qrySearch->setStatement(selectStatement);
    m_qrySearch->open();
    return *m_qrySearch;
}

Dataset& UserStore::GetUserTemplate(const QString& personNumber, const QString& fingerIndex) {
    m_qryInsert->close();
    m_qryInsert->setStatement(QStringLiteral("SELECT * FROM TEMPLATE WHERE USER_ID=") +
                              requireNumber(personNumber) + QStringLiteral(" AND TPL_INDEX=") +
                              requireNumber(fingerIndex));
    m_qryInsert->open();
    return *m_qryInsert;
}

Dataset& UserStore::GetAllUser() {
    m_qryTemplate->close();
    m_qryTemplate->setStatement(
        QStringLiteral("SELECT USER_ID, TPL FROM TEMPLATE ORDER BY USER_ID"));
    m_qryTemplate->open();
    return *m_qryTemplate;
}

void UserStore::DeleteUserTemplate(const QString& personNumber) {
    m_qrySearch->close();
    m_qrySearch->setStatement(QStringLiteral("DELETE FROM TEMPLATE WHERE USER_ID=") +
                              requireNumber(personNumber));
    execute(m_qrySearch->statement());
}

void UserStore::execute(const QString& sql) {
    QSqlQuery query(database());
    if (!query.exec(sql)) fail(query.lastError());
}

void UserStore::search(const QString& keyword, int mode) {
    m_qryUser->close();
    m_qryUser->setStatement(searchStatement(keyword, mode, m_dialect));
    m_qryUser->open();
}

void UserStore::deletePerson() {
    QSqlDatabase db = database();
    const QString person = m_qryUser->text(QStringLiteral("ID"));
    if (!db.transaction()) fail(db.lastError());
    try {
        DeleteUserTemplate(person);
        m_qryUser->deleteCurrentRecord();
        if (!db.commit()) fail(db.lastError());
    } catch (...) {
        db.rollback();
        throw;
    }
    m_qryUser->dropCurrentRow();
}

void UserStore::writeTemplate(const QString& personNumber, const QString& fingerIndex,
                              const QString& tpl) {
    const QString person = requireNumber(personNumber);
    const QString finger = requireNumber(fingerIndex);
    // Two desks may write the same row at once: the one that loses the race reads the row
    // again and writes over the other's (as if it had come a moment later). A few rounds are
    // plenty; a row that keeps failing is a real error.
    constexpr int kRounds = 5;
    for (int round = 1;; ++round) {
        Dataset& row = GetUserTemplate(person, finger);
        const bool inserting = row.recordCount() == 0;
        try {
            if (inserting) {
                row.insert();
                row.setValue(QStringLiteral("USER_ID"), person.toLongLong());
                row.setValue(QStringLiteral("TPL_INDEX"), finger.toLongLong());
                row.setValue(QStringLiteral("TPL"), tpl);
            } else {
                row.first();
                row.edit();
                row.setValue(QStringLiteral("TPL"), tpl);
            }
            row.post();
            return;
        } catch (const DatabaseError& error) {
            if (row.state() != Dataset::State::Browse) row.cancel();
            if (round >= kRounds) throw;
            const bool conflict = dynamic_cast<const RowConflictError*>(&error) != nullptr;
            // An insert refused because the row exists now: someone else made it meanwhile.
            if (!conflict && !(inserting && GetUserTemplate(person, finger).recordCount() > 0))
                throw;
        }
    }
}

bool UserStore::locatePerson(const QString& personNumber) {
    Dataset& users = *m_qryUser;
    const QString id = QStringLiteral("ID");
    if (users.locate(id, personNumber)) return true;
    if (users.state() != Dataset::State::Browse) return false;
    const QString before = users.text(id);
    users.close();
    users.open();
    if (users.locate(id, personNumber)) return true;
    if (!before.isEmpty()) users.locate(id, before);
    return false;
}

}  // namespace lumo::app
