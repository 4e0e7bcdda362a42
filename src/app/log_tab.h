#pragma once
// The Log tab: the readings table (copy, select, delete before or after, table to clipboard
// or file) beside the graph, with the graph's buttons. The tab says what the user asked for
// by signals; the window does it. The window adds its own buttons (spreadsheet, print) to
// the graph's row before Close.

#include <QWidget>

class QAbstractItemModel;
class QHBoxLayout;
class QPushButton;
class QTableView;

namespace fw::app {

class LogGraphPanel;
class ReadingsTableActions;

class LogTab : public QWidget {
    Q_OBJECT
public:
    explicit LogTab(QWidget* parent = nullptr);

    QTableView* table() const { return theLog_; }
    // The table shows `model`: the date column fits its text, the others share the rest.
    void showModel(QAbstractItemModel* model);
    // The table's copy, select, delete and file requests done by `actions`.
    void bindActions(ReadingsTableActions& actions);
    LogGraphPanel* graph() const { return logGraph_; }
    // The graph's row of buttons and its panel, for the window's own buttons; endGraphButtons()
    // closes the row with Close at its right.
    QWidget* graphPanel() const { return graphPanel_; }
    QHBoxLayout* graphButtons() const { return graphButtons_; }
    void endGraphButtons();

signals:
    void copyRequested();
    void selectAllRequested();
    void copyAllRequested();
    void deleteBeforeRequested();
    void deleteAfterRequested();
    void tableToFileRequested();
    void closeRequested();

private:
    QTableView* theLog_ = nullptr;
    LogGraphPanel* logGraph_ = nullptr;
    QWidget* graphPanel_ = nullptr;
    QHBoxLayout* graphButtons_ = nullptr;
    QPushButton* close_ = nullptr;
};

} // namespace fw::app
