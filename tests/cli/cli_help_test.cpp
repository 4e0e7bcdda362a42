// frostwick-cli's help: every command's page names each of its options and the port forms
// where it takes a port, names no option the command refuses, and its example runs as printed.
#include "cli/cli.h"
#include "cli/cli_help.h"
#include "cli_run.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

namespace fw {
namespace {

using test::CliRun;
using test::runCli;

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// The options a help page names ("--unit", "-o", ...).
std::set<std::string> optionsNamed(const std::string& page) {
    std::set<std::string> found;
    const std::regex option(R"((?:^|[\s\[|])(--?[a-z]+))");
    for (std::sregex_iterator it(page.begin(), page.end(), option), end; it != end; ++it)
        found.insert((*it)[1]);
    return found;
}

struct VerbCase {
    std::string verb;
    std::vector<std::string> options; // every option the command takes
    bool takesPort;
};

const VerbCase Verbs[] = {
    {"info", {"--json"}, false},
    {"export",
     {"-o", "--unit", "--units", "--time", "--format", "--histogram", "--calibrated"},
     false},
    {"convert", {"--unit", "--units", "--time", "--format", "--histogram", "--calibrated"}, false},
    {"scan", {"--port", "--json", "--verbose", "--trace"}, true},
    {"download", {"--port", "--device", "-o", "--verbose", "--trace"}, true},
    {"stop", {"--port", "--device", "--verbose", "--trace"}, true},
    {"analyse", {"--listeria", "--config", "--json"}, false},
};

TEST(CliHelp, EveryCommandPageNamesItsOptionsAndPortForms) {
    for (const VerbCase& c : Verbs) {
        for (const char* ask : {"--help", "-h"}) {
            const CliRun r = runCli({c.verb, ask});
            EXPECT_EQ(r.status, cli::ExitOk) << c.verb;
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.out.rfind("usage: frostwick-cli " + c.verb + " ", 0), 0u) << r.out;
            EXPECT_EQ(runCli({"help", c.verb}).out, r.out);
            for (const std::string& option : c.options)
                EXPECT_TRUE(optionsNamed(r.out).contains(option)) << c.verb << " " << option;
            for (const char* form : {"sim:FILE", "usb:N", "/dev/ttyUSB0"})
                EXPECT_EQ(r.out.find(form) != std::string::npos, c.takesPort) << c.verb << form;
            EXPECT_NE(r.out.find("Example:\n  frostwick-cli " + c.verb + " "), std::string::npos);
        }
    }
}

TEST(CliHelp, NoPageNamesAnOptionItsCommandRefuses) {
    for (const VerbCase& c : Verbs) {
        std::ostringstream page;
        ASSERT_TRUE(cli::printVerbHelp(c.verb, page));
        for (const std::string& option : optionsNamed(page.str())) {
            const CliRun r = runCli({c.verb, option});
            EXPECT_EQ(r.err.find("unknown"), std::string::npos) << c.verb << " " << r.err;
        }
    }
}

TEST(CliHelp, OverviewNamesEveryCommandAndPortForm) {
    const CliRun r = runCli({"--help"});
    EXPECT_EQ(r.status, cli::ExitOk);
    for (const VerbCase& c : Verbs)
        EXPECT_NE(r.out.find("\n  " + c.verb + " "), std::string::npos) << c.verb;
    for (const char* form : {"  sim ", "sim:FILE", "usb:N", "/dev/ttyUSB0", "Exit status"})
        EXPECT_NE(r.out.find(form), std::string::npos) << form;
    EXPECT_FALSE(cli::printVerbHelp("frobnicate", std::cout));
}

// The examples, in an empty folder, in the order a newcomer would try them: the download
// makes the results file the file commands then read.
TEST(CliHelp, EveryExampleRunsAsPrinted) {
    test::TempDir dir;
    test::ScopedCurrentPath here(dir.path());
    for (const char* verb : {"download", "scan", "info", "export", "convert", "stop", "analyse"}) {
        const auto examples = cli::verbExamples(verb);
        ASSERT_FALSE(examples.empty()) << verb;
        for (const std::string& line : examples) {
            auto args = words(line);
            ASSERT_EQ(args.front(), "frostwick-cli");
            args.erase(args.begin());
            const CliRun r = runCli(args);
            EXPECT_EQ(r.status, cli::ExitOk) << line << "\n" << r.err;
            EXPECT_NE(r.out, "") << line;
        }
    }
}

} // namespace
} // namespace fw
