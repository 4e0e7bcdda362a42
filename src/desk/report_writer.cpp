/*
 * Runs report exports and layouts as tasks on one "reports" worker and answers through the
 * receiver. Each task works on its own copies of the tables it reads (OwnedSource, OwnedJob,
 * shared rows), made on the calling thread, so the caller's data may change after the call. File
 * writes are posted with AtClose::Finish. Layouts share a Layouts record whose stop flag and
 * pending count let cancelLayouts drop the current batch and start a fresh record for later
 * layouts. A laid-out document is moved to the main thread, and moved back to the worker's thread
 * for PDF output.
 */
#include "desk/report_writer.h"

#include "core/atomic_file.h"
#include "report/report_document.h"
#include "report/report_source.h"
#include "report/word_document.h"
#include "report/workbook_writer.h"

#include <QCoreApplication>

#include <memory>
#include <optional>

namespace fw::desk {

namespace {

// A source that owns the table and histogram it points at.
struct OwnedSource {
    ReadingsTable table;
    std::optional<HistogramRows> histogram;
    ReportSource source;

    // After copying, the pointers are redirected to the copies; a null table or histogram stays
    // null. Copying is deleted because a copy's pointers would still point into this object.
    explicit OwnedSource(const ReportSource& from) : source(from) {
        if (from.table) table = *from.table;
        if (from.histogram) histogram = *from.histogram;
        source.table = from.table ? &table : nullptr;
        source.histogram = histogram ? &*histogram : nullptr;
    }
    OwnedSource(const OwnedSource&) = delete;
    OwnedSource& operator=(const OwnedSource&) = delete;
};

} // namespace

ReportWriter::ReportWriter(QObject* receiver)
    : receiver_(receiver), worker_("reports"), layouts_(std::make_shared<Layouts>()) {}

ReportWriter::~ReportWriter() {
    // The flag is set before finish() so that queued layouts return empty and their answers are
    // dropped.
    layouts_->stop = true;
    worker_.finish();
}

void ReportWriter::beginClosing() {
    // Closing drops pending layouts the same way.
    layouts_->stop = true;
    worker_.beginClosing();
}

bool ReportWriter::cancelLayouts() {
    // Nothing is cancelled when no layout is pending or the worker is already closing.
    if (layouts_->pending == 0 || *worker_.closingFlag()) return false;
    // Those asked so far keep the flag now set; the next ones get a flag of their own.
    layouts_->stop = true;
    // Tasks already posted keep the old record through their shared_ptr, so later layouts start
    // with pending at 0 and stop clear.
    layouts_ = std::make_shared<Layouts>();
    return true;
}

void ReportWriter::write(const ReportSource& source,
                         std::function<ExportResult(const ReportSource&)> writeFile,
                         std::function<void(const ExportResult&)> done) {
    // The copy is made here on the calling thread and lives until the task finishes with it.
    auto owned = std::make_shared<const OwnedSource>(source);
    worker_.post<ExportResult>(
        [owned, writeFile = std::move(writeFile)] { return writeFile(owned->source); }, receiver_,
        [done = std::move(done)](const ExportResult& r) {
            // done may be empty.
            if (done) done(r);
        },
        SerialWorker::AtClose::Finish);
}

void ReportWriter::workbook(const std::filesystem::path& file, const ReportSource& source,
                            ReportShape shape, std::function<void(const ExportResult&)> done) {
    write(
        source, [file, shape](const ReportSource& s) { return writeWorkbook(file, s, shape); },
        std::move(done));
}

void ReportWriter::wordDocument(const std::filesystem::path& file, const ReportSource& source,
                                const std::filesystem::path& templateFile,
                                std::function<void(const ExportResult&)> done) {
    write(
        source,
        [file, templateFile](const ReportSource& s) {
            return writeWordDocument(file, s, templateFile);
        },
        std::move(done));
}

void ReportWriter::textExport(const std::filesystem::path& file, const ReadingsTable& table,
                              std::optional<HistogramRows> histogram,
                              std::function<void(const ExportResult&)> done) {
    auto rows = std::make_shared<const ReadingsTable>(table);
    // The whole optional is shared, so an absent histogram reaches exportToFile as a null pointer.
    auto histogramRows = std::make_shared<const std::optional<HistogramRows>>(std::move(histogram));
    worker_.post<ExportResult>(
        [file, rows, histogramRows] {
            return exportToFile(file, *rows, *histogramRows ? &**histogramRows : nullptr);
        },
        receiver_,
        [done = std::move(done)](const ExportResult& r) {
            if (done) done(r);
        },
        SerialWorker::AtClose::Finish);
}

void ReportWriter::tableFile(const std::filesystem::path& file, TableFileKind kind,
                             const ReadingsTable& table, std::string description,
                             std::function<void(const ExportResult&)> done) {
    auto rows = std::make_shared<const ReadingsTable>(table);
    worker_.post<ExportResult>(
        [file, kind, rows, description = std::move(description)] {
            ExportResult r;
            std::string text;
            // A kind with no text returns with this reason, and no file is written.
            if (!tableFileText(kind, *rows, description, text)) {
                r.reason = "no text for that kind of file";
                return r;
            }
            // writeFileAtomically fills in the reason when it fails.
            r.ok = writeFileAtomically(file, text, &r.reason);
            return r;
        },
        receiver_,
        [done = std::move(done)](const ExportResult& r) {
            if (done) done(r);
        },
        SerialWorker::AtClose::Finish);
}

void ReportWriter::layOutReport(const chart::ReportJob& job, std::optional<QPicture> chart,
                                std::function<void(LaidOutReport)> done) {
    // The job with a table of its own.
    struct OwnedJob {
        ReadingsTable table;
        chart::ReportJob job;
        std::optional<QPicture> chart;
    };
    auto owned = std::make_shared<OwnedJob>();
    if (job.table) owned->table = *job.table;
    owned->job = job;
    // As in OwnedSource, the job points at its own copy of the table, and a null table stays null.
    owned->job.table = job.table ? &owned->table : nullptr;
    owned->chart = std::move(chart);
    layOut(
        [owned](chart::ReportDocument& document, std::string& error) {
            return chart::buildRecordedReport(owned->job, owned->chart ? &*owned->chart : nullptr,
                                              document, error);
        },
        std::move(done));
}

void ReportWriter::layOut(std::function<bool(chart::ReportDocument&, std::string& error)> build,
                          std::function<void(LaidOutReport)> done) {
    // The main thread is looked up here so that the task can hand the finished document over to
    // it.
    QThread* mainThread = QCoreApplication::instance()->thread();
    // The local copy ties this layout to the current record; a later cancelLayouts replaces
    // layouts_ but not this one.
    std::shared_ptr<Layouts> layouts = layouts_;
    ++layouts->pending;
    worker_.post<LaidOutReport>(
        [build = std::move(build), mainThread, layouts] {
            LaidOutReport r;
            if (layouts->stop) return r; // cancelled before its turn
            auto document = std::make_shared<chart::ReportDocument>();
            // Cancelled or the window closing: shown to nobody, left unfinished.
            document->stopWhen(&layouts->stop);
            const bool built = build(*document, r.error);
            // The flag pointer is cleared before the document can leave this task.
            document->stopWhen(nullptr);
            if (!built || layouts->stop) return r;
            // The document was created on the worker thread and must be moved from there before
            // the main thread uses it.
            document->moveToThread(mainThread);
            r.document = std::move(document);
            return r;
        },
        receiver_,
        [done = std::move(done), layouts](LaidOutReport r) {
            // A dropped answer leaves pending as it is, and done is not called.
            if (layouts->stop) return; // cancelled, or the window is going: not shown, nor said
            // pending counts the layouts still awaiting their answer; cancelLayouts reads it.
            --layouts->pending;
            if (done) done(std::move(r));
        });
}

void ReportWriter::writeFile(std::function<ExportResult()> write,
                             std::function<void(const ExportResult&)> done) {
    worker_.post<ExportResult>(
        std::move(write), receiver_,
        [done = std::move(done)](const ExportResult& r) {
            if (done) done(r);
        },
        SerialWorker::AtClose::Finish);
}

void ReportWriter::reportPdf(std::shared_ptr<chart::ReportDocument> document,
                             const std::filesystem::path& file,
                             std::function<void(const ExportResult&)> done) {
    // A null document is ignored, and done is never called.
    if (!document) return;
    // The document is moved from the calling thread before posting, so writePdf runs on the thread
    // that owns it.
    document->moveToThread(worker_.thread());
    worker_.post<ExportResult>(
        [document = std::move(document), file]() mutable {
            ExportResult r;
            r.ok = document->writePdf(file, r.reason);
            document.reset(); // let go of the pages on the thread that holds them
            return r;
        },
        receiver_,
        [done = std::move(done)](const ExportResult& r) {
            if (done) done(r);
        },
        SerialWorker::AtClose::Finish);
}

} // namespace fw::desk
