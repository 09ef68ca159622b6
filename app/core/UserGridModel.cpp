/*
 * Presents the dataset's rows as a nine-column read-only table and keeps views in step with the
 * dataset's signals. A dataset reset resets the model. A move or a state change repaints the
 * vertical header of the old and the new current row. A field change repaints the whole current
 * row. Cell text is worked out from the dataset on every call, so the model stores only the
 * captions, the date mask and the last marked row.
 */
#include "app/core/UserGridModel.h"

#include "app/core/Dataset.h"

namespace lumo::app {

UserGridModel::UserGridModel(Dataset& dataset, QObject* parent)
    : QAbstractTableModel(parent), m_dataset(dataset), m_captions(columnFields()) {
    connect(&m_dataset, &Dataset::rowsReset, this, [this] {
        beginResetModel();
        // The marked row is taken inside the reset, so the next header repaint knows which row
        // last showed the marker.
        m_markedRow = m_dataset.currentRow();
        endResetModel();
    });
    auto remark = [this] {
        const int old = m_markedRow;
        m_markedRow = m_dataset.currentRow();
        // The old row is checked against rowCount because it may be gone after a row was dropped;
        // -1 means no row was marked.
        if (old >= 0 && old < rowCount()) emit headerDataChanged(Qt::Vertical, old, old);
        if (m_markedRow >= 0) emit headerDataChanged(Qt::Vertical, m_markedRow, m_markedRow);
    };
    connect(&m_dataset, &Dataset::currentChanged, this, remark);
    connect(&m_dataset, &Dataset::stateChanged, this, remark);
    connect(&m_dataset, &Dataset::fieldChanged, this, [this] {
        const int row = m_dataset.currentRow();
        if (row >= 0 && row < rowCount())
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

QStringList UserGridModel::columnFields() {
    return {QStringLiteral("UserID"),  QStringLiteral("Name"),    QStringLiteral("DOB"),
            QStringLiteral("Address"), QStringLiteral("Tel"),     QStringLiteral("Email"),
            QStringLiteral("Remark1"), QStringLiteral("Remark2"), QStringLiteral("Remark3")};
}

void UserGridModel::setCaptions(const QStringList& captions) {
    // Fewer captions than columns are padded with empty strings, so headerData finds a caption for
    // every column; extra captions are stored but no section reaches them.
    m_captions = captions;
    while (m_captions.size() < columnFields().size()) m_captions << QString();
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

int UserGridModel::rowCount(const QModelIndex& parent) const {
    // A closed dataset shows no rows, whatever its record count.
    return parent.isValid() || !m_dataset.isOpen() ? 0 : m_dataset.recordCount();
}

int UserGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columnFields().size());
}

QString UserGridModel::cellText(int row, int column) const {
    const QStringList fields = columnFields();
    if (column < 0 || column >= fields.size()) return QString();
    const QVariant v = m_dataset.valueAt(row, m_dataset.fieldIndex(fields[column]));
    if (v.isNull()) return QString();
    if (fields[column] == QLatin1String("DOB")) {
        // A stored DOB that DateMask cannot read as a date is shown as its raw text rather than
        // left blank.
        const QDate date = DateMask::fromStored(v);
        return date.isValid() ? m_dateMask.toText(date) : v.toString();
    }
    // Multi-line fields show on one line in the grid.
    QString text = v.toString();
    // "\r\n" is replaced first, so a CR-LF line end becomes one space, not two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

QVariant UserGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return cellText(index.row(), index.column());
    return {};
}

QVariant UserGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_captions.size() ? m_captions[section] : QVariant();
    // Only the current row gets a marker; every other row header is an empty string.
    if (section != m_dataset.currentRow()) return QString();
    switch (m_dataset.state()) {
        case Dataset::State::Insert:
            return QStringLiteral("✱");
        case Dataset::State::Edit:
            return QStringLiteral("✎");
        default:
            return QStringLiteral("▶");
    }
}

Qt::ItemFlags UserGridModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

int UserGridModel::findPrefix(int column, const QString& text) const {
    if (text.isEmpty()) return -1;
    // The scan goes through cellText, so it matches the shown text (the masked date, one-line
    // addresses) and not the stored value.
    for (int row = 0; row < rowCount(); ++row)
        if (cellText(row, column).startsWith(text, Qt::CaseInsensitive)) return row;
    return -1;
}

}  // namespace lumo::app
