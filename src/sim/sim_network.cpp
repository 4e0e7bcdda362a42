/*
 * Keeps the simulated loggers in a list of entries, each pairing a logger with whether it sits on
 * the reader and an optional network time at which it leaves. Network time is either a stored
 * virtual value or the wall clock plus an offset. Every change of that time, and every reset
 * pulse, runs sync(), which brings each logger up to the time and applies departures that are due.
 * Bus operations reach the loggers that are on the bus one time slot at a time, and the line reads
 * low when any of them drives 0.
 */
#include "sim/sim_network.h"

#include "core/crc.h"
#include "core/registration.h"
#include "sim/sim_link.h"
#include "sim/sim_time.h"

#include <algorithm>

namespace fw::sim {

SimNetwork::SimNetwork(std::optional<double> start)
    : virtualNow_(start ? *start : wallClockNow()) {}

SimNetwork::~SimNetwork() = default;

SimNetwork::Entry* SimNetwork::find(std::string_view text) {
    for (auto& e : loggers_)
        if (e.logger->registrationText() == text) return &e;
    return nullptr;
}

const SimNetwork::Entry* SimNetwork::find(std::string_view text) const {
    for (const auto& e : loggers_)
        if (e.logger->registrationText() == text) return &e;
    return nullptr;
}

SimLogger* SimNetwork::addLogger(Model model, std::optional<std::array<uint8_t, 8>> rom) {
    std::array<uint8_t, 8> r{};
    if (rom) {
        r = *rom;
        if (r[0] != familyCode(model)) return nullptr; // a wrong CRC byte is kept as given
    } else {
        // A serial whose registration is already on the network is skipped, and nextSerial_ only
        // grows, so the next made logger starts past the ones already used.
        do {
            r = SimLogger::makeRom(model, nextSerial_++);
        } while (find(registrationText(std::span<const uint8_t, 8>(r))));
    }
    // Only a given registration can be a duplicate here, because a made one was chosen to be free.
    if (find(registrationText(std::span<const uint8_t, 8>(r)))) return nullptr;
    Entry e;
    e.logger = SimLogger::create(model, r);
    const double t = now();
    // The new logger's clock reads the network time itself at this network instant.
    e.logger->setClock(t, t);
    loggers_.push_back(std::move(e));
    return loggers_.back().logger.get();
}

bool SimNetwork::removeLogger(std::string_view text) {
    const auto it = std::find_if(loggers_.begin(), loggers_.end(), [&](const Entry& e) {
        return e.logger->registrationText() == text;
    });
    if (it == loggers_.end()) return false;
    loggers_.erase(it);
    return true;
}

bool SimNetwork::setOnBus(std::string_view text, bool onBus) {
    Entry* e = find(text);
    if (!e) return false;
    // Only a logger going from on the reader to off it loses its transaction; setting the same
    // state again leaves the logger alone.
    if (e->onBus && !onBus) e->logger->leaveBus();
    e->onBus = onBus;
    return true;
}

bool SimNetwork::isOnBus(std::string_view text) const {
    const Entry* e = find(text);
    return e && e->onBus;
}

SimLogger* SimNetwork::logger(std::string_view text) {
    Entry* e = find(text);
    return e ? e->logger.get() : nullptr;
}

std::vector<std::string> SimNetwork::registrations() const {
    std::vector<std::string> out;
    for (const auto& e : loggers_)
        out.push_back(e.logger->registrationText());
    return out;
}

double SimNetwork::now() const {
    // While following the wall clock, network time is the wall clock shifted by wallOffset_, so
    // advance() and setNow() move the offset instead.
    return wallClock_ ? wallClockNow() + wallOffset_ : virtualNow_;
}

void SimNetwork::advance(double seconds) {
    // The negated test also turns away NaN, which a plain seconds <= 0 test would let through.
    if (!(seconds > 0)) return;
    if (wallClock_)
        wallOffset_ += seconds;
    else
        virtualNow_ += seconds;
    sync();
}

void SimNetwork::setNow(double t) {
    if (wallClock_)
        wallOffset_ = t - wallClockNow();
    else
        virtualNow_ = t;
    sync();
}

void SimNetwork::followWallClock(bool follow) {
    if (follow == wallClock_) return;
    // The offset is chosen so that switching mode leaves now() unchanged: virtual time 1000 with
    // the wall clock at 5000 gives an offset of -4000.
    if (follow)
        wallOffset_ = virtualNow_ - wallClockNow();
    else
        virtualNow_ = now();
    wallClock_ = follow;
}

void SimNetwork::sync() {
    const double t = now();
    for (auto& e : loggers_) {
        e.logger->syncTo(t);
        // A departure time that has been reached fires after the logger is brought up to now, and
        // only once, because leavesAt is cleared.
        if (e.leavesAt && t >= *e.leavesAt) {
            e.leavesAt.reset();
            if (e.onBus) e.logger->leaveBus();
            e.onBus = false;
        }
    }
}

bool SimNetwork::leaveBusAt(std::string_view registrationText, double networkTime) {
    Entry* e = find(registrationText);
    if (!e) return false;
    e->leavesAt = networkTime;
    // A departure time already reached takes effect at once.
    sync();
    return true;
}

std::unique_ptr<onewire::Link> SimNetwork::makeLink() {
    return std::make_unique<SimLink>(*this);
}

onewire::ResetResult SimNetwork::busReset(onewire::Speed speed) {
    sync();
    busClock_.reset(speed);
    bool presence = false;
    for (auto& e : loggers_)
        if (e.onBus && e.logger->busReset(speed)) presence = true;
    return presence ? onewire::ResetResult::Presence : onewire::ResetResult::NoPresence;
}

bool SimNetwork::busSlot(onewire::Speed speed, bool bit) {
    busClock_.slot(speed, bit);
    // The line starts from the bit the master sends, and any logger on the bus that takes part at
    // this speed and drives 0 pulls it low.
    bool line = bit; // an open-drain line: any device driving 0 wins
    for (auto& e : loggers_)
        if (e.onBus && e.logger->takesPart(speed) && !e.logger->slotDrive(speed)) line = false;
    // Every logger on the bus, whether it drove the slot or not, then sees the resulting line
    // level.
    for (auto& e : loggers_)
        if (e.onBus) e.logger->slotObserve(speed, line);
    return line;
}

bool SimNetwork::nextBlockIsShort() {
    ++blocks_;
    // With shortBlockEvery set to 3, calls 3, 6 and 9 come back short; the counter also advances
    // while the fault is off.
    return faults_.shortBlockEvery > 0 && blocks_ % faults_.shortBlockEvery == 0;
}

} // namespace fw::sim
