// UserStore: the person database "LUMO.mdb" (an SQLite 3 file) and the query objects of the
// main window over its one connection.
//
//     UserStore store;
//     store.connect(programFolder() + "LUMO.mdb");   // throws DatabaseError
//     store.qryUser().open();
//     store.search("O'Neil", SearchAllFields);
//
// connect() never creates the file: a missing file, one that is not a database, or one
// without the tables USERS and TEMPLATE fails with the database's own message. The file is
// opened shared with other programs (waiting up to a few seconds for their locks).
//
// Several desks can share one database on a PostgreSQL server instead (DatabaseSettings with a
// server; the tables are made by scripts/pg-schema). The tables and statements are the same;
// the rows are written with optimistic checks (Dataset), so a desk never overwrites what
// another desk changed meanwhile, and nothing here keeps template rows between
// identifications: GetAllUser reads them afresh, so a finger enrolled at another desk is
// found at once.
// The four query objects: qryUser (the browsed persons, written back to USERS), qrySearch
// (lookup and template deletion), qryInsert (one TEMPLATE row, written back to TEMPLATE),
// qryTemplate (all templates for verification). Person numbers and finger indexes are
// decimal text; anything else is refused before it reaches a statement.
// Errors: DatabaseError with the database's message. GUI thread only.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <memory>

#include "app/core/DatabaseSettings.h"
#include "app/core/Dataset.h"
#include "app/core/SearchStatements.h"

namespace lumo::app {

inline constexpr const char* kDatabaseFileName = "LUMO.mdb";

class UserStore {
public:
    explicit UserStore(const QString& connectionName = QStringLiteral("LUMOConnection"));
    ~UserStore();
    UserStore(const UserStore&) = delete;
    UserStore& operator=(const UserStore&) = delete;

    // Closes any open connection, then opens the file at path.
    void connect(const QString& path);
    // Closes any open connection, then opens the server database of the settings, or, when
    // they name no server, the file "LUMO.mdb" in programFolder (ending in "/").
    void connect(const DatabaseSettings& settings, const QString& programFolder);
    bool isConnected() const;
    QSqlDatabase database() const;
    SqlDialect dialect() const { return m_dialect; }

    Dataset& qryUser() { return *m_qryUser; }
    const Dataset& qryUser() const { return *m_qryUser; }
    Dataset& qrySearch() { return *m_qrySearch; }
    Dataset& qryInsert() { return *m_qryInsert; }
    Dataset& qryTemplate() { return *m_qryTemplate; }

    Dataset& getQry(const QString& selectStatement);
    Dataset& GetUserTemplate(const QString& personNumber, const QString& fingerIndex);
    Dataset& GetAllUser();
    void DeleteUserTemplate(const QString& personNumber);

    // Runs the search statement of the mode on qryUser (Part of the main window's Search).
    void search(const QString& keyword, int mode);
    // Deletes the current qryUser person and the person's templates in one transaction; on
    // failure nothing is deleted and the row stays in the set.
    void deletePerson();

    // Stores an enrolled template: the (person, finger) row of TEMPLATE gets tpl, inserted
    // when missing (GetUserTemplate, then insert or edit on qryInsert, then post). When
    // another desk writes the same row at the same moment, the row is read again and the
    // write repeated, so the template enrolled last is the one kept and none is refused.
    void writeTemplate(const QString& personNumber, const QString& fingerIndex, const QString& tpl);

    // Moves qryUser to the person whose ID is personNumber. A person that the set does not
    // hold (added at another desk after the set was read) is looked for once more in a fresh
    // reading of the set's statement; when the person is still not there (filtered out by the
    // search, or deleted), the current row stays on the person it was on. True when found.
    bool locatePerson(const QString& personNumber);

private:
    void execute(const QString& sql);
    void useDriver(const QString& driver);

    QString m_connectionName;
    SqlDialect m_dialect = SqlDialect::SQLite;
    std::unique_ptr<Dataset> m_qryUser;
    std::unique_ptr<Dataset> m_qrySearch;
    std::unique_ptr<Dataset> m_qryInsert;
    std::unique_ptr<Dataset> m_qryTemplate;
};

// The number as decimal text for a statement; throws DatabaseError for anything else.
QString requireNumber(const QString& text);

}  // namespace lumo::app
