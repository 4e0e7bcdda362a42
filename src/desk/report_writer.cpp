#include "desk/report_writer.h"

#include "report/report_source.h"
#include "report/word_document.h"
#include "report/workbook_writer.h"

#include <memory>
#include <optional>

namespace fw::desk {

namespace {

// A source that owns the table and histogram it points at.
struct OwnedSource {
    ReadingsTable table;
    std::optional<HistogramRows> histogram;
    ReportSource source;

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

ReportWriter::ReportWriter(QObject* receiver) : receiver_(receiver), worker_("reports") {}

ReportWriter::~ReportWriter() {
    worker_.finish();
}

void ReportWriter::write(const ReportSource& source,
                         std::function<ExportResult(const ReportSource&)> writeFile,
                         std::function<void(const ExportResult&)> done) {
    auto owned = std::make_shared<const OwnedSource>(source);
    worker_.post<ExportResult>(
        [owned, writeFile = std::move(writeFile)] { return writeFile(owned->source); }, receiver_,
        [done = std::move(done)](const ExportResult& r) {
            if (done) done(r);
        });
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

} // namespace fw::desk
