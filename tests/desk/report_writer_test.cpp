// Office files written on the report writer's thread from a copy of the table: the window may
// change or clear its table as soon as it asked, and a failure comes back as the outcome. Any
// other report or file goes through the same thread, in the order asked.
#include "desk/close_wait.h"
#include "desk/report_writer.h"
#include "desk_test_app.h"

#include "report/report_document.h"
#include "report/report_source.h"
#include "support/office_file_reader.h"
#include "support/temp_dir.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fw::desk {
namespace {

using test::application;
using test::serveUntil;

ReadingsTable oneReading() {
    ReadingsTable table;
    table.assign({"Reading", "Values"}, {{"12/03/2024 10:15:00", "4.5"}});
    return table;
}

TEST(ReportWriter, WritesFromACopyOfTheTableAndSaysWhatCameOfIt) {
    application();
    fw::test::TempDir dir;
    QObject receiver;
    ReadingsTable table;
    table.assign({"Reading", "Values"},
                 {{"12/03/2024 10:15:00", "4.5"}, {"12/03/2024 10:25:00", "-2"}});
    ReportSource source;
    source.table = &table;
    ReportWriter writer(&receiver);
    std::optional<ExportResult> book, document, refused;
    writer.workbook(dir.file("r.xlsx"), source, ReportShape::AllReadings,
                    [&](const ExportResult& r) { book = r; });
    writer.wordDocument(dir.file("r.odt"), source, {},
                        [&](const ExportResult& r) { document = r; });
    writer.workbook(dir.file("missing/r.xlsx"), source, ReportShape::AllReadings,
                    [&](const ExportResult& r) { refused = r; });
    table.clear(); // the window's table changes at once
    serveUntil([&] { return book && document && refused; });
    ASSERT_TRUE(book && document && refused);
    EXPECT_TRUE(book->ok) << book->reason;
    EXPECT_TRUE(document->ok) << document->reason;
    EXPECT_FALSE(refused->ok);
    EXPECT_FALSE(refused->message.empty());
    const auto cells = fw::test::worksheetCells(dir.file("r.xlsx"), "xl/worksheets/sheet1.xml");
    EXPECT_EQ(cells.at("A1").text, "Reading");
    EXPECT_EQ(cells.at("B3").text, "-2");
    EXPECT_TRUE(fw::test::zipEntry(dir.file("r.odt"), "content.xml"));
}

TEST(ReportWriter, LaysOutAnyReportAndWritesAnyFileInTheOrderAsked) {
    application();
    QObject receiver;
    ReportWriter writer(&receiver);
    std::vector<std::string> order;
    std::optional<ReportWriter::LaidOutReport> analysis, broken;
    std::optional<ExportResult> file;
    writer.layOut(
        [](chart::ReportDocument& document, std::string&) {
            document.setTitle("Analysis Report"); // no pages: this program has no fonts
            return true;
        },
        [&](ReportWriter::LaidOutReport r) {
            order.push_back("analysis");
            analysis = std::move(r);
        });
    writer.layOut(
        [](chart::ReportDocument&, std::string& error) {
            error = "Report file not found: x.html";
            return false;
        },
        [&](ReportWriter::LaidOutReport r) {
            order.push_back("broken");
            broken = std::move(r);
        });
    writer.writeFile(
        [] {
            ExportResult r;
            r.ok = true;
            return r;
        },
        [&](const ExportResult& r) {
            order.push_back("file");
            file = r;
        });
    serveUntil([&] { return analysis && broken && file; });
    ASSERT_TRUE(analysis && broken && file);
    EXPECT_EQ(order, (std::vector<std::string>{"analysis", "broken", "file"}));
    ASSERT_TRUE(analysis->document);
    EXPECT_EQ(analysis->document->title(), "Analysis Report");
    EXPECT_FALSE(broken->document);
    EXPECT_EQ(broken->error, "Report file not found: x.html");
    EXPECT_TRUE(file->ok);
    EXPECT_EQ(writer.pending(), 0);
}

// Cancel: the report being laid out sees its stop and the one waiting its turn is never laid
// out; neither answers, while the text export asked between them is still written; a report
// asked after the Cancel is laid out and answers as always.
TEST(ReportWriter, CancelStopsTheLayoutsAskedSoFarButNotTheFiles) {
    application();
    fw::test::TempDir dir;
    QObject receiver;
    const ReadingsTable table = oneReading();
    ReportWriter writer(&receiver);
    EXPECT_FALSE(writer.cancelLayouts()); // nothing to cancel
    std::atomic<bool> started{false}, sawStop{false}, waitingRan{false};
    int answers = 0;
    writer.layOut(
        [&](chart::ReportDocument& document, std::string&) {
            started = true;
            // A long layout: it runs until it is told to stop (or a generous bound).
            QElapsedTimer bound;
            bound.start();
            while (!document.stopped() && bound.elapsed() < 30000)
                QThread::msleep(1);
            sawStop = document.stopped();
            return true;
        },
        [&](ReportWriter::LaidOutReport) { ++answers; });
    std::optional<ExportResult> text;
    writer.textExport(dir.file("r.txt"), table, std::nullopt,
                      [&](const ExportResult& r) { text = r; });
    writer.layOut(
        [&](chart::ReportDocument&, std::string&) {
            waitingRan = true;
            return true;
        },
        [&](ReportWriter::LaidOutReport) { ++answers; });
    EXPECT_EQ(writer.layoutsPending(), 2);
    serveUntil([&] { return bool(started); });
    ASSERT_TRUE(started);

    EXPECT_TRUE(writer.cancelLayouts());
    EXPECT_EQ(writer.layoutsPending(), 0);
    EXPECT_FALSE(writer.cancelLayouts()); // already cancelled
    std::optional<ReportWriter::LaidOutReport> after;
    writer.layOut(
        [](chart::ReportDocument& document, std::string&) {
            document.setTitle("After");
            return !document.stopped();
        },
        [&](ReportWriter::LaidOutReport r) { after = std::move(r); });
    EXPECT_EQ(writer.layoutsPending(), 1);
    serveUntil([&] { return text && after && writer.pending() == 0; });
    QCoreApplication::processEvents(); // any answer still on its way
    EXPECT_TRUE(sawStop);
    EXPECT_FALSE(waitingRan);
    EXPECT_EQ(answers, 0);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->ok) << text->reason;
    EXPECT_TRUE(std::filesystem::exists(dir.file("r.txt")));
    ASSERT_TRUE(after && after->document);
    EXPECT_EQ(after->document->title(), "After");
    EXPECT_EQ(writer.layoutsPending(), 0);
}

// The window's close waits for the files asked for, also for one that an answer asked in turn
// (the table file after the text export), and has nothing to wait for once they are written.
TEST(ReportWriter, ClosingWaitsForTheFilesAskedAndForWhatTheirAnswersAsk) {
    application();
    fw::test::TempDir dir;
    QObject receiver;
    const ReadingsTable table = oneReading();
    ReportWriter writer(&receiver);
    std::optional<bool> text, csv;
    writer.textExport(dir.file("r.txt"), table, std::nullopt, [&](const ExportResult& r) {
        text = r.ok;
        writer.tableFile(dir.file("r.csv"), TableFileKind::Csv, table, "readings",
                         [&](const ExportResult& again) { csv = again.ok; });
    });
    CloseWait wait({&writer});
    bool written = false;
    ASSERT_TRUE(wait.start([&] { written = true; }));
    EXPECT_TRUE(wait.waiting());
    serveUntil([&] { return written; });
    EXPECT_TRUE(written);
    EXPECT_EQ(text, std::optional(true));
    EXPECT_EQ(csv, std::optional(true));
    EXPECT_TRUE(std::filesystem::exists(dir.file("r.csv")));
    EXPECT_FALSE(wait.waiting());
    CloseWait again({&writer});
    EXPECT_FALSE(again.start([] { ADD_FAILURE() << "nothing was left to wait for"; }));
}

} // namespace
} // namespace fw::desk
