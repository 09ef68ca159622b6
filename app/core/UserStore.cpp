/*
 * Holds one database connection and four datasets over it, and routes person search, lookup,
 * deletion and fingerprint template storage through them. Every template write goes through a
 * queue of kept templates. writeTemplate queues a template and then drains the queue, GetAllUser
 * drains it before reading, and the connection's reopen handler drains it quietly. Draining reads
 * each template's TEMPLATE row into qryInsert, then inserts or edits it, retrying on row
 * conflicts. m_storingKept stops a drain from starting inside another.
 */
#include "app/core/UserStore.h"

#include <QScopeGuard>
#include <QSqlQuery>
#include <algorithm>

#include "app/core/DatabaseError.h"
#include "app/core/SearchStatements.h"

namespace lumo::app {

QString requireNumber(const QString& text) {
    bool ok = false;
    // Only a signed decimal integer passes, so "12 " passes while "1e3" or "12;x" throw;
    // QString::number normalises "007" to "7", so statements hold plain digits only.
    const qlonglong n = text.trimmed().toLongLong(&ok);
    if (!ok) throw DatabaseError("'" + text.toStdString() + "' is not a valid number");
    return QString::number(n);
}

UserStore::UserStore(const QString& connectionName) : m_connection(connectionName) {
    m_qryUser = std::make_unique<Dataset>(m_connection);
    m_qryUser->setUpdateTable(QStringLiteral("USERS"));
    m_qryUser->setStatement(QString::fromLatin1(kUsersDesignStatement));
    m_qrySearch = std::make_unique<Dataset>(m_connection);
    m_qryInsert = std::make_unique<Dataset>(m_connection);
    m_qryInsert->setUpdateTable(QStringLiteral("TEMPLATE"));
    m_qryInsert->setStatement(QStringLiteral("SELECT * FROM TEMPLATE WHERE ID=0"));
    m_qryTemplate = std::make_unique<Dataset>(m_connection);
    // Templates enrolled while the server could not be reached go in as soon as it is back.
    m_connection.setReopenedHandler([this] { storeKept(false); });
}

UserStore::~UserStore() {
    // The datasets are released in this order, qryUser first, while the connection they were made
    // with still exists.
    m_qryUser.reset();
    m_qrySearch.reset();
    m_qryInsert.reset();
    m_qryTemplate.reset();
}

void UserStore::closeSets() {
    for (Dataset* d : {m_qryUser.get(), m_qrySearch.get(), m_qryInsert.get(), m_qryTemplate.get()})
        d->close();
    // Kept templates belong to the database connected before, so every connect drops them.
    m_kept.clear();
}

void UserStore::connect(const DatabaseSettings& settings, const QString& programFolder) {
    closeSets();
    m_connection.open(settings, programFolder);
}

void UserStore::connect(const QString& path) {
    closeSets();
    m_connection.open(path);
}

Dataset& UserStore::getQry(const QString& selectStatement) {
    // qrySearch is shared with DeleteUserTemplate, so a set returned here is closed by the next
    // call of either.
    m_qrySearch->close();
    m_qrySearch->setStatement(selectStatement);
    m_qrySearch->open();
    return *m_qrySearch;
}

Dataset& UserStore::GetUserTemplate(const QString& personNumber, const QString& fingerIndex) {
    m_qryInsert->close();
    // requireNumber throws before the statement changes when either value is not a number, leaving
    // qryInsert closed.
    m_qryInsert->setStatement(QStringLiteral("SELECT * FROM TEMPLATE WHERE USER_ID=") +
                              requireNumber(personNumber) + QStringLiteral(" AND TPL_INDEX=") +
                              requireNumber(fingerIndex));
    m_qryInsert->open();
    return *m_qryInsert;
}

Dataset& UserStore::GetAllUser() {
    // Kept templates are stored first, with their errors thrown to the caller, so a finger just
    // enrolled is among the rows read.
    storeKeptTemplates();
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
    // The DELETE runs through execute; qrySearch only holds its text and stays closed.
    execute(m_qrySearch->statement());
}

void UserStore::execute(const QString& sql) {
    m_connection.ensureOpen();
    QSqlQuery query(database());
    if (!query.exec(sql)) m_connection.fail(query.lastError());
}

void UserStore::search(const QString& keyword, int mode) {
    // The list stays as it is when the server cannot be reached.
    m_connection.ensureOpen();
    m_qryUser->close();
    m_qryUser->setStatement(searchStatement(keyword, mode, dialect()));
    m_qryUser->open();
}

void UserStore::deletePerson() {
    // The ID is read before anything changes, since the current row is deleted below.
    const QString person = m_qryUser->text(QStringLiteral("ID"));
    m_connection.transaction();
    try {
        DeleteUserTemplate(person);
        // Templates go first and the USERS row second, inside one transaction; a failure in either
        // rolls back both and is rethrown.
        m_qryUser->deleteCurrentRecord();
        m_connection.commit();
    } catch (...) {
        m_connection.rollback();
        throw;
    }
    // The row leaves the set only after a successful commit; after a rollback it stays current.
    m_qryUser->dropCurrentRow();
    // A template kept for the person would come back as a row of nobody.
    m_kept.erase(std::remove_if(m_kept.begin(), m_kept.end(),
                                [&](const KeptTemplate& k) { return k.person == person; }),
                 m_kept.end());
}

void UserStore::writeTemplate(const QString& personNumber, const QString& fingerIndex,
                              const QString& tpl) {
    keepTemplate(personNumber, fingerIndex, tpl);
    storeKeptTemplates();
}

void UserStore::keepTemplate(const QString& personNumber, const QString& fingerIndex,
                             const QString& tpl) {
    // Both numbers are normalised, so "07" and "7" replace one another; a bad number throws before
    // the queue changes.
    KeptTemplate kept{requireNumber(personNumber), requireNumber(fingerIndex), tpl};
    m_kept.erase(std::remove_if(m_kept.begin(), m_kept.end(),
                                [&](const KeptTemplate& k) {
                                    return k.person == kept.person && k.finger == kept.finger;
                                }),
                 m_kept.end());
    // The replacement goes to the back, so a re-enrolled finger is stored after the templates kept
    // before it.
    m_kept.push_back(std::move(kept));
}

void UserStore::storeKeptTemplates() { storeKept(true); }

void UserStore::storeKept(bool reportErrors) {
    // Not again from inside a run (the connection reopened during one of its statements).
    if (m_storingKept) return;
    m_storingKept = true;
    // The guard clears the flag on every way out, return or exception.
    const auto done = qScopeGuard([this] { m_storingKept = false; });
    while (!m_kept.empty()) {
        // A copy is taken because the front is erased only after it is stored.
        const KeptTemplate next = m_kept.front();
        try {
            storeTemplate(next.person, next.finger, next.tpl);
        } catch (const ConnectionLostError&) {
            // A lost connection leaves the template at the front, still kept for the next run; a
            // reported run rethrows, a quiet one just stops.
            if (reportErrors) throw;
            return;
        } catch (const DatabaseError&) {
            // Any other database error drops the template only in a reported run; a quiet run
            // leaves it kept and stops.
            if (!reportErrors) return;
            m_kept.erase(m_kept.begin());
            throw;
        }
        m_kept.erase(m_kept.begin());
    }
}

void UserStore::storeTemplate(const QString& person, const QString& finger, const QString& tpl) {
    // Two desks may write the same row at once: the one that loses the race reads the row
    // again and writes over the other's (as if it had come a moment later). A few rounds are
    // plenty; a row that keeps failing is a real error.
    constexpr int kRounds = 5;
    for (int round = 1;; ++round) {
        Dataset& row = GetUserTemplate(person, finger);
        // An empty reading means no row exists yet for this person and finger.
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
            // The failed insert or edit is cancelled so that the next round, or the caller, finds
            // qryInsert browsing.
            if (row.state() != Dataset::State::Browse) row.cancel();
            // A lost connection is thrown at once; with kRounds 5, the fifth failure is thrown
            // whatever its kind.
            if (dynamic_cast<const ConnectionLostError*>(&error) || round >= kRounds) throw;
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
    // A row being added or edited is not closed for a fresh reading, so the lookup fails there.
    if (users.state() != Dataset::State::Browse) return false;
    m_connection.ensureOpen();  // the list stays when the server cannot be reached
    // The current person's ID is remembered so that the set can return to it after the reread; an
    // empty ID is not looked for.
    const QString before = users.text(id);
    users.close();
    // Reopening reruns the set's current statement, which picks up persons added at other desks.
    users.open();
    if (users.locate(id, personNumber)) return true;
    if (!before.isEmpty()) users.locate(id, before);
    return false;
}

}  // namespace lumo::app
