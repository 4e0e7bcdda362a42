#pragma once
// What the download benchmarks share: the thread's CPU clock, a simulated logger with a full,
// rolled-over log, and one whole download through the reader engine in virtual time.

#include "onewire/bus_timing.h"
#include "reader/engine_timer.h"
#include "reader/reader_engine.h"
#include "sim/sim_network.h"
#include "sim/sim_time.h"

#include <ctime>
#include <memory>

namespace fw::bench {

inline double cpuMicros() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

// The least bus time of the pages of `plan`, microseconds: per stretch one reset, Match ROM
// and ROM, command and address (and the read password), then 34 bytes a page, every slot at
// its recommended length.
inline double leastMicros(const PagePlan& plan, bool password, onewire::Speed speed) {
    const onewire::BusTiming& t = onewire::busTiming(speed);
    const double slot = double(speed == onewire::Speed::Standard ? t.write1Ns : t.readNs) / 1000;
    const double reset = double(t.resetNs) / 1000;
    const int head = 9 + 3 + (password ? 8 : 0); // Match ROM and ROM, command and address
    double us = 0;
    for (const PageStretch& s : plan.stretches())
        us += reset + (head + 34.0 * s.count) * 8 * slot;
    return us;
}

// A network with one stopped logger of `model` that took `samples` samples a minute apart.
struct MissionShape {
    int samples = 0;
    bool rollover = false;
    bool highResolution = false; // DS1922: 11-bit, DS1923: 16-bit temperature and humidity
    bool humidity = false;       // DS1923: humidity logged too
};
inline std::shared_ptr<sim::SimNetwork> missionNetwork(sim::Model model, MissionShape shape) {
    const auto start = int64_t(sim::secondsFromCivil({2026, 11, 20, 8, 0, 0}));
    auto net = std::make_shared<sim::SimNetwork>(double(start));
    auto* logger = net->addLogger(model);
    sim::MissionSetup m;
    m.start = start;
    m.rateSeconds = 60;
    m.rollover = shape.rollover;
    m.running = false;
    m.samples = shape.samples;
    m.highResolution = m.humidityHighResolution = shape.highResolution;
    m.logHumidity = shape.humidity;
    for (int i = 0; i < shape.samples; ++i) {
        m.temperaturesC.push_back(4.0 + (i % 40) * 0.1);
        m.humiditiesRh.push_back(50.0 + (i % 20));
    }
    logger->recordMission(m, start + int64_t(shape.samples) * 60 + 30);
    return net;
}

// A network with one stopped logger of `model` whose log is full and has rolled over.
inline std::shared_ptr<sim::SimNetwork> fullLogNetwork(sim::Model model) {
    return missionNetwork(
        model, {.samples = model == sim::Model::DS1921G ? 2100 : 8300, .rollover = true});
}

// An engine on simulated port 0 that has found the logger and read its registers; run()
// downloads it once.
class SimDownload {
public:
    SimDownload(std::shared_ptr<onewire::PortProvider> provider, const sim::SimNetwork& net,
                bool overdrive = false)
        : engine(std::move(provider), time) {
        engine.bindDriver();
        engine.selectPort(onewire::PortTypeSim, 0);
        engine.setOverdriveAllowed(overdrive);
        engine.events.busTimeSource = [&net] { return net.busTimeMicros(); };
        bool ready = false;
        ready_ = engine.events.onCheckMissionComplete.connect([&ready] { ready = true; });
        handlers.on(engine.events.onLogReadComplete, [this] { done_ = true; });
        handlers.on(engine.events.onReadBigComplete, [this] { done_ = true; });
        engine.startCommunicating();
        time->runUntil([&ready] { return ready; }, 10000);
        ready_.reset();
        engine.pauseCommunicating();
    }
    ~SimDownload() { engine.stopCommunicating(true); }

    // The download's CPU time in microseconds; done() tells whether it completed.
    double run() {
        const double c0 = cpuMicros();
        engine.download();
        time->runUntil([this] { return done_ || !engine.downloadInProgress(); }, 600000);
        return cpuMicros() - c0;
    }
    bool done() const { return done_; }

    std::shared_ptr<VirtualTimers> time = std::make_shared<VirtualTimers>();
    ReaderEngine engine;

private:
    bool done_ = false;
    Subscription ready_;
    Subscriptions handlers;
};

} // namespace fw::bench
