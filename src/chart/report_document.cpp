/*
 * Lays out reports as A4 pages from filled HTML: each appended part has a body, an optional page
 * header and footer, a logo, and a chart placed wherever {{Chart1}} stands. append shrinks the
 * body's page height by the measured header and footer bands and counts the pages it splits into.
 * print then draws every page of every part in order, numbering pages across all parts. pdf
 * renders the pages to bytes through a PDF writer, and writePdf stores them atomically. Template
 * reading and logo lookup sit beside it as free functions.
 */
#include "chart/report_document.h"

#include "core/atomic_file.h"

#include <qcustomplot.h>

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFile>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextObjectInterface>

namespace fw::chart {

namespace {

// Layout units: pixels at 96 dpi on an A4 page with 15 mm margins.
constexpr double UnitsPerMm = 96.0 / 25.4;
constexpr double MarginMm = 15;
// About 680 layout units across, which is why the chart is recorded 680 wide and fills the text
// width.
constexpr double ContentWidth = (210 - 2 * MarginMm) * UnitsPerMm;
constexpr double ContentHeight = (297 - 2 * MarginMm) * UnitsPerMm;
constexpr double BandGap = 6; // between the page header or footer and the body
constexpr int ChartWidth = 680, ChartHeight = 400;
// Text objects of this type are drawn by the ChartObject registered on each part's body.
constexpr int ChartObjectType = QTextFormat::UserObject + 1;

// The chart inside the body text: a recorded picture replayed onto the page, so that it
// stays vector graphics in the PDF.
class ChartObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    // Recorded once in append and replayed at every place the chart appears.
    QPicture picture;

    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat&) override {
        return QSizeF(ChartWidth, ChartHeight);
    }
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                    const QTextFormat&) override {
        painter->save();
        painter->translate(rect.topLeft());
        // Playing a picture scales it from its resolution to the device's; the painter is
        // already in layout units, so that scaling is taken back.
        if (const QPaintDevice* device = painter->device())
            painter->scale(double(picture.logicalDpiX()) / device->logicalDpiX(),
                           double(picture.logicalDpiY()) / device->logicalDpiY());
        painter->drawPicture(0, 0, picture);
        painter->restore();
    }
};

// Case-insensitive, so {{page}} is replaced as well as {{Page}}.
void replaceAll(QString& html, const QString& what, const QString& with) {
    html.replace(what, with, Qt::CaseInsensitive);
}

// The logo is added before the HTML is parsed, so images naming "report-logo" find it. The text
// width makes lines wrap at the page's content width.
std::unique_ptr<QTextDocument> makeDocument(const QString& html, const QImage& logo) {
    auto doc = std::make_unique<QTextDocument>();
    doc->setUndoRedoEnabled(false);
    if (!logo.isNull()) doc->addResource(QTextDocument::ImageResource, QUrl("report-logo"), logo);
    doc->setHtml(html);
    doc->setTextWidth(ContentWidth);
    return doc;
}

} // namespace

struct ReportDocument::Part {
    std::unique_ptr<QTextDocument> body;
    QString header, footer;
    QImage logo;
    ChartObject chart;
    double bodyHeight = ContentHeight;
    int pages = 1;

    // Fills the page number and the total into a copy of the band's HTML.
    QString band(const QString& html, int number, int total) const {
        QString filled = html;
        replaceAll(filled, "{{Page}}", QString::number(number));
        replaceAll(filled, "{{Pages}}", QString::number(total));
        return filled;
    }
    double bandHeight(const QString& html) const {
        if (html.trimmed().isEmpty()) return 0;
        // Measured with 999 for both numbers so the band is sized for three-digit numbers. A blank
        // band takes no height and no gap.
        return makeDocument(band(html, 999, 999), logo)->size().height() + BandGap;
    }
};

ReportDocument::ReportDocument() = default;
ReportDocument::~ReportDocument() = default;

void ReportDocument::clear() {
    parts_.clear();
}

void ReportDocument::append(const FilledReport& filled, QCustomPlot* chart, const QImage& logo) {
    auto part = std::make_unique<Part>();
    part->logo = logo;
    part->header = QString::fromStdString(filled.pageHeader);
    part->footer = QString::fromStdString(filled.pageFooter);
    // Example: a 60-unit header and a 40-unit footer, each plus the 6-unit gap, leave about 1009 −
    // 66 − 46 = 897 units for the body on every page.
    part->bodyHeight =
        ContentHeight - part->bandHeight(part->header) - part->bandHeight(part->footer);

    QString body = QString::fromStdString(filled.body);
    // Page numbers only make sense in the bands, so any in the body are blanked.
    replaceAll(body, "{{Page}}", QString());
    replaceAll(body, "{{Pages}}", QString());
    part->body = makeDocument(body, logo);
    QTextDocument& doc = *part->body;
    // The handler is the part's own ChartObject, which lives as long as the document drawing with
    // it.
    doc.documentLayout()->registerHandler(ChartObjectType, &part->chart);
    if (chart) {
        QCPPainter painter;
        painter.begin(&part->chart.picture);
        // Vector mode without caching keeps the chart as drawing commands in the picture, so it
        // stays vector graphics in the PDF.
        painter.setMode(QCPPainter::pmVectorized);
        painter.setMode(QCPPainter::pmNoCaching);
        chart->toPainter(&painter, ChartWidth, ChartHeight);
        painter.end();
    }
    // Every {{Chart1}} becomes the chart object (removed when there is no chart).
    for (QTextCursor at = doc.find("{{Chart1}}"); !at.isNull(); at = doc.find("{{Chart1}}", at)) {
        if (!chart) {
            at.removeSelectedText();
            continue;
        }
        QTextCharFormat format;
        format.setObjectType(ChartObjectType);
        at.insertText(QString(QChar::ObjectReplacementCharacter), format);
    }
    // Splitting the body into pages of the reduced height is what gives the part its page count;
    // it always has at least one page.
    doc.setPageSize(QSizeF(ContentWidth, part->bodyHeight));
    part->pages = std::max(1, doc.pageCount());
    parts_.push_back(std::move(part));
}

int ReportDocument::pageCount() const {
    int pages = 0;
    for (const auto& part : parts_)
        pages += part->pages;
    return pages;
}

QPageLayout ReportDocument::pageLayout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                       QMarginsF(MarginMm, MarginMm, MarginMm, MarginMm), QPageLayout::Millimeter);
}

// `page` is the page within this part and `number` counts across all parts. The inner save and
// restore undo the body's shift and clip; the outer pair undoes the header's offset before the
// footer is placed.
void ReportDocument::paintPage(QPainter& painter, const Part& part, int page, int number,
                               int total) const {
    painter.save();
    if (!part.header.trimmed().isEmpty()) {
        const auto header = makeDocument(part.band(part.header, number, total), part.logo);
        header->drawContents(&painter);
        painter.translate(0, header->size().height() + BandGap);
    }
    // The slice of the body for this page: page 2 with a body height of 897 spans y 1794..2691,
    // moved up to sit under the header.
    const QRectF view(0, page * part.bodyHeight, ContentWidth, part.bodyHeight);
    painter.save();
    painter.translate(0, -view.top());
    // Clipping keeps lines of the neighbouring pages out of this one.
    painter.setClipRect(view);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = view;
    // Body text is drawn black whatever the program's palette.
    context.palette.setColor(QPalette::Text, Qt::black);
    part.body->documentLayout()->draw(&painter, context);
    painter.restore();
    painter.restore();
    if (!part.footer.trimmed().isEmpty()) {
        const auto footer = makeDocument(part.band(part.footer, number, total), part.logo);
        painter.save();
        // The footer's bottom sits on the bottom of the content area.
        painter.translate(0, ContentHeight - footer->size().height());
        footer->drawContents(&painter);
        painter.restore();
    }
}

bool ReportDocument::print(QPagedPaintDevice& device) const {
    // The layout must be set before painting begins to apply to the first page.
    device.setPageLayout(pageLayout());
    QPainter painter;
    if (!painter.begin(&device)) return false;
    // Layout units to device pixels, from the top left of the printable area.
    const QRect area = device.pageLayout().paintRectPixels(device.logicalDpiX());
    // At 300 dpi the 180 mm width is about 2126 pixels, so one layout unit becomes about 3.1
    // device pixels.
    const double scale = area.width() / ContentWidth;
    const int total = pageCount();
    int number = 0;
    for (const auto& part : parts_) {
        for (int page = 0; page < part->pages; ++page) {
            // A new page is started before every page but the first.
            if (number > 0) device.newPage();
            ++number;
            painter.save();
            painter.scale(scale, scale);
            paintPage(painter, *part, page, number, total);
            painter.restore();
        }
    }
    return painter.end();
}

QByteArray ReportDocument::pdf() const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer is scoped so that it finishes the PDF in the buffer before the bytes are
        // returned. A failed print yields an empty array.
        QPdfWriter writer(&buffer);
        writer.setCreator("Frostwick");
        writer.setResolution(300);
        if (!print(writer)) return {};
    }
    buffer.close();
    return bytes;
}

bool ReportDocument::writePdf(const std::filesystem::path& file, std::string& error) const {
    const QByteArray bytes = pdf();
    if (bytes.isEmpty()) {
        error = "the report could not be drawn";
        return false;
    }
    return writeFileAtomically(
        file, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), &error);
}

// The file's bytes are taken as they are; on failure `error` holds the file system's message.
bool readTemplateFile(const std::filesystem::path& file, std::string& html, std::string& error) {
    QFile f(QString::fromStdString(file.string()));
    if (!f.open(QIODevice::ReadOnly)) {
        error = f.errorString().toStdString();
        return false;
    }
    html = f.readAll().toStdString();
    return true;
}

// A null image when no logo file is found.
QImage reportLogo(const std::filesystem::path& programFolder) {
    const auto file = findReportLogo(programFolder);
    return file ? QImage(QString::fromStdString(file->string())) : QImage();
}

} // namespace fw::chart

#include "report_document.moc"
