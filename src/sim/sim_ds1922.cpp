/*
 * Simulates the DS1922 family and the DS1923, whose memory functions take passwords. functionInput
 * and functionOutput step the fn_ state through each command's address, E/S and eight password
 * bytes. Clear, start and stop act only after a trailing dummy byte, and copy scratchpad writes
 * only addresses that writable accepts. A started mission is sampled by runUntil every
 * rateSeconds, with sample storing temperature and humidity into log areas sized by capacity and
 * humidityOffset.
 */
#include "sim/sim_ds1922.h"

#include "core/crc.h"
#include "core/log.h"
#include "sim/sim_time.h"

#include <algorithm>
#include <cmath>

namespace fw::sim {

using namespace ds1922;

namespace {
// Added to degC before scaling. A DS1922L at 5.5 degC gives the 11-bit count (5.5+41)*16 = 744 and
// the 8-bit threshold (5.5+41)*2 = 93.
double temperatureOffset(Model m) {
    switch (m) {
    case Model::DS1922T:
        return 1.0;
    case Model::DS1922E:
        return -14.0;
    default:
        return 41.0; // DS1922L, DS1923
    }
}

uint8_t configurationByte(Model m) {
    switch (m) {
    case Model::DS1922L:
        return 0x40;
    case Model::DS1922T:
        return 0x60;
    case Model::DS1922E:
        return 0x80;
    default:
        return 0x20; // DS1923
    }
}

void putPair(std::vector<uint8_t>& mem, size_t at, int value16) {
    mem[at] = uint8_t(value16 >> 8);
    mem[at + 1] = uint8_t(value16);
}
} // namespace

SimDs1922::SimDs1922(Model model, const std::array<uint8_t, 8>& rom)
    : SimLogger(model, rom, MemorySize) {
    memory_[RegConfiguration] = configurationByte(model);
    memory_[RegRtcControl] = EOSC;
    memory_[RegGeneralStatus] = 0xC0;
    memory_[RegAlarmStatus] = 0x70;
    setCounter(RegDeviceCount, 3000 + rom[1] * 8u);
    // Factory calibration: reference and measured values agree (no correction needed).
    const double o = temperatureOffset(model);
    // Each calibration point is stored twice, as reference and as measured, from (c+offset)*512. A
    // DS1922L at 40 degC gives 81*512 = 41472.
    auto tpair = [&](double c) { return int(std::lround((c + o) * 512)); };
    const double r2 = model == Model::DS1922T ? 40 : (model == Model::DS1922E ? 40 : 0);
    const double r3 = model == Model::DS1922T ? 70 : (model == Model::DS1922E ? 100 : 40);
    putPair(memory_, Calibration + 0, tpair(r2));
    putPair(memory_, Calibration + 2, tpair(r2));
    putPair(memory_, Calibration + 4, tpair(r3));
    putPair(memory_, Calibration + 6, tpair(r3));
    // A humidity model also gets three identical pairs at 20, 50 and 80 %RH and a CRC8 over bytes
    // 0..30 in byte 31. The whole 32 bytes are then copied into the next 32.
    if (humidity()) {
        auto hpair = [](double rh) {
            return int(std::lround((rh * 0.0307 + 0.958) * 65536 / 5.02));
        };
        const double q[3] = {20, 50, 80};
        for (int i = 0; i < 3; ++i) {
            putPair(memory_, Calibration + 8 + i * 4, hpair(q[i]));
            putPair(memory_, Calibration + 10 + i * 4, hpair(q[i]));
        }
        memory_[Calibration + 31] = crc8(std::span<const uint8_t>(&memory_[Calibration], 31));
        std::copy_n(memory_.begin() + Calibration, 32, memory_.begin() + Calibration + 32);
    }
}

bool SimDs1922::missionInProgress() const {
    return memory_[RegGeneralStatus] & MIP;
}

int SimDs1922::count11For(double c) const {
    const double r = std::round((c + temperatureOffset(model_)) * 16);
    if (!(r > 0)) return 0;
    return r >= 2047 ? 2047 : int(r);
}

uint8_t SimDs1922::thresholdFor(double c) const {
    // Equals the upper 8 bits of count11For, the form that sample compares against the limit
    // registers.
    const double r = std::round((c + temperatureOffset(model_)) * 2);
    if (!(r > 0)) return 0;
    return r >= 255 ? 255 : uint8_t(r);
}

int SimDs1922::humidityCount12For(double rh) const {
    // Example: 70 %RH gives 70*0.0307+0.958 = 3.107; *256/5.02 gives 158.4; *16 gives 2535,
    // clamped to 0..4095. Its threshold byte is 2535>>4 = 158.
    const double r = std::round((rh * 0.0307 + 0.958) * 256 / 5.02 * 16);
    if (!(r > 0)) return 0;
    return r >= 4095 ? 4095 : int(r);
}

uint32_t SimDs1922::counter(uint16_t a) const {
    return uint32_t(memory_[a]) | uint32_t(memory_[a + 1]) << 8 | uint32_t(memory_[a + 2]) << 16;
}

void SimDs1922::setCounter(uint16_t a, uint32_t v) {
    memory_[a] = uint8_t(v);
    memory_[a + 1] = uint8_t(v >> 8);
    memory_[a + 2] = uint8_t(v >> 16);
}

int SimDs1922::capacity() const {
    // Samples that fit the log. With both channels the same width, each sample takes both, so
    // 8-bit pairs hold LogBytes/2. Mixed widths use a fixed 2560. One channel holds LogBytes
    // divided by its width, and none gives 0.
    const uint8_t mc = memory_[RegMissionControl];
    const bool t = mc & ETL, h = humidity() && (mc & EHL);
    const int ts = (mc & TLFS) ? 2 : 1, hs = (mc & HLFS) ? 2 : 1;
    if (t && h) return ts == hs ? LogBytes / (2 * ts) : 2560;
    if (t) return LogBytes / ts;
    if (h) return LogBytes / hs;
    return 0;
}

int SimDs1922::humidityOffset() const {
    // Humidity follows the temperature area, which takes capacity samples at one or two bytes
    // each. Without temperature logging, humidity starts at the log's beginning.
    const uint8_t mc = memory_[RegMissionControl];
    if (!(mc & ETL)) return 0;
    return capacity() * ((mc & TLFS) ? 2 : 1);
}

int SimDs1922::rateSeconds() const {
    // A 14-bit rate, low byte first, with 0 read as 1. EHSS makes it seconds, else minutes, so 10
    // without EHSS is 600 s.
    int r = (memory_[RegRate] | memory_[RegRate + 1] << 8) & 0x3FFF;
    if (r == 0) r = 1;
    return (memory_[RegRtcControl] & EHSS) ? r : r * 60;
}

bool SimDs1922::alarmCondition() const {
    return (memory_[RegAlarmStatus] & (TLF | THF | HLF | HHF | BOR)) != 0;
}

uint8_t SimDs1922::readByte(uint16_t a) const {
    // 0x21F reads FFh and the password bytes read 00h. Calibration shows 32 bytes, or 64 on a
    // humidity model, and addresses outside the listed areas read FFh.
    if (a < 0x21F) return memory_[a];
    if (a == 0x21F) return 0xFF;
    if (a < RegReadPassword) return memory_[a];
    if (a < RegFullPassword + 8) return 0x00; // passwords cannot be read
    if (a < Calibration) return 0xFF;
    if (a < Calibration + (humidity() ? 0x40 : 0x20)) return memory_[a];
    if (a >= Log && a < Log + LogBytes) return memory_[a];
    return 0xFF; // reserved
}

bool SimDs1922::writable(uint16_t a) const {
    // General memory is always writable, and nothing at or above 0x200 is during a mission.
    // copyScratchpad skips non-writable addresses silently.
    if (a < 0x200) return true;
    if (missionInProgress()) return false;
    if (a <= RegHumHigh) return true;
    if (a >= RegTempAlarmEnable && a <= RegMissionControl) return true;
    if (a >= RegDelay && a < RegDelay + 3) return true;
    if (a >= RegPasswordControl && a < RegFullPassword + 8) return true;
    if (humidity() && a >= Calibration && a < Calibration + 0x40) return true;
    return false;
}

bool SimDs1922::passwordOk(bool fullAccessOnly) const {
    // Passwords apply only when the control byte holds 0xAA. password_ holds the eight bytes the
    // master just sent. The full-access password opens everything; the read password opens only
    // reads.
    if (memory_[RegPasswordControl] != 0xAA) return true; // passwords not enabled
    auto same = [&](uint16_t at) {
        return std::equal(password_.begin(), password_.end(), memory_.begin() + at);
    };
    return same(RegFullPassword) || (!fullAccessOnly && same(RegReadPassword));
}

// --- Function layer -----------------------------------------------------------------------

void SimDs1922::functionReset(int pendingBits) {
    if (fn_ == Fn::WsData && pendingBits > 0) sp_.partialByte();
    fn_ = Fn::Command;
}

uint8_t SimDs1922::functionOutput() {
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
        // One busy slot after the password, then alternating 0/1: read as 0x55 bytes.
        return 0x55;
    case Fn::RmData: {
        const uint8_t value = readByte(uint16_t(addr_));
        crc_ = crc16Add(crc_, value);
        const int offset = int(addr_ % 32);
        ++addr_;
        dataByteSent(offset);
        // Unlike the DS1921, every page ends with its two CRC bytes. countPageRead can spoil them
        // so the master sees a mismatch.
        if (addr_ % 32 == 0) {
            spoilCrc_ = countPageRead();
            fn_ = Fn::RmCrcLo;
        }
        return corruptIfDead(value);
    }
    case Fn::RmCrcLo:
        fn_ = Fn::RmCrcHi;
        if (spoilCrc_) crc_ ^= 0x5A5A;
        return uint8_t(~crc_);
    case Fn::RmCrcHi: {
        const uint8_t b = uint8_t(~crc_ >> 8);
        crc_ = 0;
        fn_ = addr_ >= MemorySize ? Fn::Ones : Fn::RmData;
        return b;
    }
    default:
        return 0xFF;
    }
}

void SimDs1922::functionInput(uint8_t b) {
    switch (fn_) {
    case Fn::Command:
        cmd_ = b;
        passwordBytes_ = 0;
        // Once hung, every command is ignored until recordMission clears unusable_.
        if (unusable_) { // hung after a conversion without oscillator
            fn_ = Fn::Ones;
            return;
        }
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
        case 0x99:
            fn_ = Fn::CpTa1;
            break;
        case 0x69:
            fn_ = Fn::RmTa1;
            break;
        case 0x96:
        case 0xCC:
        case 0x33:
            fn_ = Fn::Password;
            break;
        case 0x55:
            fn_ = Fn::FcDummy;
            break;
        default:
            fn_ = Fn::Ones;
            break; // unknown command (0x44 among them): nothing happens
        }
        return;
    case Fn::WsTa1:
        ta1_ = b;
        fn_ = Fn::WsTa2;
        return;
    case Fn::WsTa2:
        sp_.beginWrite(ta1_, b);
        fn_ = Fn::WsData;
        return;
    case Fn::WsData:
        if (sp_.write(b) && sp_.next == 32) fn_ = Fn::WsCrcLo;
        return;
    case Fn::CpTa1:
        ta1_ = b;
        fn_ = Fn::CpTa2;
        return;
    case Fn::CpTa2:
        ta2_ = b;
        fn_ = Fn::CpEs;
        return;
    case Fn::CpEs:
        es_ = b;
        fn_ = Fn::CpPassword;
        return;
    case Fn::CpPassword:
        password_[size_t(passwordBytes_++)] = b;
        if (passwordBytes_ == 8) fn_ = copyScratchpad() ? Fn::Done : Fn::Ones;
        return;
    case Fn::RmTa1:
        ta1_ = b;
        fn_ = Fn::RmTa2;
        return;
    case Fn::RmTa2:
        ta2_ = b;
        fn_ = Fn::RmPassword;
        return;
    case Fn::RmPassword:
        password_[size_t(passwordBytes_++)] = b;
        if (passwordBytes_ == 8) {
            addr_ = uint32_t(ta1_ | ta2_ << 8);
            // The CRC is seeded from the read command and both address bytes. Reading starts only
            // with a read or full password and an address inside memory.
            crc_ = crc16Add(crc16Add(crc16Add(0, 0x69), ta1_), ta2_);
            fn_ = passwordOk(false) && addr_ < MemorySize ? Fn::RmData : Fn::Ones;
        }
        return;
    case Fn::Password:
        password_[size_t(passwordBytes_++)] = b;
        if (passwordBytes_ == 8) fn_ = Fn::Dummy;
        return;
    case Fn::Dummy:
        // The command acts only now, after the password and the dummy byte.
        fn_ = Fn::Ones;
        if (!passwordOk(true)) return;
        if (cmd_ == 0x96) clearMemory();
        if (cmd_ == 0xCC) startMission();
        if (cmd_ == 0x33) stopMission();
        return;
    case Fn::FcDummy:
        fn_ = Fn::Ones;
        forcedConversion();
        return;
    default:
        return;
    }
}

// --- Memory and control functions ---------------------------------------------------------

bool SimDs1922::copyScratchpad() {
    const auto refused = [this](const char* why) {
        if (log::enabled(log::Tag::Sim, log::Level::Verbose))
            log::writef(log::Tag::Sim, log::Level::Verbose, "%s: copy scratchpad refused (%s)",
                        registrationText().c_str(), why);
        return false;
    };
    // Checks run in order: the echo of TA1, TA2 and E/S with PF clear, then the full password,
    // then the mission guard. Any refusal rejects the whole copy.
    if (ta1_ != sp_.ta1 || ta2_ != sp_.ta2 || es_ != sp_.es || (sp_.es & Scratchpad::PF))
        return refused("the address or the E/S byte does not match the scratchpad");
    if (!passwordOk(true)) return refused("wrong password");
    const uint16_t base = sp_.target() & ~uint16_t(0x1F);
    // The register pages are write-protected during a mission: such a copy fails.
    if (missionInProgress() && base + sp_.end() >= 0x200)
        return refused("the register pages are write-protected during a mission");
    bool rtc = false, rtcControl = false;
    for (int off = sp_.start(); off <= sp_.end(); ++off) {
        const uint16_t a = uint16_t(base + off);
        if (!writable(a)) continue;
        uint8_t v = sp_.data[size_t(off)];
        if (a == RegRtcControl) {
            v &= EOSC | EHSS;
            rtcControl = true;
        }
        memory_[a] = v;
        if (a >= RegRtc && a < RegRtc + 6) rtc = true;
    }
    if (rtc) setLoggerTime(double(readRtc(&memory_[RegRtc], false)));
    if (rtcControl) {
        // Here EOSC set starts the oscillator and clear stops it, the opposite of how the DS1921
        // simulation reads its EOSC bit.
        if (memory_[RegRtcControl] & EOSC)
            startOscillator();
        else
            stopOscillator();
    }
    sp_.es |= Scratchpad::AA;
    refreshClockRegisters();
    return true;
}

void SimDs1922::clearMemory() {
    // Clears the mission stamp, the counter and the limit flags, but not BOR or the log bytes. The
    // MEMCLR it sets is what startMission requires.
    if (missionInProgress()) return; // refused during a mission
    std::fill(memory_.begin() + RegMissionStamp, memory_.begin() + RegMissionStamp + 6, 0);
    setCounter(RegMissionCount, 0);
    memory_[RegAlarmStatus] &= uint8_t(~(TLF | THF | HLF | HHF));
    memory_[RegGeneralStatus] |= MEMCLR;
    logged_ = 0;
    recordedT_.clear();
    recordedH_.clear();
}

void SimDs1922::startMission() {
    uint8_t& gs = memory_[RegGeneralStatus];
    // Starts only with no mission in progress and MEMCLR set, so each mission needs a clear first.
    // WFTA is set only when start-on-alarm and temperature logging are both on.
    if ((gs & MIP) || !(gs & MEMCLR)) return;
    gs = uint8_t((gs | MIP) & ~MEMCLR);
    const uint8_t mc = memory_[RegMissionControl];
    if ((mc & SUTA) && (mc & ETL)) gs |= WFTA;
    missionStart_ = loggerNow_;
    delayMinutes_ = int(counter(RegDelay));
    // There is no minute alignment: from logger time 1000.2 with a 2-minute delay, the first
    // sample is at 1001 + 120 = 1121.
    nextSample_ = int64_t(std::ceil(missionStart_)) + int64_t(delayMinutes_) * 60;
    logged_ = 0;
}

void SimDs1922::stopMission() {
    memory_[RegGeneralStatus] &= uint8_t(~MIP); // WFTA stays as it is
}

void SimDs1922::convert(int64_t t, size_t index, int& c11, int& h12) {
    c11 = count11For(temperatureFor(t, index));
    // The low 3 bits of the 11-bit count go to the top of the first byte and the high 8 bits to
    // the second, so 744 gives 00h and 5Dh. Humidity splits its 12 bits the same way, low 4 bits
    // in the top nibble.
    memory_[RegLatestTemp] = uint8_t((c11 & 7) << 5);
    memory_[RegLatestTemp + 1] = uint8_t(c11 >> 3);
    h12 = 0;
    if (humidity()) {
        h12 = humidityCount12For(humidityFor(t, index));
        memory_[RegLatestHum] = uint8_t((h12 & 0x0F) << 4);
        memory_[RegLatestHum + 1] = uint8_t(h12 >> 4);
    }
    setCounter(RegDeviceCount, (counter(RegDeviceCount) + 1) & 0xFFFFFF);
}

void SimDs1922::forcedConversion() {
    if (missionInProgress()) return;
    if (!oscRunning_) {
        unusable_ = true; // a conversion with the oscillator stopped hangs the logger
        return;
    }
    int c11 = 0, h12 = 0;
    const size_t past = recordedT_.size(); // forced conversions read the profile
    convert(int64_t(loggerNow_), past, c11, h12);
    const uint8_t trh = uint8_t(c11 >> 3), en = memory_[RegTempAlarmEnable];
    // Here low and high ignore the enable bits, so crossing either threshold ends WFTA even when
    // that alarm's flag stays clear.
    const bool low = trh <= memory_[RegTempLow], high = trh >= memory_[RegTempHigh];
    if ((en & 1) && low) memory_[RegAlarmStatus] |= TLF;
    if ((en & 2) && high) memory_[RegAlarmStatus] |= THF;
    if (low || high) memory_[RegGeneralStatus] &= uint8_t(~WFTA);
}

void SimDs1922::sample(int64_t t) {
    uint8_t& gs = memory_[RegGeneralStatus];
    const uint8_t mc = memory_[RegMissionControl];
    int c11 = 0, h12 = 0;
    convert(t, size_t(logged_), c11, h12);
    const uint8_t trh = uint8_t(c11 >> 3), hrh = uint8_t(h12 >> 4);
    const uint8_t ten = memory_[RegTempAlarmEnable], hen = memory_[RegHumAlarmEnable];
    const bool lowT = (ten & 1) && trh <= memory_[RegTempLow];
    const bool highT = (ten & 2) && trh >= memory_[RegTempHigh];
    uint8_t& as = memory_[RegAlarmStatus];
    if (lowT) as |= TLF;
    if (highT) as |= THF;
    const bool waiting = gs & WFTA;
    // While waiting, temperature flags still latch and the conversion still bumps the device
    // counter, but nothing is logged.
    if (waiting && !lowT && !highT) return; // still waiting for the alarm that starts logging
    if (humidity() && (mc & EHL)) {
        if ((hen & 1) && hrh <= memory_[RegHumLow]) as |= HLF;
        if ((hen & 2) && hrh >= memory_[RegHumHigh]) as |= HHF;
    }
    const int cap = capacity();
    if (cap == 0 || (logged_ >= cap && !(mc & RO))) return;
    if (logged_ == 0) {
        uint8_t rtc[6];
        writeRtc(rtc, t, false);
        std::copy_n(rtc, 6, memory_.begin() + RegMissionStamp);
    }
    // With rollover, pos wraps and overwrites the oldest samples. A 16-bit temperature keeps its
    // high byte first, then its low 3 bits at the top of the second byte.
    const int pos = logged_ % cap;
    if (mc & ETL) {
        if (mc & TLFS) {
            memory_[Log + pos * 2] = trh;
            memory_[Log + pos * 2 + 1] = uint8_t((c11 & 7) << 5);
        } else {
            memory_[Log + pos] = trh;
        }
    }
    if (humidity() && (mc & EHL)) {
        const int h = Log + humidityOffset();
        if (mc & HLFS) {
            memory_[h + pos * 2] = hrh;
            memory_[h + pos * 2 + 1] = uint8_t((h12 & 0x0F) << 4);
        } else {
            memory_[h + pos] = hrh;
        }
    }
    ++logged_;
    if (waiting) {
        gs &= uint8_t(~WFTA); // the alarm sample starts the log but is not counted
        return;
    }
    setCounter(RegMissionCount, (counter(RegMissionCount) + 1) & 0xFFFFFF);
}

void SimDs1922::runUntil(double t) {
    if (!missionInProgress()) return;
    const int rate = rateSeconds();
    const bool stopsWhenFull = !(memory_[RegMissionControl] & RO);
    while (double(nextSample_) <= t) {
        // Without rollover, a full log stops sampling and nextSample_ stays where it was. A
        // mission still waiting for its alarm keeps sampling, since nothing has been logged yet.
        if (stopsWhenFull && logged_ >= capacity() && !(memory_[RegGeneralStatus] & WFTA)) break;
        sample(nextSample_);
        nextSample_ += rate;
    }
}

void SimDs1922::refreshClockRegisters() {
    writeRtc(&memory_[RegRtc], int64_t(std::floor(loggerNow_)), false);
    memory_[RegGeneralStatus] |= 0xC0;
    memory_[RegAlarmStatus] |= 0x70;
    if (faults_.deadBattery) memory_[RegAlarmStatus] |= BOR;
    // The delay counter counts down whole minutes while the mission waits for its first logged
    // sample, but not while it waits for an alarm. Example: 10 minutes with 3.5 gone shows 7.
    if (missionInProgress() && logged_ == 0 && !(memory_[RegGeneralStatus] & WFTA)) {
        const int64_t gone = int64_t(std::floor((loggerNow_ - missionStart_) / 60));
        setCounter(RegDelay, uint32_t(std::max<int64_t>(0, delayMinutes_ - gone)));
    }
}

// --- Recorded missions --------------------------------------------------------------------

std::string SimDs1922::recordMission(const MissionSetup& m, int64_t clockNow) {
    // The rate register holds seconds when rateInSeconds is set, else minutes, so 600 s is stored
    // as 10. It must fit 1..0x3FFF and, in minutes, be whole.
    const int rateValue = m.rateInSeconds ? m.rateSeconds : m.rateSeconds / 60;
    if (m.rateSeconds < 1 || rateValue < 1 || rateValue > 0x3FFF ||
        (!m.rateInSeconds && m.rateSeconds % 60 != 0))
        return "sample rate out of range";
    if (m.start > clockNow) return "the mission starts after the logger's clock";
    if (m.startDelayMinutes < 0 || m.startDelayMinutes > 0xFFFFFF)
        return "start delay out of range";
    const double net = netNow_;
    // Setting the clock to start, less the delay, lands startMission's first sample on start
    // itself. For start S and a 5-minute delay, the clock is S-300 and the first sample is at
    // S-300+300 = S.
    setClock(double(m.start - int64_t(m.startDelayMinutes) * 60), net);
    oscRunning_ = true;
    // This is where a logger hung by a stopped-oscillator conversion recovers.
    unusable_ = false;
    // MIP and WFTA are cleared first because clearMemory refuses during a mission. startMission
    // then needs the MEMCLR that clearMemory sets.
    memory_[RegGeneralStatus] &= uint8_t(~(MIP | WFTA));
    clearMemory();
    recordedT_ = m.temperaturesC;
    recordedH_ = m.humiditiesRh;
    memory_[RegRate] = uint8_t(rateValue);
    memory_[RegRate + 1] = uint8_t(rateValue >> 8);
    // A missing limit keeps its enable bit off, with its threshold at 0 or FFh. Humidity limits
    // use the upper 8 bits of their 12-bit counts.
    memory_[RegTempLow] = m.lowLimitC ? thresholdFor(*m.lowLimitC) : 0;
    memory_[RegTempHigh] = m.highLimitC ? thresholdFor(*m.highLimitC) : 0xFF;
    memory_[RegTempAlarmEnable] = uint8_t((m.lowLimitC ? 1 : 0) | (m.highLimitC ? 2 : 0));
    if (humidity()) {
        memory_[RegHumLow] =
            m.humidityLowRh ? uint8_t(humidityCount12For(*m.humidityLowRh) >> 4) : 0;
        memory_[RegHumHigh] =
            m.humidityHighRh ? uint8_t(humidityCount12For(*m.humidityHighRh) >> 4) : 0xFF;
        memory_[RegHumAlarmEnable] =
            uint8_t((m.humidityLowRh ? 1 : 0) | (m.humidityHighRh ? 2 : 0));
    }
    memory_[RegRtcControl] = uint8_t(EOSC | (m.rateInSeconds ? EHSS : 0));
    memory_[RegMissionControl] =
        uint8_t((m.logTemperature ? ETL : 0) | (humidity() && m.logHumidity ? EHL : 0) |
                (m.highResolution ? TLFS : 0) | (m.humidityHighResolution ? HLFS : 0) |
                (m.rollover ? RO : 0) | (m.startOnAlarm ? SUTA : 0));
    setCounter(RegDelay, uint32_t(m.startDelayMinutes));
    startMission();
    if (m.running) {
        runUntil(double(clockNow));
    } else {
        const size_t n =
            m.samples > 0 ? size_t(m.samples) : std::max<size_t>(1, m.temperaturesC.size());
        // The stop lies 1 s after the n-th sample at start + (n-1)*rate, so runUntil includes it.
        // A mission still running samples up to clockNow instead and ignores m.samples.
        const int64_t stop = m.start + int64_t(n - 1) * rateSeconds() + 1;
        runUntil(double(std::min<int64_t>(stop, clockNow)));
        stopMission();
    }
    setClock(double(clockNow), net);
    return {};
}

} // namespace fw::sim
