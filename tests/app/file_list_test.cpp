/*
 * Tests the results-file list. The free functions under test derive a shown name from a file name,
 * build and match *.sav wildcard patterns, and map header clicks to sort orders.
 * searchResultsFiles is tested on a temp folder of files with set modification times.
 * FileListWidget is tested for its controls, its fit in a narrow tab, sorting and selection, the
 * open and explore actions, and following the folder in the settings. FileListFolder writes files
 * around a ten-day window to probe both date bounds, extension and case, and a directory named
 * like a results file. FileListWidgetTest builds on it by opening a widget over that folder.
 */
#include "app/file_list_model.h"
#include "app/file_list_widget.h"
#include "core/ini_file.h"
#include "qt_test_app.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

using fw::app::FileListColumn;
using fw::app::FileSearchResult;
using fw::app::FileSortOrder;

QString q(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

// Makes a file with the given last-write time.
void touch(const QString& path, const QDateTime& written) {
    QFile f(path);
    // ASSERT_* in a void helper returns from the helper only; the calling test goes on, but it is
    // marked failed.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    ASSERT_TRUE(f.flush()); // a later flush would set the time to now again
    // The time is set after the data is flushed, so the write does not overwrite it.
    ASSERT_TRUE(f.setFileTime(written, QFileDevice::FileModificationTime));
}

QStringList names(const std::vector<FileSearchResult>& entries) {
    QStringList out;
    for (const auto& e : entries)
        out << QFileInfo(e.fileName).fileName();
    return out;
}

TEST(FileListNames, ListedName) {
    // A leading whole number, optionally signed, plus the space after it is dropped from the shown
    // name. The number is kept when no space follows it ("0001", "12a") and when it will not fit
    // an int. It is also kept when the name starts with a blank or with a date like "05-Mar-24".
    const std::pair<const char*, const char*> cases[] = {
        {"0012 Fridge 3.sav", "Fridge 3"},
        {"Fridge 3.sav", "Fridge 3"},
        {"0001.sav", "0001"},
        {"-7 Cold room.sav", "Cold room"},
        {"12a Odd.sav", "12a Odd"},
        {"05-Mar-24 1407 Bay.sav", "05-Mar-24 1407 Bay"},
        {"99999999999 Big.sav", "99999999999 Big"}, // beyond a 32-bit integer
        {"+3 Plus.sav", "Plus"},
        {" 3 Lead.sav", " 3 Lead"},
    };
    for (const auto& [file, shown] : cases)
        EXPECT_EQ(fw::app::listedName(file), shown) << file;
}

TEST(FileListNames, WildcardMatch) {
    using fw::app::wildcardMatch;
    // The filter is wrapped in stars before ".sav", and an empty filter lists every .sav file.
    EXPECT_EQ(fw::app::namePattern("Fridge"), "*Fridge*.sav");
    EXPECT_EQ(fw::app::namePattern(""), "*.sav");
    // Matching ignores case, "*" may match nothing, "?" matches one character, and the match must
    // reach the end of the name, so "x.sav.txt" fails.
    EXPECT_TRUE(wildcardMatch(u"*Fridge*.sav", u"0012 fridge 3.SAV"));
    EXPECT_TRUE(wildcardMatch(u"*.sav", u".sav"));
    EXPECT_TRUE(wildcardMatch(u"*a*b*.sav", u"xxaxxbxaab.sav"));
    EXPECT_TRUE(wildcardMatch(u"*b?y*.sav", u"Bay 4.sav"));
    EXPECT_FALSE(wildcardMatch(u"*.sav", u"x.sav.txt"));
    EXPECT_FALSE(wildcardMatch(u"*.sav", u"x.sa"));
    EXPECT_FALSE(wildcardMatch(u"*[ab]*.sav", u"a.sav")); // brackets are plain characters
    EXPECT_TRUE(wildcardMatch(u"*[ab]*.sav", u"x[ab].sav"));
}

TEST(FileListNames, HeaderClicksFollowTheColumns) {
    using fw::app::orderForHeaderClick;
    // Clicking the current column toggles its direction; clicking another column starts at that
    // column's first order.
    EXPECT_EQ(orderForHeaderClick(FileListColumn::Date, FileSortOrder::DateNewestFirst),
              FileSortOrder::DateOldestFirst);
    EXPECT_EQ(orderForHeaderClick(FileListColumn::Date, FileSortOrder::DateOldestFirst),
              FileSortOrder::DateNewestFirst);
    EXPECT_EQ(orderForHeaderClick(FileListColumn::Name, FileSortOrder::DateOldestFirst),
              FileSortOrder::NameAZ);
    EXPECT_EQ(orderForHeaderClick(FileListColumn::Name, FileSortOrder::NameAZ),
              FileSortOrder::NameZA);
    EXPECT_EQ(orderForHeaderClick(FileListColumn::Name, FileSortOrder::NameZA),
              FileSortOrder::NameAZ);
    EXPECT_EQ(orderForHeaderClick(FileListColumn::FileName, FileSortOrder::NameAZ),
              FileSortOrder::FileNameAZ);
}

// A data folder with results files of known times.
class FileListFolder : public ::testing::Test {
protected:
    void SetUp() override {
        fw::test::qtApp();
        folder_ = q(tmp_.path());
        t0_ = QDateTime(QDate(2024, 3, 1), QTime(12, 0, 0));
        touch(path("0012 Fridge 3.sav"), t0_.addDays(3));
        touch(path("0003 Fridge 3.sav"), t0_.addDays(3));
        touch(path("0002 Alpha.sav"), t0_.addDays(1));
        touch(path("beta.SAV"), t0_.addDays(2));
        touch(path("Zulu.sav"), t0_.addDays(5));
        touch(path("notes.txt"), t0_.addDays(2));
        // Both bounds are exclusive. Of the nine files, only the five .sav files dated strictly
        // inside are listed, and the .txt file and the directory never are.
        touch(path("edge.sav"), from()); // exactly at the start: not listed
        touch(path("old.sav"), from().addSecs(-1));
        touch(path("future.sav"), to()); // exactly at the end: not listed
        QDir(folder_).mkdir("dir.sav");
    }
    QString path(const QString& name) const { return folder_ + "/" + name; }
    QDateTime from() const { return t0_; }
    QDateTime to() const { return t0_.addDays(10); }
    std::vector<FileSearchResult> search(FileSortOrder order, const QString& filter = {}) const {
        // Fields in order: folder, name filter, from, to, sort order.
        return fw::app::searchResultsFiles({folder_, filter, from(), to(), order});
    }

    fw::test::TempDir tmp_;
    QString folder_;
    QDateTime t0_;
};

TEST_F(FileListFolder, SixOrdersFollowTheirCaptions) {
    // Days 1, 2, 3, 3 and 5. The two day-3 files tie and stay in file-name order in both
    // directions.
    const QStringList oldest = {"0002 Alpha.sav", "beta.SAV", "0003 Fridge 3.sav",
                                "0012 Fridge 3.sav", "Zulu.sav"};
    // Equal entries keep file-name order whichever way the list runs.
    const QStringList newest = {"Zulu.sav", "0003 Fridge 3.sav", "0012 Fridge 3.sav", "beta.SAV",
                                "0002 Alpha.sav"};
    // Case-sensitive by character code: capitals before small letters.
    const QStringList nameAZ = {"0002 Alpha.sav", "0003 Fridge 3.sav", "0012 Fridge 3.sav",
                                "Zulu.sav", "beta.SAV"};
    // By shown name, "Fridge 3" ties for both Fridge files, which keep ascending file-name order
    // even in Z-A. The file-name order below reverses them.
    const QStringList nameZA = {"beta.SAV", "Zulu.sav", "0003 Fridge 3.sav", "0012 Fridge 3.sav",
                                "0002 Alpha.sav"};
    const QStringList fileAZ = {"0002 Alpha.sav", "0003 Fridge 3.sav", "0012 Fridge 3.sav",
                                "Zulu.sav", "beta.SAV"};
    const QStringList fileZA = {"beta.SAV", "Zulu.sav", "0012 Fridge 3.sav", "0003 Fridge 3.sav",
                                "0002 Alpha.sav"};
    EXPECT_EQ(names(search(FileSortOrder::DateOldestFirst)), oldest);
    EXPECT_EQ(names(search(FileSortOrder::DateNewestFirst)), newest);
    EXPECT_EQ(names(search(FileSortOrder::NameAZ)), nameAZ);
    EXPECT_EQ(names(search(FileSortOrder::NameZA)), nameZA);
    EXPECT_EQ(names(search(FileSortOrder::FileNameAZ)), fileAZ);
    EXPECT_EQ(names(search(FileSortOrder::FileNameZA)), fileZA);

    const auto entries = search(FileSortOrder::DateOldestFirst);
    // Each entry carries the shown name, the full path and the modification time.
    EXPECT_EQ(entries[0].name, "Alpha");
    EXPECT_EQ(entries[0].fileName, path("0002 Alpha.sav"));
    EXPECT_EQ(entries[0].date, t0_.addDays(1));
}

TEST_F(FileListFolder, NameFilterStaysInTheFolder) {
    EXPECT_EQ(names(search(FileSortOrder::FileNameAZ, "fridge")),
              (QStringList{"0003 Fridge 3.sav", "0012 Fridge 3.sav"}));
    // "0?0" becomes "*0?0*.sav": "0002" and "0003" contain "000", but "0012" has no 0, any
    // character, 0 run.
    EXPECT_EQ(names(search(FileSortOrder::FileNameAZ, "0?0")),
              (QStringList{"0002 Alpha.sav", "0003 Fridge 3.sav"}));
    // A filter naming another folder finds nothing there (nor here).
    const QString sub = path("sub");
    QDir(folder_).mkdir("sub");
    touch(sub + "/inner.sav", t0_.addDays(1));
    // A filter with a path separator finds nothing, neither in the parent folder nor in the
    // subfolder.
    EXPECT_TRUE(search(FileSortOrder::FileNameAZ, "../").empty());
    EXPECT_TRUE(search(FileSortOrder::FileNameAZ, "sub/").empty());
    // No folder: no list (never the current folder's files).
    EXPECT_TRUE(fw::app::searchResultsFiles({"", "", from(), to(), FileSortOrder::NameAZ}).empty());
}

TEST_F(FileListFolder, SingleFileListedAndMissingFolderEmpty) {
    fw::test::TempDir other;
    touch(q(other.file("only.sav")), t0_.addDays(1));
    const auto one = fw::app::searchResultsFiles(
        {q(other.path()) + "/", "", from(), to(), FileSortOrder::DateNewestFirst});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].fileName, q(other.file("only.sav")));
    EXPECT_TRUE(fw::app::searchResultsFiles(
                    {path("missing"), "", from(), to(), FileSortOrder::DateNewestFirst})
                    .empty());
}

// --- The widget -----------------------------------------------------------------------------

class FileListWidgetTest : public FileListFolder {
protected:
    void SetUp() override {
        FileListFolder::SetUp();
        // No settings object, so the widget keeps the folder it was given.
        widget_ = std::make_unique<fw::app::FileListWidget>(folder_, nullptr);
        widget_->dateFrom->setDateTime(from());
        widget_->dateTo->setDateTime(to());
        widget_->resize(800, 400);
        widget_->show();
        // The date range is set first, so the first list uses the fixture's window.
        widget_->updateFileList();
    }
    QStringList shown() const { return names(widget_->entries()); }
    std::unique_ptr<fw::app::FileListWidget> widget_;
};

TEST_F(FileListWidgetTest, ControlsCarryTheirNamesAndDefaults) {
    for (const char* name : {"NameFilter", "DateFrom", "DateTo", "cbSort", "BtnSearch", "FileList",
                             "BtnViewSelected", "BtnExplore"})
        EXPECT_NE(widget_->findChild<QWidget*>(name), nullptr) << name;
    EXPECT_EQ(widget_->cbSort->count(), 6);
    EXPECT_EQ(widget_->cbSort->currentText(), "Date (Newest first)");
    const QDateTime now = QDateTime::currentDateTime();
    widget_->resetDateRange(now);
    // resetDateRange sets from to a year back and to one day ahead of the given time.
    EXPECT_EQ(widget_->dateFrom->date(), now.addDays(-365).date());
    EXPECT_EQ(widget_->dateTo->date(), now.addDays(1).date());
}

// On the Home tab of a window on a 1366x768 screen (the tab some 680 pixels wide beside the
// simulated reader) every search control is whole, Search too, and the name filter is wide
// enough to type a name in.
TEST_F(FileListWidgetTest, SearchControlsFitANarrowTab) {
    EXPECT_LE(widget_->minimumSizeHint().width(), 680);
    widget_->resize(680, 400);
    // Lets the layout apply the resize before the positions are read.
    QApplication::processEvents();
    for (QWidget* control :
         std::initializer_list<QWidget*>{widget_->nameFilter, widget_->dateFrom, widget_->dateTo,
                                         widget_->cbSort, widget_->btnSearch}) {
        const QRect at(control->mapTo(widget_.get(), QPoint(0, 0)), control->size());
        EXPECT_TRUE(widget_->rect().contains(at)) << control->objectName().toStdString();
        // The name filter is the one control allowed below its minimum hint. Instead it must fit
        // the sample name below.
        if (control != widget_->nameFilter) {
            EXPECT_GE(control->width(), control->minimumSizeHint().width())
                << control->objectName().toStdString();
        }
    }
    EXPECT_GE(widget_->nameFilter->width(),
              widget_->nameFilter->fontMetrics().horizontalAdvance("Vaccine fridge 12"));
}

TEST_F(FileListWidgetTest, SearchAndSortFromTheControls) {
    // The default newest-first order puts Zulu (day 5) on top; model column 1 shows the shown
    // name.
    EXPECT_EQ(shown().first(), "Zulu.sav");
    EXPECT_EQ(widget_->fileList->model()->rowCount(), 5);
    EXPECT_EQ(widget_->fileList->model()->index(0, 1).data().toString(), "Zulu");

    widget_->nameFilter->setText("Fridge");
    QTest::mouseClick(widget_->btnSearch, Qt::LeftButton);
    EXPECT_EQ(shown(), (QStringList{"0003 Fridge 3.sav", "0012 Fridge 3.sav"}));

    // Changing the order re-sorts without a new search and keeps the selected file selected.
    widget_->fileList->selectRow(1);
    // Combo indices follow the enum's order, so the cast picks the matching entry.
    widget_->cbSort->setCurrentIndex(static_cast<int>(FileSortOrder::FileNameZA));
    EXPECT_EQ(shown(), (QStringList{"0012 Fridge 3.sav", "0003 Fridge 3.sav"}));
    EXPECT_EQ(widget_->selectedFileName(), path("0012 Fridge 3.sav"));
}

TEST_F(FileListWidgetTest, HeaderClicksSetTheSortList) {
    QHeaderView* header = widget_->fileList->horizontalHeader();
    // Clicks 5 pixels into the section, halfway down the header.
    const auto click = [&](int section) {
        const QPoint at(header->sectionViewportPosition(section) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    };
    // Columns 0, 1 and 2 are date, name and file name. Each click updates the sort list, the
    // list's order and the header's indicator together.
    click(1);
    EXPECT_EQ(widget_->cbSort->currentText(), "Name (A-Z)");
    EXPECT_EQ(shown().first(), "0002 Alpha.sav");
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    click(1);
    EXPECT_EQ(widget_->cbSort->currentText(), "Name (Z-A)");
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    click(0);
    EXPECT_EQ(widget_->cbSort->currentText(), "Date (Oldest first)");
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    click(2);
    EXPECT_EQ(widget_->cbSort->currentText(), "File Name (A-Z)");
}

TEST_F(FileListWidgetTest, OpeningAndExploring) {
    QSignalSpy opened(widget_.get(), &fw::app::FileListWidget::openRequested);
    QTest::mouseClick(widget_->btnViewSelected, Qt::LeftButton);
    EXPECT_EQ(opened.count(), 0); // nothing selected

    widget_->fileList->setFocus();
    // Newest-first rows are Zulu, 0003 and 0012, so row 2 is 0012.
    widget_->fileList->selectRow(2);
    QTest::mouseClick(widget_->btnViewSelected, Qt::LeftButton);
    QTest::keyClick(widget_->fileList, Qt::Key_Return);
    const QRect cell = widget_->fileList->visualRect(widget_->fileList->model()->index(0, 1));
    // A double click as the window system delivers it: press, release, then the double click.
    QTest::mouseClick(widget_->fileList->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(widget_->fileList->viewport(), Qt::LeftButton, {}, cell.center());
    // Three opens: the button, Return, and the double click on row 0 (Zulu). The single click
    // before the double click opens nothing.
    ASSERT_EQ(opened.count(), 3);
    EXPECT_EQ(opened[0][0].toString(), path("0012 Fridge 3.sav"));
    EXPECT_EQ(opened[1][0].toString(), path("0012 Fridge 3.sav"));
    EXPECT_EQ(opened[2][0].toString(), path("Zulu.sav"));

    QStringList explored;
    // openFolder is replaced so the test records the folder instead of opening a file manager.
    widget_->openFolder = [&](const QString& f) { explored << f; };
    QTest::mouseClick(widget_->btnExplore, Qt::LeftButton);
    EXPECT_EQ(explored, QStringList{folder_});
}

TEST_F(FileListFolder, FollowsTheLocationInTheSettings) {
    fw::IniFile ini;
    fw::app::FileListWidget widget("/nowhere", &ini);
    EXPECT_EQ(widget.folder(), "/nowhere");
    // The location is read from the settings at each call, so changing it moves the widget at
    // once.
    ini.setValue("FormControl", "Location", folder_.toStdString());
    EXPECT_EQ(widget.folder(), folder_);
    widget.dateFrom->setDateTime(from());
    widget.dateTo->setDateTime(to());
    widget.updateFileList();
    EXPECT_EQ(widget.entries().size(), 5u);
    // A "[MyDocuments]" prefix stands for the user's documents folder.
    ini.setValue("FormControl", "Location", "[MyDocuments]Frostwick");
    EXPECT_EQ(widget.folder(),
              QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/Frostwick");
}

// Thousands of files: every one listed and the order right (how fast: bench_file_list).
TEST(FileListLarge, ThousandsOfFilesAreListedAndSorted) {
    fw::test::qtApp();
    fw::test::TempDir tmp;
    const QDateTime t0(QDate(2024, 1, 1), QTime(0, 0));
    const int count = 5000;
    for (int i = 0; i < count; ++i)
        touch(q(tmp.file(
                  QString("%1 Logger %2.sav").arg(i, 4, 10, QChar('0')).arg(i % 37).toStdString())),
              t0.addSecs(i * 60));
    fw::app::FileListWidget widget(q(tmp.path()), nullptr);
    widget.dateFrom->setDateTime(t0.addDays(-1));
    widget.dateTo->setDateTime(t0.addDays(30));
    widget.show();
    widget.updateFileList();
    ASSERT_EQ(widget.entries().size(), static_cast<std::size_t>(count));
    widget.setSortOrder(FileSortOrder::NameZA);
    ASSERT_EQ(widget.entries().size(), static_cast<std::size_t>(count));
    // Z-A compares by character code, so "Logger 9" sorts above "Logger 36", and "Logger 0" comes
    // last.
    EXPECT_EQ(widget.entries().front().name, "Logger 9");
    EXPECT_EQ(widget.entries().back().name, "Logger 0");
}

} // namespace
