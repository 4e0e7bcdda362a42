#pragma once
// The exports (the spreadsheet workbook, the word-processor document, the plain text export and
// the table files) and the printed report's layout, done on a thread of their own from a copy of
// what they show (the window may change its table meanwhile), one after another in the order
// asked; the outcome comes back on the main thread, to a callback that is not called once the
// receiver is gone.

#include "desk/serial_worker.h"
#include "report/report_job.h"
#include "thermochron/report_tables.h"
#include "thermochron/table_writers.h"
#include "thermochron/text_export.h"

#include <QPicture>

#include <QObject>
#include <QPointer>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace fw {
struct ReportSource;
}

namespace fw::desk {

class ReportWriter : public FinishedAtClose {
public:
    explicit ReportWriter(QObject* receiver);
    // Writes the files asked for that are not written yet (a report laid out for the screen
    // is left unfinished and what is queued for the screen is dropped), then ends the thread.
    ~ReportWriter() override;
    ReportWriter(const ReportWriter&) = delete;
    ReportWriter& operator=(const ReportWriter&) = delete;

    // `source` is copied with the table and histogram it points at.
    void workbook(const std::filesystem::path& file, const ReportSource& source, ReportShape shape,
                  std::function<void(const ExportResult&)> done);
    void wordDocument(const std::filesystem::path& file, const ReportSource& source,
                      const std::filesystem::path& templateFile,
                      std::function<void(const ExportResult&)> done);

    // The plain text export of a copy of `table` (with the histogram section when `histogram`
    // is given).
    void textExport(const std::filesystem::path& file, const ReadingsTable& table,
                    std::optional<HistogramRows> histogram,
                    std::function<void(const ExportResult&)> done);
    // "Table to file" in one of the text kinds (CSV, XML, HTML, text), `description` naming
    // the table in the kinds that carry a title.
    void tableFile(const std::filesystem::path& file, TableFileKind kind,
                   const ReadingsTable& table, std::string description,
                   std::function<void(const ExportResult&)> done);

    // A printed report laid out from `job` (its table copied), with `chart` (recorded from the
    // graph beforehand, null for none) where its template shows the graph. `done` gets the
    // document, owned by the main thread, or null with the reason it could not be made.
    struct LaidOutReport {
        std::shared_ptr<chart::ReportDocument> document;
        std::string error;
    };
    void layOutReport(const chart::ReportJob& job, std::optional<QPicture> chart,
                      std::function<void(LaidOutReport)> done);
    // Any other report: `build` lays it out on the writer's thread into the document it gets
    // (empty, watching the window's close), false with the reason when it cannot. What it
    // uses it owns (captured by value): the window may change meanwhile.
    void layOut(std::function<bool(chart::ReportDocument&, std::string& error)> build,
                std::function<void(LaidOutReport)> done);
    // Any other file, written by `write` on the writer's thread after the files asked before
    // it, also when the window closes; `write` owns what it writes from.
    void writeFile(std::function<ExportResult()> write,
                   std::function<void(const ExportResult&)> done);
    // Writes a laid-out report as a PDF file (atomically). The document is handed to the
    // writer's thread for the painting: the caller lets go of it.
    void reportPdf(std::shared_ptr<chart::ReportDocument> document,
                   const std::filesystem::path& file,
                   std::function<void(const ExportResult&)> done);

    int pending() const { return worker_.pending(); }

    // The reports asked to be laid out (layOut, layOutReport) and not yet answered nor
    // cancelled.
    int layoutsPending() const { return layouts_->pending; }
    // Cancel: the report being laid out stops, the ones asked before the call are not laid out,
    // and none of them answers; the files asked for (exports, table files, PDFs) are written as
    // asked, and the reports asked afterwards are laid out. False when no report was pending
    // (or the window is closing).
    bool cancelLayouts();

    // At close the files asked for are still written (and answer); the report laid out for the
    // screen stops and nothing more is laid out.
    void beginClosing() override;
    int pendingToFinish() const override { return worker_.pendingToFinish(); }
    void afterJobsToFinish(std::function<void()> done) override {
        worker_.afterJobsToFinish(receiver_, std::move(done));
    }

private:
    void write(const ReportSource& source,
               std::function<ExportResult(const ReportSource&)> writeFile,
               std::function<void(const ExportResult&)> done);
    // The reports asked since the last Cancel: the flag their documents watch (set by a Cancel
    // or the close) and how many have not answered yet (read and written on the main thread).
    struct Layouts {
        std::atomic<bool> stop{false};
        int pending = 0;
    };
    QPointer<QObject> receiver_;
    SerialWorker worker_;
    std::shared_ptr<Layouts> layouts_;
};

} // namespace fw::desk
