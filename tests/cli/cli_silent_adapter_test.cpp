// A USB adapter that is still on the bus but no longer answers its control requests: the
// command's last line names the adapter and what to do, whether the adapter fell silent
// before the command or after the reader was found.
#include "cli/cli_device.h"
#include "emulators/ds2490_emulator.h"
#include "onewire/ds2490_link.h"
#include "sim/sim_network.h"

#include <gtest/gtest.h>

namespace fw::cli {
namespace {

using namespace fw::onewire;

TEST(CliSilentAdapter, TheFailureNamesTheAdapter) {
    for (const bool fromTheStart : {true, false}) {
        SCOPED_TRACE(fromTheStart ? "silent from the start" : "silent after the reader was found");
        auto net = std::make_shared<sim::SimNetwork>(1'700'000'000);
        net->addLogger(sim::Model::DS1922L);
        std::vector<std::unique_ptr<Link>> buses;
        std::vector<Ds2490Emulator*> emus;
        bool silent = fromTheStart;
        DeviceSession s;
        s.provider = std::make_shared<PortProvider>();
        s.provider->setDriver(PortTypeUsb, [&](int16_t n, const std::string&) {
            if (n != 0) return OpenedPort{};
            buses.push_back(net->makeLink());
            auto emu = std::make_unique<Ds2490Emulator>(*buses.back());
            emu->faults().controlsTimeOut = silent;
            emus.push_back(emu.get());
            return openDs2490Port(std::move(emu));
        });
        s.time = std::make_shared<VirtualTimers>();
        s.engine = std::make_unique<ReaderEngine>(s.provider, s.time);
        s.handlers.on(s.engine->events.onCommsStatus,
                      [&](const std::string& text) { s.lastStatus = text; });
        s.engine->bindDriver();
        s.engine->setCommPort(0);
        if (fromTheStart) {
            EXPECT_FALSE(s.start());
        } else {
            ASSERT_TRUE(s.start());
            EXPECT_TRUE(s.adapterFailure().empty());
            silent = true;
            for (auto* e : emus)
                e->faults().controlsTimeOut = true;
            EXPECT_TRUE(s.listLoggers().empty());
        }
        EXPECT_EQ(s.failureText(), "The USB 1-Wire adapter stopped answering; unplug it and "
                                   "plug it in again. Port: usb:0");
        s.engine->stopCommunicating(true);
        s.engine.reset(); // the links go before the buses behind them
    }
}

} // namespace
} // namespace fw::cli
