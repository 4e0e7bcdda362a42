// The main window's language and kept fields: the language chosen in the options applied at
// creation (French shipped beside the program, Portuguese without a file), the language files'
// coverage of the main window and of the download path's messages, the Help menu's template,
// the controls saved as they are clicked, and the web fields with a password never stored.
#include "app/file_list_widget.h"
#include "app/language.h"
#include "app/main_window.h"
#include "app/main_window_peer.h"
#include "app/options_dialog.h"
#include "core/ini_file.h"
#include "core/translate.h"
#include "main_window_fixture.h"
#include "support/temp_dir.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QKeySequence>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <regex>
#include <set>

namespace fw::app {
namespace {

// The shipped language files are looked for in the folder that holds the application binary.
QString shippedLanguageFolder() {
    return QFileInfo(FW_APP_PATH).absolutePath();
}

class MainLanguageTest : public test::MainWindowFixture {
protected:
    // Every test starts with ThePort set to -1 and with the language folder pointing at the
    // shipped files, so loadLanguage and the window both find them.
    void SetUp() override {
        settings_->setValue("FormControl", "ThePort", "-1");
        setLanguageFolder(shippedLanguageFolder());
    }
    // The loaded language is dropped and the folder cleared, so the next test starts from the
    // built-in English texts.
    void TearDown() override {
        useLanguageFile(nullptr);
        setLanguageFolder({});
    }

    std::unique_ptr<MainWindow> window() {
        MainWindowEnvironment env = environment();
        // The results file name is replaced by one that returns an empty string for either value
        // of its argument.
        env.resultsFileName = [](bool) { return QString(); };
        return std::make_unique<MainWindow>("Frostwick", env);
    }
    // A reload of a file of the wrong size: the message of the download and reload path.
    QString wrongSizeMessage(MainWindow& w) {
        // The 9001 zero bytes are what the expected texts show after the colon.
        test::writeFileBytes(tmp_.file("odd.sav"), std::vector<uint8_t>(9001, 0));
        messages_.clear();
        w.files().reloadFile(QString::fromStdString(tmp_.file("odd.sav").string()));
        // Anything other than exactly one message comes back as a count, so a failing comparison
        // shows how many there were instead of the wrong text.
        return messages_.size() == 1 ? messages_[0].text
                                     : QString("(%1 messages)").arg(messages_.size());
    }
    // Looks the tab up by its page widget, so the result does not depend on tab order.
    static QString tabText(MainWindow& w, QWidget* tab) {
        return fw::test::ui(w).tabControl->tabText(fw::test::ui(w).tabControl->indexOf(tab));
    }
};

TEST_F(MainLanguageTest, FrenchChosenInTheOptionsTranslatesTheWindowAndTheMessages) {
    settings_->setValue("FormControl", "Language", "2");
    auto w = window();
    // No messages means the French file loaded without a warning.
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(w->languageId(), 2);
    EXPECT_EQ(tabText(*w, fw::test::ui(*w).tabHome), "Accueil");
    EXPECT_EQ(tabText(*w, fw::test::ui(*w).detailsTab), "Détails");
    EXPECT_EQ(tabText(*w, fw::test::ui(*w).histogramTab), "Histogramme");
    EXPECT_EQ(fw::test::ui(*w).doExit->text(), "&Quitter"); // with its letter in the menu
    EXPECT_EQ(fw::test::ui(*w).help1->title(), "&Aide");
    EXPECT_EQ(fw::test::ui(*w).autoDownload->text(), "Télécharger automatiquement les relevés");
    EXPECT_EQ(w->fileList()->fileList->model()->headerData(2, Qt::Horizontal).toString(),
              "Nom de fichier");
    // Captions set as the state changes come from the messages.
    EXPECT_EQ(fw::test::ui(*w).doRead->text(), "Aucun appareil");

    // The translated text is followed by a colon and the file's size.
    EXPECT_EQ(wrongSizeMessage(*w), "Le fichier choisi n'a pas la bonne taille.:9001");
    EXPECT_EQ(translate("Updating log", "RSUpdatingLog"), "Mise à jour des relevés");
}

TEST_F(MainLanguageTest, SpanishChosenInTheOptions) {
    settings_->setValue("FormControl", "Language", "3");
    auto w = window();
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(tabText(*w, fw::test::ui(*w).tabHome), "Inicio");
    EXPECT_EQ(wrongSizeMessage(*w), "El archivo seleccionado no tiene el tamaño correcto.:9001");
}

// Alt and a letter reaches one thing only: the menus (each with its letter) and the tabs,
// in every shipped language.
TEST_F(MainLanguageTest, MenusAndTabsHaveDistinctMnemonics) {
    // A fresh window for each language number, with menu bar and tab texts collected for a shared
    // check that no two of them use the same Alt letter.
    for (const char* language : {"0", "1", "2", "3"}) {
        SCOPED_TRACE(language);
        settings_->setValue("FormControl", "Language", language);
        auto w = window();
        QStringList texts;
        for (QAction* a : w->menuBar()->actions())
            if (a->isVisible()) texts << a->text();
        // The three menus are found by object name, and each title must have a letter of its own.
        for (const char* menu : {"File1", "Logger1", "Tools1"}) {
            const QMenu* m = w->menuBar()->findChild<QMenu*>(menu);
            ASSERT_TRUE(m) << menu;
            // QKeySequence::mnemonic returns an empty sequence when the text has no &-marked
            // letter.
            EXPECT_FALSE(QKeySequence::mnemonic(m->title()).isEmpty()) << m->title().toStdString();
            // Inside the open menu, each item has a letter of its own.
            QMap<QKeySequence, QString> items;
            for (const QAction* a : m->actions()) {
                if (a->isSeparator() || !a->isVisible()) continue;
                const QKeySequence key = QKeySequence::mnemonic(a->text());
                EXPECT_FALSE(key.isEmpty()) << menu << ": " << a->text().toStdString();
                // An item with no letter is already reported above; skipping it keeps it from also
                // being reported as a duplicate.
                if (key.isEmpty()) continue;
                EXPECT_FALSE(items.contains(key))
                    << a->text().toStdString() << " and " << items.value(key).toStdString();
                items.insert(key, a->text());
            }
        }
        QTabWidget* tabs = fw::test::ui(*w).tabControl;
        for (int i = 0; i < tabs->count(); ++i)
            texts << tabs->tabText(i); // a hidden page shows in its own time
        QMap<QKeySequence, QString> seen;
        for (const QString& t : texts) {
            const QKeySequence key = QKeySequence::mnemonic(t);
            // Texts without a letter are skipped here; only real clashes fail this part of the
            // check.
            if (key.isEmpty()) continue;
            EXPECT_FALSE(seen.contains(key))
                << t.toStdString() << " and " << seen.value(key).toStdString();
            seen.insert(key, t);
        }
    }
}

TEST_F(MainLanguageTest, PortugueseHasNoFileWarnsOnceAndKeepsTheBuiltInTexts) {
    settings_->setValue("FormControl", "Language", "1");
    auto w = window();
    // The missing Portuguese file raises exactly one warning while the window is being built.
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].icon, QMessageBox::Warning);
    EXPECT_EQ(messages_[0].text, "This language is not currently supported. \r\nPlease contact "
                                 "Nortessa to organise a translation.");
    EXPECT_EQ(w->languageId(), 1);
    EXPECT_FALSE(languageLoaded());
    EXPECT_EQ(tabText(*w, fw::test::ui(*w).tabHome), "Home");
    EXPECT_EQ(wrongSizeMessage(*w), "The selected file is the wrong size.:9001");
    EXPECT_EQ(translate("Updating log", "RSUpdatingLog"), "Updating log");

    // English loads no file and says nothing.
    messages_.clear();
    // Messages are cleared first, so the English window's silence is judged on its own.
    settings_->setValue("FormControl", "Language", "0");
    auto english = window();
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(english->languageId(), 0);
}

// Every caption, hint and list entry of the main window (as the template writer lists them)
// is translated in both shipped languages.
TEST_F(MainLanguageTest, ShippedLanguagesCoverTheMainWindow) {
    auto w = window();
    const QString path = QString::fromStdString(tmp_.file("MainFrm.ini").string());
    // The template writer is given the list of windows and the output path, and reports whether it
    // succeeded.
    ASSERT_TRUE(writeLanguageTemplate({w.get()}, path));
    const IniFile listed(tmp_.file("MainFrm.ini"));
    const std::vector<std::string> keys = listed.keys("MainFrm");
    // A floor on the number of keys, so an almost empty template cannot let the loop pass without
    // checking anything.
    ASSERT_GT(keys.size(), 60u);
    for (int number : {2, 3}) {
        // loadLanguage gives back the language file for a number, or an empty result if it cannot
        // be loaded.
        auto file = loadLanguage(number);
        ASSERT_TRUE(file);
        for (const std::string& key : keys) {
            // The title is the product's name; the details panes are the program's output.
            if (key == "MainFrm.Caption" || key.starts_with("MainFrm.DetailsTxt.") ||
                key.starts_with("MainFrm.ResultsTxt."))
                continue;
            const auto v = file->value("MainFrm", key);
            // A failure names the language file, the key and the English text from the template,
            // ready to be translated.
            EXPECT_TRUE(v && !v->empty())
                << languageFileName(number).toStdString() << " lacks " << key << "="
                << listed.value("MainFrm", key).value_or("");
        }
    }
}

// Every message key the download and reload path uses is translated in both shipped languages.
TEST_F(MainLanguageTest, ShippedLanguagesCoverTheDownloadPathMessages) {
    // The keys are read from the source files themselves, so a new message added to any of these
    // files without a translation fails the test.
    const std::filesystem::path src = std::filesystem::path(FW_SOURCE_DIR) / "src";
    const char* const kFiles[] = {
        "app/reader_binding.cpp",         "app/online_list_link.cpp",
        "desk/action_states.cpp",         "app/record_view.cpp",
        "app/results_file_actions.cpp",   "app/readings_table_actions.cpp",
        "app/main_window_state.cpp",      "app/main_window_comm_log.cpp",
        "desk/insert_flow.cpp",           "reader/reader_engine.cpp",
        "desk/results_session.cpp",       "thermochron/results_state.cpp",
        "thermochron/results_file.cpp",   "thermochron/details_text.cpp",
        "thermochron/readings_table.cpp", "thermochron/text_export.cpp",
        "thermochron/conversion.cpp",     "thermochron/description_slots.cpp",
    };
    // Group 1 takes RS with its letters, digits and underscores, and leaves out an optional space
    // before the closing quote: "RSWrongSize " gives RSWrongSize.
    const std::regex key("\"(RS[A-Za-z0-9_]+) ?\"");
    std::set<std::string> used;
    for (const char* name : kFiles) {
        const std::string text = test::readFileText(src / name);
        // An empty text means a file was moved or renamed; failing here stops the set from quietly
        // coming up short.
        ASSERT_FALSE(text.empty()) << name;
        for (std::sregex_iterator it(text.begin(), text.end(), key), end; it != end; ++it)
            used.insert((*it)[1].str());
    }
    ASSERT_GT(used.size(), 40u);
    for (int number : {2, 3}) {
        auto file = loadLanguage(number);
        ASSERT_TRUE(file);
        for (const std::string& k : used) {
            // The message keys are looked up in the Misc section, while the window's captions are
            // in MainFrm.
            const auto v = file->value("Misc", k);
            EXPECT_TRUE(v && !v->empty())
                << languageFileName(number).toStdString() << " lacks " << k;
        }
    }
}

TEST_F(MainLanguageTest, HelpMenuWritesTheTemplateAndSaysWhere) {
    auto w = window();
    // Reachable from the keyboard: Alt+H, then W.
    EXPECT_TRUE(w->menuBar()->actions().contains(fw::test::ui(*w).help1->menuAction()));
    EXPECT_EQ(fw::test::ui(*w).help1->title(), "&Help");
    EXPECT_TRUE(
        fw::test::ui(*w).help1->actions().contains(fw::test::ui(*w).writeLanguageTemplate1));
    EXPECT_TRUE(fw::test::ui(*w).writeLanguageTemplate1->text().startsWith("&W"));

    // The folder is moved to the temporary one, so the template is written there as Custom.ini.
    setLanguageFolder(QString::fromStdString(tmp_.path().string()));
    messages_.clear();
    fw::test::ui(*w).writeLanguageTemplate1->trigger();
    const QString path = QString::fromStdString(tmp_.file("Custom.ini").string());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].icon, QMessageBox::Information);
    EXPECT_EQ(messages_[0].text, "Language template written to " + path);
    const IniFile written(tmp_.file("Custom.ini"));
    EXPECT_EQ(written.value("MainFrm", "MainFrm.WriteLanguageTemplate1.Caption"),
              "&Write language template...");
    // The template holds the built-in English texts for the window's captions in MainFrm and for
    // the messages in Misc.
    EXPECT_EQ(written.value("Misc", "RSWrongSize"), "The selected file is the wrong size.");

    // A folder that cannot hold the file: the user is told where and why.
    test::writeFileText(tmp_.file("plain"), "not a folder");
    setLanguageFolder(QString::fromStdString(tmp_.file("plain").string()));
    messages_.clear();
    fw::test::ui(*w).writeLanguageTemplate1->trigger();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].icon, QMessageBox::Critical);
    // startsWith, because the reason for the failure follows the path.
    EXPECT_TRUE(messages_[0].text.startsWith("Failed to write to file. " +
                                             QString::fromStdString(tmp_.file("plain").string())))
        << messages_[0].text.toStdString();
}

TEST_F(MainLanguageTest, ActionsTabCheckBoxesAreSavedWhenClickedNotWhileLoading) {
    settings_->setValue("FormControl", "UseOutlook", "1");
    auto w = window();
    EXPECT_TRUE(fw::test::ui(*w).useOutlook->isChecked());
    EXPECT_FALSE(fw::test::ui(*w).autoexportTxtChk->isChecked());

    // While isLoading is set, saveToIni writes nothing, so values being put into the controls
    // during loading are not saved back.
    fw::test::ui(*w).isLoading = true;
    w->saveToIni(fw::test::ui(*w).actionsTab);
    EXPECT_FALSE(settings_->hasKey("FormControl", "AutoexportTxtChk"));
    fw::test::ui(*w).isLoading = false;

    // Each click changes one box, autoexport from off to on and UseOutlook from on to off, and the
    // file is read straight from disk with no explicit save.
    QTest::mouseClick(fw::test::ui(*w).autoexportTxtChk, Qt::LeftButton);
    QTest::mouseClick(fw::test::ui(*w).useOutlook, Qt::LeftButton);
    const IniFile onDisk(tmp_.file("frostwick.ini"));
    EXPECT_EQ(onDisk.value("FormControl", "AutoexportTxtChk"), "1");
    EXPECT_EQ(onDisk.value("FormControl", "UseOutlook"), "0");
    // A new window reads the clicked values back from the file.
    auto again = window();
    EXPECT_TRUE(fw::test::ui(*again).autoexportTxtChk->isChecked());
    EXPECT_FALSE(fw::test::ui(*again).useOutlook->isChecked());
}

TEST_F(MainLanguageTest, WebFieldsAreKeptAsTypedAndThePasswordNeverReachesTheFile) {
    // An older settings file with the password in the clear.
    settings_->setValue("Global", "WebURL", "https://example.org/upload");
    settings_->setValue("Global", "WebPassword", "old-secret");
    settings_->setValue("FormControl", "WebPassword", "old-secret");
    ASSERT_TRUE(settings_->save());

    OptionsEnvironment optionsEnv;
    // Messages from the options dialog are thrown away.
    optionsEnv.message = [](QMessageBox::Icon, const QString&) {};
    OptionsDialog options(nullptr, optionsEnv);
    options.updateOptions(settings_.get());
    auto* url = options.findChild<QLineEdit*>("WebURL");
    auto* login = options.findChild<QLineEdit*>("WebLogin");
    auto* password = options.findChild<QLineEdit*>("WebPassword");
    ASSERT_TRUE(url && login && password);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);

    // Once the main window exists, the password field is empty and the file no longer holds the
    // old password.
    auto w = window();
    EXPECT_EQ(url->text(), "https://example.org/upload");
    EXPECT_EQ(password->text(), "");
    EXPECT_EQ(test::readFileText(tmp_.file("frostwick.ini")).find("old-secret"), std::string::npos);

    login->setText("fridge-room");
    password->setText("hunter2-typed");
    // The login is stored in the settings as soon as it is typed, before saveAndClose.
    EXPECT_EQ(settings_->value("Global", "WebLogin"), "fridge-room");
    options.saveAndClose();
    EXPECT_EQ(password->text(), "hunter2-typed"); // kept for the run
    const std::string text = test::readFileText(tmp_.file("frostwick.ini"));
    EXPECT_NE(text.find("fridge-room"), std::string::npos);
    // Saving leaves the typed password in the field but keeps it out of the file and out of both
    // sections.
    EXPECT_EQ(text.find("hunter2-typed"), std::string::npos);
    EXPECT_FALSE(settings_->hasKey("Global", "WebPassword"));
    EXPECT_FALSE(settings_->hasKey("FormControl", "WebPassword"));

    // After the window is gone its handler no longer writes.
    w.reset();
    url->setText("https://example.org/other");
    EXPECT_EQ(settings_->value("Global", "WebURL"), "https://example.org/upload");
}

} // namespace
} // namespace fw::app
