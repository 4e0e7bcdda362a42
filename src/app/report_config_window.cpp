/*
 * Provides the report configuration window and its template editor. ReportConfigWindow offers one
 * button per template kind. A click prepares the user's edited copy and, when that copy is ready,
 * opens a TemplateEditor that deletes itself on close. The editor shows the template source beside
 * a preview, filled with sample texts and rebuilt a moment after typing stops, and writes the
 * source back on Save. Closing the configuration window only hides it, so showReportConfiguration
 * can reuse the owner's instance.
 */
#include "app/report_config_window.h"

#include "app/qt_strings.h"
#include "app/screen_fit.h"
#include "core/atomic_file.h"
#include "report/report_job.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

namespace fw::app {

namespace {

QString readText(const std::filesystem::path& file) {
    // Converted through UTF-16 so that non-ASCII paths survive; a file that cannot be opened gives
    // empty text, which the editor then shows.
    QFile f(QString::fromStdU16String(file.u16string()));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A sample of each placeholder, so that the preview shows what the report will hold.
FilledReport sampleFill(const QString& html) {
    ReportTexts texts;
    texts.title = "01/01/2026 Fridge 1";
    texts.app = "Printed by Frostwick";
    texts.web = "www.example.org";
    texts.details = "Serial number\t5A0000000123AB41\nModel\tDS1922L";
    texts.status = "Mission\tRunning\nSamples\t3";
    // Static, so the rows are built once; ReportRows holds only their address.
    static const TextTable rows = {
        {"01/01/2026 10:00:00", "01/01/2026 10:10:00", "01/01/2026 10:20:00"},
        {"4.5", "9.0", "1.5"},
        {"55", "56", "57"},
        {"", "", ""},
        {"", "", ""}};
    // Passes nullopt as the last argument, so only the sample texts and rows fill the template.
    return fillReportTemplate(html.toStdString(), texts,
                              ReportRows{&rows, 2, 8, false, ReportShape::AllReadings},
                              std::nullopt);
}

} // namespace

TemplateEditor::TemplateEditor(ReportTemplateKind kind, ReportFolders folders, QWidget* parent)
    : QWidget(parent, Qt::Window), kind_(kind), folders_(std::move(folders)) {
    setObjectName("TemplateEditor");
    // The edited file always lives in the user folder; the program folder's base template is read
    // only on reset.
    edited_ = folders_.user / reportTemplateFiles(kind).edited;
    setWindowTitle(qs(reportTemplateFiles(kind).edited));
    auto* layout = new QVBoxLayout(this);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    source_ = named(new QPlainTextEdit(splitter), "TemplateSource");
    // No wrapping, so template lines show exactly as written.
    source_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono("monospace");
    // The style hint lets Qt fall back to any monospace face when no font is named "monospace".
    mono.setStyleHint(QFont::Monospace);
    source_->setFont(mono);
    preview_ = named(new QTextBrowser(splitter), "TemplatePreview");
    splitter->addWidget(source_);
    splitter->addWidget(preview_);
    layout->addWidget(splitter, 1);
    auto* buttons = new QHBoxLayout;
    auto* save = named(new QPushButton(tx("Save", "RSSave"), this), "TemplateSave");
    auto* reset = named(new QPushButton(tx("Reset to the base template", "RSResetTemplate"), this),
                        "TemplateReset");
    auto* close = named(new QPushButton(tx("Close", "RSClose"), this), "TemplateClose");
    connect(save, &QPushButton::clicked, this, &TemplateEditor::save);
    connect(reset, &QPushButton::clicked, this, &TemplateEditor::resetToBase);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    buttons->addWidget(save);
    buttons->addWidget(reset);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // The preview follows the text a moment after typing stops.
    previewTimer_ = new QTimer(this);
    previewTimer_->setSingleShot(true);
    previewTimer_->setInterval(300);
    connect(previewTimer_, &QTimer::timeout, this, &TemplateEditor::updatePreview);
    // Each edit restarts the single-shot 300 ms timer, so the preview is rebuilt once, 300 ms
    // after the last change.
    connect(source_, &QPlainTextEdit::textChanged, previewTimer_, qOverload<>(&QTimer::start));
    // Asks for 1100 by 700, kept within the screen.
    resizeWithinScreen(*this, QSize(1100, 700));
}

void TemplateEditor::load() {
    // Loads the user's edited copy; an unreadable file loads as empty.
    setSource(readText(edited_));
}

void TemplateEditor::setSource(const QString& text) {
    source_->setPlainText(text);
    updatePreview();
    // setPlainText emitted textChanged and so started the timer, but the preview above is already
    // current.
    previewTimer_->stop(); // shown at once: not again a moment later
}

bool TemplateEditor::save() {
    std::string error;
    // On failure, the path and the writer's error are shown and false is returned; the Save button
    // ignores the result.
    if (!writeFileAtomically(edited_, source_->toPlainText().toStdString(), &error)) {
        tell(QMessageBox::Critical, tx("Failed to write to file. ", "RSFailedWriteFile") +
                                        qs(edited_.string()) + "\n" + qs(error));
        return false;
    }
    return true;
}

void TemplateEditor::resetToBase() {
    // Replaces only the editor's text with the base template; nothing is written until Save.
    setSource(readText(folders_.program / reportTemplateFiles(kind_).base));
}

void TemplateEditor::updatePreview() {
    const FilledReport filled = sampleFill(source_->toPlainText());
    QString html = qs(filled.pageHeader + filled.body + filled.pageFooter);
    // Placeholders not filled by the sample fill show as fixed text: the chart as [Chart1] and the
    // page numbers as 1 of 1, matched regardless of case.
    html.replace("{{Chart1}}", "[Chart1]", Qt::CaseInsensitive);
    html.replace("{{Page}}", "1", Qt::CaseInsensitive);
    html.replace("{{Pages}}", "1", Qt::CaseInsensitive);
    preview_->setHtml(html);
}

void TemplateEditor::tell(QMessageBox::Icon icon, const QString& text) {
    // When set, the message hook replaces the modal box, so no dialog blocks.
    if (message)
        message(icon, text);
    else
        QMessageBox(icon, windowTitle(), text, QMessageBox::Ok, this).exec();
}

ReportConfigWindow::ReportConfigWindow(ReportFolders folders, QWidget* parent)
    : QMainWindow(parent, Qt::Window), folders_(std::move(folders)) {
    setObjectName("ReportConfiguration");
    setWindowTitle(tx("Report configuration", "RSReportConfiguration"));
    QMenu* file = menuBar()->addMenu(tx("&File", "RSFileMenu"));
    file->addAction(tx("Exit", "RSExit"), this, &QWidget::close)->setObjectName("Exit1");
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    // Each row holds an object name, caption, translation key and the template kind its button
    // opens.
    const struct {
        const char* name;
        const char* caption;
        const char* key;
        ReportTemplateKind kind;
    } buttons[] = {
        {"EditTemperatureList", "Edit Temperature List", "RSEditTemperatureList",
         ReportTemplateKind::Readings},
        {"EditTemperatureChart", "Edit Temperature Chart", "RSEditTemperatureChart",
         ReportTemplateKind::Graph},
        {"EditHumidityChart", "Edit Humidity Chart", "RSEditHumidityChart",
         ReportTemplateKind::GraphHumidity},
        {"EditHumidityList", "Edit Humidity List", "RSEditHumidityList",
         ReportTemplateKind::ReadingsHumidity},
        {"EditAlarmList", "Edit Alarm List", "RSEditAlarmList", ReportTemplateKind::Alarms},
        {"EditAlarmDetail", "Edit Alarm Detail", "RSEditAlarmDetail",
         ReportTemplateKind::AlarmsDetail},
    };
    for (const auto& b : buttons) {
        auto* button = named(new QPushButton(tx(b.caption, b.key), central), b.name);
        button->setMinimumWidth(220);
        // The kind is captured by value, because b does not outlive the loop.
        connect(button, &QPushButton::clicked, this, [this, kind = b.kind] { editTemplate(kind); });
        layout->addWidget(button);
    }
    layout->addStretch(1);
    setCentralWidget(central);
}

TemplateEditor* ReportConfigWindow::editTemplate(ReportTemplateKind kind) {
    // When the copy is not ready, its message is shown as a warning and no editor is made
    // (nullptr).
    const EditedCopy copy = prepareEditedCopy(kind, folders_);
    if (!copy.ready) {
        if (message)
            message(QMessageBox::Warning, qs(copy.message));
        else
            QMessageBox(QMessageBox::Warning, windowTitle(), qs(copy.message), QMessageBox::Ok,
                        this)
                .exec();
        return nullptr;
    }
    auto* editor = new TemplateEditor(kind, folders_, this);
    // Each click makes a new editor window, which is freed when closed, so several editors can be
    // open at once.
    editor->setAttribute(Qt::WA_DeleteOnClose);
    // Passes the message hook on, so the editor's errors are reported the same way.
    editor->message = message;
    editor->load();
    editor->show();
    return editor;
}

void ReportConfigWindow::closeEvent(QCloseEvent* event) {
    // Ignoring the close and hiding keeps the window alive, so showReportConfiguration finds and
    // reuses it.
    event->ignore();
    hide();
}

ReportConfigWindow* showReportConfiguration(QWidget* owner) {
    // Reuses a window already among the owner's children; otherwise one is made with folders
    // derived from the application's directory.
    auto* window = owner->findChild<ReportConfigWindow*>();
    if (!window)
        window = new ReportConfigWindow(
            chart::reportFoldersFor(QCoreApplication::applicationDirPath().toStdString()), owner);
    window->show();
    // raise brings a window that was already open to the front.
    window->raise();
    return window;
}

} // namespace fw::app
