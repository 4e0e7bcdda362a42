#include "report/report_document.h"

#include "core/atomic_file.h"

#include <qcustomplot.h>

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextObjectInterface>

#include <atomic>

namespace fw::chart {

namespace {

// Layout units: pixels at 96 dpi on an A4 page with 15 mm margins.
constexpr double UnitsPerMm = 96.0 / 25.4;
constexpr double MarginMm = 15;
constexpr double ContentWidth = (210 - 2 * MarginMm) * UnitsPerMm;
constexpr double ContentHeight = (297 - 2 * MarginMm) * UnitsPerMm;
constexpr double BandGap = 6; // between the page header or footer and the body
constexpr int ChartWidth = 680, ChartHeight = 400;
constexpr int ChartObjectType = QTextFormat::UserObject + 1;

// The chart inside the body text: a recorded picture replayed onto the page, so that it
// stays vector graphics in the PDF.
class ChartObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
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

void replaceAll(QString& html, const QString& what, const QString& with) {
    html.replace(what, with, Qt::CaseInsensitive);
}

std::unique_ptr<QTextDocument> makeDocument(const QString& html, const QImage& logo) {
    auto doc = std::make_unique<QTextDocument>();
    doc->setUndoRedoEnabled(false);
    // Letter by letter, without ligature glyphs, so that the PDF's text can be searched.
    QFont font = doc->defaultFont();
    font.setStyleStrategy(QFont::PreferNoShaping);
    doc->setDefaultFont(font);
    if (!logo.isNull()) doc->addResource(QTextDocument::ImageResource, QUrl("report-logo"), logo);
    doc->setHtml(html);
    doc->setTextWidth(ContentWidth);
    return doc;
}

} // namespace

struct ReportDocument::Part {
    // A body laid out on `pages` pages (by the document's own page breaks).
    struct Sheet {
        std::unique_ptr<QTextDocument> doc;
        int pages = 1;
    };
    std::vector<Sheet> sheets;
    QString header, footer;
    QImage logo;
    ChartObject chart;
    bool hasChart = false;
    double bodyHeight = ContentHeight;
    int pages = 0;
    const std::atomic<bool>* stop = nullptr; // set: the layout ends early (nobody wants it)

    // A sheet of `html` (with the chart where {{Chart1}} is), paginated when `paginate`.
    QTextDocument& addSheet(const QString& html, bool paginate) {
        QString body = html;
        replaceAll(body, "{{Page}}", QString());
        replaceAll(body, "{{Pages}}", QString());
        Sheet sheet{makeDocument(body, logo), 1};
        QTextDocument& doc = *sheet.doc;
        doc.documentLayout()->registerHandler(ChartObjectType, &chart);
        // Every {{Chart1}} becomes the chart object (removed when there is no chart).
        for (QTextCursor at = doc.find("{{Chart1}}"); !at.isNull();
             at = doc.find("{{Chart1}}", at)) {
            if (!hasChart) {
                at.removeSelectedText();
                continue;
            }
            QTextCharFormat format;
            format.setObjectType(ChartObjectType);
            at.insertText(QString(QChar::ObjectReplacementCharacter), format);
        }
        if (paginate) {
            doc.setPageSize(QSizeF(ContentWidth, bodyHeight));
            sheet.pages = std::max(1, doc.pageCount());
        }
        pages += sheet.pages;
        sheets.push_back(std::move(sheet));
        return *sheets.back().doc;
    }
    bool fits(const QTextDocument& doc) const { return doc.size().height() <= bodyHeight; }
    void dropLastSheet() {
        pages -= sheets.back().pages;
        sheets.pop_back();
    }
    // The rows a page at a time: each page its own small document, the table opened again with
    // its header rows on every page after the first. False (nothing added) when the text
    // before the rows does not leave room for one row on the first page.
    bool addRowPages(const FilledReport& filled);

    QString band(const QString& html, int number, int total) const {
        QString filled = html;
        replaceAll(filled, "{{Page}}", QString::number(number));
        replaceAll(filled, "{{Pages}}", QString::number(total));
        return filled;
    }
    double bandHeight(const QString& html) const {
        if (html.trimmed().isEmpty()) return 0;
        return makeDocument(band(html, 999, 999), logo)->size().height() + BandGap;
    }
};

ReportDocument::ReportDocument() = default;
ReportDocument::~ReportDocument() = default;

void ReportDocument::clear() {
    parts_.clear();
}

bool ReportDocument::Part::addRowPages(const FilledReport& filled) {
    const auto text = [](const std::string& t) { return QString::fromStdString(t); };
    const QString open = text(filled.rowsTableOpen);
    const QString after = text(filled.rowsAfter);
    const std::size_t count = filled.rows.size();
    // Rows [first, first + n) on one page; the first page starts with the text before them.
    const auto pageHtml = [&](std::size_t first, std::size_t n, bool last) {
        QString html = first == 0 ? text(filled.rowsBefore) : open;
        for (std::size_t r = first; r < first + n; ++r)
            html += text(filled.rows[r]);
        html += last ? after : QString("</table>");
        return html;
    };
    const auto heightOf = [&](const QString& html) {
        return makeDocument(html, logo)->size().height();
    };
    // The row height, measured over the first rows, gives each page's first guess.
    const double firstBase = heightOf(pageHtml(0, 0, false));
    const double openBase = heightOf(pageHtml(1, 0, false));
    const std::size_t sample = std::min<std::size_t>(count, 20);
    const double rowHeight =
        std::max(1.0, (heightOf(pageHtml(0, sample, false)) - firstBase) / double(sample));
    for (std::size_t first = 0; first < count;) {
        if (stop && *stop) return true; // left unfinished: the document is dropped
        const double room = bodyHeight - (first == 0 ? firstBase : openBase);
        std::size_t n =
            std::min(count - first, static_cast<std::size_t>(std::max(1.0, room / rowHeight)));
        for (;;) {
            const QTextDocument& page = addSheet(pageHtml(first, n, first + n == count), false);
            if (fits(page)) break;
            dropLastSheet();
            // Not even one row fits (or the text after the table with the last row): leave
            // the whole body to the document's own page breaks.
            if (n <= 1) return false;
            --n;
        }
        first += n;
    }
    return true;
}

QPicture recordChart(QCustomPlot& chart) {
    QPicture picture;
    QCPPainter painter;
    painter.begin(&picture);
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    chart.toPainter(&painter, ChartWidth, ChartHeight);
    painter.end();
    return picture;
}

void ReportDocument::append(const FilledReport& filled, QCustomPlot* chart, const QImage& logo) {
    if (!chart) {
        appendRecorded(filled, nullptr, logo);
        return;
    }
    const QPicture picture = recordChart(*chart);
    appendRecorded(filled, &picture, logo);
}

void ReportDocument::moveToThread(QThread* thread) {
    for (const auto& part : parts_) {
        part->chart.moveToThread(thread);
        for (Part::Sheet& sheet : part->sheets)
            sheet.doc->moveToThread(thread);
    }
}

void ReportDocument::appendRecorded(const FilledReport& filled, const QPicture* chart,
                                    const QImage& logo) {
    auto part = std::make_unique<Part>();
    part->stop = stop_;
    part->logo = logo;
    part->header = QString::fromStdString(filled.pageHeader);
    part->footer = QString::fromStdString(filled.pageFooter);
    part->bodyHeight =
        ContentHeight - part->bandHeight(part->header) - part->bandHeight(part->footer);
    if (chart) {
        part->hasChart = true;
        part->chart.picture = *chart;
    }
    // Long tables a page at a time (laying out one table of thousands of rows takes seconds);
    // anything else, or rows that do not fit that way, as one document across pages.
    const bool byRows = filled.hasRows && !filled.rowsTableOpen.empty() && !filled.rows.empty();
    if (!byRows || !part->addRowPages(filled)) {
        part->sheets.clear();
        part->pages = 0;
        part->addSheet(QString::fromStdString(filled.body), true);
    }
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

void ReportDocument::paintPage(QPainter& painter, const Part& part, const QTextDocument& body,
                               int page, int number, int total) const {
    painter.save();
    if (!part.header.trimmed().isEmpty()) {
        const auto header = makeDocument(part.band(part.header, number, total), part.logo);
        header->drawContents(&painter);
        painter.translate(0, header->size().height() + BandGap);
    }
    const QRectF view(0, page * part.bodyHeight, ContentWidth, part.bodyHeight);
    painter.save();
    painter.translate(0, -view.top());
    painter.setClipRect(view);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = view;
    context.palette.setColor(QPalette::Text, Qt::black);
    body.documentLayout()->draw(&painter, context);
    painter.restore();
    painter.restore();
    if (!part.footer.trimmed().isEmpty()) {
        const auto footer = makeDocument(part.band(part.footer, number, total), part.logo);
        painter.save();
        painter.translate(0, ContentHeight - footer->size().height());
        footer->drawContents(&painter);
        painter.restore();
    }
}

bool ReportDocument::print(QPagedPaintDevice& device) const {
    device.setPageLayout(pageLayout());
    QPainter painter;
    if (!painter.begin(&device)) return false;
    // Layout units to device pixels, from the top left of the printable area.
    const QRect area = device.pageLayout().paintRectPixels(device.logicalDpiX());
    const double scale = area.width() / ContentWidth;
    const int total = pageCount();
    int number = 0;
    for (const auto& part : parts_) {
        for (const Part::Sheet& sheet : part->sheets) {
            for (int page = 0; page < sheet.pages; ++page) {
                if (number > 0) device.newPage();
                ++number;
                painter.save();
                painter.scale(scale, scale);
                paintPage(painter, *part, *sheet.doc, page, number, total);
                painter.restore();
            }
        }
    }
    return painter.end();
}

QByteArray ReportDocument::pdf() const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setCreator("Frostwick");
        writer.setTitle(QString::fromStdString(title_));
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

bool readTemplateFile(const std::filesystem::path& file, std::string& html, std::string& error) {
    QFile f(QString::fromStdString(file.string()));
    if (!f.open(QIODevice::ReadOnly)) {
        error = f.errorString().toStdString();
        return false;
    }
    html = f.readAll().toStdString();
    return true;
}

QImage reportLogo(const std::filesystem::path& programFolder) {
    const auto file = findReportLogo(programFolder);
    return file ? QImage(QString::fromStdString(file->string())) : QImage();
}

} // namespace fw::chart

#include "report_document.moc"
