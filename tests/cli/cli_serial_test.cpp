// frostwick-cli download through a serial adapter: the emulated DS2480B on a
// pseudo-terminal in front of a simulated network, named by its device node.
#include "cli/cli.h"
#include "emulators/ds2480b_emulator.h"
#include "sim/sim_network.h"
#include "sim/sim_time.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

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
