#include "app/file_list_widget.h"

#include "core/data_folders.h"
#include "core/ini_file.h"
#include "core/translate.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDesktopServices>
#include <QDir>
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

namespace fw::app {

// The rows of the list: a thin view of the found entries.
class FileListTableModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setEntries(std::vector<FileSearchResult> entries) {
        beginResetModel();
        entries_ = std::move(entries);
        endResetModel();
    }
    const std::vector<FileSearchResult>& entries() const { return entries_; }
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
        if (!index.isValid() || index.row() >= rowCount()) return {};
        const FileSearchResult& e = entries_[static_cast<std::size_t>(index.row())];
        if (role == Qt::DisplayRole) {
            switch (static_cast<FileListColumn>(index.column())) {
            case FileListColumn::Date:
                return locale_.toString(e.Date.date(), QLocale::ShortFormat);
            case FileListColumn::Name:
                return e.Name;
            case FileListColumn::FileName:
                return QDir::toNativeSeparators(e.FileName);
            }
        } else if (role == Qt::ToolTipRole) {
            if (index.column() == static_cast<int>(FileListColumn::Date))
                return locale_.toString(e.Date, QLocale::ShortFormat);
            return QDir::toNativeSeparators(e.FileName);
        }
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        switch (section) {
        case 0:
            return QString::fromStdString(Translate("Date", "RSColDate"));
        case 1:
            return QString::fromStdString(Translate("Name", "RSColName"));
        case 2:
            return QString::fromStdString(Translate("File Name", "RSColFileName"));
        default:
            return {};
        }
    }

private:
    std::vector<FileSearchResult> entries_;
    QLocale locale_;
};

namespace {

template <class W> W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QDateTimeEdit* dateEdit(const char* name, QWidget* parent) {
    auto* edit = named(new QDateTimeEdit(parent), name);
    edit->setCalendarPopup(true);
    const QLocale locale;
    edit->setDisplayFormat(locale.dateFormat(QLocale::ShortFormat) + " " +
                           locale.timeFormat(QLocale::ShortFormat));
    return edit;
}

} // namespace

FileListWidget::FileListWidget(const QString& dataFolder, IniFile* settings, QWidget* parent)
    : QWidget(parent), dataFolder_(dataFolder), settings_(settings) {
    setObjectName("FileListPanel");
    openFolder = [](const QString& folder) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* search = new QHBoxLayout;
    layout->addLayout(search);
    auto* nameLabel = named(new QLabel("Name filter", this), "LblNameFilter");
    NameFilter = named(new QLineEdit(this), "NameFilter");
    NameFilter->setClearButtonEnabled(true);
    nameLabel->setBuddy(NameFilter);
    auto* fromLabel = named(new QLabel("From", this), "LblDateFrom");
    DateFrom = dateEdit("DateFrom", this);
    fromLabel->setBuddy(DateFrom);
    auto* toLabel = named(new QLabel("To", this), "LblDateTo");
    DateTo = dateEdit("DateTo", this);
    toLabel->setBuddy(DateTo);
    auto* sortLabel = named(new QLabel("Sort by", this), "LblSort");
    cbSort = named(new QComboBox(this), "cbSort");
    cbSort->addItems(fileSortCaptions());
    cbSort->setCurrentIndex(static_cast<int>(FileSortOrder::DateNewestFirst));
    sortLabel->setBuddy(cbSort);
    BtnSearch = named(new QPushButton("Search", this), "BtnSearch");
    for (QWidget* w :
         std::initializer_list<QWidget*>{nameLabel, NameFilter, fromLabel, DateFrom, toLabel,
                                         DateTo, sortLabel, cbSort, BtnSearch})
        search->addWidget(w);
    search->setStretchFactor(NameFilter, 1);

    model_ = new FileListTableModel(this);
    FileList = named(new QTableView(this), "FileList");
    FileList->setModel(model_);
    FileList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FileList->setSelectionMode(QAbstractItemView::SingleSelection);
    FileList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FileList->setAlternatingRowColors(true);
    FileList->setWordWrap(false);
    FileList->verticalHeader()->hide();
    // Fixed row heights and no sizing to contents: thousands of files list at once.
    FileList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    FileList->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView* header = FileList->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setStretchLastSection(true);
    const int dateWidth = fontMetrics().horizontalAdvance(
                              QLocale().toString(QDate(2000, 12, 28), QLocale::ShortFormat)) +
                          32;
    header->resizeSection(0, dateWidth);
    header->resizeSection(1, fontMetrics().horizontalAdvance('M') * 18);
    layout->addWidget(FileList, 1);

    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    BtnViewSelected = named(new QPushButton("View Selected", this), "BtnViewSelected");
    BtnExplore = named(new QPushButton("Explore", this), "BtnExplore");
    BtnExplore->setToolTip("Open the data folder in the file browser");
    buttons->addWidget(BtnViewSelected);
    buttons->addWidget(BtnExplore);
    buttons->addStretch(1);

    connect(BtnSearch, &QPushButton::clicked, this, &FileListWidget::BtnSearchClick);
    connect(NameFilter, &QLineEdit::returnPressed, this, &FileListWidget::BtnSearchClick);
    connect(BtnViewSelected, &QPushButton::clicked, this, &FileListWidget::ViewSelectedClick);
    connect(BtnExplore, &QPushButton::clicked, this, &FileListWidget::ExploreClick);
    // Double click and Enter on a row.
    connect(FileList, &QAbstractItemView::activated, this, &FileListWidget::ViewSelectedClick);
    connect(header, &QHeaderView::sectionClicked, this, &FileListWidget::FileListHeaderClick);
    connect(cbSort, &QComboBox::currentIndexChanged, this, &FileListWidget::SortChanged);

    resetDateRange();
    showSortIndicator();
}

FileListWidget::~FileListWidget() = default;

QString FileListWidget::folder() const {
    if (settings_) {
        const std::string location = ReadIniString("FormControl", "Location", settings_, "");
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
    DateFrom->setDateTime(now.addDays(-365));
    DateTo->setDateTime(now.addDays(1));
}

void FileListWidget::UpdateFileList() {
    FileSearch search;
    search.folder = folder();
    search.nameFilter = NameFilter->text();
    search.from = DateFrom->dateTime();
    search.to = DateTo->dateTime();
    search.order = sortOrder();
    model_->setEntries(searchResultsFiles(search));
}

void FileListWidget::BtnSearchClick() {
    UpdateFileList();
}

FileSortOrder FileListWidget::sortOrder() const {
    const int i = cbSort->currentIndex();
    if (i < 0 || i > static_cast<int>(FileSortOrder::FileNameZA))
        return FileSortOrder::DateNewestFirst;
    return static_cast<FileSortOrder>(i);
}

void FileListWidget::setSortOrder(FileSortOrder order) {
    cbSort->setCurrentIndex(static_cast<int>(order)); // SortChanged re-sorts
}

const std::vector<FileSearchResult>& FileListWidget::entries() const {
    return model_->entries();
}

QString FileListWidget::selectedFileName() const {
    const QModelIndexList rows = FileList->selectionModel()->selectedRows();
    const QModelIndex current = rows.isEmpty() ? FileList->currentIndex() : rows.front();
    if (!current.isValid() || current.row() >= model_->rowCount()) return {};
    return model_->entries()[static_cast<std::size_t>(current.row())].FileName;
}

void FileListWidget::ViewSelectedClick() {
    const QString file = selectedFileName();
    if (!file.isEmpty()) emit openRequested(file);
}

void FileListWidget::ExploreClick() {
    const QString dir = folder();
    if (!dir.isEmpty() && openFolder) openFolder(dir);
}

void FileListWidget::FileListHeaderClick(int section) {
    if (section < 0 || section > static_cast<int>(FileListColumn::FileName)) return;
    setSortOrder(orderForHeaderClick(static_cast<FileListColumn>(section), sortOrder()));
    showSortIndicator(); // the view's own indicator toggle is overruled by ours
}

void FileListWidget::SortChanged() {
    // Keep the selected file selected through the new order.
    const QString selected = selectedFileName();
    std::vector<FileSearchResult> entries = model_->takeEntries();
    sortResults(entries, sortOrder());
    model_->setEntries(std::move(entries));
    if (!selected.isEmpty()) {
        const auto& e = model_->entries();
        for (std::size_t i = 0; i < e.size(); ++i) {
            if (e[i].FileName == selected) {
                FileList->selectRow(static_cast<int>(i));
                FileList->scrollTo(model_->index(static_cast<int>(i), 0));
                break;
            }
        }
    }
    showSortIndicator();
}

void FileListWidget::showSortIndicator() {
    const FileSortOrder order = sortOrder();
    FileList->horizontalHeader()->setSortIndicator(static_cast<int>(columnOfOrder(order)),
                                                   isDescending(order) ? Qt::DescendingOrder
                                                                       : Qt::AscendingOrder);
}

} // namespace fw::app
