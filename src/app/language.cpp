/*
 * Loads, applies and writes language INI files. useLanguageFile turns a file's Misc section into
 * the message table passed to fw::setLanguage, keyed by the program's exact message keys with
 * trailing blanks restored. applyLanguage walks each form's named children and replaces captions,
 * hints, text-box lines and list entries from the form's section, and writeLanguageTemplate reads
 * the same texts off live widgets, plus the built-in messages, into a file. Both directions share
 * the getter and setter pairs for each kind of text, so every key written has a matching read.
 * Process-wide state is a folder override and the current file, which the shared_ptr keeps alive.
 */
#include "app/language.h"

#include "app/form_state.h"
#include "app/shared_data.h"
#include "core/ini_file.h"
#include "core/translate.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <map>

namespace fw::app {

namespace {

QString& folderOverride() {
    static QString folder;
    return folder;
}

// Holds ownership so that the raw pointer returned by languageFile stays valid until
// useLanguageFile replaces the file.
std::shared_ptr<IniFile>& currentFile() {
    static std::shared_ptr<IniFile> file;
    return file;
}

QString u(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Strips only spaces and tabs at both ends, turning a message key into the spelling a file can
// store.
std::string trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return std::string(s);
}

// Several lines as one value: "*|*" between them.
std::string joinLines(std::string_view text) {
    // A CRLF pair counts as one break, and so does a lone CR or LF. Example: "a\r\nb" gives
    // "a*|*b", and "a\n\nb" gives "a*|**|*b".
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (text[i] == '\n' || text[i] == '\r')
            out += "*|*";
        else
            out += text[i];
    }
    return out;
}

std::string splitLines(std::string_view text) {
    // The reverse of joinLines, but it always writes CRLF: "a*|*b" gives "a\r\nb", and text
    // without the marker comes back unchanged.
    std::string out;
    std::size_t start = 0;
    // Each step resumes 3 characters past the marker just found; the remainder after the last
    // marker is appended below.
    for (std::size_t at; (at = text.find("*|*", start)) != std::string_view::npos; start = at + 3)
        out.append(text.substr(start, at - start)).append("\r\n");
    out.append(text.substr(start));
    return out;
}

// The QTabWidget a page sits in (page -> stacked widget -> tab widget), or null.
QTabWidget* tabWidgetOf(const QWidget* page) {
    // A QTabWidget keeps its pages in an internal QStackedWidget, hence the two steps up. The
    // indexOf check confirms the widget really is one of its tab pages.
    const QWidget* stack = page->parentWidget();
    if (!stack || !qobject_cast<const QStackedWidget*>(stack)) return nullptr;
    auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget());
    return tabs && tabs->indexOf(const_cast<QWidget*>(page)) >= 0 ? tabs : nullptr;
}

// Caption of the components that have one; nullopt for the others.
std::optional<QString> captionOf(const QObject* o) {
    // The first matching type wins, and widgets that match none (other than tab pages) give
    // nullopt, so no Caption key is read or written for them.
    if (auto* a = qobject_cast<const QAction*>(o)) return a->text();
    if (auto* m = qobject_cast<const QMenu*>(o)) return m->title();
    if (auto* b = qobject_cast<const QAbstractButton*>(o)) return b->text();
    if (auto* l = qobject_cast<const QLabel*>(o)) return l->text();
    if (auto* g = qobject_cast<const QGroupBox*>(o)) return g->title();
    if (auto* d = qobject_cast<const QDockWidget*>(o)) return d->windowTitle();
    if (auto* w = qobject_cast<const QWidget*>(o))
        if (QTabWidget* tabs = tabWidgetOf(w))
            return tabs->tabText(tabs->indexOf(const_cast<QWidget*>(w)));
    return std::nullopt;
}

void setCaption(QObject* o, const QString& text) {
    // Checks types in the same order as captionOf, so the text goes back to the property it was
    // read from.
    if (auto* a = qobject_cast<QAction*>(o)) return a->setText(text);
    if (auto* m = qobject_cast<QMenu*>(o)) return m->setTitle(text);
    if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->setText(text);
    if (auto* l = qobject_cast<QLabel*>(o)) return l->setText(text);
    if (auto* g = qobject_cast<QGroupBox*>(o)) return g->setTitle(text);
    if (auto* d = qobject_cast<QDockWidget*>(o)) return d->setWindowTitle(text);
    if (auto* w = qobject_cast<QWidget*>(o))
        if (QTabWidget* tabs = tabWidgetOf(w)) tabs->setTabText(tabs->indexOf(w), text);
}

std::optional<QString> hintOf(const QObject* o) {
    // Tooltips the program builds from translated messages (property "computedHint").
    if (o->property("computedHint").toBool()) return std::nullopt;
    if (auto* a = qobject_cast<const QAction*>(o))
        return a->toolTip() == a->text().remove('&') ? QString() : a->toolTip();
    if (auto* w = qobject_cast<const QWidget*>(o)) return w->toolTip();
    return std::nullopt;
}

void setHint(QObject* o, const QString& text) {
    if (auto* a = qobject_cast<QAction*>(o)) return a->setToolTip(text);
    if (auto* w = qobject_cast<QWidget*>(o)) w->setToolTip(text);
}

// Multi-line text boxes.
std::optional<QStringList> linesOf(const QObject* o) {
    // An empty box gives one empty line, because splitting "" yields [""].
    if (auto* t = qobject_cast<const QPlainTextEdit*>(o)) return t->toPlainText().split('\n');
    if (auto* t = qobject_cast<const QTextEdit*>(o)) return t->toPlainText().split('\n');
    return std::nullopt;
}

void setLines(QObject* o, const QStringList& lines) {
    if (auto* t = qobject_cast<QPlainTextEdit*>(o)) return t->setPlainText(lines.join('\n'));
    if (auto* t = qobject_cast<QTextEdit*>(o)) t->setPlainText(lines.join('\n'));
}

// Radio groups and drop-down lists.
std::optional<QStringList> itemsOf(const QObject* o) {
    // Radio groups report their entries through items(); combo boxes are read entry by entry.
    if (auto* r = qobject_cast<const RadioGroup*>(o)) return r->items();
    if (auto* c = qobject_cast<const QComboBox*>(o)) {
        QStringList items;
        for (int i = 0; i < c->count(); ++i)
            items << c->itemText(i);
        return items;
    }
    return std::nullopt;
}

void setItem(QObject* o, int i, const QString& text) {
    if (auto* r = qobject_cast<RadioGroup*>(o)) return r->setItemText(i, text);
    if (auto* c = qobject_cast<QComboBox*>(o)) c->setItemText(i, text);
}

// The components a form owns: every named object below it, Qt's own internals and the
// labels whose text the program computes (property "computed") left out.
QList<QObject*> componentsOf(QWidget* form) {
    QList<QObject*> out;
    // findChildren searches recursively, so widgets inside nested panels and tab pages belong to
    // the form that contains them.
    for (QObject* o : form->findChildren<QObject*>()) {
        const QString name = o->objectName();
        if (name.isEmpty() || name.startsWith("qt_")) continue;
        // Texts the program computes (durations, dates, slot titles) are not translated.
        if (o->property("computed").toBool()) continue;
        out << o;
    }
    return out;
}

std::optional<std::string> read(const IniFile& file, const std::string& section,
                                const QString& key) {
    // The key is converted to UTF-8 and looked up exactly as spelled.
    return file.value(section, key.toStdString());
}

} // namespace

QString languageFolder() {
    // An empty override means the shipped folder is used.
    if (!folderOverride().isEmpty()) return folderOverride();
    return shippedLanguageFolder(QCoreApplication::applicationDirPath());
}

void setLanguageFolder(const QString& folder) {
    folderOverride() = folder;
}

QString languageFileName(int number) {
    // Any number without a case here (such as 1 or 4) gets an empty name, so loadLanguage returns
    // null and setLanguage shows the warning.
    switch (number) {
    case 0:
        return "English.ini";
    case 2:
        return "French.ini";
    case 3:
        return "Spanish.ini";
    case 5:
        return "Custom.ini";
    default:
        return {};
    }
}

std::shared_ptr<IniFile> loadLanguage(int number) {
    const QString name = languageFileName(number);
    if (name.isEmpty()) return nullptr;
    const QString path = QDir(languageFolder()).filePath(name);
    if (!QFileInfo(path).isFile()) return nullptr;
    // Built from UTF-16 so that folders with non-ASCII names open correctly. A file that exists
    // but fails to load also returns null, which callers cannot tell apart from a missing file.
    auto file = std::make_shared<IniFile>(std::filesystem::path(path.toStdU16String()));
    if (!file->loaded()) return nullptr;
    return file;
}

const IniFile* languageFile() {
    return currentFile().get();
}

void useLanguageFile(std::shared_ptr<IniFile> file) {
    // The file is stored first, and a null file resets the messages through clearLanguage.
    currentFile() = std::move(file);
    const IniFile* f = currentFile().get();
    if (!f) {
        clearLanguage();
        return;
    }
    // Keys compare case-blind in the file; the lookup is exact, so every message key of the
    // program is taken in its own spelling (trailing space included).
    std::map<std::string, std::string, std::less<>> translations;
    // First pass: every non-empty Misc entry under the file's own spelling. The second pass then
    // overwrites known messages under the program's exact key. Empty values are skipped, so those
    // messages keep their built-in text.
    for (const std::string& key : f->keys("Misc"))
        if (auto v = f->value("Misc", key); v && !v->empty()) translations[key] = splitLines(*v);
    for (const MessageEntry& m : messageTable())
        if (auto v = f->value("Misc", trimmed(m.key)); v && !v->empty()) {
            // A file cannot keep a value's trailing blanks, and the program appends names and
            // numbers to such texts: the translation ends as the built-in text does.
            std::string text = splitLines(*v);
            // Example: built-in "Language template written to " has the tail " ", so a file value
            // "Modele ecrit dans" becomes "Modele ecrit dans ". Text with no trailing blank has an
            // empty tail, ends_with succeeds and nothing is added. An all-blank text makes its
            // whole text the tail.
            const std::size_t kept = m.text.find_last_not_of(' ');
            const std::string_view tail =
                m.text.substr(kept == std::string_view::npos ? 0 : kept + 1);
            if (!text.ends_with(tail)) text += tail;
            translations[std::string(m.key)] = std::move(text);
        }
    // This is the namespace-level fw::setLanguage, not the overload in this file that takes a
    // number.
    fw::setLanguage(std::move(translations));
}

void applyLanguage(const QList<QWidget*>& forms, const IniFile& file) {
    for (QWidget* form : forms) {
        if (!form) continue;
        const QString formName = form->objectName();
        const std::string section = formName.toStdString();
        // Forms without a name, or without a section in the file, are skipped whole.
        if (section.empty() || !file.hasSection(section)) continue;
        if (auto v = read(file, section, formName + ".Caption"); v && !v->empty())
            form->setWindowTitle(u(*v));
        for (QObject* o : componentsOf(form)) {
            const QString prefix = formName + "." + o->objectName();
            // A Caption key is read only for objects that have a caption, and empty values leave
            // the current text in place.
            if (captionOf(o))
                if (auto v = read(file, section, prefix + ".Caption"); v && !v->empty())
                    setCaption(o, u(*v));
            if (hintOf(o))
                if (auto v = read(file, section, prefix + ".Hint"); v && !v->empty())
                    setHint(o, u(*v));
            if (auto lines = linesOf(o)) {
                // A text box the file says nothing about keeps its text; once the file has
                // lines for it, each line takes its entry ("fsdef": the built-in line, absent:
                // an empty line).
                bool any = false;
                QStringList out;
                for (int i = 0; i < lines->size(); ++i) {
                    auto v = read(file, section, prefix + ".Lines[" + QString::number(i) + "]");
                    any = any || v.has_value();
                    out << (v && *v == "fsdef" ? (*lines)[i] : (v ? u(*v) : QString()));
                }
                if (any) setLines(o, out);
            }
            if (auto items = itemsOf(o))
                for (int i = 0; i < items->size(); ++i)
                    if (auto v = read(file, section, prefix + ".Items[" + QString::number(i) + "]");
                        v && !v->empty())
                        setItem(o, i, u(*v));
        }
    }
}

void setLanguage(int number, int& currentLanguageId, QWidget* mainWindow,
                 const std::function<void(const QString&)>& warn) {
    // The number is recorded before loading, so after a failed load a repeated call with the same
    // number returns here without warning again.
    if (number == currentLanguageId) return;
    currentLanguageId = number;
    std::shared_ptr<IniFile> file = loadLanguage(number);
    // Runs even when file is null, so the messages go back to built-in English before the warning
    // text is translated.
    useLanguageFile(file);
    if (file) {
        // Only the main window is translated here; other forms need their own applyLanguage call.
        applyLanguage({mainWindow}, *file);
        return;
    }
    const QString text = QString::fromStdString(
        translate("This language is not currently supported. \r\nPlease contact Nortessa to "
                  "organise a translation.",
                  "RSLanguageNotSupported"));
    if (warn)
        warn(text);
    else
        QMessageBox::warning(mainWindow, QApplication::applicationDisplayName(), text);
}

bool writeLanguageTemplate(const QList<QWidget*>& formsIn, const QString& pathIn, QString* error) {
    QList<QWidget*> forms = formsIn;
    // With no forms given, every named top-level widget is used, except menus and Qt's internal
    // widgets.
    if (forms.isEmpty())
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!w->objectName().isEmpty() && !qobject_cast<QMenu*>(w) &&
                !w->objectName().startsWith("qt_"))
                forms << w;
    const QString path =
        pathIn.isEmpty() ? QDir(languageFolder()).filePath(languageFileName(5)) : pathIn;

    IniFile out;
    auto put = [&](const std::string& section, const QString& key, const QString& value) {
        // Each value is flattened with joinLines, so multi-line texts occupy one INI line.
        out.setValue(section, key.toStdString(), joinLines(value.toStdString()));
    };
    for (QWidget* form : forms) {
        const QString formName = form->objectName();
        const std::string section = formName.toStdString();
        // A window title equal to the object name counts as unset and is not written.
        if (form->windowTitle() != formName)
            put(section, formName + ".Caption", form->windowTitle());
        for (QObject* o : componentsOf(form)) {
            const QString name = o->objectName();
            // Components whose names start with "out" are left out of the template entirely.
            if (name.startsWith("out")) continue;
            const QString prefix = formName + "." + name;
            // Empty captions, "-" and captions equal to the object name are not written.
            if (auto c = captionOf(o); c && !c->isEmpty() && *c != "-" && *c != name)
                put(section, prefix + ".Caption", *c);
            if (auto h = hintOf(o); h && !h->isEmpty()) put(section, prefix + ".Hint", *h);
            if (auto lines = linesOf(o))
                for (int i = 0; i < lines->size() && (*lines)[i] != name; ++i)
                    put(section, prefix + ".Lines[" + QString::number(i) + "]", (*lines)[i]);
            if (auto items = itemsOf(o))
                for (int i = 0; i < items->size(); ++i)
                    put(section, prefix + ".Items[" + QString::number(i) + "]", (*items)[i]);
        }
    }
    // Keys are written without the trailing space some of them carry (a file cannot keep it);
    // reading a file looks every key up that way.
    for (const MessageEntry& m : messageTable())
        if (const std::string key = trimmed(m.key); !out.hasKey("Misc", key))
            out.setValue("Misc", key, joinLines(m.text));

    // Written whole and at once, UTF-8.
    IniFile target(std::filesystem::path(path.toStdU16String()));
    // The template is built in memory and then copied into an IniFile bound to the path, so the
    // path is written only by the single save call.
    target.parse(out.text());
    std::string why;
    if (target.save(&why)) return true;
    // The reason from save is passed back only when the caller supplied a place for it.
    if (error) *error = u(why);
    return false;
}

void writeLanguageTemplateCommand(
    QWidget* parent, const std::function<void(QMessageBox::Icon, const QString&)>& tellIn) {
    // Without a caller-supplied callback, the result is shown in a modal message box over parent.
    const auto tell = tellIn ? tellIn : [parent](QMessageBox::Icon icon, const QString& text) {
        QMessageBox box(icon, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                        parent);
        box.exec();
    };
    const QString path = QDir(languageFolder()).filePath(languageFileName(5));
    QString error;
    // Passes no forms, so every top-level window goes into the template, and success or failure is
    // reported along with the native form of the path.
    if (writeLanguageTemplate({}, path, &error))
        tell(QMessageBox::Information, QString::fromStdString(translate(
                                           "Language template written to ", "RSTemplateWritten")) +
                                           QDir::toNativeSeparators(path));
    else
        tell(QMessageBox::Critical,
             QString::fromStdString(translate("Failed to write to file. ", "RSFailedWriteFile")) +
                 QDir::toNativeSeparators(path) + "\n" + error);
}

} // namespace fw::app
