/*
 * Simulates a DS1921 logger's memory-function layer on top of SimLogger. Bytes from the master go
 * to functionInput and bytes back come from functionOutput; both step the fn_ state through each
 * command's address, data and CRC phases, and functionReset returns it to Command. A copy
 * scratchpad changes memory and registers, and a non-zero sample rate written after a memory clear
 * starts a mission. runUntil then samples at each rate-minute boundary, filling the log,
 * histogram, alarm stamps and counters. recordMission replays a master's programming and runs the
 * clock forward to build a past mission.
 */
#include "sim/sim_ds1921.h"

#include "core/log.h"
#include "sim/sim_time.h"

#include <algorithm>
#include <cmath>

namespace fw::sim {

using namespace ds1921;

SimDs1921::SimDs1921(Model model, const std::array<uint8_t, 8>& rom)
    : SimLogger(model, rom, MemorySize) {
    reg(RegStatus) = TCB;
    // A logger fresh from the factory has counted a few hundred test conversions.
    setCounter(RegDeviceCount, 200 + rom[1]);
}

bool SimDs1921::missionInProgress() const {
    return memory_[RegStatus] & MIP;
}

// Scales by model and rounds. A DS1921H maps 36.9 degC to (36.9-14.5)*8 = 179.2, stored as 179. A
// DS1921Z maps 4.0 degC to 76. The other models map 3.5 degC to (3.5+40)*2 = 87 and stop at 0xFA.
uint8_t SimDs1921::countFor(double c) const {
    double v = 0;
    int top = 255;
    switch (model_) {
    case Model::DS1921H:
        v = (c - 14.5) * 8;
        break;
    case Model::DS1921Z:
        v = (c + 5.5) * 8;
        break;
    default:
        v = (c + 40) * 2;
        top = 0xFA; // +85 degC
        break;
    }
    const double r = std::round(v);
    if (!(r > 0)) return 0;
    if (r >= top) return uint8_t(top);
    return uint8_t(r);
}

uint32_t SimDs1921::counter(uint16_t a) const {
    return uint32_t(memory_[a]) | uint32_t(memory_[a + 1]) << 8 | uint32_t(memory_[a + 2]) << 16;
}

void SimDs1921::setCounter(uint16_t a, uint32_t v) {
    memory_[a] = uint8_t(v);
    memory_[a + 1] = uint8_t(v >> 8);
    memory_[a + 2] = uint8_t(v >> 16);
}

bool SimDs1921::alarmCondition() const {
    const uint8_t s = memory_[RegStatus], c = memory_[RegControl];
    return ((s & TLF) && (c & TLS)) || ((s & THF) && (c & THS)) || ((s & TAF) && (c & TAS));
}

uint8_t SimDs1921::readByte(uint16_t a) const {
    // Below 0x280, memory reads back as stored except two register addresses that always read 00h.
    // Above it, only the histogram and the log hold data.
    if (a < 0x280) {
        if (a == 0x20F || a == 0x210) return 0;
        return memory_[a];
    }
    if ((a >= Histogram && a < Histogram + 0x80) || (a >= Log && a < Log + LogSize))
        return memory_[a];
    return 0; // reserved: reads 00h
}

// --- Function layer -----------------------------------------------------------------------

void SimDs1921::functionReset(int pendingBits) {
    if (fn_ == Fn::WsData && pendingBits > 0) sp_.partialByte();
    fn_ = Fn::Command;
}

uint8_t SimDs1921::functionOutput() {
    switch (fn_) {
    case Fn::WsCrcLo:
        fn_ = Fn::WsCrcHi;
        return uint8_t(~sp_.crc);
    case Fn::WsCrcHi:
        fn_ = Fn::Ones;
        return uint8_t(~sp_.crc >> 8);
    case Fn::Queue:
        if (queuePos_ < queue_.size()) return queue_[queuePos_++];
        fn_ = Fn::Ones;
        return 0xFF;
    case Fn::Done:
        return 0xAA; // alternating 1/0 after a copy
    case Fn::RmData: {
        // Past the end of memory the logger goes on sending 00h (and, with CRC, their CRC).
        const uint8_t value = addr_ < MemorySize ? readByte(uint16_t(addr_)) : 0x00;
        crc_ = crc16Add(crc_, value);
        const int offset = int(addr_ % 32);
        if (addr_ < 0xFFFFFF) ++addr_;
        dataByteSent(offset);
        // At each 32-byte page end, countPageRead decides whether this page's CRC gets spoiled.
        // Only read memory with CRC (0xA5) then sends the two CRC bytes; 0xF0 streams straight on.
        if (addr_ % 32 == 0) {
            spoilCrc_ = countPageRead();
            if (crcRead_) fn_ = Fn::RmCrcLo;
        }
        return corruptIfDead(value);
    }
    case Fn::RmCrcLo: {
        fn_ = Fn::RmCrcHi;
        if (spoilCrc_) crc_ ^= 0x5A5A;
        return uint8_t(~crc_);
    }
    case Fn::RmCrcHi: {
        const uint8_t b = uint8_t(~crc_ >> 8);
        crc_ = 0;
        fn_ = Fn::RmData;
        return b;
    }
    default:
        return 0xFF;
    }
}

void SimDs1921::functionInput(uint8_t b) {
    switch (fn_) {
    case Fn::Command: {
        cmd_ = b;
        // EMCLR only arms the memory function command that comes next.
        emclrArmed_ = (reg(RegControl) & EMCLR) != 0;
        // Every command byte takes EMCLR back out, so 0x3C clears memory only as the first command
        // after EMCLR was set. Any other command in between disarms it.
        reg(RegControl) &= uint8_t(~EMCLR);
        switch (b) {
        case 0x0F:
            fn_ = Fn::WsTa1;
            break;
        case 0xAA: {
            queue_ = sp_.readAnswer();
            queuePos_ = 0;
            fn_ = Fn::Queue;
            break;
        }
        case 0x55:
            fn_ = Fn::CpTa1;
            break;
        case 0xF0:
        case 0xA5:
            crcRead_ = b == 0xA5;
            fn_ = Fn::RmTa1;
            break;
        case 0x3C:
            if (emclrArmed_) clearMemory();
            fn_ = Fn::Ones;
            break;
        case 0x44:
            convert();
            fn_ = Fn::Ones;
            break;
        default:
            fn_ = Fn::Ones;
            break;
        }
        return;
    }
    case Fn::WsTa1:
        cpTa1_ = b;
        fn_ = Fn::WsTa2;
        return;
    case Fn::WsTa2:
        sp_.beginWrite(cpTa1_, b);
        fn_ = Fn::WsData;
        return;
    case Fn::WsData:
        if (sp_.write(b) && sp_.next == 32) fn_ = Fn::WsCrcLo;
        return;
    case Fn::CpTa1:
        cpTa1_ = b;
        fn_ = Fn::CpTa2;
        return;
    case Fn::CpTa2:
        cpTa2_ = b;
        fn_ = Fn::CpEs;
        return;
    case Fn::CpEs:
        // The copy goes ahead only when TA1, TA2 and E/S repeat the scratchpad's own and PF is
        // clear. AA is then set in E/S, and the logger answers with 0xAA bytes.
        if (cpTa1_ == sp_.ta1 && cpTa2_ == sp_.ta2 && b == sp_.es && !(sp_.es & Scratchpad::PF)) {
            copyScratchpad();
            sp_.es |= Scratchpad::AA;
            fn_ = Fn::Done;
        } else {
            if (log::enabled(log::Tag::Sim, log::Level::Verbose))
                log::writef(log::Tag::Sim, log::Level::Verbose,
                            "%s: copy scratchpad refused (the address or the E/S byte does not "
                            "match the scratchpad)",
                            registrationText().c_str());
            fn_ = Fn::Ones;
        }
        return;
    case Fn::RmTa1:
        cpTa1_ = b;
        fn_ = Fn::RmTa2;
        return;
    case Fn::RmTa2:
        addr_ = uint32_t(cpTa1_ | b << 8);
        crc_ = crc16Add(crc16Add(crc16Add(0, cmd_), cpTa1_), b);
        fn_ = Fn::RmData;
        return;
    default:
        return; // output phases ignore what the master sends
    }
}

// --- Memory and control functions ---------------------------------------------------------

void SimDs1921::copyScratchpad() {
    const uint16_t base = sp_.target() & ~uint16_t(0x1F);
    const bool wasMission = missionInProgress();
    bool rtc = false, control = false, registers = false;
    int rate = -1;
    for (int off = sp_.start(); off <= sp_.end(); ++off) {
        const uint16_t a = uint16_t(base + off);
        const uint8_t v = sp_.data[size_t(off)];
        if (a < 0x200) {
            memory_[a] = v;
        } else if (a <= 0x213) {
            // During a mission the first write to these registers ends it; the writable
            // ones take the new value all the same (the sample rate does not).
            registers = true;
            if (a <= 0x206) {
                memory_[a] = v;
                rtc = true;
            } else if (a <= RegHigh || a == RegDelay || a == RegDelay + 1) {
                memory_[a] = v;
            } else if (a == RegRate) {
                rate = v;
            } else if (a == RegControl) {
                memory_[a] = uint8_t(v & ~0x20);
                control = true;
            }
        } else if (a == RegStatus) {
            // MIP, TLF, THF and TAF can only be written to 0; the rest is read-only.
            const uint8_t mask = MIP | TLF | THF | TAF;
            memory_[a] = uint8_t(memory_[a] & (v | ~mask));
        }
    }
    if (rtc) setLoggerTime(double(readRtc(&memory_[RegRtc], true)));
    if (control) {
        // EOSC set stops the oscillator. Clearing it starts a stopped oscillator and notes the
        // network time, from which clockRanASecond counts.
        if (memory_[RegControl] & EOSC) {
            stopOscillator();
        } else if (!oscRunning_) {
            startOscillator();
            oscStartedAt_ = netNow_;
        }
    }
    // A mission ends on any register write, or on a status write that cleared MIP. The rate and
    // the clock refresh are then skipped.
    if (wasMission && (registers || !(memory_[RegStatus] & MIP))) {
        endMission();
        return;
    }
    // A zero rate is always stored. A non-zero rate is stored, and starts a mission, only with
    // MEMCLR set, EM clear and (for H and Z) a second of oscillator running; otherwise the write
    // is lost.
    if (rate >= 0 && !wasMission) {
        if (rate == 0) {
            memory_[RegRate] = 0;
        } else if ((memory_[RegStatus] & MEMCLR) && !(memory_[RegControl] & EM) &&
                   clockRanASecond()) {
            memory_[RegRate] = uint8_t(rate);
            startMission();
        }
    }
    refreshClockRegisters();
}

bool SimDs1921::clockRanASecond() const {
    // The H and Z variants ignore a start until their oscillator has run for a second.
    if (model_ != Model::DS1921H && model_ != Model::DS1921Z) return true;
    return oscRunning_ && netNow_ - oscStartedAt_ >= 1.0;
}

void SimDs1921::clearMemory() {
    // Refused during a mission or with the oscillator stopped. The MEMCLR set at the end is what
    // later lets a rate write start a mission.
    if (missionInProgress() || !oscRunning_) return;
    std::fill(memory_.begin() + AlarmStamps, memory_.begin() + 0x280, 0);
    std::fill(memory_.begin() + Histogram, memory_.begin() + Histogram + 0x80, 0);
    std::fill(memory_.begin() + RegMissionStamp, memory_.begin() + RegMissionStamp + 5, 0);
    setCounter(RegMissionCount, 0);
    memory_[RegDelay] = memory_[RegDelay + 1] = 0;
    memory_[RegRate] = 0;
    memory_[RegStatus] |= MEMCLR;
    low_ = {};
    high_ = {};
    recordedT_.clear();
}

void SimDs1921::startMission() {
    memory_[RegStatus] = uint8_t((memory_[RegStatus] | MIP) & ~MEMCLR);
    missionStart_ = loggerNow_;
    // Example: started at logger time 1000.4 with a 2-minute delay, due is 1120 and the first
    // sample is at (1120/60 + 1)*60 = 1140. A due exactly on a minute still moves to the next one.
    delayMinutes_ = memory_[RegDelay] | memory_[RegDelay + 1] << 8;
    // The delay counts down whole minutes; logging starts at the next minute boundary.
    const int64_t due = int64_t(std::floor(missionStart_)) + int64_t(delayMinutes_) * 60;
    nextSample_ = (due / 60 + 1) * 60;
    low_ = {};
    high_ = {};
}

void SimDs1921::endMission() {
    memory_[RegStatus] &= uint8_t(~(MIP | SIP));
}

void SimDs1921::convert() {
    if (missionInProgress() || !oscRunning_) return;
    memory_[RegTemperature] = countFor(profile_.temperatureAt(int64_t(loggerNow_)));
    setCounter(RegDeviceCount, (counter(RegDeviceCount) + 1) & 0xFFFFFF);
}

void SimDs1921::alarmSample(AlarmTrack& tr, uint16_t base, bool inAlarm) {
    // Tracks one run of consecutive alarm samples. Each entry is 4 bytes (a 3-byte stamp, then a
    // duration byte), with up to 12 per track; the high track starts 0x30 bytes after the low one.
    if (!inAlarm) {
        tr.active = false;
        return;
    }
    // Example: 300 samples in a row fill one entry to 255 and open a second that ends at 45. With
    // all 12 entries used, later samples write nothing.
    if (tr.active && tr.duration < 255) {
        ++tr.duration;
        memory_[base + (tr.entries - 1) * 4 + 3] = uint8_t(tr.duration);
        return;
    }
    // A new alarm, or one that has filled its duration counter: next entry, if any left.
    if (tr.entries >= 12) {
        tr.active = true;
        tr.duration = 255;
        return;
    }
    const uint16_t e = uint16_t(base + tr.entries * 4);
    // sample has already advanced the mission counter, so the stamp is this sample's 1-based
    // number.
    const uint32_t stamp = counter(RegMissionCount);
    memory_[e] = uint8_t(stamp);
    memory_[e + 1] = uint8_t(stamp >> 8);
    memory_[e + 2] = uint8_t(stamp >> 16);
    memory_[e + 3] = 1;
    ++tr.entries;
    tr.active = true;
    tr.duration = 1;
}

void SimDs1921::sample(int64_t t) {
    const uint32_t index = counter(RegMissionCount);
    const uint8_t count = countFor(temperatureFor(t, index));
    if (index == 0) {
        const CivilTime c = civilFromSeconds(t);
        uint8_t rtc[7];
        writeRtc(rtc, t, true);
        memory_[RegMissionStamp] = toBcd(c.minute);
        memory_[RegMissionStamp + 1] = rtc[2];
        memory_[RegMissionStamp + 2] = toBcd(c.day);
        memory_[RegMissionStamp + 3] = rtc[5];
        memory_[RegMissionStamp + 4] = toBcd(c.year % 100);
    }
    setCounter(RegMissionCount, (index + 1) & 0xFFFFFF);
    setCounter(RegDeviceCount, (counter(RegDeviceCount) + 1) & 0xFFFFFF);
    // Without rollover, only the first LogSize samples are kept. With rollover, the index wraps
    // and overwrites the oldest. The counters and histogram advance either way.
    if (index < uint32_t(LogSize) || (memory_[RegControl] & RO))
        memory_[Log + index % LogSize] = count;
    // Each histogram bin is a 16-bit little-endian count covering four sample codes, so code 87
    // lands in bin 21 at Histogram+42. A bin stops at 0xFFFF.
    const uint16_t bin = uint16_t(Histogram + (count >> 2) * 2);
    const uint16_t h = uint16_t(memory_[bin] | memory_[bin + 1] << 8);
    if (h < 0xFFFF) {
        memory_[bin] = uint8_t(h + 1);
        memory_[bin + 1] = uint8_t((h + 1) >> 8);
    }
    memory_[RegTemperature] = count;
    const bool isLow = count <= memory_[RegLow];
    const bool isHigh = count >= memory_[RegHigh];
    if (isLow) memory_[RegStatus] |= TLF;
    if (isHigh) memory_[RegStatus] |= THF;
    alarmSample(low_, AlarmStamps, isLow);
    alarmSample(high_, AlarmStamps + 0x30, isHigh);
}

void SimDs1921::checkTimerAlarm(double from, double to) {
    // TAF is latched, so nothing is checked once it is set. Bit 7 of each alarm byte masks that
    // field; with all four masked, any whole second passing raises TAF.
    if (memory_[RegStatus] & TAF) return;
    const uint8_t* a = &memory_[RegAlarm];
    const bool ms = a[0] & 0x80, mm = a[1] & 0x80, mh = a[2] & 0x80, md = a[3] & 0x80;
    const int64_t first = int64_t(std::floor(from)) + 1, last = int64_t(std::floor(to));
    if (last < first) return;
    if (ms && mm && mh && md) {
        memory_[RegStatus] |= TAF;
        return;
    }
    const int sec = fromBcd(a[0] & 0x7F), min = fromBcd(a[1] & 0x7F);
    int hour = 0;
    // Bit 6 selects 12-hour form with bit 5 as PM, so 12 AM becomes hour 0 and 3 PM hour 15. A
    // negative decode gives -1, which no second matches.
    if (a[2] & 0x40) {
        const int h = fromBcd(a[2] & 0x1F);
        hour = (h < 0 ? -1 : h % 12 + ((a[2] & 0x20) ? 12 : 0));
    } else {
        hour = fromBcd(a[2] & 0x3F);
    }
    const int dow = a[3] & 0x07;
    const int64_t end = std::min(last, first + 8 * 86400);
    for (int64_t s = first; s <= end; ++s) {
        const int64_t sod = ((s % 86400) + 86400) % 86400;
        if (!ms && sod % 60 != sec) continue;
        if (!mm && sod / 60 % 60 != min) continue;
        if (!mh && sod / 3600 != hour) continue;
        if (!md && (dayOfWeek(s) - 1 + dowShift_) % 7 + 1 != dow) continue;
        memory_[RegStatus] |= TAF;
        return;
    }
}

void SimDs1921::runUntil(double t) {
    checkTimerAlarm(loggerNow_, t);
    if (!missionInProgress()) return;
    const int rate = std::max<int>(1, memory_[RegRate]);
    while (double(nextSample_) <= t) {
        sample(nextSample_);
        nextSample_ += int64_t(rate) * 60;
    }
}

void SimDs1921::refreshClockRegisters() {
    writeRtc(&memory_[RegRtc], int64_t(std::floor(loggerNow_)), true);
    memory_[RegStatus] |= TCB;
    if (missionInProgress() && counter(RegMissionCount) == 0) {
        // The start delay counts down while the mission waits for its first sample.
        const int64_t gone = int64_t(std::floor((loggerNow_ - missionStart_) / 60));
        const int left = int(std::max<int64_t>(0, delayMinutes_ - gone));
        memory_[RegDelay] = uint8_t(left);
        memory_[RegDelay + 1] = uint8_t(left >> 8);
    }
}

// --- Recorded missions --------------------------------------------------------------------

std::string SimDs1921::recordMission(const MissionSetup& m, int64_t clockNow) {
    // The rate must be whole minutes from 1 to 255, the start on a minute and not after clockNow.
    // An error text is returned, or an empty one on success.
    if (m.rateSeconds < 60 || m.rateSeconds % 60 != 0 || m.rateSeconds > 255 * 60)
        return "a DS1921 samples every 1 to 255 minutes";
    if (m.start % 60 != 0) return "a DS1921 mission starts on a whole minute";
    if (m.start > clockNow) return "the mission starts after the logger's clock";
    if (m.startDelayMinutes < 0 || m.startDelayMinutes > 0xFFFF) return "start delay out of range";
    const int rateMin = m.rateSeconds / 60;
    // Program the logger as a master would: clock just before the start (less the delay),
    // clear, registers, then the sample rate.
    const double armed = double(m.start - int64_t(m.startDelayMinutes) * 60 - 30);
    const double net = netNow_;
    setClock(armed, net);
    oscRunning_ = true;
    memory_[RegStatus] &= uint8_t(~MIP);
    memory_[RegControl] = 0;
    clearMemory();
    recordedT_ = m.temperaturesC;
    memory_[RegLow] = countFor(m.lowLimitC.value_or(-40.0));
    memory_[RegHigh] = countFor(m.highLimitC.value_or(85.0));
    // A missing limit keeps its search bit off and gets the extreme code, overwriting the countFor
    // value just stored.
    if (!m.lowLimitC) memory_[RegLow] = 0;
    if (!m.highLimitC) memory_[RegHigh] = 0xFF;
    memory_[RegControl] =
        uint8_t((m.rollover ? RO : 0) | (m.lowLimitC ? TLS : 0) | (m.highLimitC ? THS : 0));
    memory_[RegDelay] = uint8_t(m.startDelayMinutes);
    memory_[RegDelay + 1] = uint8_t(m.startDelayMinutes >> 8);
    memory_[RegRate] = uint8_t(rateMin);
    startMission();
    if (m.running) {
        runUntil(double(clockNow));
    } else {
        // Stopped right after the last recorded sample.
        const size_t n =
            m.samples > 0 ? size_t(m.samples) : std::max<size_t>(1, m.temperaturesC.size());
        // The stop falls 1 s after the last sample so that runUntil takes it: 900 samples at 60 s
        // stop at start + 53,941. The mission ends there, or at clockNow if that is earlier.
        const int64_t stop = m.start + int64_t(n - 1) * m.rateSeconds + 1;
        runUntil(double(std::min<int64_t>(stop, clockNow)));
        endMission();
    }
    setClock(double(clockNow), net);
    return {};
}

} // namespace fw::sim
