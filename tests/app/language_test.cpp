/*
 * Tests language files: loading a numbered file from the language folder, applying its texts to
 * widgets by form and component object names, translating messages from its [Misc] section and
 * writing a template of every translatable text. setLanguageFolder points at a temporary directory
 * before each test; TearDown uninstalls any language file and clears the folder, so later tests
 * see the built-in texts. Form builds one widget of each kind a language file can name, so the
 * same window serves both applying and writing the template.
 */
#include "app/form_state.h"
#include "app/language.h"
#include "app/main_window.h"
#include "app/main_window_peer.h"
#include "core/ini_file.h"
#include "core/translate.h"
#include "qt_test_app.h"
#include "support/temp_dir.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

using namespace fw::app;

// Converts a filesystem path to a QString.
QString q(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

// A small window with a component of every kind a language file speaks of.
struct Form {
    // Declared first, so it exists before the children below take it as their parent, and it owns
    // them.
    QWidget root;
    QLabel* label = new QLabel("Label", &root);
    QPushButton* button = new QPushButton("Button", &root);
    QPlainTextEdit* memo = new QPlainTextEdit("one\ntwo\nthree", &root);
    RadioGroup* radio = new RadioGroup("Radio", &root);
    QComboBox* combo = new QComboBox(&root);
    QTabWidget* tabs = new QTabWidget(&root);
    // Has no parent until addTab takes it into the tab widget.
    QWidget* page = new QWidget;
    QAction* action = new QAction("&Read", &root);
    QLabel* output = new QLabel("42 readings", &root);

    explicit Form(const char* name) {
        // The root's object name is the form name that prefixes each key, e.g.
        // "MainFrm.Label1.Caption".
        root.setObjectName(name);
        root.setWindowTitle("Built-in title");
        label->setObjectName("Label1");
        button->setObjectName("Button1");
        button->setToolTip("Press it");
        memo->setObjectName("Memo1");
        radio->setObjectName("Radio1");
        radio->setItems({"First", "Second"});
        combo->setObjectName("Combo1");
        combo->addItems({"Alpha", "Beta"});
        page->setObjectName("Page1");
        tabs->addTab(page, "Page one");
        action->setObjectName("DoRead");
        // This label gets no entry in a template; see TemplateListsComponentsAndEveryMessage.
        output->setObjectName("outCount");
    }
};

class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        fw::test::qtApp();
        setLanguageFolder(q(tmp_.path()));
    }
    void TearDown() override {
        // Uninstalls the language file so fw::translate returns built-in texts in later tests.
        useLanguageFile(nullptr);
        setLanguageFolder({});
    }
    fw::test::TempDir tmp_;
};

TEST_F(LanguageTest, FileAppliedByComponentName) {
    // The file starts with a UTF-8 byte order mark, and its section and some keys are in other
    // letter cases than the names; both still match. Items[5] names an item the combo box lacks,
    // and Nobody names no component: neither adds or changes anything.
    fw::test::writeFileText(tmp_.file("French.ini"), "\xEF\xBB\xBF[mainfrm]\n"
                                                     "MainFrm.Caption=Titre\n"
                                                     "mainfrm.label1.caption=Étiquette\n"
                                                     "MainFrm.Button1.Caption=\n"
                                                     "MainFrm.Button1.Hint=Appuyez\n"
                                                     "MainFrm.Memo1.Lines[0]=fsdef\n"
                                                     "MainFrm.Memo1.Lines[1]=deux\n"
                                                     "MainFrm.Radio1.Items[1]=Seconde\n"
                                                     "MainFrm.Combo1.Items[0]=Alpha FR\n"
                                                     "MainFrm.Combo1.Items[5]=nothing there\n"
                                                     "MainFrm.Page1.Caption=Page un\n"
                                                     "MainFrm.DoRead.Caption=&Lire\n"
                                                     "MainFrm.Nobody.Caption=ignored\n");
    Form main("MainFrm");
    Form other("OtherFrm");
    // Number 2 reads French.ini from the language folder here.
    auto file = loadLanguage(2);
    ASSERT_TRUE(file);
    // Only forms in this list are touched.
    applyLanguage({&main.root}, *file);
    EXPECT_EQ(main.root.windowTitle(), "Titre");
    EXPECT_EQ(main.label->text(), "Étiquette");
    EXPECT_EQ(main.button->text(), "Button"); // empty value: unchanged
    EXPECT_EQ(main.button->toolTip(), "Appuyez");
    EXPECT_EQ(main.memo->toPlainText(), "one\ndeux\n"); // fsdef keeps, absent empties
    EXPECT_EQ(main.radio->items(), (QStringList{"First", "Seconde"}));
    EXPECT_EQ(main.combo->itemText(0), "Alpha FR");
    // The out-of-range Items[5] added no item.
    EXPECT_EQ(main.combo->count(), 2);
    EXPECT_EQ(main.tabs->tabText(0), "Page un");
    EXPECT_EQ(main.action->text(), "&Lire");
    // Only the forms named are touched.
    EXPECT_EQ(other.root.windowTitle(), "Built-in title");
    EXPECT_EQ(other.label->text(), "Label");
}

// Message keys match in any letter case, "*|*" becomes a CR-LF line break, and an empty or absent
// message gives the built-in text marked with a leading "~".
TEST_F(LanguageTest, MessagesFromMiscWithLineBreaksAndMissingKeysMarked) {
    fw::test::writeFileText(tmp_.file("Spanish.ini"), "[Misc]\n"
                                                      "rsfailedread=Hola*|*Mundo\n"
                                                      "RSSavedIn=Resultados guardados en:\n"
                                                      "RSDone=\n"
                                                      "RSUnableCreateFolder=No se puede crear\n");
    // Number 3 reads Spanish.ini here.
    useLanguageFile(loadLanguage(3));
    EXPECT_EQ(fw::translate("Failed to open", "RSFailedRead"), "Hola\r\nMundo");
    // The key "RSSavedIn " ends in a blank but still finds the file's "RSSavedIn".
    EXPECT_EQ(fw::translate("Results saved in file:", "RSSavedIn "), "Resultados guardados en:");
    EXPECT_EQ(fw::translate("Done", "RSDone"), "~Done");
    // A file drops trailing blanks; the translation ends as the built-in text does, so a name
    // appended to it stays apart.
    EXPECT_EQ(fw::translate("Unable to create the folder ", "RSUnableCreateFolder"),
              "No se puede crear ");
    EXPECT_EQ(fw::translate("Waiting", "RSWaiting"), "~Waiting");
    // With no file installed, the built-in text comes back unmarked.
    useLanguageFile(nullptr);
    EXPECT_EQ(fw::translate("Waiting", "RSWaiting"), "Waiting");
}

TEST_F(LanguageTest, SetLanguageOnceWithWarningForLanguagesWithoutFile) {
    fw::test::writeFileText(
        tmp_.file("French.ini"),
        "[MainFrm]\nMainFrm.Label1.Caption=Étiquette\n[Misc]\nRSDone=Terminé\n");
    Form main("MainFrm");
    std::vector<QString> warnings;
    auto warn = [&](const QString& text) { warnings.push_back(text); };
    int current = 0;

    // setLanguage takes the new number, the current one by reference (updated on success), the
    // root to retranslate and a callback for warnings.
    setLanguage(0, current, &main.root, warn); // English at start: no file, no warning
    EXPECT_TRUE(warnings.empty());
    // English needs no file, so none is loaded.
    EXPECT_FALSE(fw::languageLoaded());

    setLanguage(2, current, &main.root, warn);
    EXPECT_EQ(current, 2);
    EXPECT_EQ(main.label->text(), "Étiquette");
    EXPECT_EQ(fw::translate("Done", "RSDone"), "Terminé");

    // A language without a file warns once, and the file loaded before is dropped, so messages
    // fall back to the built-in texts.
    setLanguage(1, current, &main.root, warn); // Portuguese: no file
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].startsWith("This language is not currently supported. \r\n"));
    EXPECT_EQ(fw::translate("Done", "RSDone"), "Done"); // built-in, no "~"
}

TEST_F(LanguageTest, TemplateListsComponentsAndEveryMessage) {
    Form form("TestFrm");
    const QString path = q(tmp_.file("Custom.ini"));
    // Writes the form's texts under its own section and every message under [Misc].
    ASSERT_TRUE(writeLanguageTemplate({&form.root}, path));
    const fw::IniFile t(std::filesystem::path(path.toStdString()));
    auto v = [&](const char* key) { return t.value("TestFrm", key); };
    EXPECT_EQ(v("TestFrm.Caption"), "Built-in title");
    EXPECT_EQ(v("TestFrm.Label1.Caption"), "Label");
    EXPECT_EQ(v("TestFrm.Button1.Hint"), "Press it");
    // A memo has one Lines[n] key per line, starting from 0.
    EXPECT_EQ(v("TestFrm.Memo1.Lines[2]"), "three");
    EXPECT_EQ(v("TestFrm.Radio1.Items[1]"), "Second");
    EXPECT_EQ(v("TestFrm.Combo1.Items[0]"), "Alpha");
    EXPECT_EQ(v("TestFrm.Page1.Caption"), "Page one");
    EXPECT_EQ(v("TestFrm.DoRead.Caption"), "&Read");
    // This label gets no key at all.
    EXPECT_FALSE(v("TestFrm.outCount.Caption").has_value());
    // Every entry of the message table has a key in [Misc], its name trimmed of blanks.
    for (const fw::MessageEntry& m : fw::messageTable())
        EXPECT_TRUE(
            t.hasKey("Misc", QString::fromUtf8(m.key.data(), m.key.size()).trimmed().toStdString()))
            << m.key;
    // Line breaks in messages are written as "*|*".
    EXPECT_EQ(t.value("Misc", "RSFailedProcessRecord"),
              "Failed to process stored results. *|*Ensure that the file was a saved data file.");

    // The template read back as a language gives the built-in texts again.
    fw::test::writeFileText(tmp_.file("Custom.ini"),
                            fw::test::readFileText(tmp_.file("Custom.ini")));
    // Number 5 reads Custom.ini here.
    useLanguageFile(loadLanguage(5));
    // Each message read back equals its built-in text, with no "~" mark.
    EXPECT_EQ(fw::translate("x", "RSFailedProcessRecord"),
              std::string(fw::defaultMessage("RSFailedProcessRecord")));
    EXPECT_EQ(fw::translate("x", "RSSavedIn "), std::string(fw::defaultMessage("RSSavedIn ")));
}

// The language files shipped beside the program.
TEST_F(LanguageTest, ShippedFilesTranslateTheMainWindowAndTheDownloadMessages) {
    // Uses the language files beside the built program instead of the temporary folder.
    setLanguageFolder(QFileInfo(FW_APP_PATH).absolutePath());
    // The language numbers that ship with a file.
    for (int number : {0, 2, 3, 5}) {
        auto file = loadLanguage(number);
        ASSERT_TRUE(file) << languageFileName(number).toStdString();
        EXPECT_TRUE(file->hasSection("MainFrm")) << number;
        // Each key in [Misc] must be a known message, with or without a trailing blank, since some
        // message keys end in one.
        for (const std::string& key : file->keys("Misc"))
            EXPECT_FALSE(fw::defaultMessage(key).empty() && fw::defaultMessage(key + " ").empty())
                << languageFileName(number).toStdString() << ": unknown message " << key;
    }
    // French and Spanish must translate every message shown while downloading; an untranslated one
    // would start with "~".
    for (int number : {2, 3}) {
        useLanguageFile(loadLanguage(number));
        for (const char* key :
             {"RSReadingMission", "RSUpdatingLog", "RSDone", "RSSaveResults", "RSSavedIn ",
              "RSErrorReadingLogger", "RSDownloadFailed", "RSCancelDownload"})
            EXPECT_NE(fw::translate(fw::defaultMessage(key), key)[0], '~') << number << key;
    }

    // French on the real main window.
    MainWindowEnvironment env;
    env.startReader = false;
    env.dialogs.message = [](QMessageBox::Icon, const QString&, QMessageBox::StandardButtons) {
        return QMessageBox::Ok;
    };
    MainWindow main("Frostwick", env);
    int current = 0;
    // French has a file, so any warning fails the test.
    setLanguage(2, current, &main, [](const QString&) { FAIL() << "French has a file"; });
    // The Home tab's caption and the Exit action both come from the French file.
    EXPECT_EQ(fw::test::ui(main).tabControl->tabText(
                  fw::test::ui(main).tabControl->indexOf(fw::test::ui(main).tabHome)),
              "Accueil");
    EXPECT_EQ(fw::test::ui(main).doExit->text(), "&Quitter");
}

} // namespace
