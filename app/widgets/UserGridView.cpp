/*
 * Shows the UserGridModel as a read-only, single-row-selection grid that stays in step with the
 * Dataset's current row in both directions. A user's row change is sent to the dataset. The
 * dataset's currentChanged and the model's reset drive followDataset, which moves the selection.
 * m_following stops that move from being sent back. keyboardSearch adds type-ahead over the
 * current column.
 */
#include "app/widgets/UserGridView.h"

#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QItemSelectionModel>

#include "app/core/Dataset.h"
#include "app/core/UserGridModel.h"

namespace lumo::app {

UserGridView::UserGridView(Dataset& dataset, UserGridModel& model, QWidget* parent)
    : QTableView(parent), m_dataset(dataset), m_model(model) {
    setModel(&m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setTabKeyNavigation(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(22);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    verticalHeader()->setFixedWidth(18);
    verticalHeader()->setHighlightSections(false);

    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // This is skipped while followDataset moves the selection, so the dataset is not
                // told about a row it just reported.
                if (!m_following && current.isValid()) m_dataset.setCurrentRow(current.row());
            });
    connect(&m_dataset, &Dataset::currentChanged, this, &UserGridView::followDataset);
    connect(&m_model, &QAbstractItemModel::modelReset, this, &UserGridView::followDataset);
}

void UserGridView::followDataset() {
    m_following = true;
    const int row = m_dataset.currentRow();
    // A row of -1 or one past the model's rows, for example after a reset to fewer rows, clears
    // the selection instead.
    if (row >= 0 && row < m_model.rowCount()) {
        // This keeps the user's column when the row changes, falling back to the first column.
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        const QModelIndex index = m_model.index(row, column);
        selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    } else {
        selectionModel()->clear();
    }
    m_following = false;
}

// Keystrokes within keyboardInputInterval add up. For example, "s" then "m" searches for "sm". If
// "sm" has no match, the search restarts with "m" alone.
void UserGridView::keyboardSearch(const QString& search) {
    if (search.isEmpty()) return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - m_lastTyped > QApplication::keyboardInputInterval()) m_typed.clear();
    m_lastTyped = now;
    m_typed += search;
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    int row = m_model.findPrefix(column, m_typed);
    if (row < 0 && m_typed.size() > search.size()) {
        // A new start with only the last character, as list boxes do.
        m_typed = search;
        row = m_model.findPrefix(column, m_typed);
    }
    if (row >= 0) {
        // The dataset is moved first, so the rest of the program follows the new row.
        m_dataset.setCurrentRow(row);
        // The column keeps the focus.
        selectionModel()->setCurrentIndex(
            m_model.index(row, column),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

}  // namespace lumo::app
