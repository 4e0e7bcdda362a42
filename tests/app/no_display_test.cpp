// Without a display the program says what to do and exits with status 1 instead of letting
// the window system abort; --help and --version still answer.
#include "app/command_line.h"
#include "app/display_check.h"
#include "core/version.h"
#include "support/run_process.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

TEST(NoDisplay, WindowSystemIsFoundInTheEnvironmentOrOnTheCommandLine) {
    struct Case {
        std::map<std::string, std::string> env;
        std::vector<const char*> args;
        bool available;
    } const cases[] = {
        {{}, {}, false},
        {{}, {"--demo", "file.sav"}, false},
        {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, {}, false},
        {{{"DISPLAY", ":0"}}, {}, true},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, {}, true},
        {{{"QT_QPA_PLATFORM", "offscreen"}}, {}, true},
        {{}, {"-platform", "offscreen"}, true},
        {{}, {"--platform=vnc"}, true},
    };
    for (const Case& c : cases) {
        const auto env = [&](const char* name) -> const char* {
            const auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(fw::app::windowSystemAvailable(c.args, env), c.available)
            << testing::PrintToString(c.env) << " " << c.args.size();
    }
}

TEST(NoDisplay, ProgramExplainsAndExitsOneButHelpAndVersionAnswer) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string out;              // exact; "usage" for the usage text
        std::vector<std::string> err; // pieces of standard error
    } const cases[] = {
        // The virtual-display command is the one that works from here: the program as it was
        // started (a build's bin/ is not on the PATH) and its arguments, quoted for the shell.
        {{},
         1,
         "",
         {"no display", "\"xvfb-run -a " FW_APP_PATH "\"", FW_APP_PATH " /o FILE.sav",
          "frostwick-cli"}},
        {{"--demo"}, 1, "", {"no display", "\"xvfb-run -a " FW_APP_PATH " --demo\""}},
        {{"--demo", "it's here.sav"},
         1,
         "",
         {"\"xvfb-run -a " FW_APP_PATH " --demo 'it'\\''s here.sav'\""}},
        {{"--version"}, 0, std::string(fw::kVersion) + "\n", {}},
        {{"--help"}, 0, "usage", {}},
        {{"-h"}, 0, "usage", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{"/usr/bin/env",    "-u", "DISPLAY",         "-u",
                                      "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", FW_APP_PATH};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const auto r = fw::test::runProcess(argv);
        const std::string label = testing::PrintToString(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << label << r.err;
        EXPECT_EQ(r.out, c.out == "usage" ? std::string(fw::app::usageText()) : c.out) << label;
        for (const std::string& piece : c.err)
            EXPECT_NE(r.err.find(piece), std::string::npos) << label << ": " << piece;
        if (c.err.empty()) {
            EXPECT_EQ(r.err, "") << label;
        }
    }
}

} // namespace
