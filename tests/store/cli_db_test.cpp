// frostwick-cli's database commands, run as the program is run: download --db, db import and
// db usages against a SQLite file and the test PostgreSQL server.

#include "store/test_database.h"
#include "support/run_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

namespace fw {
namespace {

using test::Backend;

test::ProcessResult cli(std::vector<std::string> args) {
    args.insert(args.begin(), FW_CLI_PATH);
    return test::runProcess(args);
}

std::vector<nlohmann::json> jsonLines(const std::string& text) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(nlohmann::json::parse(line));
    return lines;
}

class CliDbTest : public ::testing::TestWithParam<Backend> {};

TEST_P(CliDbTest, DownloadImportAndList) {
    test::TestDatabase store(GetParam());
    if (!store.available()) GTEST_SKIP() << "no PostgreSQL server";
    if (!store.password().empty()) ::setenv("PGPASSWORD", store.password().c_str(), 1);
    test::TempDir dir;
    const std::string sav = dir.file("fridge.sav").string();
    auto r = cli({"download", "--port", "sim:" FW_TEST_DATA_DIR "/sim/vaccine_fridge.json", "-o",
                  sav, "--db", store.address()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Stored"), std::string::npos) << r.out;

    r = cli({"db", "import", "--db", store.address(), sav, sav});
    ASSERT_EQ(r.exitCode, 0) << r.err;

    // With --json, standard output holds the download's one object and nothing else.
    r = cli({"download", "--port", "sim:" FW_TEST_DATA_DIR "/sim/vaccine_fridge.json", "-o",
             dir.file("again.sav").string(), "--db", store.address(), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto summary = nlohmann::json::parse(r.out);
    EXPECT_TRUE(summary.contains("bus_time_ms")) << r.out;

    r = cli({"db", "usages", "--db", store.address(), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto usages = jsonLines(r.out);
    ASSERT_EQ(usages.size(), 1u) << r.out;
    const auto& u = usages[0];
    EXPECT_EQ(u["files"], 2); // a file registered again is not registered twice
    EXPECT_GT(u["readings"].get<int>(), 0);
    EXPECT_EQ(u["running"], false); // the logger's mission had stopped
    EXPECT_NE(u["end_date"], "");
    EXPECT_EQ(u["start_date"], "2026-12-01T08:00:00"); // the mission's start, ISO 8601
    for (const char* key : {"usage_id", "serial_number", "customer_id", "start_date", "end_date",
                            "user_1", "user_2", "user_3", "user_4"})
        EXPECT_TRUE(u.contains(key)) << key;

    r = cli({"db", "usages", "--db", store.address(), "--serial", u["serial_number"]});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find(u["serial_number"].get<std::string>()), std::string::npos);
    r = cli({"db", "usages", "--db", store.address(), "--serial", "0000000000000000", "--json"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    ::unsetenv("PGPASSWORD");
}

// With a results database in use, the audit trail is its table: the same entries and chain as
// the file's, listed and verified from there, and an entry changed or removed in the table
// breaks the chain where it was.
TEST_P(CliDbTest, TheAuditTrailIsKeptInTheDatabaseInUse) {
    test::TestDatabase store(GetParam());
    if (!store.available()) GTEST_SKIP() << "no PostgreSQL server";
    if (!store.password().empty()) ::setenv("PGPASSWORD", store.password().c_str(), 1);
    test::TempDir data, config;
    const auto saved = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto savedData = saved("XDG_DATA_HOME"), savedConfig = saved("XDG_CONFIG_HOME");
    ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    std::filesystem::create_directories(config.file("frostwick"));
    test::writeFileText(config.file("frostwick/frostwick.ini"),
                        "[FormControl]\nUseDatabase=1\nDatabaseName=" + store.address() + "\n");
    const std::string net = "sim:" FW_TEST_DATA_DIR "/sim/vaccine_fridge.json";
    for (const char* name : {"a.sav", "b.sav", "c.sav"}) {
        const auto r = cli({"download", "--port", net, "-o", data.file(name).string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
    }
    EXPECT_FALSE(std::filesystem::exists(data.file("frostwick/audit.log")))
        << "the trail is the database's";
    EXPECT_EQ(store.scalar("SELECT COUNT(*) FROM AuditTrailTbl"), "3");
    auto r = cli({"audit", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto trail = nlohmann::json::parse(r.out);
    ASSERT_EQ(trail.size(), 3u);
    EXPECT_EQ(trail[2]["action"], "download");
    EXPECT_EQ(trail[2]["prev_hash"], trail[1]["hash"]);
    EXPECT_EQ(cli({"audit", "verify"}).exitCode, 0);
    // A file whose seal file is gone is verified from its download's entry in the table.
    std::filesystem::remove(data.file("a.sav.seal"));
    EXPECT_EQ(cli({"verify", data.file("a.sav").string()}).exitCode, 0);

    store.execute("UPDATE AuditTrailTbl SET Entry = REPLACE(Entry, 'download', 'downloaf') "
                  "WHERE Seq = 2");
    r = cli({"audit", "verify"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("(entry 2)"), std::string::npos) << r.out;
    store.execute("DELETE FROM AuditTrailTbl WHERE Seq = 2");
    r = cli({"audit", "verify"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("(entry 3)"), std::string::npos) << r.out;

    for (const auto& [name, value] :
         {std::pair{"XDG_DATA_HOME", savedData}, std::pair{"XDG_CONFIG_HOME", savedConfig}}) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ::unsetenv("PGPASSWORD");
}

INSTANTIATE_TEST_SUITE_P(Backends, CliDbTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) { return test::backendName(info.param); });

// Downloads into one SQLite file at the same time wait for each other: every one stores its
// file, each keeps its results file, and one usage holds them all.
TEST(CliDb, ConcurrentDownloadsIntoOneFileWaitForEachOther) {
    test::TempDir dir;
    const std::string db = "sqlite:" + dir.file("shared.db").string();
    constexpr int Runs = 12;
    const auto numbered = [](std::string name, int i, const char* suffix) {
        name += std::to_string(i);
        name += suffix;
        return name;
    };
    std::string script;
    for (int i = 0; i < Runs; ++i) {
        script += "\"$0\" download --port sim:" FW_TEST_DATA_DIR "/sim/vaccine_fridge.json -o ";
        script += dir.file(numbered("f", i, ".sav")).string();
        script += " --db ";
        script += db;
        script += " >/dev/null 2>";
        script += dir.file(numbered("err", i, "")).string();
        script += " & ";
    }
    script += "failed=0; for job in $(jobs -p); do wait $job || failed=$((failed+1)); done; "
              "echo $failed";
    const auto r = test::runProcess({"/bin/bash", "-c", script, FW_CLI_PATH});
    std::string said;
    for (int i = 0; i < Runs; ++i) {
        EXPECT_TRUE(std::filesystem::exists(dir.file(numbered("f", i, ".sav")))) << i;
        std::ifstream err(dir.file(numbered("err", i, "")));
        said.append(std::istreambuf_iterator<char>(err), {});
    }
    EXPECT_EQ(r.out, "0\n") << r.err << said;
    const auto list = cli({"db", "usages", "--db", db, "--json"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    const auto usages = jsonLines(list.out);
    ASSERT_EQ(usages.size(), 1u) << list.out;
    EXPECT_EQ(usages[0]["files"], Runs);
}

TEST(CliDb, BadCommandLinesAndDatabases) {
    test::TempDir dir;
    test::writeFileText(dir.file("notes.db"), "not a database");
    test::writeFileText(dir.file("notes.sav"), "not a results file");
    const std::string notes = "sqlite:" + dir.file("notes.db").string();
    const std::string good = "sqlite:" + dir.file("good.db").string();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string says;
    };
    const Case cases[] = {
        {{"db"}, 1, "import or usages"},
        {{"db", "usages"}, 1, "--db"},
        {{"db", "import", "--db", good}, 1, "no results file"},
        {{"db", "usages", "--db"}, 1, "needs a value"},
        {{"db", "usages", "--db", notes}, 4, "not a database"},
        {{"db", "usages", "--db", "sqlite:a\nb"}, 4, "line break"},
        {{"db", "import", "--db", good, dir.file("notes.sav").string()}, 2, ""},
        {{"download", "--port", "sim", "-o", dir.file("x.sav").string(), "--db"}, 1, "--db"},
    };
    for (const Case& c : cases) {
        const auto r = cli(c.args);
        EXPECT_EQ(r.exitCode, c.status) << c.args.back() << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    // A database that cannot be written: the downloaded file is kept, exit 4.
    const auto r =
        cli({"download", "--port", "sim", "-o", dir.file("kept.sav").string(), "--db", notes});
    EXPECT_EQ(r.exitCode, 4) << r.err;
    EXPECT_TRUE(std::filesystem::exists(dir.file("kept.sav")));
}

} // namespace
} // namespace fw
