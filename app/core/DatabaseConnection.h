// DatabaseConnection: the one connection of Kestrel's person database (the file "LUMO.mdb" or a
// shared database on a PostgreSQL server), and what keeps it usable when a server goes away
// and comes back.
//
//     DatabaseConnection connection(QStringLiteral("LUMOConnection"));
//     connection.open(readDatabaseSettings(), programFolder());    // throws DatabaseError
//     connection.ensureOpen();                  // before a statement: a lost server is reopened
//     QSqlQuery query(connection.database());
//     if (!query.exec(sql)) connection.fail(query.lastError());   // throws
//
// Every statement of the store runs this way (Dataset and UserStore do it), so:
//
// - Before a statement outside a transaction, ensureOpen() asks the server whether the
//   connection still answers (one "SELECT 1"); a connection that does not (the server was
//   stopped or restarted since, or the network went down) is reopened with the same settings
//   at once. So after a server comes back, the next action simply works.
// - When the server cannot be reached, ensureOpen() throws ConnectionLostError with where the
//   server is and the client library's reason, and the connection counts as lost; every later
//   ensureOpen() tries again.
// - fail() turns a failed statement into an error: a statement that failed because the
//   connection broke under it (the connection no longer answers afterwards) gives
//   ConnectionLostError, anything else DatabaseError with the database's message (never an
//   empty one). A statement that broke with the connection may or may not have been carried
//   out by the server; nothing here runs it again.
// - Inside a transaction nothing is reopened (the transaction would be lost with the old
//   connection): a statement that breaks there fails, and the caller rolls back.
// - After a reopen, the handler set with setReopenedHandler() runs, before the statement that
//   asked for the reopen (UserStore stores the templates it kept meanwhile). Statements that
//   the handler runs do not call it again.
//
// The local file is opened once and needs none of this: ensureOpen() does nothing for it, and
// a failed statement is always a DatabaseError. The client library is told to give up on a
// server that stops answering over the network after some seconds (TCP keepalives and a
// user timeout) instead of the system's quarter of an hour, so a desk whose network went down
// hears "cannot be reached" in time.
//
// GUI thread only, like the connection itself.
#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <functional>

#include "app/core/DatabaseSettings.h"
#include "app/core/SearchStatements.h"

namespace lumo::app {

inline constexpr const char* kDatabaseFileName = "LUMO.mdb";

class DatabaseConnection {
public:
    explicit DatabaseConnection(const QString& connectionName);
    ~DatabaseConnection();
    DatabaseConnection(const DatabaseConnection&) = delete;
    DatabaseConnection& operator=(const DatabaseConnection&) = delete;

    // Closes any open connection, then opens the file at path. Never creates the file; a
    // missing file, one that is not a database, or one without the tables USERS and TEMPLATE
    // throws DatabaseError with the database's own message.
    void open(const QString& path);
    // Closes any open connection, then opens the server database of the settings, or, when
    // they name no server, the file "LUMO.mdb" in programFolder (ending in "/"). A server that
    // cannot be reached, refuses the login or lacks the tables throws DatabaseError.
    void open(const DatabaseSettings& settings, const QString& programFolder);

    // Open and not known to be lost.
    bool isOpen() const;
    bool onServer() const { return m_onServer; }
    SqlDialect dialect() const { return m_dialect; }
    // "user@server:port/database", or the file's path.
    QString describe() const;
    QSqlDatabase database() const;

    // Before a statement: reopens a lost server connection (see above). Throws
    // ConnectionLostError when the server cannot be reached.
    void ensureOpen();
    // Throws the error of a failed statement (see above).
    [[noreturn]] void fail(const QSqlError& error);

    // A transaction on the connection (ensureOpen() first); errors as fail().
    void transaction();
    void commit();
    // Ends the transaction also when the connection is gone.
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

    void setReopenedHandler(std::function<void()> handler) { m_reopened = std::move(handler); }

private:
    void useDriver(const QString& driver);
    bool answers();
    void reopen();
    [[noreturn]] void lost(const QString& reason);

    QString m_name;
    SqlDialect m_dialect = SqlDialect::SQLite;
    bool m_onServer = false;
    QString m_where;
    bool m_lost = false;
    bool m_inTransaction = false;
    bool m_inHandler = false;
    std::function<void()> m_reopened;
};

// The database's message of an error, or a plain statement that it gave none (never empty).
QString sqlErrorText(const QSqlError& error);

}  // namespace lumo::app
