/*
 * Tests Startup, which runs the program's start-up through StartupHooks: it builds the splash
 * screen and the settings file, then calls the options, reading, report configuration, main window
 * and online list hooks and each form step in order, setting the splash status and progress before
 * each. The fixture puts every folder in a temp folder and routes error dialogs into errors_.
 * Tests swap the hooks' create functions for recorders to check order, status text, what a
 * throwing step does, and the splash and main window left afterwards. SplashTest drives
 * SplashScreen on its own over the same folders.
 */
#include "app/app_globals.h"
#include "app/color_value.h"
#include "app/main_window.h"
#include "app/splash_screen.h"
#include "app/startup.h"
#include "core/version.h"
#include "qt_test_app.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using fw::test::writeFileText;

QString q(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        fw::test::qtApp();
        // Only the program and current folders exist beforehand; data and config are left for
        // start-up to make.
        std::filesystem::create_directories(tmp_.file("program"));
        std::filesystem::create_directories(tmp_.file("current"));
        hooks_.folders.userFolder = q(tmp_.file("data") / "frostwick");
        hooks_.folders.configFolder = q(tmp_.file("config") / "frostwick");
        hooks_.folders.programFolder = q(tmp_.file("program"));
        hooks_.folders.programBaseName = "frostwick";
        hooks_.folders.currentFolder = q(tmp_.file("current"));
        // Errors are collected instead of shown, so no dialog waits for a click.
        hooks_.errorDialog = [this](const QString& text) { errors_.push_back(text); };
        hooks_.forms = fw::app::standardFormSteps();
    }
    void seed(const std::string& text) {
        // The seeded file goes in the program folder under the program's base name.
        writeFileText(tmp_.file("program") / "frostwick.ini", text);
    }
    void record(const char* what) {
        calls_.emplace_back(what);
        // Each step runs with the status line of its own step.
        statusAtCall_.push_back(fw::app::splashForm()->statusText->text());
    }

    fw::test::TempDir tmp_;
    fw::app::StartupHooks hooks_;
    std::vector<QString> errors_;
    std::vector<std::string> calls_;
    std::vector<QString> statusAtCall_;
};

TEST_F(StartupTest, RunsEveryStepInOrderToDone) {
    seed("[Global]\nProductName=Frostwick Lab\n");
    // Checks that the options are loaded from the same file the splash opened.
    fw::IniFile* loadedFrom = nullptr;
    hooks_.createOptions = [&] { record("options"); };
    hooks_.loadOptions = [&](fw::IniFile* ini) {
        record("load options");
        loadedFrom = ini;
    };
    hooks_.createReportConfiguration = [&] { record("report configuration"); };
    hooks_.createMainWindow = [&](const QString& product) {
        record("main");
        return std::make_unique<fw::app::MainWindow>(product);
    };
    hooks_.createOnlineList = [&] { record("list"); };
    for (auto& step : hooks_.forms)
        step.create = [&, text = step.text] { record(text); };

    fw::app::Startup startup(hooks_);
    startup.run();

    fw::app::SplashScreen* splash = startup.splash();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(fw::app::splashForm(), splash);
    EXPECT_EQ(fw::app::settingsFile(), splash->inifile());
    EXPECT_EQ(loadedFrom, splash->inifile());
    EXPECT_TRUE(errors_.empty());

    // The first five hooks record fixed labels; the seven form steps record their own status text,
    // so the list also pins the standard steps' order.
    const std::vector<std::string> expectedCalls = {"options",
                                                    "load options",
                                                    "report configuration",
                                                    "main",
                                                    "list",
                                                    "Loading module: Change Password",
                                                    "Loading module: Login",
                                                    "Loading module: MemoryUsage",
                                                    "Loading module: HarvexList",
                                                    "Loading module: Harvex",
                                                    "Loading module: Multigraph",
                                                    "Loading module: RISetup"};
    EXPECT_EQ(calls_, expectedCalls);
    // For the five hooks the status differs from the label, as the splash sets its own text before
    // each call.
    const std::vector<QString> expectedStatus = {"Loading module: Configuration",
                                                 "Loading module: Reading Configuration",
                                                 "Loading module: Report Configuration",
                                                 "Loading module: Main form",
                                                 "Loading module: List form",
                                                 "Loading module: Change Password",
                                                 "Loading module: Login",
                                                 "Loading module: MemoryUsage",
                                                 "Loading module: HarvexList",
                                                 "Loading module: Harvex",
                                                 "Loading module: Multigraph",
                                                 "Loading module: RISetup"};
    EXPECT_EQ(statusAtCall_, expectedStatus);

    // Fifteen is the bar's maximum, so every step advanced it; Done replaces the last step's text.
    EXPECT_EQ(splash->findChild<QProgressBar*>("Progress")->value(), 15);
    EXPECT_EQ(splash->findChild<QLabel*>("StatusText")->text(), "Done");
    EXPECT_EQ(splash->findChild<QLabel*>("Version")->text(), QString("Version ") + fw::kVersion);
    // The product name comes from the seeded file, with "is loading" appended.
    EXPECT_EQ(splash->findChild<QLabel*>("ProductName")->text(), "Frostwick Lab is loading");
    EXPECT_EQ(splash->windowTitle(), "Frostwick Lab");
    EXPECT_EQ(fw::app::applicationTitle(), "Frostwick Lab");
    EXPECT_TRUE(splash->isVisible());
    EXPECT_TRUE(splash->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(splash->minimumSize(), splash->maximumSize()) << "fixed size";

    QTimer* timer = splash->findChild<QTimer*>("Timer1");
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    // The timer is still running with a 2000 ms interval when run returns.
    EXPECT_EQ(timer->interval(), 2000);

    fw::app::MainWindow* main = startup.mainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(fw::app::activeMainWindow(), main);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->windowTitle(), "Frostwick Lab");
}

TEST_F(StartupTest, FailingWindowShowsItsErrorAndStartUpGoesOn) {
    std::vector<std::string> created;
    for (auto& step : hooks_.forms)
        step.create = [&, text = std::string(step.text)] { created.push_back(text); };
    // One step throws a standard exception and one an int: both are caught, reported with a
    // message tied to that form, and start-up carries on; steps 2 and 5 are MemoryUsage and
    // Multigraph in the order above.
    hooks_.forms[2].create = [] { throw std::runtime_error("no memory usage today"); };
    hooks_.forms[5].create = [] { throw 42; };

    fw::app::Startup startup(hooks_);
    startup.run();

    EXPECT_EQ(errors_, (std::vector<QString>{"Error creating memory usage form.",
                                             "Error creating Multigraph."}));
    // Seven steps less the two that threw; the last still ran, and the failed steps still advanced
    // the bar to 15.
    EXPECT_EQ(created.size(), 5u);
    EXPECT_EQ(created.back(), "Loading module: RISetup");
    EXPECT_EQ(startup.splash()->progress->value(), 15);
    EXPECT_EQ(startup.splash()->statusText->text(), "Done");
    EXPECT_TRUE(startup.mainWindow()->isVisible());
}

TEST_F(StartupTest, OnlineListShownByReadingMode) {
    struct Case {
        const char* settings;
        bool shown;
        bool onTop;
    };
    // The online list is shown only when ModeSettings is 1, and ListSettings then says whether it
    // stays on top; an empty file shows nothing.
    const Case cases[] = {
        {"", false, false},
        {"[FormControl]\nModeSettings=0\nListSettings=1\n", false, false},
        {"[FormControl]\nModeSettings=1\nListSettings=0\n", true, false},
        {"[FormControl]\nModeSettings=1\nListSettings=1\n", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        // Each case starts without the settings file an earlier case left in the config folder.
        std::filesystem::remove_all(tmp_.file("config"));
        seed(c.settings);
        int shows = 0;
        bool onTop = false;
        hooks_.showOnlineList = [&](bool stayOnTop) {
            ++shows;
            onTop = stayOnTop;
        };
        fw::app::Startup startup(hooks_);
        startup.run();
        EXPECT_EQ(shows, c.shown ? 1 : 0);
        EXPECT_EQ(onTop, c.onTop);
    }
}

// The first Startup is in its own block, so it is gone before the second runs on the same folders.
TEST_F(StartupTest, SplashGoesAfterTimerAndFirstRunIsOfferedOnce) {
    int prompts = 0;
    hooks_.firstRunPrompt = [&] { ++prompts; };
    {
        fw::app::Startup startup(hooks_);
        startup.run();
        // A settings file created by this run marks a first run.
        EXPECT_TRUE(startup.mainWindow()->firstRun()) << "a new settings file is a first run";
        // Hiding the splash stops its timer, and the first-run prompt comes at that point, not
        // during run.
        startup.splash()->hideSplash();
        EXPECT_FALSE(startup.splash()->isVisible());
        EXPECT_FALSE(startup.splash()->hideTimer->isActive());
        EXPECT_EQ(prompts, 1);
        EXPECT_TRUE(startup.mainWindow()->isVisible());
    }
    fw::app::Startup second(hooks_);
    second.run();
    // The file the first run created is found, so no prompt this time.
    EXPECT_FALSE(second.mainWindow()->firstRun());
    second.splash()->hideSplash();
    EXPECT_EQ(prompts, 1);
}

TEST_F(StartupTest, ClosingMainWindowClosesSplash) {
    fw::app::Startup startup(hooks_);
    startup.run();
    ASSERT_TRUE(startup.splash()->isVisible());
    // close succeeds, and the splash closes with the main window.
    EXPECT_TRUE(startup.mainWindow()->close());
    EXPECT_FALSE(startup.splash()->isVisible());
}

TEST_F(StartupTest, SettingsFileThatCannotBeCreatedIsReportedAndStartUpGoesOn) {
    // A plain file where the config folder should be stops the settings file from being made.
    writeFileText(tmp_.file("config"), "blocks the configuration folder");
    fw::app::Startup startup(hooks_);
    startup.run();
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_TRUE(errors_[0].startsWith("Unable to initialise ini file: "));
    EXPECT_TRUE(errors_[0].endsWith("frostwick.ini"));
    // With no settings file the splash has none to hand out, the default product name is used, and
    // every step still runs to Done.
    EXPECT_EQ(startup.splash()->inifile(), nullptr);
    EXPECT_EQ(startup.splash()->productName->text(), "Frostwick is loading");
    EXPECT_EQ(startup.splash()->statusText->text(), "Done");
    EXPECT_EQ(startup.mainWindow()->windowTitle(), "Frostwick");
}

class SplashTest : public StartupTest {};

TEST_F(SplashTest, WideLogoWidensSplashAndCentresLogo) {
    QImage logo(300, 100, QImage::Format_RGB32);
    logo.fill(Qt::darkCyan);
    ASSERT_TRUE(logo.save(q(tmp_.file("current") / "logo.jpg"), "JPG"));
    fw::app::SplashScreen splash;
    splash.runBootstrap(hooks_.folders, hooks_.errorDialog);
    // The splash is 580 wide and the logo scaled to 200 wide keeping its shape: 100 × 200 / 300 =
    // 66.7, kept as 66; the left edge (580 − 200) / 2 = 190 centres it.
    EXPECT_EQ(splash.width(), 580);
    EXPECT_EQ(splash.logoImage->geometry(), QRect(190, 42, 200, 66));
    EXPECT_FALSE(splash.logoImage->pixmap().isNull());
    // The lines follow the new width.
    EXPECT_EQ(splash.progress->geometry().right(), 580 - 11);
    // A picture is saved only when this variable names a folder.
    if (const char* dir = std::getenv("FW_SPLASH_SHOT_DIR")) {
        splash.version->setText("Version 9.15");
        splash.grab().save(QString(dir) + "/wide_logo.png");
    }
}

TEST_F(SplashTest, ColdmarkSchemeIsDarkAndReadable) {
    // The Coldmark product name picks the dark scheme; a company name is given, yet its label
    // stays hidden.
    seed("[Global]\nProductName=Coldmark\nCOMPANYNAME=Hidden\n");
    fw::app::SplashScreen splash;
    splash.runBootstrap(hooks_.folders, hooks_.errorDialog);
    // A step of 0 on a fresh splash advances the bar by one, to 1.
    splash.step(0, "Loading module: Configuration");
    splash.show();

    EXPECT_EQ(splash.windowTitle(), "Coldmark");
    EXPECT_EQ(splash.palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(splash.productName->palette().color(QPalette::WindowText), QColor(Qt::white));
    const QColor pale(0xC8, 0xC8, 0xFF);
    for (QLabel* label : {splash.contact, splash.quote, splash.statusText, splash.version})
        EXPECT_EQ(label->palette().color(QPalette::WindowText), pale)
            << label->objectName().toStdString();
    EXPECT_TRUE(splash.companyName->isHidden());
    EXPECT_EQ(splash.progress->value(), 1);

    const QImage shot = splash.grab().toImage();
    // The corner pixel shows the black background in the grab itself, not just in the palette.
    EXPECT_EQ(QColor(shot.pixel(3, 3)), QColor(Qt::black));
    // Some of the product line is drawn in white on the black background.
    const QRect line = splash.productName->geometry();
    // Scans the product line's area until a pixel with lightness above 200 is found.
    bool white = false;
    for (int y = line.top(); y <= line.bottom() && !white; ++y)
        for (int x = line.left(); x <= line.right() && !white; ++x)
            white = QColor(shot.pixel(x, y)).lightness() > 200;
    EXPECT_TRUE(white);
    if (const char* dir = std::getenv("FW_SPLASH_SHOT_DIR"))
        shot.save(QString(dir) + "/coldmark.png");
}

TEST_F(SplashTest, StepSetsOrAdvancesProgress) {
    fw::app::SplashScreen splash;
    // A positive count sets the bar to that value; 0 advances it by one.
    splash.step(3, "first");
    EXPECT_EQ(splash.progress->value(), 3);
    splash.step(0, "");
    EXPECT_EQ(splash.progress->value(), 4);
    EXPECT_EQ(splash.statusText->text(), "first") << "an empty text keeps the status line";
    EXPECT_EQ(splash.progress->maximum(), 15);
}

} // namespace
