#pragma once
// The simulated 1-Wire network: virtual loggers on a virtual bus, a virtual clock, bus-time
// accounting and fault injection. The 1-Wire layer talks to it only through the
// onewire::Link made by makeLink(); tests and the demo panel reach the loggers directly.
//
// Time: every logger clock is a naive local time (see sim_time.h). The network's own time
// either stands still until advance() is called (the default, for tests) or follows the
// wall clock (for the demo). Loggers catch up with the network time at every reset pulse on
// the bus and at every advance().
//
// Lifetime: links hold a pointer to their network; the network must outlive its links.

#include "onewire/bus_timing.h"
#include "onewire/link.h"
#include "sim/sim_logger.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fw::sim {

struct NetworkFaults {
    int shortBlockEvery = 0; // every n-th block() exchange comes back short; 0: never
};

class SimNetwork {
public:
    // An empty network whose virtual clock starts at `start` (naive local seconds; default:
    // the wall clock now).
    explicit SimNetwork(std::optional<double> start = std::nullopt);
    ~SimNetwork();
    SimNetwork(const SimNetwork&) = delete;
    SimNetwork& operator=(const SimNetwork&) = delete;

    // The built-in demonstration network (a few loggers of each family with missions), and a
    // network from its JSON description (null with `error` set on bad input). Without
    // `start` these follow the wall clock (for the program); with it, their clock stands
    // at `start` until advanced (for tests).
    static std::unique_ptr<SimNetwork> builtInDemo(std::optional<double> start = std::nullopt);
    static std::unique_ptr<SimNetwork> fromJson(std::string_view json, std::string& error,
                                                std::optional<double> start = std::nullopt);
    static std::unique_ptr<SimNetwork> fromFile(const std::string& path, std::string& error,
                                                std::optional<double> start = std::nullopt);

    // --- Loggers -------------------------------------------------------------------------
    // Adds a logger (on the bus). Without a registration one is made with a valid CRC; a
    // given one is kept as it is, even with a wrong CRC byte (a damaged logger). Returns null
    // when the registration is taken or its family code does not fit the model.
    SimLogger* addLogger(Model model, std::optional<std::array<uint8_t, 8>> rom = std::nullopt);
    bool removeLogger(std::string_view registrationText);
    // Puts a logger on the reader / takes it off (it keeps its memory and clock).
    bool setOnBus(std::string_view registrationText, bool onBus);
    bool isOnBus(std::string_view registrationText) const;
    // The logger leaves the reader when the network time reaches `networkTime` (a fridge
    // whose logger is taken away while the network is watched); false for an unknown one.
    bool leaveBusAt(std::string_view registrationText, double networkTime);

    SimLogger* logger(std::string_view registrationText);
    size_t loggerCount() const { return loggers_.size(); }
    SimLogger& loggerAt(size_t index) { return *loggers_[index].logger; }
    std::vector<std::string> registrations() const;

    // --- Clock ---------------------------------------------------------------------------
    double now() const; // network time, naive local seconds
    void advance(double seconds);
    void setNow(double t);
    void followWallClock(bool follow);
    bool followsWallClock() const { return wallClock_; }
    // Brings every logger up to the network time (done at each reset pulse anyway).
    void sync();

    // --- Bus -----------------------------------------------------------------------------
    std::unique_ptr<onewire::Link> makeLink();
    NetworkFaults& faults() { return faults_; }

    // Bus time of everything the links did since the last clearBusTime().
    double busTimeMicros() const { return busClock_.stats().micros(); }
    const onewire::BusStats& busStats() const { return busClock_.stats(); }
    void clearBusTime() { busClock_.clear(); }

    // Primitive bus operations (used by the links, and by adapter emulations that drive
    // the network slot by slot).
    onewire::ResetResult busReset(onewire::Speed speed);
    bool busSlot(onewire::Speed speed, bool bit);
    void countByte() { busClock_.byte(); }
    bool nextBlockIsShort();

private:
    struct Entry {
        std::unique_ptr<SimLogger> logger;
        bool onBus = true;
        std::optional<double> leavesAt; // network time it leaves the reader
    };
    Entry* find(std::string_view registrationText);
    const Entry* find(std::string_view registrationText) const;

    std::vector<Entry> loggers_;
    double virtualNow_ = 0;
    bool wallClock_ = false;
    double wallOffset_ = 0; // network time - wall clock, when following the wall clock
    NetworkFaults faults_;
    onewire::BusClock busClock_;
    int blocks_ = 0;
    uint32_t nextSerial_ = 1;
};

} // namespace fw::sim
