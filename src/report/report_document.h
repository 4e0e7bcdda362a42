#pragma once
// ReportDocument: printed reports laid out on A4 pages from filled templates
// (report/report_template.h) and painted onto a PDF writer, a printer or a print preview.
// Each page carries the template's page header and footer; long tables break across pages
// with their header rows repeated; the log chart is painted as vector graphics.

#include "report/report_template.h"

#include <QImage>
#include <QPageLayout>
#include <QPicture>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class QCustomPlot;
class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QTextDocument;
class QThread;

namespace fw::chart {

class ReportDocument {
public:
    ReportDocument();
    ~ReportDocument();
    ReportDocument(const ReportDocument&) = delete;
    ReportDocument& operator=(const ReportDocument&) = delete;

    // Adds the pages of a filled template after those already there. `chart` is drawn where
    // the template has {{Chart1}} (with its current axis ranges; it is drawn at once, so it
    // need not outlive the document); `logo` is the picture of {{Logo}}.
    void append(const FilledReport& filled, QCustomPlot* chart, const QImage& logo);
    // The same with the chart recorded beforehand (recordChart; null for none). Widgets stay
    // on the main thread, so a report laid out on another thread takes its chart this way.
    void appendRecorded(const FilledReport& filled, const QPicture* chart, const QImage& logo);
    bool empty() const { return parts_.empty(); }
    void clear();
    // While `flag` holds (null: never) the layout of long tables stops early and the document
    // is left unfinished: it is wanted no more (the window closes).
    void stopWhen(const std::atomic<bool>* flag) { stop_ = flag; }
    bool stopped() const { return stop_ && *stop_; }
    // Hands the document's pages to `thread` (called on the thread they belong to: the one
    // that laid them out, until handed on).
    void moveToThread(QThread* thread);

    // The document's title (the PDF's Title).
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::string& title() const { return title_; }

    int pageCount() const;
    // The page layout the report is made for (A4 portrait, 15 mm margins).
    static QPageLayout pageLayout();

    // Paints every page onto a device whose painter is not yet begun.
    bool print(QPagedPaintDevice& device) const;
    // The PDF's bytes, and the PDF written atomically; false with `error` set on failure.
    QByteArray pdf() const;
    bool writePdf(const std::filesystem::path& file, std::string& error) const;

private:
    std::string title_;
    const std::atomic<bool>* stop_ = nullptr;
    struct Part;
    void paintPage(QPainter& painter, const Part& part, const QTextDocument& body, int page,
                   int number, int total) const;
    std::vector<std::unique_ptr<Part>> parts_;
};

// The chart as vector graphics, the size the report shows it, with its current axis ranges.
QPicture recordChart(QCustomPlot& chart);

// Loads a template file as text; false with `error` set when it cannot be read.
bool readTemplateFile(const std::filesystem::path& file, std::string& html, std::string& error);

// The report's logo from the program's folder; a null image when there is none.
QImage reportLogo(const std::filesystem::path& programFolder);

} // namespace fw::chart
