/*
 * Serves the readings table to Qt's item views. Counts, cell text and headings are read from the
 * held ReadingsTable each time a view asks, and the Reading column's heading gains the unit set by
 * setTemperatureFormat. The table is flat: any valid parent index has no rows or columns.
 */
#include "app/readings_table_model.h"

#include "app/qt_strings.h"

namespace fw::app {

namespace {
// Uses the view's explicit length, so the text need not end in a null.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
} // namespace

ReadingsTableModel::ReadingsTableModel(QObject* parent) : QAbstractTableModel(parent) {}

int ReadingsTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : table_.rowCount();
}

int ReadingsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : table_.columnCount();
}

QVariant ReadingsTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return qs(table_.cell(index.row(), index.column()));
    // Column 0 keeps the default alignment; every later column is right-aligned and centred
    // vertically.
    if (role == Qt::TextAlignmentRole && index.column() > 0)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant ReadingsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // Vertical headings count rows from 1, so row 0 shows as 1.
    if (orientation != Qt::Horizontal) return section + 1;
    QString heading = qs(table_.headerText(section));
    // Only column 1 takes the unit, and only when temperatureUnit gives non-empty text.
    if (const QString unit = temperatureUnit(format_); section == 1 && !unit.isEmpty())
        heading += " (" + unit + ")";
    return heading;
}

void ReadingsTableModel::setTemperatureFormat(TempFormat format) {
    format_ = format;
    // Only column 1's heading is announced as changed, so views refresh that heading and leave the
    // cells alone.
    emit headerDataChanged(Qt::Horizontal, 1, 1);
}

} // namespace fw::app
