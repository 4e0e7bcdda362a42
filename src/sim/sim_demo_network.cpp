#include "sim/sim_demo_network.h"

#include <cmath>

namespace fw::sim {

namespace {

struct DemoLogger {
    Model model;
    const char* description;
    Profile profile;
    std::optional<MissionSetup> mission;
};

Profile wave(double base, double amplitude, double noise, uint32_t seed) {
    Profile p;
    p.baseC = base;
    p.amplitudeC = amplitude;
    p.noiseC = noise;
    p.seed = seed;
    return p;
}

MissionSetup mission(int64_t start, int rateSeconds) {
    MissionSetup m;
    m.start = start;
    m.rateSeconds = rateSeconds;
    return m;
}

} // namespace

void addDemoLoggers(SimNetwork& net) {
    const int64_t now = int64_t(std::floor(net.now()));
    const int64_t minute = now - now % 60; // DS1921 missions start on whole minutes
    const int64_t hour = 3600, day = 86400;
    std::vector<DemoLogger> demo;

    { // A cold room logger that has rolled over (about 3,000 samples at 10 minutes).
        MissionSetup m = mission(minute - 3000 * 600 + 300, 600);
        m.rollover = true;
        m.lowLimitC = 0;
        m.highLimitC = 8;
        demo.push_back({Model::DS1921G, "Cold room 1", wave(3.5, 1.0, 0.3, 11), m});
    }
    { // A vaccine fridge with a warm spell and a cold spell.
        MissionSetup m = mission(minute - 2 * day, 300);
        m.lowLimitC = 2;
        m.highLimitC = 8;
        Profile p = wave(5.0, 0.8, 0.2, 12);
        p.excursions = {{10, 3, 11.5, std::nullopt}, {30, 1, 0.5, std::nullopt}};
        demo.push_back({Model::DS1921G, "Vaccine fridge A", p, m});
    }
    { // Body temperature, a finished mission.
        MissionSetup m = mission(minute - 20 * hour, 60);
        m.running = false;
        m.samples = 900;
        demo.push_back({Model::DS1921H, "Patient trial 12", wave(36.9, 0.4, 0.05, 13), m});
    }
    { // A fridge logger with the fine-resolution range.
        MissionSetup m = mission(minute - 3 * day, 900);
        m.lowLimitC = 1;
        m.highLimitC = 6;
        demo.push_back({Model::DS1921Z, "Fridge 7", wave(4.0, 1.2, 0.1, 14), m});
    }
    { // A pharmaceutical shipment, 16-bit samples.
        MissionSetup m = mission(now - 4 * day, 600);
        m.highResolution = true;
        m.lowLimitC = 2;
        m.highLimitC = 8;
        Profile p = wave(5.5, 1.5, 0.1, 15);
        p.excursions = {{50, 2, 9.0, std::nullopt}};
        demo.push_back({Model::DS1922L, "Shipment 4471", p, m});
    }
    { // An oven check on the high-range model, finished.
        MissionSetup m = mission(now - 6 * hour, 60);
        m.running = false;
        m.samples = 240;
        m.highResolution = true;
        m.highLimitC = 75;
        demo.push_back({Model::DS1922T, "Oven line 2", wave(62.0, 6.0, 0.3, 16), m});
    }
    { // A sterilisation cycle: an autoclave run at 121 degC, samples every 30 seconds.
        MissionSetup m = mission(now - 3 * hour, 30);
        m.rateInSeconds = true;
        m.running = false;
        m.samples = 300;
        m.highLimitC = 125;
        Profile p = wave(40.0, 0.0, 0.2, 17);
        p.excursions = {{0.5, 0.75, 121.3, std::nullopt}};
        demo.push_back({Model::DS1922E, "Autoclave 3", p, m});
    }
    { // A store room where humidity stays above 70 %RH for hours.
        MissionSetup m = mission(now - 3 * day, 600);
        m.highResolution = true;
        m.humidityHighResolution = true;
        m.lowLimitC = 10;
        m.highLimitC = 25;
        m.humidityHighRh = 70;
        Profile p = wave(18.0, 2.0, 0.1, 18);
        p.humidityRh = 55;
        p.humidityAmplitudeRh = 5;
        p.excursions = {{24, 6, std::nullopt, 78.0}};
        demo.push_back({Model::DS1923, "Dry store", p, m});
    }
    { // Armed to start on a temperature alarm, still waiting.
        MissionSetup m = mission(now - hour, 300);
        m.startOnAlarm = true;
        m.highLimitC = 30;
        demo.push_back({Model::DS1922L, "Waiting for heat", wave(21.0, 0.5, 0.1, 19), m});
    }
    // A logger fresh from its box: no mission.
    demo.push_back({Model::DS1921G, "", wave(21.0, 0.3, 0.1, 20), std::nullopt});

    for (auto& d : demo) {
        SimLogger* lg = net.addLogger(d.model);
        if (!lg) continue;
        d.profile.origin = d.mission ? d.mission->start : now;
        lg->profile() = d.profile;
        if (d.mission) lg->recordMission(*d.mission, now);
        if (*d.description) lg->writeDescription(d.description);
    }
}

std::unique_ptr<SimNetwork> SimNetwork::builtInDemo(std::optional<double> start) {
    auto net = std::make_unique<SimNetwork>(start);
    addDemoLoggers(*net);
    if (!start) net->followWallClock(true);
    return net;
}

} // namespace fw::sim
