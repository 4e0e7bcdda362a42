// The window's spreadsheet and word-processor exports: the "Excel" menu's shapes written as
// .xlsx with the clipboard block kept, "Word" as .odt with the readings at the limits in bold,
// the automatic workbook beside a results file, and "Open the file when written".
#include "app/main_window_peer.h"

#include "app/main_window.h"
#include "core/date_time.h"
#include "main_window_fixture.h"
#include "qt_test_app.h"
#include "screenshots.h"
#include "support/office_file_reader.h"
#include "support/results_file_builder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

namespace fw::app {
namespace {

using test::ResultsFileBuilder;

// A DS1921 mission of three readings: 0, 10 (the high limit) and -10 °C (below -5).
ResultsFileBuilder limitsMission() {
    // The raw counts match the readings in the comment above at half a degree per count: 80 gives
    // 0, 100 gives 10 and 60 gives -10 °C, and the low threshold 70 gives -5 °C. The Word test
    // expects the readings at 10:15, 10:25 and 10:35, so the sample rate of 10 is read in minutes.
    auto b = ResultsFileBuilder::forModel(model::DS1921G);
    b.serial({0x56, 0x34, 0x12, 0x00, 0x00, 0x00});
    auto& s = b.state();
    s.missionCount = s.lastMissionCount = 3;
    s.deviceCount = 1000;
    s.sampleRate = 10;
    s.missionStartDate = *encodeDateTime(CivilDateTime{2024, 3, 12, 10, 15, 0, 0});
    s.currentDate = *encodeDateTime(CivilDateTime{2024, 3, 13, 8, 0, 0, 0});
    s.highThreshold = 100;
    s.lowThreshold = 70;
    b.log({80, 100, 60});
    return b;
}

class MainOfficeExportTest : public test::MainWindowFixture {
protected:
    // With ThePort at -1 no reader is opened. The clipboard is emptied so that the clipboard check
    // later can only see text this test put there.
    void SetUp() override {
        test::qtApp();
        settings_->setValue("FormControl", "ThePort", "-1");
        QGuiApplication::clipboard()->clear();
    }
    // The save dialog records the name it was started with and answers with saveAnswer_, where an
    // empty answer acts as a cancel. Opening a document is recorded in opened_ instead of
    // launching anything.
    std::unique_ptr<MainWindow> window() {
        MainWindowEnvironment env = environment();
        env.dialogs.saveFile = [this](const QString& start, const QString&) {
            saveStarts_ << start;
            return saveAnswer_;
        };
        env.openDocument = [this](const QString& file) { opened_ << file; };
        return std::make_unique<MainWindow>("Frostwick", std::move(env));
    }
    QString path(const char* name) const {
        return QString::fromStdString(tmp_.file(name).string());
    }

    QString saveAnswer_;
    QStringList saveStarts_, opened_;
};

TEST_F(MainOfficeExportTest, ExcelMenuWritesTheShapeAndKeepsTheClipboard) {
    auto w = window();
    const QString results = QString::fromStdString(limitsMission().writeIn(tmp_, "m.sav").string());
    w->files().reloadFile(results);
    // Ticked, the written workbook is handed to openDocument, as the opened_ check below expects.
    w->findChild<QCheckBox*>("UseExistingWorkbookChk")->setChecked(true);
    saveAnswer_ = path("daily.xlsx");
    w->findChild<QAction*>("DailyMinMax1")->trigger();
    test::MainWindowPeer::settle(*w);                    // written on the report writer's thread
    EXPECT_EQ(saveStarts_, QStringList{path("m.xlsx")}); // beside the results file
    EXPECT_EQ(opened_, QStringList{saveAnswer_});
    // All three readings fall on one day, so the sheet has a single data row under the header: the
    // lowest reading, -10, in B2 and the highest, 10, in C2.
    const auto cells = test::worksheetCells(tmp_.file("daily.xlsx"), "xl/worksheets/sheet1.xml");
    EXPECT_EQ(cells.at("A1").text, "Date");
    EXPECT_EQ(cells.at("B2").text, "-10");
    EXPECT_EQ(cells.at("C2").text, "10");
    const QString clip = QGuiApplication::clipboard()->text();
    // The same block is expected on the clipboard, with tab-separated columns and CRLF line ends.
    EXPECT_TRUE(clip.contains("Log Values\r\nDate\tMin\tMax\r\n\r\n12/Mar/24\t-10\t10\r\n"))
        << clip.toStdString();
    EXPECT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();

    // Unticked, the file is written and not opened; a cancelled dialog writes nothing.
    w->findChild<QCheckBox*>("UseExistingWorkbookChk")->setChecked(false);
    saveAnswer_ = path("all.xlsx");
    w->findChild<QToolButton*>("ExcelBtn")->click(); // the button itself: every reading
    test::MainWindowPeer::settle(*w);
    EXPECT_TRUE(std::filesystem::exists(tmp_.file("all.xlsx")));
    // opened_ still holds only the first workbook, because the box is unticked now.
    EXPECT_EQ(opened_.size(), 1);
    saveAnswer_.clear();
    w->findChild<QAction*>("DailyMinMaxExtremes1")->trigger();
    // The cancelled dialog was still shown, so there are three dialog starts: the daily shape,
    // every reading and the extremes shape.
    EXPECT_EQ(saveStarts_.size(), 3);
}

TEST_F(MainOfficeExportTest, WordBoldsTheReadingsAtTheLimits) {
    auto w = window();
    w->files().reloadFile(QString::fromStdString(limitsMission().writeIn(tmp_, "m.sav").string()));
    saveAnswer_ = path("m.odt");
    w->findChild<QPushButton*>("WordBtn")->click();
    test::MainWindowPeer::settle(*w);
    ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
    // A missing entry becomes an empty string, so the position asserts below fail instead of the
    // test crashing.
    const std::string xml = test::zipEntry(tmp_.file("m.odt"), "content.xml").value_or("");
    // One bold run: the readings at 10 and -10 °C, after the first one at 0 °C.
    const auto zero = xml.find("10:15:00<text:tab/>0<");
    const auto ten = xml.find("10:25:00<text:tab/>10<");
    ASSERT_NE(zero, std::string::npos) << xml;
    ASSERT_NE(ten, std::string::npos) << xml;
    const auto bold = xml.find("fo:font-weight=\"bold\"");
    ASSERT_NE(bold, std::string::npos);
    // Searching back from the bold property finds the name of the style that sets it; 12 is the
    // length of `style:name="`.
    const auto styleStart = xml.rfind("style:name=\"", bold) + 12;
    const std::string style = xml.substr(styleStart, xml.find('"', styleStart) - styleStart);
    const auto spanOf = [&](std::size_t at) {
        // Each reading's span style is the nearest style name before it; 17 is the length of
        // `text:style-name="`.
        const auto open = xml.rfind("text:style-name=\"", at) + 17;
        return xml.substr(open, xml.find('"', open) - open);
    };
    EXPECT_NE(spanOf(zero), style);
    EXPECT_EQ(spanOf(ten), style);
    EXPECT_EQ(spanOf(xml.find("10:35:00<text:tab/>-10<")), style);
}

TEST_F(MainOfficeExportTest, GraphButtonsAndTableToFile) {
    auto w = window();
    w->files().reloadFile(QString::fromStdString(limitsMission().writeIn(tmp_, "m.sav").string()));
    saveAnswer_ = path("graph.odt");
    w->findChild<QPushButton*>("WordBtn2")->click();
    test::MainWindowPeer::settle(*w);
    EXPECT_TRUE(test::zipEntry(tmp_.file("graph.odt"), "content.xml"));
    saveAnswer_ = path("graph.xlsx");
    w->findChild<QToolButton*>("ExcelBtn2")->click();
    test::MainWindowPeer::settle(*w);
    const auto cells = test::worksheetCells(tmp_.file("graph.xlsx"), "xl/worksheets/sheet1.xml");
    // Row 1 is the header and rows 2 to 4 hold the three readings in order, so -10, the third,
    // lands in B4 and no row 5 exists.
    EXPECT_EQ(cells.at("B4").text, "-10"); // every reading: three rows under the header
    EXPECT_EQ(cells.count("A5"), 0U);
    saveAnswer_ = path("table.xlsx");
    // The same action is answered once with an .xlsx name and once with an .odt name, and each
    // file must exist afterwards.
    w->readingsActions().tableToFile();
    test::MainWindowPeer::settle(*w);
    EXPECT_TRUE(std::filesystem::exists(tmp_.file("table.xlsx")));
    saveAnswer_ = path("table.odt");
    w->readingsActions().tableToFile();
    test::MainWindowPeer::settle(*w);
    EXPECT_TRUE(std::filesystem::exists(tmp_.file("table.odt")));
    EXPECT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
}

TEST_F(MainOfficeExportTest, AutomaticWorkbookBesideTheResultsFile) {
    auto w = window();
    // Ticked before the reload, so loading the file writes auto.xlsx next to auto.sav without any
    // save dialog and without opening it.
    w->findChild<QCheckBox*>("AutoexportExcelChk")->setChecked(true);
    w->files().reloadFile(
        QString::fromStdString(limitsMission().writeIn(tmp_, "auto.sav").string()));
    test::MainWindowPeer::settle(*w);
    const auto cells = test::worksheetCells(tmp_.file("auto.xlsx"), "xl/worksheets/sheet1.xml");
    ASSERT_FALSE(cells.empty());
    EXPECT_EQ(cells.at("A1").text, "Reading");
    EXPECT_TRUE(cells.at("A2").isNumber);
    EXPECT_TRUE(opened_.isEmpty());

    // The Actions tab with its office buttons.
    auto* tabs = w->findChild<QTabWidget*>("TabControl");
    ASSERT_TRUE(tabs);
    tabs->setCurrentWidget(w->findChild<QWidget*>("ActionsTab"));
    // The window gets a fixed size and the pending events are processed before the grab, so the
    // screenshot shows the Actions tab laid out and painted.
    w->resize(1000, 640);
    w->show();
    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(test::screenshotFolder() + "/main_actions_office.png"));
}

} // namespace
} // namespace fw::app
