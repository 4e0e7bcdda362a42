#pragma once
// The Log tab's table view over the plain readings table: cells are handed out on demand, so a
// full mission of 8,192 readings shows at once.

#include "thermochron/readings_table.h"

#include <QAbstractTableModel>

namespace fw::app {

class ReadingsTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ReadingsTableModel(QObject* parent = nullptr);

    ReadingsTable& table() { return table_; }
    const ReadingsTable& table() const { return table_; }
    // Call around every change of the table (build, clear, delete before/after).
    void beginChange() { beginResetModel(); }
    void endChange() { endResetModel(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // The unit the readings are in: the Reading column's heading names it ("Reading (°C)"),
    // on screen only (copies and exports keep the table's own heading).
    void setTemperatureFormat(TempFormat format);

private:
    ReadingsTable table_;
    TempFormat format_ = TempFormat::Raw;
};

} // namespace fw::app
