#pragma once
// The Home tab's list of saved results: name filter, date range, sort order, the list itself,
// "View Selected" and the explore button. The finding and ordering is FileSearch
// (file_list_model.h); this widget binds controls to it. Opening a file is the main window's
// business: the widget only says which file through openRequested().
//
// Control names (objectName) are the component names the settings and language files use:
// nameFilter, dateFrom, dateTo, cbSort, btnSearch, fileList, btnViewSelected, btnExplore.

#include "app/file_list_model.h"

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace fw {
class IniFile;
}

namespace fw::app {

class FileListTableModel;

class FileListWidget : public QWidget {
    Q_OBJECT
public:
    // `dataFolder` is the folder listed. With `settings`, every search reads the data folder
    // from the settings (FormControl/Location, "[MyDocuments]" replaced by the user's documents
    // folder), so a location changed in the options is followed; `dataFolder` is then used only
    // while no location is stored.
    FileListWidget(const QString& dataFolder, IniFile* settings, QWidget* parent = nullptr);
    ~FileListWidget() override;

    // The folder the next search lists.
    QString folder() const;
    void setDataFolder(const QString& folder);

    // The date range of a fresh start: a year (365 days) before `now` to a day after it.
    void resetDateRange(const QDateTime& now = QDateTime::currentDateTime());

    // Lists the folder again with the present filter, range and order ("Search").
    void updateFileList();

    FileSortOrder sortOrder() const;
    // Selects the order in cbSort; the list is put in that order at once (no new search).
    void setSortOrder(FileSortOrder order);

    const std::vector<FileSearchResult>& entries() const;
    // Full path of the selected row; empty when none.
    QString selectedFileName() const;
    // Full paths of every selected row, in the list's order (several may be chosen).
    std::vector<std::string> selectedFileNames() const;
    // Selects the row of `fileName` (the same file, however its path is written) and shows
    // it; false when the list does not hold it.
    bool selectFile(const QString& fileName);

    // Shows a folder in the system's file browser; replaceable (tests). Default: the desktop's
    // handler for the folder.
    std::function<void(const QString& folder)> openFolder;

    QLineEdit* nameFilter = nullptr;
    QDateTimeEdit* dateFrom = nullptr;
    QDateTimeEdit* dateTo = nullptr;
    QComboBox* cbSort = nullptr;
    QPushButton* btnSearch = nullptr;
    QTableView* fileList = nullptr;
    QPushButton* btnViewSelected = nullptr;
    QPushButton* btnExplore = nullptr;

signals:
    // The user asked to open this results file (double click, Enter, "View Selected").
    void openRequested(const QString& fileName);

private:
    void runSearch();
    void openSelected();
    void exploreFolder();
    void sortByHeader(int section);
    void sortChanged();
    void showSortIndicator();

    QString dataFolder_;
    IniFile* settings_ = nullptr;
    FileListTableModel* model_ = nullptr;
};

} // namespace fw::app
