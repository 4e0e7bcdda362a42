/*
 * The Home tab's panel for finding and opening saved results files: filter controls, a table and
 * buttons. A search collects the controls into a `FileSearch` and replaces the table model's
 * entries with what it finds. The "Sort by" combo holds the single current order. Header clicks
 * change the combo, and its change re-sorts the entries already listed without reading the folder
 * again, keeping the selected file selected. Opening a row emits `openRequested` with the file's
 * path; the folder comes from the settings' Location, or else from the data folder given.
 */
#include "app/file_list_widget.h"
#include "app/qt_strings.h"

#include "core/data_folders.h"
#include "core/ini_file.h"
#include "core/settings_keys.h"
#include "core/translate.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace fw::app {

// The rows of the list: a thin view of the found entries.
class FileListTableModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The reset tells views to drop their rows and selection before the vector is replaced.
    void setEntries(std::vector<FileSearchResult> entries) {
        beginResetModel();
        entries_ = std::move(entries);
        endResetModel();
    }
    const std::vector<FileSearchResult>& entries() const { return entries_; }
    // This leaves the model empty until `setEntries` hands the entries back. `clear` makes the
    // moved-from vector a defined empty state.
    std::vector<FileSearchResult> takeEntries() {
        beginResetModel();
        std::vector<FileSearchResult> taken = std::move(entries_);
        entries_.clear();
        endResetModel();
        return taken;
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(entries_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : 3;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        // The row check guards against indexes left over from before a reset.
        if (!index.isValid() || index.row() >= rowCount()) return {};
        const FileSearchResult& e = entries_[static_cast<std::size_t>(index.row())];
        if (role == Qt::DisplayRole) {
            switch (static_cast<FileListColumn>(index.column())) {
            case FileListColumn::Date:
                // The Date column shows only the date; its tooltip adds the time.
                return locale_.toString(e.date.date(), QLocale::ShortFormat);
            case FileListColumn::Name:
                return e.name;
            case FileListColumn::FileName:
                return QDir::toNativeSeparators(e.fileName);
            }
        } else if (role == Qt::ToolTipRole) {
            if (index.column() == static_cast<int>(FileListColumn::Date))
                return locale_.toString(e.date, QLocale::ShortFormat);
            // Both the Name and File Name columns show the full native path as their tooltip.
            return QDir::toNativeSeparators(e.fileName);
        }
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        switch (section) {
        case 0:
            // The header texts are translated on each request, not cached.
            return QString::fromStdString(translate("Date", "RSColDate"));
        case 1:
            return QString::fromStdString(translate("Name", "RSColName"));
        case 2:
            return QString::fromStdString(translate("File Name", "RSColFileName"));
        default:
            return {};
        }
    }

private:
    std::vector<FileSearchResult> entries_;
    QLocale locale_;
};

namespace {

QDateTimeEdit* dateEdit(const char* name, QWidget* parent) {
    auto* edit = named(new QDateTimeEdit(parent), name);
    edit->setCalendarPopup(true);
    const QLocale locale;
    // Short time is added to the display format so the range can be set to a time of day, not only
    // to a date.
    edit->setDisplayFormat(locale.dateFormat(QLocale::ShortFormat) + " " +
                           locale.timeFormat(QLocale::ShortFormat));
    return edit;
}

} // namespace

FileListWidget::FileListWidget(const QString& dataFolder, IniFile* settings, QWidget* parent)
    : QWidget(parent), dataFolder_(dataFolder), settings_(settings) {
    setObjectName("FileListPanel");
    // The default opens the folder in the desktop's file browser. `openFolder` is a public member,
    // so it can be replaced.
    openFolder = [](const QString& folder) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // Two rows, the name, order and Search above the dates: one row needs more room than the
    // Home tab has beside the simulated reader on a 1366x768 screen.
    auto* search = new QHBoxLayout;
    layout->addLayout(search);
    auto* dates = new QHBoxLayout;
    layout->addLayout(dates);
    auto* nameLabel = named(new QLabel("Name filter", this), "LblNameFilter");
    nameFilter = named(new QLineEdit(this), "NameFilter");
    nameFilter->setClearButtonEnabled(true);
    nameLabel->setBuddy(nameFilter);
    auto* fromLabel = named(new QLabel("From", this), "LblDateFrom");
    dateFrom = dateEdit("DateFrom", this);
    fromLabel->setBuddy(dateFrom);
    auto* toLabel = named(new QLabel("To", this), "LblDateTo");
    dateTo = dateEdit("DateTo", this);
    toLabel->setBuddy(dateTo);
    auto* sortLabel = named(new QLabel("Sort by", this), "LblSort");
    cbSort = named(new QComboBox(this), "cbSort");
    cbSort->addItems(fileSortCaptions());
    cbSort->setCurrentIndex(static_cast<int>(FileSortOrder::DateNewestFirst));
    sortLabel->setBuddy(cbSort);
    btnSearch = named(new QPushButton("Search", this), "BtnSearch");
    for (QWidget* w :
         std::initializer_list<QWidget*>{nameLabel, nameFilter, sortLabel, cbSort, btnSearch})
        search->addWidget(w);
    search->setStretchFactor(nameFilter, 1);
    // The filter box keeps room for at least 12 "M" widths.
    nameFilter->setMinimumWidth(nameFilter->fontMetrics().horizontalAdvance('M') * 12);
    for (QWidget* w : std::initializer_list<QWidget*>{fromLabel, dateFrom, toLabel, dateTo})
        dates->addWidget(w);
    dates->addStretch(1);

    model_ = new FileListTableModel(this);
    fileList = named(new QTableView(this), "FileList");
    fileList->setModel(model_);
    fileList->setSelectionBehavior(QAbstractItemView::SelectRows);
    fileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fileList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fileList->setAlternatingRowColors(true);
    fileList->setWordWrap(false);
    fileList->verticalHeader()->hide();
    // Fixed row heights and no sizing to contents: thousands of files list at once.
    fileList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Each row is the font's height plus 6 pixels.
    fileList->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView* header = fileList->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setStretchLastSection(true);
    // The column is measured with a sample date whose day and month both have two digits, so the
    // widest short-format date fits, plus 32 pixels.
    const int dateWidth = fontMetrics().horizontalAdvance(
                              QLocale().toString(QDate(2000, 12, 28), QLocale::ShortFormat)) +
                          32;
    header->resizeSection(0, dateWidth);
    // The Name column gets 18 "M" widths; File Name, the last section, takes the rest.
    header->resizeSection(1, fontMetrics().horizontalAdvance('M') * 18);
    layout->addWidget(fileList, 1);

    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    btnViewSelected = named(new QPushButton("View Selected", this), "BtnViewSelected");
    btnExplore = named(new QPushButton("Explore", this), "BtnExplore");
    btnExplore->setToolTip("Open the data folder in the file browser");
    buttons->addWidget(btnViewSelected);
    buttons->addWidget(btnExplore);
    buttons->addStretch(1);

    // Only the Search button and Enter in the name box re-read the folder. Changing the dates
    // alone does not.
    connect(btnSearch, &QPushButton::clicked, this, &FileListWidget::runSearch);
    connect(nameFilter, &QLineEdit::returnPressed, this, &FileListWidget::runSearch);
    connect(btnViewSelected, &QPushButton::clicked, this, &FileListWidget::openSelected);
    connect(btnExplore, &QPushButton::clicked, this, &FileListWidget::exploreFolder);
    // Double click and Enter on a row.
    connect(fileList, &QAbstractItemView::activated, this, &FileListWidget::openSelected);
    connect(header, &QHeaderView::sectionClicked, this, &FileListWidget::sortByHeader);
    // Any change to the combo re-sorts, including the change `setSortOrder` makes.
    connect(cbSort, &QComboBox::currentIndexChanged, this, &FileListWidget::sortChanged);

    // No search runs here, so the list stays empty until the first search.
    resetDateRange();
    showSortIndicator();
}

FileListWidget::~FileListWidget() = default;

QString FileListWidget::folder() const {
    if (settings_) {
        // A non-empty Location setting wins over `dataFolder_`; its "My Documents" part is
        // expanded to the user's documents folder.
        const std::string location = readIniString(settings::files::Location, settings_, "");
        if (!location.empty()) {
            const QString documents =
                QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
            return QString::fromStdString(expandMyDocuments(location, documents.toStdString()));
        }
    }
    return dataFolder_;
}

void FileListWidget::setDataFolder(const QString& folder) {
    dataFolder_ = folder;
}

void FileListWidget::resetDateRange(const QDateTime& now) {
    // The range runs from a year before `now` to a day after it. Because both bounds are
    // exclusive, files written just now still fall inside.
    dateFrom->setDateTime(now.addDays(-365));
    dateTo->setDateTime(now.addDays(1));
}

void FileListWidget::updateFileList() {
    FileSearch search;
    search.folder = folder();
    search.nameFilter = nameFilter->text();
    search.from = dateFrom->dateTime();
    search.to = dateTo->dateTime();
    search.order = sortOrder();
    // The model reset drops the selection.
    model_->setEntries(searchResultsFiles(search));
}

void FileListWidget::runSearch() {
    updateFileList();
}

FileSortOrder FileListWidget::sortOrder() const {
    const int i = cbSort->currentIndex();
    // An index of -1 (no item chosen) or beyond the last order falls back to `DateNewestFirst`.
    if (i < 0 || i > static_cast<int>(FileSortOrder::FileNameZA))
        return FileSortOrder::DateNewestFirst;
    return static_cast<FileSortOrder>(i);
}

void FileListWidget::setSortOrder(FileSortOrder order) {
    cbSort->setCurrentIndex(static_cast<int>(order)); // sortChanged re-sorts
}

const std::vector<FileSearchResult>& FileListWidget::entries() const {
    return model_->entries();
}

QString FileListWidget::selectedFileName() const {
    const QModelIndexList rows = fileList->selectionModel()->selectedRows();
    // The first selected row is used; with no row selected, the current index is used instead.
    const QModelIndex current = rows.isEmpty() ? fileList->currentIndex() : rows.front();
    if (!current.isValid() || current.row() >= model_->rowCount()) return {};
    return model_->entries()[static_cast<std::size_t>(current.row())].fileName;
}

std::vector<std::string> FileListWidget::selectedFileNames() const {
    std::vector<int> rows;
    for (const QModelIndex& index : fileList->selectionModel()->selectedRows())
        if (index.row() < model_->rowCount()) rows.push_back(index.row());
    // Rows are sorted so the files come in list order, not in the order they were selected.
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> files;
    for (const int row : rows)
        files.push_back(model_->entries()[static_cast<std::size_t>(row)].fileName.toStdString());
    return files;
}

bool FileListWidget::selectFile(const QString& fileName) {
    const QFileInfo wanted(fileName);
    const auto& rows = model_->entries();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Paths are compared as `QFileInfo` objects rather than as text, so different spellings of
        // the same file can match. A file outside the current filter is not in the list and gives
        // false.
        if (QFileInfo(rows[i].fileName) != wanted) continue;
        const QModelIndex index = model_->index(static_cast<int>(i), 0);
        fileList->setCurrentIndex(index);
        fileList->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect |
                                                      QItemSelectionModel::Rows);
        fileList->scrollTo(index);
        return true;
    }
    return false;
}

void FileListWidget::openSelected() {
    const QString file = selectedFileName();
    if (!file.isEmpty()) emit openRequested(file);
}

void FileListWidget::exploreFolder() {
    const QString dir = folder();
    if (!dir.isEmpty() && openFolder) openFolder(dir);
}

void FileListWidget::sortByHeader(int section) {
    // Sections beyond File Name are ignored.
    if (section < 0 || section > static_cast<int>(FileListColumn::FileName)) return;
    // If the order does not change, the combo emits nothing. The indicator is therefore redrawn
    // here as well.
    setSortOrder(orderForHeaderClick(static_cast<FileListColumn>(section), sortOrder()));
    showSortIndicator(); // the view's own indicator toggle is overruled by ours
}

void FileListWidget::sortChanged() {
    // Keep the selected file selected through the new order.
    const QString selected = selectedFileName();
    std::vector<FileSearchResult> entries = model_->takeEntries();
    sortResults(entries, sortOrder());
    model_->setEntries(std::move(entries));
    if (!selected.isEmpty()) {
        const auto& e = model_->entries();
        for (std::size_t i = 0; i < e.size(); ++i) {
            if (e[i].fileName == selected) {
                fileList->selectRow(static_cast<int>(i));
                fileList->scrollTo(model_->index(static_cast<int>(i), 0));
                break;
            }
        }
    }
    showSortIndicator();
}

void FileListWidget::showSortIndicator() {
    // The indicator always follows the combo's order, never the view's own sort state.
    const FileSortOrder order = sortOrder();
    fileList->horizontalHeader()->setSortIndicator(static_cast<int>(columnOfOrder(order)),
                                                   isDescending(order) ? Qt::DescendingOrder
                                                                       : Qt::AscendingOrder);
}

} // namespace fw::app
