#pragma once
// Language files: plain INI files beside the program (English.ini, French.ini, Spanish.ini,
// Custom.ini; UTF-8). One section per window named like the window, keys
// "Form.Caption", "Form.Component.Caption", ".Hint", ".Lines[i]" and ".Items[i]"; section
// Misc holds the translated messages by message key ("*|*" between lines).
//
// Language numbers are the options' list index: 0 English, 1 Portuguese (no file), 2 French,
// 3 Spanish, 4 Italian (no file); 5 is Custom.ini.

#include <QList>
#include <QMessageBox>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace fw {
class IniFile;
}

namespace fw::app {

// The folder language files are read from and the template is written to; by default the
// program's folder, or share/frostwick/lang of an installed program (shippedLanguageFolder).
QString languageFolder();
void setLanguageFolder(const QString& folder); // empty: back to the program's folder

// The file of a language number; empty when the number has none.
QString languageFileName(int number);

// The language file of a number, or null when the number has no file or the file is missing.
std::shared_ptr<IniFile> loadLanguage(int number);

// The process-wide language file (null: none loaded, messages in their built-in English).
const IniFile* languageFile();
// Makes `file` the process-wide language: its Misc section becomes the message translations
// (fw::Translate); null returns every message to its built-in text.
void useLanguageFile(std::shared_ptr<IniFile> file);

// Puts the captions, hints, lines and list entries of `file` on each form (by objectName).
// Keys for components or entries that do not exist are ignored.
void applyLanguage(const QList<QWidget*>& forms, const IniFile& file);

// Once at main-window creation, with the options' language index. Nothing when `number`
// equals `currentLanguageId`; otherwise the language becomes the process-wide one and is
// applied to the main window, or, without a file, the "not supported" warning is shown
// through `warn` (empty: a message box over the main window).
void setLanguage(int number, int& currentLanguageId, QWidget* mainWindow,
                 const std::function<void(const QString&)>& warn = {});

// Writes a language template of `forms` (empty: every window of the program) with every
// message of the program in section Misc, to `path` (empty: Custom.ini in languageFolder()).
// False with `error` set when the file cannot be written.
bool writeLanguageTemplate(const QList<QWidget*>& forms = {}, const QString& path = {},
                           QString* error = nullptr);

// For the Help menu: writes the template of every window to Custom.ini and tells the user
// where it went (or why it failed) through `tell` (empty: a message box over `parent`).
void writeLanguageTemplateCommand(
    QWidget* parent, const std::function<void(QMessageBox::Icon, const QString&)>& tell = {});

} // namespace fw::app
