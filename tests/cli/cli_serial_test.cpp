// frostwick-cli download through a serial adapter: the emulated DS2480B on a
// pseudo-terminal in front of a simulated network, named by its device node; and the tool
// stopped by a signal in the middle of a slow download.
#include "cli/cli.h"
#include "emulators/ds2480b_emulator.h"
#include "reader/logger_family.h"
#include "sim/sim_network.h"
#include "sim/sim_time.h"
#include "support/run_process.h"
#include "support/temp_dir.h"
#include "thermochron/results_file.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <sys/wait.h>
#include <thread>

using namespace fw;

TEST(CliSerialTest, DownloadThroughThePtyAdapter) {
    auto net =
        std::make_shared<sim::SimNetwork>(double(sim::secondsFromCivil({2026, 12, 1, 8, 0, 0})));
    auto* logger = net->addLogger(sim::Model::DS1921G);
    sim::MissionSetup m;
    m.start = int64_t(net->now()) - 6 * 3600;
    m.rateSeconds = 600;
    m.temperaturesC = {3.0, 3.5, 4.0, 4.5, 5.0};
    ASSERT_EQ(logger->recordMission(m, int64_t(net->now())), "");
    auto link = net->makeLink();
    onewire::Ds2480bEmulator emu(*link, {.maxBaud = 115200, .pace = false});
    ASSERT_TRUE(emu.start());
    test::TempDir dir;
    const auto sav = dir.file("serial.sav");

    std::ostringstream out, err;
    const std::vector<std::string> download{"download", "--port", emu.devicePath(), "-o",
                                            sav.string()};
    ASSERT_EQ(cli::run(download, out, err), 0) << err.str();
    EXPECT_NE(out.str().find("Downloaded " + logger->registrationText()), std::string::npos);
    EXPECT_EQ(std::filesystem::file_size(sav), 19728u);
    // (Each further run opens the port with a break, which a pseudo-terminal cannot carry;
    // the engine tests over the pty wire the emulator's break observer instead.)

    emu.stop();
}

// A network of four loggers behind the pty DS2480B, the first one holding a stopped DS1923
// mission of 120 temperature and humidity samples; download() runs the command on it.
struct FourLoggers {
    explicit FourLoggers(std::vector<sim::Model> others = {sim::Model::DS1922L, sim::Model::DS1921G,
                                                           sim::Model::DS1922T}) {
        logger = net->addLogger(sim::Model::DS1923);
        for (const sim::Model m : others)
            loggers.push_back(net->addLogger(m));
        loggers.insert(loggers.begin(), logger);
        sim::MissionSetup m;
        m.rateSeconds = 60;
        m.start = int64_t(net->now()) - 120 * m.rateSeconds - 30;
        m.running = false;
        m.samples = 120;
        m.logHumidity = true;
        m.temperaturesC.assign(120, 4.5);
        m.humiditiesRh.assign(120, 55.0);
        EXPECT_EQ(logger->recordMission(m, int64_t(net->now())), "");
    }
    // Runs `download --json` with `args`; the JSON it wrote (null when it failed).
    nlohmann::json download(std::vector<std::string> args) {
        onewire::Ds2480bEmulator emu(*link, {.maxBaud = 115200, .pace = false});
        EXPECT_TRUE(emu.start());
        args.insert(args.begin(), {"download", "--port", emu.devicePath(), "-o",
                                   dir.file("d.sav").string(), "--json"});
        std::ostringstream out, err;
        const int status = cli::run(args, out, err);
        emu.stop();
        EXPECT_EQ(status, 0) << err.str();
        return status == 0 ? nlohmann::json::parse(out.str()) : nlohmann::json{};
    }
    // Pages every logger sent, Search ROM commands each one received (the most of them).
    long pagesSent() const {
        long n = 0;
        for (const auto* l : loggers)
            n += l->pageReads();
        return n;
    }
    long mostSearches() const {
        long n = 0;
        for (const auto* l : loggers)
            n = std::max(n, l->searchRoms());
        return n;
    }
    // The pages a faithful file of the downloaded mission needs.
    int planPages() {
        ThermochronImages images;
        EXPECT_TRUE(ResultsFile{}.load(dir.file("d.sav"), images).loaded());
        return loggerFamily(images.familyCode).pagePlan(images).pages();
    }

    std::shared_ptr<sim::SimNetwork> net =
        std::make_shared<sim::SimNetwork>(double(sim::secondsFromCivil({2026, 12, 1, 8, 0, 0})));
    std::unique_ptr<onewire::Link> link = net->makeLink();
    sim::SimLogger* logger = nullptr;
    std::vector<sim::SimLogger*> loggers;
    test::TempDir dir;
};

// The download's figures are what went over the bus: the adapter's own network counted the
// same time and bytes (every reset, the set-up's check bit and every slot), and the same pages.
TEST(CliSerialTest, BusFiguresAreTheAdaptersOwn) {
    const struct {
        const char* speed;
        int crcErrors;
    } cases[] = {{"standard", 0}, {"auto", 0}, {"standard", 2}, {"auto", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.speed) + " " + std::to_string(c.crcErrors));
        const int crcErrors = c.crcErrors;
        FourLoggers rig;
        // The 25th page sent (a log page) comes with a bad CRC, as many times in a row.
        rig.logger->faults().crcErrorOnRead = crcErrors > 0 ? 25 : 0;
        rig.logger->faults().crcErrorRepeat = crcErrors;
        const auto j =
            rig.download({"--device", rig.logger->registrationText(), "--speed", c.speed});
        ASSERT_FALSE(j.is_null());
        const onewire::BusStats& adapter = rig.net->busStats();
        EXPECT_EQ(j["bytes"].get<long long>(), adapter.bytes) << j;
        EXPECT_NEAR(j["bus_time_ms"].get<double>(), double(adapter.nanos) / 1e6, 0.05) << j;
        // The whole command, not 19 ms.
        EXPECT_GT(j["bus_time_ms"].get<double>(), j["speed"] == "standard" ? 500.0 : 70.0) << j;
        EXPECT_EQ(j["pages_read"].get<long>(), rig.pagesSent()) << j;
        EXPECT_EQ(j["retries"].get<long>(), crcErrors) << j;
    }
}

// With --device the logger is addressed with Match ROM: no device hears a Search ROM, and
// the register pages come with the first stretch only (the pages of the plan, then the clock
// page once more). Without --device the network is searched once at most.
TEST(CliSerialTest, DownloadFindsItsLoggerWithoutSearchingTwice) {
    {
        FourLoggers rig;
        const auto j = rig.download({"--device", rig.logger->registrationText()});
        ASSERT_FALSE(j.is_null());
        EXPECT_EQ(rig.mostSearches(), 0);
        EXPECT_EQ(rig.logger->pageReads(), rig.planPages() + 1);
        EXPECT_EQ(rig.pagesSent(), rig.logger->pageReads());
        EXPECT_GT(rig.logger->matchRoms(), 0);
    }
    for (const std::string speed : {"auto", "standard"}) {
        SCOPED_TRACE(speed);
        // No DS1921 (which would be taken first): the DS1923 or one of the others.
        FourLoggers rig({sim::Model::DS1922L, sim::Model::DS1922E, sim::Model::DS1922T});
        const auto j = rig.download({"--speed", speed});
        ASSERT_FALSE(j.is_null());
        EXPECT_LE(rig.mostSearches(), long(rig.loggers.size()));
        EXPECT_EQ(rig.pagesSent(), rig.planPages() + 1);
    }
}

// A logger named with --device that is not on the network: found by nobody, nothing written.
TEST(CliSerialTest, NamedLoggerMissingFromTheNetwork) {
    FourLoggers rig;
    onewire::Ds2480bEmulator emu(*rig.link, {.maxBaud = 115200, .pace = false});
    ASSERT_TRUE(emu.start());
    const auto sav = rig.dir.file("none.sav");
    std::ostringstream out, err;
    const std::vector<std::string> download{
        "download", "--port", emu.devicePath(), "--device", "5800000403020141", "-o", sav.string()};
    EXPECT_EQ(cli::run(download, out, err), 3);
    emu.stop();
    EXPECT_NE(err.str().find("5800000403020141"), std::string::npos) << err.str();
    EXPECT_FALSE(std::filesystem::exists(sav));
    EXPECT_EQ(rig.mostSearches(), 0);
}

// Ctrl+C or SIGTERM in the middle of a download over a slow line: the tool ends by itself with
// 128 + the signal's number, the download put back and nothing written (no results file, no
// temporary file beside it).
TEST(CliSerialTest, SignalDuringADownloadEndsItCleanly) {
    const struct {
        int signal;
        int exitStatus;
    } cases[] = {{SIGINT, 130}, {SIGTERM, 143}};
    for (const auto& c : cases) {
        SCOPED_TRACE(strsignal(c.signal));
        auto net = std::make_shared<sim::SimNetwork>(
            double(sim::secondsFromCivil({2026, 12, 1, 8, 0, 0})));
        auto* logger = net->addLogger(sim::Model::DS1922L);
        sim::MissionSetup m;
        m.start = int64_t(net->now()) - 8192 * 600 - 60;
        m.rateSeconds = 600;
        m.temperaturesC.assign(8192, 4.5); // a full log: every log page is read
        ASSERT_EQ(logger->recordMission(m, int64_t(net->now())), "");
        auto link = net->makeLink();
        // Every byte at 9,600 bit/s: a full DS1922L download takes about ten seconds.
        onewire::Ds2480bEmulator emu(*link, {.maxBaud = 115200, .pace = true, .paceBaud = 9600});
        ASSERT_TRUE(emu.start());
        test::TempDir dir;
        const auto sav = dir.file("slow.sav");

        bool stillRunning = false;
        const auto r = test::runProcess(
            {FW_CLI_PATH, "download", "--port", emu.devicePath(), "-o", sav.string()}, {},
            [&](int pid) {
                // Opening, the search and the register read come to some 1,500 bytes; the
                // download's pages follow at some 60 bytes each.
                for (int waited = 0; emu.bytesIn() < 5000 && waited < 30000; waited += 20)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                siginfo_t info{};
                stillRunning =
                    ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                    info.si_pid == 0;
                ::kill(pid, c.signal);
            });
        ASSERT_TRUE(stillRunning) << r.err;
        EXPECT_EQ(r.exitCode, c.exitStatus) << r.err;
        // Stopped in the middle of the download's pages.
        int done = 0, total = 0;
        ASSERT_EQ(std::sscanf(r.err.c_str(), "frostwick-cli: download interrupted after %d of %d",
                              &done, &total),
                  2)
            << r.err;
        EXPECT_GT(done, 0);
        EXPECT_LT(done, total);
        EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << r.err;
        emu.stop();
    }
}
