// frostwick-cli download through a serial adapter: the emulated DS2480B on a
// pseudo-terminal in front of a simulated network, named by its device node; and the tool
// stopped by a signal in the middle of a slow download.
#include "cli/cli.h"
#include "emulators/ds2480b_emulator.h"
#include "sim/sim_network.h"
#include "sim/sim_time.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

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

// The download's figures are what went over the bus: the adapter's own network counted the
// same time and bytes, the search and every reset included.
TEST(CliSerialTest, BusFiguresAreTheAdaptersOwn) {
    auto net =
        std::make_shared<sim::SimNetwork>(double(sim::secondsFromCivil({2026, 12, 1, 8, 0, 0})));
    auto* logger = net->addLogger(sim::Model::DS1923);
    net->addLogger(sim::Model::DS1922L);
    sim::MissionSetup m;
    m.rateSeconds = 60;
    m.start = int64_t(net->now()) - 120 * m.rateSeconds - 30;
    m.temperaturesC.assign(120, 4.5);
    m.humiditiesRh.assign(120, 55.0);
    ASSERT_EQ(logger->recordMission(m, int64_t(net->now())), "");
    auto link = net->makeLink();
    onewire::Ds2480bEmulator emu(*link, {.maxBaud = 115200, .pace = false});
    ASSERT_TRUE(emu.start());
    test::TempDir dir;
    const onewire::BusStats before = net->busStats();
    std::ostringstream out, err;
    const std::vector<std::string> download{"download",
                                            "--port",
                                            emu.devicePath(),
                                            "--device",
                                            logger->registrationText(),
                                            "-o",
                                            dir.file("h.sav").string(),
                                            "--json"};
    ASSERT_EQ(cli::run(download, out, err), 0) << err.str();
    emu.stop();
    const onewire::BusStats& after = net->busStats();
    const auto j = nlohmann::json::parse(out.str());
    EXPECT_EQ(j["bytes"].get<long long>(), after.bytes - before.bytes) << out.str();
    // A pseudo-terminal carries no break, so the adapter set-ups' timing byte (and its check
    // bit) reach the emulated bus as a reset and a slot: a little more than the download's.
    const double adapterMs = double(after.nanos - before.nanos) / 1e6;
    EXPECT_LE(j["bus_time_ms"].get<double>(), adapterMs + 0.05) << out.str();
    EXPECT_GE(j["bus_time_ms"].get<double>(), adapterMs * 0.95) << out.str();
    EXPECT_GT(j["bus_time_ms"].get<double>(), 100.0); // the whole command, not 19 ms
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
