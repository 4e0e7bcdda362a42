#pragma once
// A reader engine on the simulated network in virtual time: the engine's timer, its waits and
// the network clock all follow one VirtualTimers clock, so minutes of engine life run in
// milliseconds.

#include "emulators/device_bench.h"
#include "reader/engine_timer.h"
#include "reader/reader_engine.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace fw::test {

struct ReaderRig {
    DeviceBench bench;
    std::shared_ptr<VirtualTimers> time = std::make_shared<VirtualTimers>();
    ReaderEngine engine{bench.provider, time};
    std::vector<std::string> statuses;

    ReaderRig() {
        bench.connect(engine);
        auto net = bench.net;
        auto t = time;
        engine.sleep = [t](int ms) { t->sleep(ms); };
        time->onTimePassed = [net](uint64_t ms) { net->advance(double(ms) / 1000.0); };
        handlers.on(engine.events.onCommsStatus,
                    [this](const std::string& s) { statuses.push_back(s); });
        engine.events.busTimeSource = [net] { return net->busTimeMicros(); };
    }

    // Starts the engine and runs it until it waits for a logger.
    void start() {
        engine.startCommunicating();
        time->advance(100);
    }

    bool saw(const std::string& text) const {
        return std::find(statuses.begin(), statuses.end(), text) != statuses.end();
    }
    int count(const std::string& text) const {
        return int(std::count(statuses.begin(), statuses.end(), text));
    }
    int countPrefix(const std::string& prefix) const {
        return int(std::count_if(statuses.begin(), statuses.end(),
                                 [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
    }

    // A logger with a description whose sensor reads `tempC`: idle, or with a running mission
    // (alarm limits 2 to 8 °C) whose last sample is `tempC`.
    static sim::SimLogger* addWatchedLogger(sim::SimNetwork& net, sim::Model model,
                                            const std::string& description, double tempC,
                                            bool running) {
        auto* l = net.addLogger(model);
        l->writeDescription(description);
        l->profile().baseC = tempC;
        if (!running) return l;
        sim::MissionSetup m;
        m.rateSeconds = 600;
        m.start = int64_t(net.now()) - 600 * 3;
        m.temperaturesC = {5.0, 5.0, 5.0, tempC};
        m.lowLimitC = 2.0;
        m.highLimitC = 8.0;
        l->recordMission(m, int64_t(net.now()));
        return l;
    }

    // A stopped mission with `samples` readings (DS1921: 10-minute rate).
    static void recordStopped(sim::SimLogger& logger, int samples, bool rollover = false) {
        sim::MissionSetup m;
        m.start = int64_t(benchStart()) - 86400 * 30;
        m.rateSeconds = 600;
        m.running = false;
        m.rollover = rollover;
        m.samples = samples;
        for (int i = 0; i < samples; ++i)
            m.temperaturesC.push_back(2.0 + (i % 13) * 0.5);
        logger.recordMission(m, int64_t(benchStart()));
    }

    // The rig's listeners and those a test adds; they end before the engine.
    Subscriptions handlers;
};

} // namespace fw::test
