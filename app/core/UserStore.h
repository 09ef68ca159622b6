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
//
// A server that goes away and comes back: the connection (DatabaseConnection) is reopened
// before the next statement, so the next action works again without a restart. While the
// server cannot be reached, every action fails with ConnectionLostError and loses nothing:
// the sets keep their rows, a row being added or edited stays so with its values (post again
// later), and an enrolled template that could not be written is kept here (keptTemplates())
// and stored, oldest first, before the next template write and before the next
// identification reads the templates (GetAllUser), and at once when the connection is
// reopened. Templates are kept in memory only: a program that ends with some left loses them
// (Kestrel asks before it exits).
//
// The four query objects: qryUser (the browsed persons, written back to USERS), qrySearch
// (lookup and template deletion), qryInsert (one TEMPLATE row, written back to TEMPLATE),
// qryTemplate (all templates for verification). Person numbers and finger indexes are
// decimal text; anything else is refused before it reaches a statement.
// Errors: DatabaseError with the database's message; ConnectionLostError (a DatabaseError)
// when the server cannot be reached. GUI thread only.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <memory>
#include <vector>

#include "app/core/DatabaseConnection.h"
#include "app/core/DatabaseSettings.h"
#include "app/core/Dataset.h"
#include "app/core/SearchStatements.h"

namespace lumo::app {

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
    // Templates kept for the database connected before are dropped.
    void connect(const DatabaseSettings& settings, const QString& programFolder);
    // Open, and the server not known to be unreachable.
    bool isConnected() const { return m_connection.isOpen(); }
    QSqlDatabase database() const { return m_connection.database(); }
    SqlDialect dialect() const { return m_connection.dialect(); }
    DatabaseConnection& connection() { return m_connection; }

    Dataset& qryUser() { return *m_qryUser; }
    const Dataset& qryUser() const { return *m_qryUser; }
    Dataset& qrySearch() { return *m_qrySearch; }
    Dataset& qryInsert() { return *m_qryInsert; }
    Dataset& qryTemplate() { return *m_qryTemplate; }

    Dataset& getQry(const QString& selectStatement);
    Dataset& GetUserTemplate(const QString& personNumber, const QString& fingerIndex);
    // All template rows; the kept templates are stored first (storeKeptTemplates()).
    Dataset& GetAllUser();
    void DeleteUserTemplate(const QString& personNumber);

    // Runs the search statement of the mode on qryUser (the main window's Search). When the
    // server cannot be reached, the set keeps the rows it has.
    void search(const QString& keyword, int mode);
    // Deletes the current qryUser person and the person's templates (stored and kept) in one
    // transaction; on failure nothing is deleted and the row stays in the set.
    void deletePerson();

    // Stores an enrolled template: the (person, finger) row of TEMPLATE gets tpl, inserted
    // when missing (GetUserTemplate, then insert or edit on qryInsert, then post). When
    // another desk writes the same row at the same moment, the row is read again and the
    // write repeated, so the template enrolled last is the one kept and none is refused.
    // This is keepTemplate() and storeKeptTemplates(): when the server cannot be reached,
    // the template stays kept and ConnectionLostError is thrown.
    void writeTemplate(const QString& personNumber, const QString& fingerIndex, const QString& tpl);

    // An enrolled template waiting to be written to TEMPLATE.
    struct KeptTemplate {
        QString person;  // decimal USERS.ID
        QString finger;  // decimal finger index
        QString tpl;
    };
    // Keeps a template to be stored by storeKeptTemplates(), in place of one kept for the
    // same person and finger. Several fingers of one enrollment: keep each, then store once.
    void keepTemplate(const QString& personNumber, const QString& fingerIndex, const QString& tpl);
    // Writes the kept templates, oldest first, each as writeTemplate describes. When the
    // server cannot be reached, the unwritten ones stay kept (ConnectionLostError). A template
    // the database refuses for another reason will not become storable by waiting: it is
    // dropped and its DatabaseError thrown, for the caller to show.
    void storeKeptTemplates();
    const std::vector<KeptTemplate>& keptTemplates() const { return m_kept; }

    // Moves qryUser to the person whose ID is personNumber. A person that the set does not
    // hold (added at another desk after the set was read) is looked for once more in a fresh
    // reading of the set's statement; when the person is still not there (filtered out by the
    // search, or deleted), the current row stays on the person it was on. True when found.
    bool locatePerson(const QString& personNumber);

private:
    void execute(const QString& sql);
    void closeSets();
    void storeTemplate(const QString& person, const QString& finger, const QString& tpl);
    // Writes the kept templates as storeKeptTemplates() does when reportErrors; otherwise
    // (a run nobody would see the errors of) any error ends the run quietly and every
    // template not written stays kept.
    void storeKept(bool reportErrors);

    DatabaseConnection m_connection;
    std::vector<KeptTemplate> m_kept;
    bool m_storingKept = false;
    std::unique_ptr<Dataset> m_qryUser;
    std::unique_ptr<Dataset> m_qrySearch;
    std::unique_ptr<Dataset> m_qryInsert;
    std::unique_ptr<Dataset> m_qryTemplate;
};

// The number as decimal text for a statement; throws DatabaseError for anything else.
QString requireNumber(const QString& text);

}  // namespace lumo::app
