#include "app/app_globals.h"
#include "app/command_line.h"
#include "app/communication_log.h"
#include "app/display_check.h"
#include "app/main_window.h"
#include "app/quit_when_shown.h"
#include "app/startup.h"
#include "core/version.h"
#include "thermochron/conversion.h"

#include <QApplication>
#include <QMessageBox>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>

int main(int argc, char** argv) {
    // Answered before any window system is touched, so it works without a display.
    if (fw::app::parseCommandLine(argc, argv).version) {
        std::printf("%s\n", fw::kVersion);
        return 0;
    }
    if (fw::app::parseCommandLine(argc, argv).help) {
        std::fputs(fw::app::usageText(), stdout);
        return 0;
    }
    // "/o FILE": convert the results file to text beside it (".sav" -> ".csv") and exit, with no
    // window and no display: the same conversion as frostwick-cli convert FILE.
    if (const auto line = fw::app::parseCommandLine(argc, argv);
        line.words.size() >= 2 && (line.words[0] == "/o" || line.words[0] == "/O"))
        return fw::convertCommandLineFile(
            std::vector<std::string>(line.words.begin() + 1, line.words.end()));

    const std::span<const char* const> args(argv + (argc > 0 ? 1 : 0),
                                            std::size_t(argc > 0 ? argc - 1 : 0));
    if (!fw::app::windowSystemAvailable(args, [](const char* name) { return std::getenv(name); })) {
        std::fputs(fw::app::noDisplayMessage(argc > 0 ? argv[0] : "", args).c_str(), stderr);
        return 1;
    }

    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(fw::app::kDesktopFileName);
    // Qt has taken the system's locale for the C library too: numbers in files, reports and
    // exports are written and read with a '.', whatever the desktop's language.
    std::setlocale(LC_NUMERIC, "C");
    // Kept in memory from the start for Help > "Save communication log...".
    fw::app::installCommunicationLog();
    // Parsed again: QApplication has taken its own options (-platform, -style, ...) out.
    const fw::app::CommandLine commandLine = fw::app::parseCommandLine(argc, argv);
    for (const auto& option : commandLine.unknownOptions)
        std::fprintf(stderr, "frostwick: ignoring unknown option %s\n", option.c_str());
    fw::app::setDemoMode(commandLine.demo);
    // commandLine.words: a results file to open ("/o" first: convert to text and exit).

    try {
        fw::app::configureRegistryStore();
        fw::app::Startup startup(fw::app::defaultStartupHooks());
        startup.run();
        if (auto* window = startup.mainWindow()) window->files().openCommandLine(commandLine.words);
        // Start-up timing: quit once the main window has been shown.
        if (fw::app::quitWhenShownRequested()) fw::app::quitWhenShown(startup.mainWindow());
        return app.exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, "Frostwick", QString::fromUtf8(e.what()));
        return 1;
    }
}
