// DatabaseError: a failure of the person database (connection, statement, post, delete),
// carrying the database's own message as what(). RowConflictError: the row being posted or
// deleted was changed or deleted by someone else since it was read. ConnectionLostError: the
// database server cannot be reached.
#pragma once

#include <stdexcept>
#include <string>

namespace lumo::app {

class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A row could not be written or deleted because someone else (another desk on the same
// database) changed or deleted it since it was read; nothing was written.
class RowConflictError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// The database server cannot be reached: it was stopped or restarted, or the network between
// is down. where() names the server ("user@host:port/database"); reason() is the client
// library's explanation when a reconnection failed, empty when the connection broke under a
// statement. Nothing of the statement's work can be counted on; the connection is tried
// again before the next statement (DatabaseConnection).
class ConnectionLostError : public DatabaseError {
public:
    ConnectionLostError(const std::string& where, const std::string& reason)
        : DatabaseError("The database server cannot be reached (" + where + ")" +
                        (reason.empty() ? std::string() : ": " + reason)),
          m_where(where),
          m_reason(reason) {}
    const std::string& where() const { return m_where; }
    const std::string& reason() const { return m_reason; }

private:
    std::string m_where;
    std::string m_reason;
};

}  // namespace lumo::app
