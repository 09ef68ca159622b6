/*
 * Keeps the rows of one query in memory with a current row, and writes changes of a single row
 * back to the table set by setUpdateTable. Calling edit or insert lets setValue change the cached
 * row, and post then writes it, or cancel undoes it. Writes and deletes happen only when the table
 * row still holds what was read; otherwise they throw RowConflictError. Every statement goes
 * through the shared DatabaseConnection, whose fail() throws; signals tell views what changed.
 */
#include "app/core/Dataset.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "app/core/DatabaseConnection.h"
#include "app/core/DatabaseError.h"

namespace lumo::app {

namespace {

const char* stateName(Dataset::State state) {
    switch (state) {
        case Dataset::State::Inactive:
            return "closed";
        case Dataset::State::Browse:
            return "browse";
        case Dataset::State::Insert:
            return "insert";
        case Dataset::State::Edit:
            return "edit";
    }
    return "?";
}

// The first two are thrown by post when an update matched no row, chosen by whether the key still
// exists; the third by a delete that found the row changed.
const char* const kChangedMeanwhile =
    "This row was changed by someone else (for example at another desk) since it was read; "
    "your changes were not saved. Cancel, then search again to see the row as it is now.";
const char* const kDeletedMeanwhile =
    "This row was deleted by someone else (for example at another desk) since it was read; "
    "your changes were not saved. Cancel, then search again.";
const char* const kChangedBeforeDelete =
    "This row was changed by someone else (for example at another desk) since it was read, "
    "so it was not deleted. Search again to see the row as it is now.";

}  // namespace

Dataset::Dataset(DatabaseConnection& connection, QObject* parent)
    : QObject(parent), m_connection(connection) {}

void Dataset::setUpdateTable(const QString& table, const QString& keyColumn) {
    m_updateTable = table;
    m_keyColumn = keyColumn;
}

void Dataset::open() {
    m_connection.ensureOpen();
    QSqlQuery query(m_connection.database());
    // Every row is copied at once, so a forward-only query is enough and no result stays open.
    query.setForwardOnly(true);
    if (!query.exec(m_statement)) m_connection.fail(query.lastError());
    QStringList fields;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i) fields << record.fieldName(i);
    std::vector<std::vector<QVariant>> rows;
    while (query.next()) {
        std::vector<QVariant> row(static_cast<size_t>(fields.size()));
        for (int i = 0; i < fields.size(); ++i) row[static_cast<size_t>(i)] = query.value(i);
        rows.push_back(std::move(row));
    }
    // next() also returns false when fetching fails, so the error is checked after the loop; a
    // failing open leaves the previous rows and state as they were.
    if (query.lastError().isValid()) m_connection.fail(query.lastError());
    m_fields = fields;
    m_rows = std::move(rows);
    // An empty result has no current row (-1) and is at its end at once.
    m_current = m_rows.empty() ? -1 : 0;
    m_eof = m_rows.empty();
    m_savedRow.clear();
    setState(State::Browse);
    emit rowsReset();
    emit currentChanged();
}

void Dataset::close() {
    if (m_state == State::Inactive) return;
    m_fields.clear();
    m_rows.clear();
    m_savedRow.clear();
    m_current = -1;
    m_eof = true;
    setState(State::Inactive);
    emit rowsReset();
    emit currentChanged();
}

void Dataset::setCurrentRow(int row) {
    // Requests outside Browse, out of range or for the current row are ignored without an error or
    // a signal.
    if (m_state != State::Browse || row < 0 || row >= recordCount() || row == m_current) return;
    m_current = row;
    m_eof = false;
    emit currentChanged();
}

void Dataset::first() {
    requireState(State::Browse, "scan");
    // The end flag is set only for an empty set; currentChanged is sent only when the current row
    // moves.
    m_eof = m_rows.empty();
    if (!m_rows.empty() && m_current != 0) {
        m_current = 0;
        emit currentChanged();
    }
}

void Dataset::next() {
    requireState(State::Browse, "scan");
    // At the last row the current row stays and only the end flag is set: with three rows and row
    // 2 current, next() leaves it at 2.
    if (m_current + 1 < recordCount()) {
        ++m_current;
        emit currentChanged();
    } else {
        m_eof = true;
    }
}

int Dataset::fieldIndex(const QString& name) const {
    // Names match without regard to letter case; the first match wins.
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int Dataset::requireField(const QString& name) const {
    const int index = fieldIndex(name);
    if (index < 0) throw DatabaseError("Field '" + name.toStdString() + "' not found");
    return index;
}

QVariant Dataset::value(const QString& field) const {
    const int column = fieldIndex(field);
    // An unknown field or no current row gives an invalid QVariant, not an error.
    if (column < 0 || m_current < 0) return {};
    return valueAt(m_current, column);
}

QVariant Dataset::valueAt(int row, int column) const {
    if (row < 0 || row >= recordCount() || column < 0 || column >= m_fields.size()) return {};
    return m_rows[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

QString Dataset::text(const QString& field) const {
    const QVariant v = value(field);
    return v.isNull() ? QString() : v.toString();
}

void Dataset::setValue(const QString& field, const QVariant& value) {
    if (m_state != State::Insert && m_state != State::Edit)
        throw DatabaseError("Dataset not in edit or insert mode");
    const int column = requireField(field);
    QVariant& slot = m_rows[static_cast<size_t>(m_current)][static_cast<size_t>(column)];
    // Equal values count as unchanged only when both are null or both are not, so a change between
    // null and an equal-comparing value still signals.
    if (slot == value && slot.isNull() == value.isNull()) return;
    slot = value;
    emit fieldChanged(m_fields[column]);
}

void Dataset::insert() {
    requireState(State::Browse, "insert");
    // The new row of nulls goes in at the current position, or at 0 in an empty set: with row 2
    // current, the new row becomes row 2 and the old one row 3, hence rowsReset.
    const int at = m_current < 0 ? 0 : m_current;
    m_rows.insert(m_rows.begin() + at, std::vector<QVariant>(static_cast<size_t>(m_fields.size())));
    m_current = at;
    m_eof = false;
    setState(State::Insert);
    emit rowsReset();
    emit currentChanged();
}

void Dataset::edit() {
    requireState(State::Browse, "edit");
    if (m_current < 0) throw DatabaseError("Cannot edit: the set has no current row");
    // The snapshot serves cancel and the unchanged-row condition of post.
    m_savedRow = m_rows[static_cast<size_t>(m_current)];
    setState(State::Edit);
}

void Dataset::post() {
    if (m_state != State::Insert && m_state != State::Edit)
        throw DatabaseError("Dataset not in edit or insert mode");
    if (m_updateTable.isEmpty()) throw DatabaseError("The set cannot be updated");
    // Any error thrown from here on leaves the set in its editing state with the edited values
    // kept.
    m_connection.ensureOpen();
    std::vector<QVariant>& row = m_rows[static_cast<size_t>(m_current)];
    // The key column is never written: the database assigns it on insert, and on update it only
    // selects the row.
    const int keyIndex = fieldIndex(m_keyColumn);
    QStringList columns;
    QVariantList values;
    for (int i = 0; i < m_fields.size(); ++i) {
        if (i == keyIndex) continue;
        columns << m_fields[i];
        values << row[static_cast<size_t>(i)];
    }
    QSqlQuery query(m_connection.database());
    if (m_state == State::Insert) {
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
        // A row whose only field is the key has no column to list and takes every column's
        // default.
        const QString sql = columns.isEmpty()
                                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_updateTable)
                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(m_updateTable, columns.join(QLatin1Char(',')),
                                           marks.join(QLatin1Char(',')));
        // The key the database assigned comes back from the statement itself, which both
        // database kinds answer in the same way (a driver's "last insert id" does not).
        const QString returning =
            keyIndex >= 0 ? QStringLiteral(" RETURNING ") + m_keyColumn : QString();
        if (!query.prepare(sql + returning)) m_connection.fail(query.lastError());
        for (const QVariant& v : values) query.addBindValue(v);
        if (!query.exec()) m_connection.fail(query.lastError());
        if (keyIndex >= 0) {
            if (!query.next()) m_connection.fail(query.lastError());
            row[static_cast<size_t>(keyIndex)] = query.value(0);
        }
        query.finish();
    } else {
        // This check also guarantees a valid keyIndex for unchangedCondition and m_savedRow below.
        if (keyIndex < 0 || row[static_cast<size_t>(keyIndex)].isNull())
            throw DatabaseError("The row has no key and cannot be updated");
        QStringList assignments;
        for (const QString& c : columns) assignments << c + QStringLiteral("=?");
        // Written only when the row still holds what was read (or last written) here.
        QVariantList conditionValues;
        const QString condition = unchangedCondition(m_savedRow, conditionValues);
        const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                .arg(m_updateTable, assignments.join(QLatin1Char(',')), condition);
        if (!query.prepare(sql)) m_connection.fail(query.lastError());
        // Values are bound in placeholder order: the SET values first, then the condition's.
        for (const QVariant& v : values) query.addBindValue(v);
        for (const QVariant& v : conditionValues) query.addBindValue(v);
        if (!query.exec()) m_connection.fail(query.lastError());
        // When no row matched, a second look by key tells a changed row from a deleted one; the
        // set stays in Edit with the edited values, so the caller can cancel.
        if (query.numRowsAffected() == 0) {
            query.finish();
            throw RowConflictError(rowExists(m_savedRow[static_cast<size_t>(keyIndex)])
                                       ? kChangedMeanwhile
                                       : kDeletedMeanwhile);
        }
    }
    m_savedRow.clear();
    setState(State::Browse);
    emit fieldChanged(QString());
}

void Dataset::cancel() {
    if (m_state == State::Insert) {
        // The inserted row is removed and the current row kept in range: inserting into an empty
        // set and cancelling leaves no rows and a current row of -1.
        m_rows.erase(m_rows.begin() + m_current);
        if (m_current >= recordCount()) m_current = recordCount() - 1;
        m_eof = m_rows.empty();
        setState(State::Browse);
        emit rowsReset();
        emit currentChanged();
    } else if (m_state == State::Edit) {
        // In Browse or Inactive cancel does nothing.
        m_rows[static_cast<size_t>(m_current)] = m_savedRow;
        m_savedRow.clear();
        setState(State::Browse);
        emit fieldChanged(QString());
    }
}

void Dataset::deleteCurrent() {
    // The cached row goes only after the database delete returned, so a failed or refused delete
    // leaves it in the set.
    deleteCurrentRecord();
    dropCurrentRow();
}

void Dataset::deleteCurrentRecord() {
    requireState(State::Browse, "delete");
    if (m_current < 0) throw DatabaseError("Cannot delete: the set has no current row");
    if (m_updateTable.isEmpty()) throw DatabaseError("The set cannot be updated");
    const QVariant key = keyValue();
    if (key.isNull()) throw DatabaseError("The row has no key and cannot be deleted");
    m_connection.ensureOpen();
    // Deleted only when the row still holds what was read here: a row that someone else
    // changed meanwhile is kept, and the caller told so. A row that is gone already needs no
    // deleting.
    const std::vector<QVariant>& row = m_rows[static_cast<size_t>(m_current)];
    QVariantList conditionValues;
    const QString condition = unchangedCondition(row, conditionValues);
    QSqlQuery query(m_connection.database());
    if (!query.prepare(QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_updateTable, condition)))
        m_connection.fail(query.lastError());
    for (const QVariant& v : conditionValues) query.addBindValue(v);
    if (!query.exec()) m_connection.fail(query.lastError());
    const bool none = query.numRowsAffected() == 0;
    query.finish();
    // No affected row with the key gone means someone else deleted it already, which counts as
    // done; with the key still there the row was changed and is kept.
    if (none && rowExists(key)) throw RowConflictError(kChangedBeforeDelete);
}

// Builds the WHERE clause for post and deleteCurrentRecord and appends its values in placeholder
// order: for fields ID (the key), NAME and CARD it gives "ID=?" followed by one text comparison
// each for NAME and CARD, with values id, name, card. Callers make sure the key field exists.
QString Dataset::unchangedCondition(const std::vector<QVariant>& row, QVariantList& values) const {
    // Compared as text, which is exact in both database kinds (a column whose LIKE ignores
    // letter case still compares exactly here), and with NULL equal to NULL.
    const int keyIndex = fieldIndex(m_keyColumn);
    QString condition = m_keyColumn + QStringLiteral("=?");
    values << row[static_cast<size_t>(keyIndex)];
    for (int i = 0; i < m_fields.size(); ++i) {
        if (i == keyIndex) continue;
        condition += QStringLiteral(" AND CAST(%1 AS TEXT) IS NOT DISTINCT FROM CAST(? AS TEXT)")
                         .arg(m_fields[i]);
        values << row[static_cast<size_t>(i)];
    }
    return condition;
}

// Tells a write that matched no row apart as changed (key still there) or deleted.
bool Dataset::rowExists(const QVariant& key) const {
    QSqlQuery query(m_connection.database());
    if (!query.prepare(
            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2=?").arg(m_updateTable, m_keyColumn)))
        m_connection.fail(query.lastError());
    query.addBindValue(key);
    if (!query.exec() || !query.next()) m_connection.fail(query.lastError());
    return query.value(0).toLongLong() > 0;
}

// Removes the current row from the cache only: with three rows and row 2 current, row 1 becomes
// current.
void Dataset::dropCurrentRow() {
    requireState(State::Browse, "delete");
    if (m_current < 0) return;
    m_rows.erase(m_rows.begin() + m_current);
    if (m_current >= recordCount()) m_current = recordCount() - 1;
    m_eof = m_rows.empty();
    emit rowsReset();
    emit currentChanged();
}

bool Dataset::locate(const QString& field, const QString& value) {
    const int column = fieldIndex(field);
    if (column < 0 || m_state != State::Browse) return false;
    for (int row = 0; row < recordCount(); ++row) {
        const QVariant& v = m_rows[static_cast<size_t>(row)][static_cast<size_t>(column)];
        // Matches the exact text, letter case included, unlike field names; nulls never match, and
        // the end flag is cleared even when the match is already current.
        if (!v.isNull() && v.toString() == value) {
            if (row != m_current) {
                m_current = row;
                emit currentChanged();
            }
            m_eof = false;
            return true;
        }
    }
    return false;
}

QVariant Dataset::keyValue() const {
    const int keyIndex = fieldIndex(m_keyColumn);
    // No key column or no current row gives a null QVariant, which callers treat as having no key.
    if (keyIndex < 0 || m_current < 0) return {};
    return m_rows[static_cast<size_t>(m_current)][static_cast<size_t>(keyIndex)];
}

void Dataset::requireState(State state, const char* action) const {
    if (m_state != state)
        throw DatabaseError(std::string("Cannot ") + action + " while the set is in " +
                            stateName(m_state) + " mode");
}

void Dataset::setState(State state) {
    if (m_state == state) return;
    m_state = state;
    emit stateChanged();
}

}  // namespace lumo::app
