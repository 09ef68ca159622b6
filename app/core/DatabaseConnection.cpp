#include "app/core/DatabaseConnection.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QUrl>

#include "app/core/DatabaseError.h"

namespace lumo::app {

namespace {

// libpq's settings for the server connection: give up connecting after 10 s; notice a server
// that stopped answering over the network within about a minute while idle (keepalives) and
// within 20 s while a statement waits for it, instead of the system's quarter of an hour.
constexpr const char* kServerOptions =
    "connect_timeout=10;application_name=Kestrel;keepalives=1;keepalives_idle=30;"
    "keepalives_interval=10;keepalives_count=3;tcp_user_timeout=20000";

// An error that aborted the transaction it happened in: the server answers every further
// statement of the transaction so until it is rolled back, so the connection still works.
constexpr const char* kTransactionAborted = "25P02";

// Reads the table names that `catalogue` lists and returns the first of USERS and TEMPLATE that
// is missing (empty when both are there). A failing read closes the connection and throws.
QString missingTable(QSqlDatabase& db, const QString& catalogue) {
    QSqlQuery query(db);
    if (!query.exec(catalogue)) {
        const QSqlError error = query.lastError();
        query = QSqlQuery();
        db.close();
        throw DatabaseError(sqlErrorText(error).toStdString());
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

QString sqlErrorText(const QSqlError& error) {
    const QString text = error.text().trimmed();
    if (!text.isEmpty()) return text;
    return QStringLiteral("The database reported an error without a description");
}

DatabaseConnection::DatabaseConnection(const QString& connectionName) : m_name(connectionName) {
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
}

DatabaseConnection::~DatabaseConnection() {
    {
        QSqlDatabase db = database();
        if (db.isOpen()) db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase DatabaseConnection::database() const { return QSqlDatabase::database(m_name, false); }

bool DatabaseConnection::isOpen() const { return !m_lost && database().isOpen(); }

QString DatabaseConnection::describe() const { return m_where; }

void DatabaseConnection::useDriver(const QString& driver) {
    m_lost = false;
    m_inTransaction = false;
    {
        QSqlDatabase current = database();
        current.close();
        if (current.driverName() == driver) return;
    }
    // The connection is made anew for the other driver (nothing keeps a handle of the old one).
    QSqlDatabase::removeDatabase(m_name);
    QSqlDatabase::addDatabase(driver, m_name);
}

void DatabaseConnection::open(const DatabaseSettings& settings, const QString& programFolder) {
    if (!settings.onServer()) {
        open(programFolder + QLatin1String(kDatabaseFileName));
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
    m_onServer = true;
    m_where = settings.describe();
    QSqlDatabase db = database();
    db.setHostName(settings.server);
    db.setPort(settings.port);
    db.setDatabaseName(settings.database);
    db.setUserName(settings.user);
    // No password here: the client library reads it from ~/.pgpass or $PGPASSFILE.
    db.setPassword(QString());
    db.setConnectOptions(QString::fromLatin1(kServerOptions));
    if (!db.open()) {
        QString message = m_where + QStringLiteral(": ") + sqlErrorText(db.lastError());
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
        throw DatabaseError(m_where.toStdString() + ": no such table: " + missing.toStdString() +
                            " (scripts/pg-schema makes the tables)");
    }
}

void DatabaseConnection::open(const QString& path) {
    useDriver(QStringLiteral("QSQLITE"));
    m_dialect = SqlDialect::SQLite;
    m_onServer = false;
    m_where = QFileInfo(path).absoluteFilePath();
    QSqlDatabase db = database();
    // "mode=rw" makes SQLite refuse to create a missing file: the database is delivered with
    // the program and never made here.
    const QString uri =
        QUrl::fromLocalFile(m_where).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=rw");
    db.setDatabaseName(uri);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) throw DatabaseError(sqlErrorText(db.lastError()).toStdString());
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

bool DatabaseConnection::answers() {
    QSqlQuery ping(database());
    if (ping.exec(QStringLiteral("SELECT 1"))) return true;
    return ping.lastError().nativeErrorCode() == QLatin1String(kTransactionAborted);
}

void DatabaseConnection::ensureOpen() {
    if (!m_onServer || m_inTransaction) return;
    if (!m_lost && database().isOpen() && answers()) return;
    reopen();
}

void DatabaseConnection::reopen() {
    QSqlDatabase db = database();
    db.close();
    if (!db.open()) {
        // The client library's own words, without the driver's "Unable to connect".
        const QString reason = db.lastError().databaseText().trimmed();
        lost(reason.isEmpty() ? sqlErrorText(db.lastError()) : reason);
    }
    m_lost = false;
    if (m_reopened && !m_inHandler) {
        m_inHandler = true;
        try {
            m_reopened();
        } catch (...) {
            m_inHandler = false;
            throw;
        }
        m_inHandler = false;
    }
}

void DatabaseConnection::lost(const QString& reason) {
    m_lost = true;
    throw ConnectionLostError(m_where.toStdString(), reason.toStdString());
}

void DatabaseConnection::fail(const QSqlError& error) {
    if (m_onServer && (m_lost || !answers())) lost(QString());
    throw DatabaseError(sqlErrorText(error).toStdString());
}

void DatabaseConnection::transaction() {
    ensureOpen();
    QSqlDatabase db = database();
    if (!db.transaction()) fail(db.lastError());
    m_inTransaction = true;
}

void DatabaseConnection::commit() {
    QSqlDatabase db = database();
    if (db.commit()) {
        m_inTransaction = false;
        return;
    }
    const QSqlError error = db.lastError();
    try {
        fail(error);
    } catch (...) {
        rollback();
        throw;
    }
}

void DatabaseConnection::rollback() {
    if (!m_inTransaction) return;
    m_inTransaction = false;
    database().rollback();
}

}  // namespace lumo::app
