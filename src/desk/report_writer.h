#pragma once
// The spreadsheet workbook and the word-processor document written on a thread of their own,
// from a copy of what they show (the window may change its table meanwhile); the outcome comes
// back on the main thread, to a callback that is not called once the receiver is gone.

#include "desk/serial_worker.h"
#include "thermochron/report_tables.h"
#include "thermochron/text_export.h"

#include <QObject>
#include <QPointer>

#include <filesystem>
#include <functional>

namespace fw {
struct ReportSource;
}

namespace fw::desk {

class ReportWriter {
public:
    explicit ReportWriter(QObject* receiver);
    // Lets a file being written be finished; what has not started is not written.
    ~ReportWriter();
    ReportWriter(const ReportWriter&) = delete;
    ReportWriter& operator=(const ReportWriter&) = delete;

    // `source` is copied with the table and histogram it points at.
    void workbook(const std::filesystem::path& file, const ReportSource& source, ReportShape shape,
                  std::function<void(const ExportResult&)> done);
    void wordDocument(const std::filesystem::path& file, const ReportSource& source,
                      const std::filesystem::path& templateFile,
                      std::function<void(const ExportResult&)> done);

    int pending() const { return worker_.pending(); }

private:
    void write(const ReportSource& source,
               std::function<ExportResult(const ReportSource&)> writeFile,
               std::function<void(const ExportResult&)> done);
    QPointer<QObject> receiver_;
    SerialWorker worker_;
};

} // namespace fw::desk
