/*
 * Names the logger models, builds their ROM IDs, generates deterministic temperature and humidity
 * profiles, and implements the shared logger base: clock keeping, fault injection and the 1-Wire
 * ROM layer. The network calls busReset, slotDrive and slotObserve for each reset and time slot.
 * The ROM state machine collects the command byte, runs search, match or read ROM, and then passes
 * function bytes to the model subclass through functionOutput and functionInput. syncTo moves
 * logger time forward and lets the subclass run its mission through runUntil.
 */
#include "sim/sim_logger.h"

#include "core/crc.h"
#include "core/registration.h"
#include "sim/sim_ds1921.h"
#include "sim/sim_ds1922.h"
#include "sim/sim_time.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

namespace fw::sim {

namespace {
struct ModelRow {
    Model model;
    std::string_view name;
};
// Names are stored in upper case because modelFromName upper-cases only its input before
// comparing.
constexpr ModelRow Models[] = {
    {Model::DS1921G, "DS1921G"},         {Model::DS1921H, "DS1921H"},
    {Model::DS1921Z, "DS1921Z"},         {Model::DS1921L_F50, "DS1921L-F50"},
    {Model::DS1921L_F51, "DS1921L-F51"}, {Model::DS1921L_F52, "DS1921L-F52"},
    {Model::DS1921L_F53, "DS1921L-F53"}, {Model::DS1922L, "DS1922L"},
    {Model::DS1922T, "DS1922T"},         {Model::DS1922E, "DS1922E"},
    {Model::DS1923, "DS1923"},
};

// 12-bit value in registration bytes 6 (high 8 bits) and 5 (high nibble) that tells the
// DS1921 variants apart.
int ds1921ModelBits(Model m) {
    // The value is split across two ROM bytes. For example, DS1921Z gives 946 = 0x3B2, so rom[6]
    // becomes 0x3B and the high nibble of rom[5] becomes 0x2.
    switch (m) {
    case Model::DS1921G:
        return 0;
    case Model::DS1921L_F50:
        return 100;
    case Model::DS1921L_F53:
        return 348;
    case Model::DS1921L_F52:
        return 596;
    case Model::DS1921Z:
        return 946;
    case Model::DS1921H:
        return 1266;
    default:
        return 0x800; // DS1921L-F51: no code of its own
    }
}

// Each xor-shift and each multiply by an odd constant is invertible modulo 2^32, so distinct
// inputs give distinct outputs.
uint32_t mix(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Deterministic noise in [-1, 1] for a time and a seed.
double noiseAt(uint32_t seed, int64_t t, uint32_t salt) {
    const uint32_t h = mix(seed ^ mix(uint32_t(t) ^ mix(uint32_t(t >> 32) ^ salt)));
    // Dividing by the largest uint32 maps 0 to -1 and 0xFFFFFFFF to +1.
    return double(h) / double(0xFFFFFFFFu) * 2.0 - 1.0;
}
} // namespace

std::optional<Model> modelFromName(std::string_view name) {
    for (const auto& row : Models) {
        // A length mismatch rules out a row before the case-insensitive comparison runs.
        if (row.name.size() != name.size()) continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i)
            same = std::toupper(static_cast<unsigned char>(name[i])) == row.name[i];
        if (same) return row.model;
    }
    return std::nullopt;
}

std::string_view modelName(Model model) {
    for (const auto& row : Models)
        if (row.model == model) return row.name;
    // A model that is not in the table yields an empty name.
    return {};
}

bool isDs1921Family(Model model) {
    // Every model other than these four counts as a DS1921.
    return model != Model::DS1922L && model != Model::DS1922T && model != Model::DS1922E &&
           model != Model::DS1923;
}

uint8_t familyCode(Model model) {
    return isDs1921Family(model) ? 0x21 : 0x41;
}

// --- Profile ------------------------------------------------------------------------------

double Profile::temperatureAt(int64_t t) const {
    // Time is measured in seconds from origin. With a 24 h period and a 5 degC amplitude, x = 6 h
    // gives sin(pi/2) = 1, so the result is baseC + 5. A later matching excursion overrides an
    // earlier one. Noise is added after the excursions, so it also applies during an excursion.
    const double x = double(t - origin);
    double v = baseC;
    if (amplitudeC != 0 && periodHours > 0)
        v += amplitudeC * std::sin(2 * std::numbers::pi * x / (periodHours * 3600.0));
    for (const auto& e : excursions)
        if (e.temperatureC && x >= e.afterHours * 3600.0 && x < (e.afterHours + e.hours) * 3600.0)
            v = *e.temperatureC;
    if (noiseC != 0) v += noiseC * noiseAt(seed, t, 0x51);
    return v;
}

double Profile::humidityAt(int64_t t) const {
    const double x = double(t - origin);
    double v = humidityRh;
    if (humidityAmplitudeRh != 0 && periodHours > 0)
        v += humidityAmplitudeRh * std::sin(2 * std::numbers::pi * x / (periodHours * 3600.0));
    for (const auto& e : excursions)
        if (e.humidityRh && x >= e.afterHours * 3600.0 && x < (e.afterHours + e.hours) * 3600.0)
            v = *e.humidityRh;
    // Humidity gets no noise and is clamped to 0..100 %RH after any excursion override.
    return std::clamp(v, 0.0, 100.0);
}

// --- Logger -------------------------------------------------------------------------------

SimLogger::SimLogger(Model model, const std::array<uint8_t, 8>& rom, size_t memorySize)
    : model_(model), rom_(rom),
      registration_(fw::registrationText(std::span<const uint8_t, 8>(rom))),
      memory_(memorySize, 0) {}

SimLogger::~SimLogger() = default;

std::unique_ptr<SimLogger> SimLogger::create(Model model, const std::array<uint8_t, 8>& rom) {
    if (isDs1921Family(model)) return std::make_unique<SimDs1921>(model, rom);
    return std::make_unique<SimDs1922>(model, rom);
}

// Bytes 1-3 are a hash of the serial and byte 4 is its low byte. For a DS1921Z with serial 0x123:
// bits = 0x3B2, so rom[5] = 0x20 | 0x1 = 0x21 and rom[6] = 0x3B. Other models put serial bits 8-15
// in byte 5. Byte 7 is the CRC-8 of the first seven bytes.
std::array<uint8_t, 8> SimLogger::makeRom(Model model, uint32_t serial) {
    std::array<uint8_t, 8> rom{};
    rom[0] = familyCode(model);
    const uint32_t s = mix(serial * 2654435761u + 0x9E37u);
    rom[1] = uint8_t(s);
    rom[2] = uint8_t(s >> 8);
    rom[3] = uint8_t(s >> 16);
    rom[4] = uint8_t(serial & 0xFF);
    if (isDs1921Family(model)) {
        const int bits = ds1921ModelBits(model);
        rom[5] = uint8_t((bits & 0x0F) << 4 | ((serial >> 8) & 0x0F));
        rom[6] = uint8_t(bits >> 4);
    } else {
        rom[5] = uint8_t(serial >> 8);
        rom[6] = 0x00;
    }
    rom[7] = crc8(std::span<const uint8_t>(rom.data(), 7));
    return rom;
}

void SimLogger::writeDescription(std::string_view text) {
    // Plain text at the start of user memory page 0, NUL-padded to the page.
    for (size_t i = 0; i < 32; ++i)
        memory_[i] = i < text.size() ? static_cast<uint8_t>(text[i]) : 0;
}

// The clock advances only while the oscillator runs and the battery is alive. runUntil is called
// only when logger time moves forward. While the clock is stopped, logger time stays frozen and
// the offset is re-derived, so a restart continues from the frozen time instead of jumping.
void SimLogger::syncTo(double netNow) {
    netNow_ = netNow;
    const bool running = oscRunning_ && !faults_.deadBattery;
    const double t = running ? netNow + clockOffset_ : loggerNow_;
    if (running && t > loggerNow_) runUntil(t);
    loggerNow_ = t;
    if (!running) clockOffset_ = loggerNow_ - netNow;
    refreshClockRegisters();
}

void SimLogger::setClock(double loggerTime, double netNow) {
    netNow_ = netNow;
    loggerNow_ = loggerTime;
    clockOffset_ = loggerTime - netNow;
    refreshClockRegisters();
}

// Unlike setClock, this uses the last known network time and does not refresh the clock registers.
void SimLogger::setLoggerTime(double t) {
    loggerNow_ = t;
    clockOffset_ = t - netNow_;
}

void SimLogger::stopOscillator() {
    oscRunning_ = false;
}

void SimLogger::startOscillator() {
    // Re-anchoring the offset makes the clock resume from loggerNow_ instead of catching up on the
    // time it was stopped.
    if (!oscRunning_) {
        oscRunning_ = true;
        clockOffset_ = loggerNow_ - netNow_;
    }
}

// --- Clock registers ----------------------------------------------------------------------

void SimLogger::writeRtc(uint8_t* r, int64_t t, bool withDow) const {
    // Register order is seconds, minutes, hours, an optional day of week, day, month with the
    // century flag in bit 7, then year. In 12-hour mode bit 6 is set and bit 5 marks PM. Hour 0
    // becomes 0x52 (12 AM) and hour 13 becomes 0x61 (1 PM).
    const CivilTime c = civilFromSeconds(t);
    r[0] = toBcd(c.second);
    r[1] = toBcd(c.minute);
    if (hour12_) {
        const int h = c.hour % 12 == 0 ? 12 : c.hour % 12;
        r[2] = uint8_t(0x40 | (c.hour >= 12 ? 0x20 : 0) | toBcd(h));
    } else {
        r[2] = toBcd(c.hour);
    }
    int i = 3;
    // Adding dowShift_ reproduces the weekday last written by the master, and the
    // mod-then-plus-one keeps the result in 1..7.
    if (withDow) r[i++] = uint8_t((dayOfWeek(t) - 1 + dowShift_) % 7 + 1);
    r[i++] = toBcd(c.day);
    r[i++] = uint8_t((century_ ? 0x80 : 0) | toBcd(c.month));
    r[i] = toBcd(c.year % 100);
}

// Out-of-range BCD fields are clamped, and the year is always taken as 2000-2099. The 12-hour and
// century flags are remembered, so later writeRtc calls echo the format the master chose.
int64_t SimLogger::readRtc(const uint8_t* r, bool withDow) {
    auto field = [](uint8_t v, int lo, int hi) {
        const int x = fromBcd(v);
        return x < lo ? lo : (x > hi ? hi : x);
    };
    CivilTime c;
    c.second = field(r[0] & 0x7F, 0, 59);
    c.minute = field(r[1] & 0x7F, 0, 59);
    hour12_ = (r[2] & 0x40) != 0;
    if (hour12_) {
        const int h = field(r[2] & 0x1F, 1, 12);
        // 12 AM gives 12 % 12 = 0, and 12 PM gives 0 + 12 = 12.
        c.hour = h % 12 + ((r[2] & 0x20) ? 12 : 0);
    } else {
        c.hour = field(r[2] & 0x3F, 0, 23);
    }
    int i = 3;
    const int dow = withDow ? (r[i++] & 0x07) : 0;
    c.day = field(r[i++] & 0x3F, 1, 31);
    century_ = (r[i] & 0x80) != 0;
    c.month = field(r[i++] & 0x1F, 1, 12);
    c.year = 2000 + field(r[i], 0, 99);
    const int64_t t = secondsFromCivil(c);
    // A weekday of 0 leaves the shift unchanged. The double modulo keeps a negative difference in
    // 0..6.
    if (withDow && dow >= 1) dowShift_ = ((dow - dayOfWeek(t)) % 7 + 7) % 7;
    return t;
}

// --- Fault helpers ------------------------------------------------------------------------

bool SimLogger::countPageRead() {
    ++pageReads_;
    if (faults_.vanishAfterReads > 0 && pageReads_ == faults_.vanishAfterReads)
        vanishPendingAt_ = 16; // halfway through the next page
    const int n = faults_.crcErrorOnRead;
    return n > 0 && pageReads_ >= n && pageReads_ < n + std::max(1, faults_.crcErrorRepeat);
}

void SimLogger::dataByteSent(int /*offsetInPage*/) {
    if (vanishPendingAt_ > 0 && --vanishPendingAt_ == 0) {
        // Setting the countdown to -1 instead of 0 stops it from firing again on later bytes.
        // busReset or the next byte's first slot then consumes vanishNext_.
        vanishPendingAt_ = -1;
        vanishNext_ = true; // gone before the next byte
    }
}

uint8_t SimLogger::corruptIfDead(uint8_t value) {
    if (!faults_.deadBattery) return value;
    noise_ = mix(noise_ + 0x9E3779B9u);
    uint8_t flip = uint8_t(noise_ & 0xFF);
    // A zero mask would leave the byte intact, so a dead battery always alters every byte.
    if (flip == 0) flip = 0x10;
    return value ^ flip;
}

// --- ROM layer ----------------------------------------------------------------------------

bool SimLogger::takesPart(onewire::Speed speed) const {
    // A device hears only the slots sent at its own speed, and a vanished device hears none.
    return !vanished_ && overdrive_ == (speed == onewire::Speed::Overdrive);
}

void SimLogger::leaveBus() {
    functionReset(0);
    state_ = RomState::Idle;
    overdrive_ = false;
    fnBits_ = 0;
    fnIn_ = 0;
}

// Once triggered, vanishing is permanent, and the device never answers a presence again. The
// subclass learns how many bits of a partial function byte were cut off.
bool SimLogger::busReset(onewire::Speed speed) {
    if (vanishNext_) {
        vanishNext_ = false;
        vanished_ = true;
    }
    if (vanished_) return false;
    if (speed == onewire::Speed::Standard) {
        overdrive_ = false; // a standard-length reset brings every device back
    } else if (!overdrive_) {
        return false; // too short to be a reset for a device at standard speed
    }
    functionReset(state_ == RomState::Function ? fnBits_ : 0);
    state_ = RomState::Command;
    bitIndex_ = 0;
    shift_ = 0;
    fnBits_ = 0;
    fnIn_ = 0;
    return true;
}

// The result is the level the device leaves on the open-drain line, and true means released. A
// search step drives the ROM bit and then its complement. Function output is fetched a byte at a
// time on the first slot and sent LSB first.
bool SimLogger::slotDrive(onewire::Speed speed) {
    if (!takesPart(speed)) return true;
    switch (state_) {
    case RomState::Search:
        if (searchPhase_ == 0) return romBit(bitIndex_);
        if (searchPhase_ == 1) return !romBit(bitIndex_);
        return true;
    case RomState::ReadRom:
        return romBit(bitIndex_);
    case RomState::Function:
        if (fnBits_ == 0) {
            if (vanishNext_) {
                vanishNext_ = false;
                vanished_ = true;
                return true;
            }
            fnOut_ = functionOutput();
        }
        return (fnOut_ >> fnBits_) & 1;
    default:
        return true;
    }
}

void SimLogger::slotObserve(onewire::Speed speed, bool line) {
    if (!takesPart(speed)) return;
    switch (state_) {
    case RomState::Idle:
        return;
    case RomState::Command:
        // ROM command bits arrive LSB first.
        shift_ |= uint8_t(line) << bitIndex_;
        if (++bitIndex_ == 8) romCommand(shift_);
        return;
    case RomState::Search:
        if (searchPhase_ < 2) {
            ++searchPhase_;
            return;
        }
        searchPhase_ = 0;
        ++searchSteps_;
        [[fallthrough]]; // the third slot of a search step: the master's choice, as in a match
    case RomState::Match:
        // A mismatch deselects the device until the next reset and clears the resume flag.
        // Matching all 64 bits selects the device and arms resume.
        if (line != romBit(bitIndex_)) {
            state_ = RomState::Idle;
            resumeFlag_ = false;
            return;
        }
        if (++bitIndex_ == 64) {
            state_ = RomState::Function;
            resumeFlag_ = true;
        }
        return;
    case RomState::ReadRom:
        if (++bitIndex_ == 64) state_ = RomState::Function;
        return;
    case RomState::Function:
        fnIn_ |= uint8_t(line) << fnBits_;
        if (++fnBits_ == 8) {
            const uint8_t b = fnIn_;
            fnBits_ = 0;
            fnIn_ = 0;
            functionInput(b);
        }
        return;
    }
}

void SimLogger::romCommand(uint8_t cmd) {
    bitIndex_ = 0;
    searchPhase_ = 0;
    fnBits_ = 0;
    fnIn_ = 0;
    switch (cmd) {
    case 0x33:
        state_ = RomState::ReadRom;
        break;
    case 0x55:
        ++matchRoms_;
        state_ = RomState::Match;
        break;
    case 0xF0:
        ++searchRoms_;
        state_ = RomState::Search;
        break;
    case 0xEC:
        // Conditional search enters search only while the subclass reports an alarm.
        state_ = alarmCondition() ? RomState::Search : RomState::Idle;
        break;
    case 0xCC:
        state_ = RomState::Function;
        resumeFlag_ = false;
        break;
    case 0x3C: // overdrive skip ROM
        overdrive_ = true;
        state_ = RomState::Function;
        resumeFlag_ = false;
        break;
    case 0x69: // overdrive match ROM
        ++matchRoms_;
        overdrive_ = true;
        state_ = RomState::Match;
        break;
    case 0xA5:
        // Resume works only if the model supports it and this device was the last one selected by
        // a match or search.
        state_ = supportsResume() && resumeFlag_ ? RomState::Function : RomState::Idle;
        break;
    default:
        state_ = RomState::Idle;
        break;
    }
}

} // namespace fw::sim
