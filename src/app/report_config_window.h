#pragma once
// ReportConfigWindow ("Report configuration"): six buttons, each opening the template editor
// on one report template's edited copy (made from the base template on first edit). Not
// modal; closing it only hides it.
//
// TemplateEditor: the template as plain text beside a live preview of it, "Save" (into the
// edited copy, written atomically) and "Reset to the base template".

#include "report/report_template.h"

#include <QMainWindow>
#include <QMessageBox>
#include <functional>

class QPlainTextEdit;
class QTextBrowser;
class QTimer;

namespace fw::app {

class TemplateEditor : public QWidget {
    Q_OBJECT
public:
    TemplateEditor(ReportTemplateKind kind, ReportFolders folders, QWidget* parent = nullptr);

    // Loads the edited copy (empty text when it cannot be read).
    void load();
    // Writes the text into the edited copy; false (the reason told) when it cannot.
    bool save();
    // The base template's text into the editor (saved only by "Save").
    void resetToBase();
    QPlainTextEdit* source() const { return source_; }
    QTextBrowser* preview() const { return preview_; }
    const std::filesystem::path& file() const { return edited_; }

    // Tests: answers the message boxes.
    std::function<void(QMessageBox::Icon, const QString&)> message;

private:
    // The text to edit, its preview shown at once.
    void setSource(const QString& text);
    void updatePreview();
    void tell(QMessageBox::Icon icon, const QString& text);

    ReportTemplateKind kind_;
    ReportFolders folders_;
    std::filesystem::path edited_;
    QPlainTextEdit* source_ = nullptr;
    QTextBrowser* preview_ = nullptr;
    QTimer* previewTimer_ = nullptr;
};

class ReportConfigWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit ReportConfigWindow(ReportFolders folders, QWidget* parent = nullptr);

    // Opens the editor on a template: makes its edited copy first (a message told when it
    // cannot be made, and no editor opened). Returns the editor shown, or null.
    TemplateEditor* editTemplate(ReportTemplateKind kind);

    // Tests: answers the message boxes.
    std::function<void(QMessageBox::Icon, const QString&)> message;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ReportFolders folders_;
};

// The report configuration window of `owner` (made on first use), shown.
ReportConfigWindow* showReportConfiguration(QWidget* owner);

} // namespace fw::app
