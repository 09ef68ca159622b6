// DatabaseError: a failure of the person database (connection, statement, post, delete),
// carrying the database's own message as what(). RowConflictError: the row being posted or
// deleted was changed or deleted by someone else since it was read.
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

}  // namespace lumo::app
