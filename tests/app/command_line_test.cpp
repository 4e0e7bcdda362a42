/*
 * Checks the program's command line in two ways: parseCommandLine's split of its arguments into
 * flags, plain words and unknown options, and runs of the built program. One run shows that
 * --version prints just the version and exits 0 without a display. Another shows that an offscreen
 * --demo run keeps running and writes its settings file under a redirected config folder. A
 * further test reads the desktop entry and MIME file from the source tree and checks that they
 * name the window class, the results MIME type and the *.sav pattern.
 */
#include "app/app_globals.h"
#include "app/command_line.h"
#include "core/version.h"
#include "qt_test_app.h"
#include "support/temp_dir.h"

#include <QProcess>
#include <filesystem>

#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

namespace {

TEST(CommandLine, OptionsAndWords) {
    const char* argv[] = {"frostwick", "--demo", "My", "Results", "file.sav", "--bogus"};
    // argv[0] is skipped, the plain words keep their order, and an unknown option is collected
    // rather than treated as an error.
    const auto cmd = fw::app::parseCommandLine(6, argv);
    EXPECT_FALSE(cmd.version);
    EXPECT_TRUE(cmd.demo);
    EXPECT_EQ(cmd.words, (std::vector<std::string>{"My", "Results", "file.sav"}));
    EXPECT_EQ(cmd.unknownOptions, (std::vector<std::string>{"--bogus"}));

    const char* version[] = {"frostwick", "--version"};
    EXPECT_TRUE(fw::app::parseCommandLine(2, version).version);
    // With argc of 1 only argv[0] is read, so the --version past it is ignored.
    EXPECT_FALSE(fw::app::parseCommandLine(1, version).version);
}

TEST(CommandLine, VersionPrintsWithoutDisplay) {
    // No display and no platform plugin chosen: the answer must come before any window system.
    const std::string command =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" FW_APP_PATH "' --version 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    std::array<char, 256> buffer{};
    while (std::fgets(buffer.data(), int(buffer.size()), pipe))
        out += buffer.data();
    // pclose returns the child's wait status, which WIFEXITED and WEXITSTATUS decode into a normal
    // exit and its code.
    const int status = ::pclose(pipe);
    EXPECT_EQ(out, std::string(fw::kVersion) + "\n");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace

namespace {

TEST(AppBinary, StartsOffscreenAndCreatesTheUserSettingsFile) {
    fw::test::qtApp();
    fw::test::TempDir home;
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // HOME and both XDG folders point into the temp dir, so the program writes its settings there
    // and not into the real user's folders.
    env.insert("HOME", QString::fromStdString(home.path().string()));
    env.insert("XDG_DATA_HOME", QString::fromStdString((home.path() / "data").string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((home.path() / "config").string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    app.setProcessEnvironment(env);
    app.setWorkingDirectory(QString::fromStdString(home.path().string()));
    app.start(FW_APP_PATH, {"--demo"});
    ASSERT_TRUE(app.waitForStarted(5000));
    // Still running after the splash has gone: the main window keeps the program alive.
    EXPECT_FALSE(app.waitForFinished(3000)) << app.readAllStandardError().toStdString();
    EXPECT_TRUE(
        std::filesystem::is_regular_file(home.path() / "config" / "frostwick" / "frostwick.ini"));
    // The program does not end by itself, so it is killed and then waited for.
    app.kill();
    app.waitForFinished(5000);
}

// The desktop entry the program names is the one installed, and it matches the windows (their
// class is the program file's name) and opens results files (the type the MIME file declares).
TEST(AppBinary, DesktopEntryMatchesTheProgram) {
    const std::filesystem::path desktop = std::filesystem::path(FW_SOURCE_DIR) / "data" / "desktop";
    const std::string entry =
        fw::test::readFileText(desktop / (std::string(fw::app::kDesktopFileName) + ".desktop"));
    // The surrounding newlines make each search match whole lines only.
    EXPECT_NE(entry.find("\nStartupWMClass=frostwick\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nMimeType=application/x-frostwick-results;\n"), std::string::npos);
    const std::string mime =
        fw::test::readFileText(desktop / (std::string(fw::app::kDesktopFileName) + ".xml"));
    EXPECT_NE(mime.find("<mime-type type=\"application/x-frostwick-results\">"), std::string::npos);
    EXPECT_NE(mime.find("<glob pattern=\"*.sav\"/>"), std::string::npos);
}

} // namespace
