// frostwick-cli, run as the built program, on what an outside probe tried: files of a results
// file's size that are no logger's record, clashing and long output names, and signals at the
// wrong moment.

#include "cli/cli_interrupt.h"
#include "cli/cli_run.h"
#include "core/atomic_file.h"
#include "core/date_time.h"
#include "support/results_file_builder.h"
#include "support/run_process.h"
#include "support/temp_dir.h"
#include "thermochron/models.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fw {
namespace {

using test::ResultsFileBuilder;
using test::TempDir;

test::ProcessResult cli(std::vector<std::string> args) {
    return test::runCliProgram(std::move(args));
}

ResultsFileBuilder ds1921() {
    auto b = ResultsFileBuilder::forModel(model::DS1921G);
    auto& s = b.state();
    s.missionCount = s.lastMissionCount = 3;
    s.sampleRate = 10;
    s.missionStartDate = *encodeDateTime(CivilDateTime{2024, 3, 12, 23, 55, 0, 0});
    b.log({88, 90, 92});
    return b;
}

class CliFileSafety : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_DATA_HOME", settings_.path().c_str(), 1); }
    void TearDown() override { unsetenv("XDG_DATA_HOME"); }
    TempDir settings_;
    TempDir dir_;
};

// Bytes of a results file's size are refused by every command that reads one, with exit 2
// and the reason, unless they hold a logger's registration number and mission values.
TEST_F(CliFileSafety, RecordsNoLoggerWroteAreRefused) {
    std::mt19937 random(31);
    std::vector<uint8_t> noise(Ds1922State::Size);
    for (auto& b : noise)
        b = uint8_t(random());
    auto badCrc = ds1921();
    auto rom = badCrc.registrationBytes();
    rom[7] ^= 0x5A;
    badCrc.registration(rom, true);
    auto otherFamily = ds1921();
    otherFamily.registration(test::registrationBytes(0x41, {1, 2, 3, 4, 5, 6}));
    auto badRate = ResultsFileBuilder::forModel(model::DS1923);
    badRate.big().sampleRate = -237435160;
    auto badDelay = ds1921();
    badDelay.state().missionDelay = 70000;
    auto badCollector = ResultsFileBuilder::forModel(model::DS1921G, ResultsLayout::Harvex);
    auto collectorRom = badCollector.registrationBytes();
    collectorRom[7] ^= 1;
    badCollector.registration(collectorRom, true);

    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* why;
    } files[] = {
        {"zeros.sav", std::vector<uint8_t>(Ds1921State::Size), "not a Thermochron's"},
        {"noise.sav", noise, "This is not a results file."},
        {"crc.sav", badCrc.bytes(), "registration number is damaged"},
        {"family.sav", otherFamily.bytes(), "not a Thermochron's"},
        {"rate.sav", badRate.bytes(), "sample rate -237435160"},
        {"delay.sav", badDelay.bytes(), "mission delay 70000"},
        {"collector.sav", badCollector.bytes(), "registration number is damaged"},
    };
    const std::string good = ds1921().writeIn(dir_, "good.sav").string();
    for (const auto& f : files) {
        const std::string file = dir_.file(f.name).string();
        test::writeFileBytes(file, f.bytes);
        const std::vector<std::vector<std::string>> commands = {
            {"info", file},
            {"export", file},
            {"convert", file},
            {"stats", file},
            {"daily", file},
            {"haccp", file, "--test", "storage"},
            {"analyse", file},
            {"multigraph", file, good},
            {"graph", file, "-o", dir_.file("g.png").string()},
            {"report", file, "-o", dir_.file("r.pdf").string()},
        };
        for (const auto& command : commands) {
            SCOPED_TRACE(command[0] + " " + f.name);
            const auto r = cli(command);
            EXPECT_EQ(r.exitCode, 2) << r.err;
            EXPECT_NE(r.err.find("This is not a results file."), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(f.why), std::string::npos) << r.err;
        }
    }
    EXPECT_EQ(cli({"info", good}).exitCode, 0);
    for (const char* made : {"zeros.csv", "crc.csv", "g.png", "r.pdf"})
        EXPECT_FALSE(std::filesystem::exists(dir_.file(made))) << made;
}

// Only the final ".sav" is replaced, and two inputs that would write one file are both
// refused: nothing is replaced silently.
TEST_F(CliFileSafety, ConvertNamesAndClashes) {
    for (const char* name : {"a.sav.sav", "a.csv.sav", "Fridge.SAVED.sav", "x.sav", "x.SAV"})
        ds1921().writeIn(dir_, name);
    const auto r = cli({"convert", dir_.path().string()});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("x.csv would also be written from"), std::string::npos) << r.err;
    EXPECT_EQ(dir_.entries(),
              (std::vector<std::string>{"Fridge.SAVED.csv", "Fridge.SAVED.sav", "a.csv.csv",
                                        "a.csv.sav", "a.sav.csv", "a.sav.sav", "x.SAV", "x.sav"}));
    // One file named twice is converted once, and is no clash.
    const std::string a = dir_.file("a.sav.sav").string();
    const auto twice = cli({"convert", a, dir_.path().string() + "/./a.sav.sav"});
    EXPECT_EQ(twice.exitCode, 0) << twice.err;
    EXPECT_EQ(twice.out, dir_.file("a.sav.csv").string() + "\n");
}

// Output names up to the longest a file name may be are written, with no temporary file left.
TEST_F(CliFileSafety, LongOutputNames) {
    const std::string good = ds1921().writeIn(dir_, "good.sav").string();
    const std::string stem(251, 'n');
    const struct {
        std::vector<std::string> args;
        std::string written;
    } cases[] = {
        {{"export", good, "-o", dir_.file(stem + ".csv").string()}, stem + ".csv"},
        {{"export", good, "-o", dir_.file(stem + ".txt").string()}, stem + ".txt"},
        {{"export", good, "-o", dir_.file(stem.substr(4) + ".xlsx").string()},
         stem.substr(4) + ".xlsx"},
        {{"export", good, "-o", dir_.file(stem + ".odt").string()}, stem + ".odt"},
        {{"convert", ds1921().writeIn(dir_, stem + ".sav").string()}, stem + ".csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.written.substr(c.written.size() - 5));
        const auto r = cli(c.args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(std::filesystem::is_regular_file(dir_.file(c.written)));
        for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
            EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
    }
}

// SIGINT and SIGTERM while a file is being written: the temporary file goes, the target is
// never touched, and the program ends as the signal says.
TEST_F(CliFileSafety, SignalRemovesTheTemporaryFile) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        TempDir dir;
        test::writeFileText(dir.file("T.xlsx"), "before");
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            cli::removeTemporaryFilesOnSignal();
            TemporaryFile temporary(dir.file("T.xlsx"));
            [[maybe_unused]] const auto n = ::write(temporary.fd(), "half", 4);
            const char c = temporary.created() ? 'y' : 'n';
            [[maybe_unused]] const auto m = ::write(ready[1], &c, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char c = 0;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        EXPECT_EQ(c, 'y');
        EXPECT_EQ(dir.entries().size(), 2u);
        ::kill(child, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"T.xlsx"});
        EXPECT_EQ(test::readFileText(dir.file("T.xlsx")), "before");
    }
}

// A signal before the download has even opened its port (here: while the network file, a
// pipe, is being read) is noted like one during the download: exit 128 + the signal.
TEST_F(CliFileSafety, SignalWhileADownloadStartsIsNoted) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        TempDir dir;
        const auto fifo = dir.file("network.json");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const auto sav = dir.file("out.sav");
        const auto r = test::runProcess(
            {FW_CLI_PATH, "download", "--port", "sim:" + fifo.string(), "-o", sav.string()}, {},
            [&](int pid) {
                // The pipe opens for writing once the program has opened it to read.
                int fd = -1;
                for (int tries = 0; fd < 0 && tries < 3000; ++tries) {
                    fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                    if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                ::fcntl(fd, F_SETFL, 0);
                ::kill(pid, signal);
                const std::string network = R"({"loggers":[{"model":"DS1921G"}]})";
                [[maybe_unused]] const auto n = ::write(fd, network.data(), network.size());
                ::close(fd);
            });
        EXPECT_EQ(r.exitCode, 128 + signal) << r.err; // 130, 143
        EXPECT_FALSE(std::filesystem::exists(sav));
    }
}

} // namespace
} // namespace fw
