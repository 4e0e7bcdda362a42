// A logger's description as every command shows it: the same text everywhere, UTF-8, and
// never a control character that could move a terminal, colour it or start a line of its own.
#include "cli/cli.h"
#include "cli_run.h"
#include "core/display_text.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

using namespace fw;

namespace {

using test::CliRun;
using test::runCli;

constexpr const char* Registration = "5800000403020141";

// Lines of the output that are not fit to show as they are: control characters other than the
// line ends and the tabs between a label and its value, or bytes that are not UTF-8.
std::vector<std::string> rawLines(const std::string& output) {
    std::vector<std::string> bad;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        std::string withoutTabs = line;
        std::erase(withoutTabs, '\t');
        if (displayText(line) != withoutTabs) bad.push_back(line);
    }
    return bad;
}

std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct CliLoggerTextTest : ::testing::Test {
    test::TempDir dir;
    std::optional<std::string> savedDataHome;

    void SetUp() override {
        if (const char* old = std::getenv("XDG_DATA_HOME")) savedDataHome = old;
        setenv("XDG_DATA_HOME", dir.path().c_str(), 1); // the default memory structure
    }
    void TearDown() override {
        if (savedDataHome)
            setenv("XDG_DATA_HOME", savedDataHome->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }
    // A running DS1922L whose page 0 holds `description` (JSON text).
    std::string network(const std::string& description) {
        const auto path = dir.file("net.json");
        std::ofstream(path) << R"({ "clock": "2026-12-01T08:00:00", "loggers": [
            { "model": "DS1922L", "registration": ")"
                            << Registration << R"(", "description": )" << description << R"(,
              "mission": { "start": "2026-12-01T07:00:00", "rate_minutes": 10,
                           "temperatures_c": [5, 5, 5, 5, 5, 5] } } ] })";
        return "sim:" + path.string();
    }
};

} // namespace

TEST_F(CliLoggerTextTest, EveryOutputShowsTheSameCleanDescription) {
    const std::pair<const char*, const char*> cases[] = {
        {R"("\u001b[31mRED\u001b[0m\u001b]0;title\u0007")", "[31mRED[0m]0;title"},
        {R"("F\r\n5800000000000099  DS1922L  5")", "F5800000000000099  DS1922L  5"},
        {R"("Café Ærø 5°C\t\u0085\u2028x")", "Café Ærø 5°Cx"},
    };
    for (const auto& [description, shown] : cases) {
        SCOPED_TRACE(shown);
        const std::string port = network(description);

        const CliRun scan = runCli({"scan", "--port", port});
        ASSERT_EQ(scan.status, 0) << scan.err;
        EXPECT_NE(scan.out.find(shown), std::string::npos) << scan.out;
        EXPECT_EQ(std::count(scan.out.begin(), scan.out.end(), '\n'), 1) << scan.out;
        EXPECT_EQ(rawLines(scan.out), std::vector<std::string>{});
        const CliRun scanJson = runCli({"scan", "--port", port, "--json"});
        EXPECT_EQ(nlohmann::json::parse(scanJson.out)["description"], shown) << scanJson.out;

        const auto metrics = dir.file("metrics.prom");
        const CliRun monitor =
            runCli({"monitor", "--port", port, "--once", "--metrics", metrics.string()});
        EXPECT_NE(monitor.out.find(std::string("  ") + shown + "\n"), std::string::npos)
            << monitor.out;
        EXPECT_EQ(rawLines(monitor.out), std::vector<std::string>{});
        EXPECT_EQ(rawLines(readAll(metrics)), std::vector<std::string>{});
        const CliRun monitorJson = runCli({"monitor", "--port", port, "--once", "--json"});
        EXPECT_EQ(nlohmann::json::parse(monitorJson.out)["loggers"][0]["description"], shown)
            << monitorJson.out;

        const std::string sav = dir.file("fridge.sav").string();
        ASSERT_EQ(runCli({"download", "--port", port, "-o", sav}).status, 0);
        const CliRun info = runCli({"info", sav});
        ASSERT_EQ(info.status, 0) << info.err;
        EXPECT_NE(info.out.find(shown), std::string::npos) << info.out;
        EXPECT_EQ(rawLines(info.out), std::vector<std::string>{});
        const CliRun infoJson = runCli({"info", sav, "--json"});
        EXPECT_EQ(nlohmann::json::parse(infoJson.out)["description"], shown) << infoJson.out;
    }
}
