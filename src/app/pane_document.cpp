// A text pane's document, rendered again when the desktop's palette changes.
#include "app/pane_document.h"

#include "thermochron/table_writers.h"
#include "thermochron/text_document_html.h"

#include <QEvent>
#include <QTextEdit>

namespace fw::app {

namespace {

// The documents' own colours on a light background; on a dark one (a dark desktop palette)
// the pane's text, link and alternate-row colours, so every line stays readable.
HtmlColours paneColours(const QPalette& palette) {
    const QColor base = palette.color(QPalette::Base);
    if (base.lightness() >= 128) return {};
    HtmlColours c;
    c.text = palette.color(QPalette::Text).name().toStdString();
    QColor link = palette.color(QPalette::Link);
    if (link.lightness() < 150) link = link.lighter(170);
    c.highlight = link.name().toStdString();
    c.shading = palette.color(QPalette::AlternateBase).name().toStdString();
    return c;
}

// The analysis report after the status document: its heading as the documents' headings,
// each line indented by its level, the verdict words in bold.
std::string analysisHtml(const std::vector<AnalysisLine>& lines, const HtmlColours& colours) {
    std::string out = "<p style=\"margin-top:6px;margin-bottom:4px;\"><b><u>Analysis</u></b></p>";
    for (const AnalysisLine& line : lines) {
        if (line.text.empty()) {
            out += "<p style=\"margin:0;\">&nbsp;</p>";
            continue;
        }
        // The only markup the lines hold is the report's own bold.
        std::string text = xmlEscape(line.text);
        for (const auto& [from, to] :
             {std::pair<std::string_view, std::string_view>{"&lt;b&gt;", "<b>"},
              {"&lt;/b&gt;", "</b>"}})
            for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at))
                text.replace(at, from.size(), to);
        out += "<p style=\"margin-top:0;margin-bottom:0;margin-left:" +
               std::to_string(4 + 18 * line.level) + "px;color:" + colours.text + ";\">" + text +
               "</p>";
    }
    return out;
}

// Keeps the document a pane shows and renders it again in the new colours when the palette
// changes (the desktop switching between light and dark while the program runs).
class PaneDocument : public QObject {
public:
    explicit PaneDocument(QTextEdit* pane) : QObject(pane), pane_(pane) {
        pane->installEventFilter(this);
    }
    void show(const TextDocument& document, std::vector<AnalysisLine> analysis) {
        document_ = document;
        analysis_ = std::move(analysis);
        render();
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        // Only while the pane still shows it (the no-logger state writes its own text).
        if (object == pane_ && event->type() == QEvent::PaletteChange &&
            pane_->toPlainText() == shownText_)
            render();
        return false;
    }

private:
    void render() {
        const HtmlColours colours = paneColours(pane_->palette());
        std::string html = documentToHtml(document_, colours);
        if (!analysis_.empty()) {
            const std::string_view end = "</body></html>";
            html.insert(html.size() - end.size(), analysisHtml(analysis_, colours));
        }
        pane_->setHtml(QString::fromStdString(html));
        shownText_ = pane_->toPlainText();
    }

    QTextEdit* pane_;
    TextDocument document_;
    std::vector<AnalysisLine> analysis_;
    QString shownText_;
};

} // namespace

void showDocument(QTextEdit* pane, const TextDocument& document,
                  std::vector<AnalysisLine> analysis) {
    PaneDocument* shown = nullptr;
    for (QObject* child : pane->children())
        if ((shown = dynamic_cast<PaneDocument*>(child))) break;
    if (!shown) shown = new PaneDocument(pane);
    shown->show(document, std::move(analysis));
}

} // namespace fw::app
