// frostwick-cli's help: every command's page names each of its options and the port forms
// where it takes a port, names no option the command refuses, and its example runs as printed.
// The manual page and the bash completion are written from the same table: every command and
// option of the help pages is in both, the completion offers what each option takes, the page
// is clean for mandoc; and a bad command line gets one line and a pointer to the help.
#include "cli/cli.h"
#include "cli/cli_help.h"
#include "cli/cli_manual.h"
#include "cli_run.h"
#include "core/version.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

namespace fw {
namespace {

using test::CliRun;
using test::runCli;

// Checks the built program's help pages, manual page and bash completion against each other and
// against what each command accepts. words and wordSet split text on whitespace; optionsNamed
// pulls option names out of a printed page; tableOptions strips the value marker from the help
// table's entries. Together they let a page, the table and the completion be compared as sets.
// Verbs gives, for seven commands, the options each page must name and whether it must show port
// forms. CliManual::complete runs the generated completion script in bash and collects what it
// offers.
std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// Duplicates collapse and order is lost, so comparisons ignore both.
std::set<std::string> wordSet(const std::string& text) {
    const auto list = words(text);
    return {list.begin(), list.end()};
}

// The options a help page names ("--unit", "--start-at", "-o", ...), besides --help.
std::set<std::string> optionsNamed(const std::string& page) {
    std::set<std::string> found;
    // An option must start a line or follow whitespace, '[', '|' or '('. So "[--unit C]" yields
    // "--unit" and "(-o FILE)" yields "-o", but the "-cli" inside "frostwick-cli" is skipped. The
    // name must end in a letter or digit, so "--start-at," yields "--start-at".
    const std::regex option(R"((?:^|[\s\[|(])(--?[a-z](?:[a-z0-9-]*[a-z0-9])?))");
    for (std::sregex_iterator it(page.begin(), page.end(), option), end; it != end; ++it)
        if ((*it)[1] != "--help") found.insert((*it)[1]);
    return found;
}

struct VerbCase {
    std::string verb;
    // Each of these must appear in the command's page.
    std::vector<std::string> options; // every option the command takes
    // Port forms must appear on the page exactly when this is true.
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
        // Both spellings must give the same page, with exit 0 and nothing on stderr.
        for (const char* ask : {"--help", "-h"}) {
            const CliRun r = runCli({c.verb, ask});
            EXPECT_EQ(r.status, cli::ExitOk) << c.verb;
            EXPECT_EQ(r.err, "");
            // An rfind at position 0 is a starts-with test.
            EXPECT_EQ(r.out.rfind("usage: frostwick-cli " + c.verb + " ", 0), 0u) << r.out;
            EXPECT_EQ(runCli({"help", c.verb}).out, r.out);
            for (const std::string& option : c.options)
                EXPECT_TRUE(optionsNamed(r.out).contains(option)) << c.verb << " " << option;
            // Checked both ways: a command without a port must not mention the port forms either.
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
            // Each named option is passed alone, without its value. Only an "unknown" complaint
            // fails the test, because a missing value or file may still end the run with an error.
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
    // Examples use relative names, so they run in an empty folder. Order matters: the download
    // example writes the results file the later examples read.
    test::ScopedCurrentPath here(dir.path());
    for (const char* verb : {"download", "scan", "info", "export", "convert", "stop", "analyse"}) {
        const auto examples = cli::verbExamples(verb);
        ASSERT_FALSE(examples.empty()) << verb;
        for (const std::string& line : examples) {
            auto args = words(line);
            ASSERT_EQ(args.front(), "frostwick-cli");
            // runCli supplies the program itself, so the printed program name is dropped.
            args.erase(args.begin());
            const CliRun r = runCli(args);
            EXPECT_EQ(r.status, cli::ExitOk) << line << "\n" << r.err;
            EXPECT_NE(r.out, "") << line;
        }
    }
}

std::set<std::string> tableOptions(const cli::VerbHelp& v) {
    std::set<std::string> names;
    // An entry such as "--unit=X" becomes "--unit"; an entry without '=' is kept whole.
    for (const std::string& entry : wordSet(std::string(v.options)))
        names.insert(entry.substr(0, entry.find('=')));
    return names;
}

class CliManual : public ::testing::Test {
protected:
    // What the completion offers for the command line `line` (the last word being completed).
    std::set<std::string> complete(const std::string& line) {
        // dir_ is new for each test, so the script is written once per test and reused by later
        // calls.
        const std::string script = (dir_.file("completion")).string();
        if (!std::filesystem::exists(script)) {
            std::ostringstream text;
            cli::printCompletion(text);
            test::writeFileText(script, text.str());
        }
        // The bash arguments after "bash" become $1 to $3. The line is split into COMP_WORDS, and
        // a trailing space adds an empty word so the next word is the one completed. COMP_CWORD
        // points at the last word, and the cd makes file completions list dir_.
        const auto r = test::runProcess(
            {"/bin/bash", "-c",
             "source \"$1\"; read -ra COMP_WORDS <<<\"$2\"; [[ $2 == *' ' ]] && COMP_WORDS+=('');"
             "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); cd \"$3\"; _frostwick_cli;"
             "printf '%s\\n' \"${COMPREPLY[@]}\"",
             "bash", script, line, dir_.path().string()});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // Any stderr output from the script, even without a failing exit, fails the line.
        EXPECT_EQ(r.err, "") << line;
        return wordSet(r.out);
    }
    test::TempDir dir_;
};

TEST_F(CliManual, TableHoldsEveryOptionOfEachHelpPageAndTheCommandTakesThem) {
    for (const cli::VerbHelp& v : cli::verbHelps()) {
        std::ostringstream page;
        ASSERT_TRUE(cli::printVerbHelp(v.name, page));
        // The table and the printed page must name exactly the same options.
        EXPECT_EQ(tableOptions(v), optionsNamed(page.str())) << v.name;
        for (const std::string& entry : wordSet(std::string(v.options))) {
            const auto eq = entry.find('=');
            std::vector<std::string> args = {std::string(v.name), entry.substr(0, eq)};
            // An option whose entry carries '=' takes a value, so "1" is given to keep it from
            // being refused for a missing argument.
            if (eq != std::string::npos) args.push_back("1");
            const auto r = runCli(args);
            EXPECT_EQ(r.err.find("unknown option"), std::string::npos) << v.name << " " << r.err;
        }
    }
}

TEST_F(CliManual, CompletionOffersEveryCommandOptionAndValue) {
    // These top-level words are offered alongside the command names.
    std::set<std::string> verbs = {"help", "--help", "--version"};
    for (const cli::VerbHelp& v : cli::verbHelps()) {
        verbs.insert(std::string(v.name));
        std::set<std::string> options = tableOptions(v);
        options.insert("--help");
        // A trailing "-" asks for options: every table option plus --help, and nothing else.
        EXPECT_EQ(complete("frostwick-cli " + std::string(v.name) + " -"), options) << v.name;
    }
    EXPECT_EQ(complete("frostwick-cli "), verbs);

    // Empty files give file-name completion something to list.
    test::writeFileText(dir_.file("m.sav"), "");
    test::writeFileText(dir_.file("notes.txt"), "");
    test::writeFileText(dir_.file("profile.ini"), "");
    using Set = std::set<std::string>;
    // info and db import offer only the .sav file, while convert offers every file. A free-text
    // option such as --heading offers nothing, and after "harvex --port 1 list" nothing more is
    // offered.
    const std::pair<std::string, Set> cases[] = {
        {"frostwick-cli harvex ", {"list", "download", "clear", "clock"}},
        {"frostwick-cli harvex --port /dev/ttyUSB0 ", {"list", "download", "clear", "clock"}},
        {"frostwick-cli harvex --port 1 list ", {}},
        {"frostwick-cli db ", {"import", "usages"}},
        {"frostwick-cli db import --db sqlite:r.db ", {"m.sav"}},
        {"frostwick-cli report --type ",
         {"graph", "table", "both", "analysis", "certificate", "summary"}},
        {"frostwick-cli report --heading ", {}},
        {"frostwick-cli report m.sav --unit ", {"c", "f"}},
        {"frostwick-cli multigraph --unit ", {"sec", "min"}},
        {"frostwick-cli program --unit ", {"minute", "second"}},
        {"frostwick-cli export --as ", {"csv", "xlsx", "odt"}},
        {"frostwick-cli export --shape ", {"all", "daily", "extremes"}},
        {"frostwick-cli analyse --config ", {"profile.ini"}},
        {"frostwick-cli info ", {"m.sav"}},
        {"frostwick-cli convert ", {"completion", "m.sav", "notes.txt", "profile.ini"}},
        {"frostwick-cli help ",
         [] {
             Set s;
             for (const cli::VerbHelp& v : cli::verbHelps())
                 s.insert(std::string(v.name));
             return s;
         }()},
    };
    // "completion" is the script itself, in the same folder.
    for (const auto& [line, expected] : cases) {
        Set got = complete(line);
        // The completion script sits in the same folder, so it turns up in listings; it is dropped
        // unless the case expects every file.
        if (!expected.contains("completion")) got.erase("completion");
        EXPECT_EQ(got, expected) << line;
    }
    EXPECT_TRUE(complete("frostwick-cli monitor --").contains("--interval"));
    EXPECT_TRUE(complete("frostwick-cli harvex --").contains("--set"));
}

TEST_F(CliManual, ManualPageCoversEveryCommandOptionAndExitStatus) {
    std::ostringstream out;
    cli::printManual(out);
    const std::string page = out.str();
    // The page must open with the .TH line. In roff "\-" is an escaped hyphen, so the name reads
    // "FROSTWICK\-CLI".
    EXPECT_EQ(page.rfind(".TH FROSTWICK\\-CLI 1 " + std::string(kReleaseDate) + " \"Frostwick " +
                             kVersion + "\"",
                         0),
              0u);
    auto roff = [](const std::string& option) {
        // Every hyphen is escaped, so "--unit" must appear in bold as "\fB\-\-unit\fR".
        return std::regex_replace(option, std::regex("-"), "\\-");
    };
    for (const cli::VerbHelp& v : cli::verbHelps()) {
        EXPECT_NE(page.find("\n.SS " + std::string(v.name) + "\n"), std::string::npos) << v.name;
        // The search starts at the command's own subsection heading.
        const auto section = page.substr(page.find("\n.SS " + std::string(v.name) + "\n"));
        for (const std::string& option : tableOptions(v))
            EXPECT_NE(section.find("\\fB" + roff(option) + "\\fR"), std::string::npos)
                << v.name << " " << option;
    }
    // Statuses 0 to 5 each appear as a bold line, and 130 and 143 (128 plus SIGINT's 2 and
    // SIGTERM's 15) share one .BR line.
    for (const char* status :
         {".B 0\n", ".B 1\n", ".B 2\n", ".B 3\n", ".B 4\n", ".B 5\n", ".BR 130 \", \" 143\n"})
        EXPECT_NE(page.find(status), std::string::npos) << status;
    // The synopsis quotes nothing: no stray quote marks around options.
    EXPECT_EQ(page.find("SPEED\""), std::string::npos);

    const auto file = dir_.file("frostwick-cli.1");
    test::writeFileText(file, page);
    // Lint is run at warning level, and any output at all fails the test.
    const auto lint =
        test::runProcess({"/usr/bin/mandoc", "-Tlint", "-W", "warning", file.string()});
    EXPECT_EQ(lint.exitCode, 0) << lint.out << lint.err;
    EXPECT_EQ(lint.out + lint.err, "");
}

TEST(CliErrors, ABadCommandLineGetsOneLineAndWhereToLook) {
    struct Case {
        std::vector<std::string> args;
        std::string firstLine;
        std::string pointer;
    };
    const Case cases[] = {
        {{}, "frostwick-cli: no command given", "see frostwick-cli --help"},
        {{"frobnicate"}, "frostwick-cli: unknown command: frobnicate", "see frostwick-cli --help"},
        {{"export", "m.sav", "--bogus"},
         "frostwick-cli export: unknown option --bogus",
         "see frostwick-cli export --help"},
        {{"export"},
         "frostwick-cli export: no results file given",
         "see frostwick-cli export --help"},
        {{"db", "drop"}, "frostwick-cli db: give import or usages", "see frostwick-cli db --help"},
        {{"program", "--port", "sim", "--unit", "hour"},
         "frostwick-cli program: --unit is minute or second, not \"hour\"",
         "see frostwick-cli program --help"},
    };
    for (const Case& c : cases) {
        const auto r = runCli(c.args);
        // Every case exits with ExitUsage, prints nothing on stdout, and prints exactly the error
        // line and the pointer on stderr.
        EXPECT_EQ(r.status, cli::ExitUsage);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.firstLine + "\n" + c.pointer + "\n");
    }
    // --version prints the name and version on one line.
    EXPECT_EQ(runCli({"--version"}).out, "frostwick-cli " + std::string(kVersion) + "\n");
}

} // namespace
} // namespace fw
