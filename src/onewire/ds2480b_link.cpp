#include "onewire/ds2480b_link.h"

#include "core/crc.h"
#include "core/log.h"
#include "onewire/ds2480b_protocol.h"
#include "onewire/port_provider.h"

#include <algorithm>

#include <memory>
#include <sys/ioctl.h>

namespace fw::onewire {

namespace b = ds2480b;

namespace {

// Largest number of data bytes sent before their answers are read back (a page stretch of
// 16 pages fits in one exchange).
constexpr size_t BlockChunk = 640;

// Longest wait for the answers of the detection sequence (they come within a few ms).
constexpr int DetectTimeoutMs = 150;

// The adapter times the 1-Wire side from its own oscillator: allow for operations a little
// slower than nominal when working out what it can hold (an overdrive data byte, 80 us, still
// fits in a character at 115,200 bit/s, 86.8 us; a search byte does not).
constexpr int64_t withMargin(int64_t ns) {
    return ns + ns / 20;
}

} // namespace

SerialLinkResult serialLinkResult(int serialCode) {
    switch (serialCode) {
    case serial::SerialOk:
        return SerialLinkResult::Ok;
    case serial::SerialTimeout:
        return SerialLinkResult::PortTimeout;
    case serial::SerialIoError:
        return SerialLinkResult::PortIoError;
    case serial::SerialNotOpen:
        return SerialLinkResult::PortNotOpen;
    case serial::SerialBadBaud:
        return SerialLinkResult::PortBadBaud;
    case serial::SerialAccessDenied:
        return SerialLinkResult::PortAccessDenied;
    case serial::SerialNoDevice:
        return SerialLinkResult::PortNoDevice;
    default:
        break;
    }
    return SerialLinkResult::NoAnswer;
}

std::string_view text(SerialLinkResult r) {
    switch (r) {
    case SerialLinkResult::Ok:
        return "ok";
    case SerialLinkResult::NoAnswer:
        return "the adapter did not answer";
    case SerialLinkResult::NotOpen:
        return "no port open";
    case SerialLinkResult::SearchFailed:
        return "every search pass came back broken";
    case SerialLinkResult::SearchEmpty:
        return "no device answered the reset";
    case SerialLinkResult::PortTimeout:
        return "no byte within the time-out";
    case SerialLinkResult::PortIoError:
        return "the serial device failed";
    case SerialLinkResult::PortNotOpen:
        return "the serial port is not open";
    case SerialLinkResult::PortBadBaud:
        return "a rate the serial port cannot be set to";
    case SerialLinkResult::PortAccessDenied:
        return "the serial device may not be opened";
    case SerialLinkResult::PortNoDevice:
        return "no such serial device";
    }
    return "?";
}

Ds2480bLink::Ds2480bLink() : Ds2480bLink(Options{}) {}
Ds2480bLink::Ds2480bLink(Options options) : options_(options) {}
Ds2480bLink::~Ds2480bLink() {
    close();
}

void Ds2480bLink::Packet::add(uint8_t byte, int64_t ns, bool answersIt) {
    bytes.push_back(byte);
    busNs.push_back(ns);
    answered.push_back(answersIt);
    if (answersIt) ++answers;
}

SerialLinkResult Ds2480bLink::open(const std::string& devicePath) {
    close();
    const int r = port_.open(devicePath);
    if (r != serial::SerialOk) {
        lastError_ = serialLinkResult(r);
        return lastError_;
    }
    path_ = devicePath;
    rateFailed_ = {};
    breakIgnored_ = false;
    // A port-powered adapter charges from DTR and RTS, just raised by the open.
    port_.pause(options_.powerUpMs);
    const SerialLinkResult s = setUp(std::max(1, options_.attempts));
    if (s != SerialLinkResult::Ok) {
        port_.close();
        return s;
    }
    return SerialLinkResult::Ok;
}

void Ds2480bLink::close() {
    // The next user starts with a master reset anyway, which puts the adapter back to
    // 9,600 bit/s.
    port_.close();
    mode_ = Mode::Command;
    speed_ = Speed::Standard;
    speedPending_ = false;
    needResync_ = false;
}

void Ds2480bLink::fail(SerialLinkResult code) {
    lastError_ = code;
    needResync_ = true;
}

bool Ds2480bLink::masterReset(int attempt) {
    if (port_.setBaud(9600) != serial::SerialOk) return false;
    // A break puts the adapter back to 9,600 bit/s and command mode, whatever it was doing.
    const bool breakSent = port_.sendBreak() == serial::SerialOk;
    port_.pause(3);
    if (!breakSent || attempt > 1 || breakIgnored_) {
        // A bridge that cannot send a break (or whose break did not reach the adapter, as the
        // failed attempt before says): a NULL byte at 4,800 bit/s holds the line low long
        // enough for the adapter to take it for one.
        if (port_.setBaud(4800) != serial::SerialOk) return false;
        const uint8_t null = 0x00;
        if (port_.write({&null, 1}) != serial::SerialOk) return false;
        port_.drain();
        port_.pause(10);
        if (port_.setBaud(9600) != serial::SerialOk) return false;
    }
    port_.flushInput();
    return true;
}

SerialLinkResult Ds2480bLink::calibrate(int attempt) {
    if (!masterReset(attempt)) return SerialLinkResult::NoAnswer;
    mode_ = Mode::Command;
    // The first reset command after a master reset only calibrates the adapter's timing to
    // the host's bit rate; it is not executed and gives no answer.
    const uint8_t timing = b::CmdReset;
    if (port_.write({&timing, 1}) != serial::SerialOk) return SerialLinkResult::NoAnswer;
    port_.drain();
    port_.pause(4);
    port_.flushInput();

    Packet p;
    command(p, b::configWrite(b::ParamSlew, b::SlewValue), 0, true);
    command(p, b::configWrite(b::ParamWrite1Low, b::Write1LowValue), 0, true);
    command(p, b::configWrite(b::ParamSampleOff, b::SampleOffsetValue), 0, true);
    command(p, b::configRead(b::ParamBaud), 0, true);
    command(p, b::CmdSingleBit | b::CmdBitOne | b::SpeedFlexible, b::StandardBusTimes.bit, true);
    std::array<uint8_t, 5> ans{};
    if (port_.write(p.bytes) != serial::SerialOk) return SerialLinkResult::NoAnswer;
    if (port_.read(ans, std::min(options_.idleTimeoutMs, DetectTimeoutMs)) !=
        static_cast<int>(ans.size()))
        return SerialLinkResult::NoAnswer;
    ++checkBits_; // answered: the check bit went over the bus
    const bool ok = ans[0] == (p.bytes[0] & 0xFE) && ans[1] == (p.bytes[1] & 0xFE) &&
                    ans[2] == (p.bytes[2] & 0xFE) && (ans[3] & 0xF1) == 0 &&
                    ((ans[3] >> 1) & 7) == b::Baud9600 && (ans[4] & 0xF0) == 0x90;
    return ok ? SerialLinkResult::Ok : SerialLinkResult::NoAnswer;
}

bool Ds2480bLink::tryBaud(uint8_t code) {
    const int rate = b::baudOf(code);
    std::vector<uint8_t> out;
    if (mode_ == Mode::Data) out.push_back(b::ModeCommand);
    mode_ = Mode::Command;
    out.push_back(b::configWrite(b::ParamBaud, code));
    if (port_.write(out) != serial::SerialOk) return false;
    port_.drain();
    // The adapter switches once it has the whole command byte; its answer comes at the new
    // rate and is not reliable, so it is dropped and the rate checked with a read instead.
    port_.pause(5);
    if (port_.setBaud(rate) != serial::SerialOk) return false;
    port_.pause(5);
    port_.flushInput();
    const uint8_t get = b::configRead(b::ParamBaud);
    if (port_.write({&get, 1}) != serial::SerialOk) return false;
    uint8_t ans = 0;
    if (port_.read({&ans, 1}, 100) != 1) return false;
    return (ans & 0xF1) == 0 && ((ans >> 1) & 7) == code;
}

SerialLinkResult Ds2480bLink::setUp(int attempts) {
    SerialLinkResult s = SerialLinkResult::NoAnswer;
    int attempt = 1;
    for (; attempt <= attempts; ++attempt)
        if ((s = calibrate(attempt)) == SerialLinkResult::Ok) break;
    // Found only with the NULL byte: this line's break does not reach the adapter, so every
    // later master reset sends the NULL byte too.
    if (s == SerialLinkResult::Ok && attempt > 1) breakIgnored_ = true;
    if (s != SerialLinkResult::Ok) {
        fail(SerialLinkResult::NoAnswer);
        return SerialLinkResult::NoAnswer;
    }
    // The speed already chosen by the 1-Wire layer survives a resynchronisation; ready()
    // moves the line to its rate.
    speedPending_ = speed_ != Speed::Standard;
    needResync_ = false;
    lastError_ = SerialLinkResult::Ok;
    return SerialLinkResult::Ok;
}

int Ds2480bLink::lineBaud() const {
    const int want = speed_ == Speed::Overdrive ? options_.overdriveBaud : options_.standardBaud;
    const uint8_t code = b::baudCode(want);
    return code == 0xFF || rateFailed_[code] ? 9600 : want;
}

bool Ds2480bLink::moveTo(int baud) {
    const uint8_t code = b::baudCode(baud);
    if (code != 0xFF && tryBaud(code)) return true;
    // The adapter is in an unknown state: start again at 9,600. When it answers there, the
    // line does not carry the faster rate: stay at 9,600 from now on.
    if (setUp(2) != SerialLinkResult::Ok) return false;
    if (code != 0xFF) rateFailed_[code] = true;
    return true;
}

SerialLinkResult Ds2480bLink::ready() {
    if (!port_.isOpen()) {
        lastError_ = SerialLinkResult::NotOpen;
        return SerialLinkResult::NotOpen;
    }
    // Two attempts: the second with the NULL byte, for a line whose break does not arrive.
    if (needResync_ && setUp(2) != SerialLinkResult::Ok) return lastError_;
    if (port_.baud() != lineBaud() && !moveTo(lineBaud())) return lastError_;
    return SerialLinkResult::Ok;
}

uint8_t Ds2480bLink::speedBits() const {
    return speed_ == Speed::Overdrive ? b::SpeedOverdrive : b::SpeedFlexible;
}

const b::BusTimes& Ds2480bLink::busTimes() const {
    return speed_ == Speed::Overdrive ? b::OverdriveBusTimes : b::StandardBusTimes;
}

void Ds2480bLink::command(Packet& p, uint8_t cmd, int64_t busNs, bool answers) {
    if (mode_ == Mode::Data) {
        p.add(b::ModeCommand, 0, false);
        mode_ = Mode::Command;
    }
    p.add(cmd, busNs, answers);
}

void Ds2480bLink::data(Packet& p, uint8_t byte, int64_t busNs) {
    if (mode_ == Mode::Command) {
        p.add(b::ModeData, 0, false);
        mode_ = Mode::Data;
    }
    if (byte == b::ModeCommand) p.add(byte, 0, false); // an escaped 0xE3 data byte
    p.add(byte, busNs, true);
}

void Ds2480bLink::applySpeed(Packet& p) {
    // Data mode runs at the speed of the last communication command; the search accelerator
    // off command carries the speed without touching the bus.
    if (!speedPending_) return;
    command(p, b::CmdSearchAccelOff | speedBits(), 0, false);
    speedPending_ = false;
}

size_t Ds2480bLink::fitting(const Packet& p, size_t from) const {
    if (!options_.paceToAdapter) return p.bytes.size();
    // The bytes come in back to back, one character apart; the adapter starts each when it
    // has finished the one before. A byte that would arrive while its predecessor still
    // waits would be lost: the piece ends before it.
    const int64_t character = b::characterNs(port_.baud());
    int64_t busyUntil = 0, previousStart = 0;
    for (size_t i = from; i < p.bytes.size(); ++i) {
        const int64_t arrival = static_cast<int64_t>(i - from + 1) * character;
        if (i > from && previousStart > arrival) return i;
        const int64_t start = std::max(arrival, busyUntil);
        busyUntil = start + withMargin(p.busNs[i]);
        previousStart = start;
    }
    return p.bytes.size();
}

bool Ds2480bLink::exchange(const Packet& p, std::span<uint8_t> answers) {
    size_t sent = 0, read = 0;
    while (sent < p.bytes.size()) {
        const size_t end = fitting(p, sent);
        const size_t expected =
            static_cast<size_t>(std::count(p.answered.begin() + std::ptrdiff_t(sent),
                                           p.answered.begin() + std::ptrdiff_t(end), true));
        if (port_.write(std::span(p.bytes).subspan(sent, end - sent)) != serial::SerialOk) {
            fail(SerialLinkResult::NoAnswer);
            return false;
        }
        const int n = port_.read(answers.subspan(read, expected), options_.idleTimeoutMs);
        if (n != static_cast<int>(expected)) {
            fail(n < 0 ? serialLinkResult(n) : SerialLinkResult::NoAnswer);
            return false;
        }
        sent = end;
        read += expected;
    }
    lastError_ = SerialLinkResult::Ok;
    return true;
}

ResetResult Ds2480bLink::reset() {
    if (ready() != SerialLinkResult::Ok) return ResetResult::Failed;
    Packet p;
    command(p, b::CmdReset | speedBits(), busTimes().reset, true);
    speedPending_ = false;
    uint8_t ans = 0;
    if (!exchange(p, {&ans, 1})) return ResetResult::Failed;
    if ((ans & 0xC0) != 0xC0) {
        fail(SerialLinkResult::NoAnswer);
        return ResetResult::Failed;
    }
    switch (ans & 3) {
    case b::ResetShort:
        return ResetResult::Short;
    case b::ResetPresence:
    case b::ResetAlarmingPresence:
        return ResetResult::Presence;
    default:
        return ResetResult::NoPresence;
    }
}

int Ds2480bLink::touchBit(bool bit) {
    if (ready() != SerialLinkResult::Ok) return -1;
    Packet p;
    command(p, b::CmdSingleBit | (bit ? b::CmdBitOne : 0) | speedBits(), busTimes().bit, true);
    speedPending_ = false;
    uint8_t ans = 0;
    if (!exchange(p, {&ans, 1})) return -1;
    if ((ans & b::FunctionMask) != b::FunctionBit) {
        fail(SerialLinkResult::NoAnswer);
        return -1;
    }
    return ans & 1;
}

int Ds2480bLink::touchByte(uint8_t byte) {
    if (ready() != SerialLinkResult::Ok) return -1;
    Packet p;
    applySpeed(p);
    data(p, byte, busTimes().byte);
    uint8_t ans = 0;
    if (!exchange(p, {&ans, 1})) return -1;
    return ans;
}

int Ds2480bLink::block(std::span<uint8_t> bytes) {
    if (ready() != SerialLinkResult::Ok) return 0;
    size_t done = 0;
    std::array<uint8_t, BlockChunk> ans{};
    while (done < bytes.size()) {
        const size_t n = std::min(BlockChunk, bytes.size() - done);
        Packet p;
        applySpeed(p);
        for (size_t i = 0; i < n; ++i)
            data(p, bytes[done + i], busTimes().byte);
        if (!exchange(p, ans)) break;
        std::copy_n(ans.begin(), n, bytes.begin() + static_cast<std::ptrdiff_t>(done));
        done += n;
    }
    return static_cast<int>(done);
}

TripletResult Ds2480bLink::triplet(bool preferred) {
    TripletResult r;
    if (ready() != SerialLinkResult::Ok) return r;
    // Both read slots in one exchange, then the write slot.
    Packet p;
    const uint8_t readSlot = b::CmdSingleBit | b::CmdBitOne | speedBits();
    command(p, readSlot, busTimes().bit, true);
    command(p, readSlot, busTimes().bit, true);
    speedPending_ = false;
    std::array<uint8_t, 2> ans{};
    if (!exchange(p, ans)) return r;
    if ((ans[0] & b::FunctionMask) != b::FunctionBit ||
        (ans[1] & b::FunctionMask) != b::FunctionBit) {
        fail(SerialLinkResult::NoAnswer);
        return r;
    }
    r.idBit = ans[0] & 1;
    r.cmpBit = ans[1] & 1;
    r.direction = r.idBit != r.cmpBit ? r.idBit : preferred;
    if (r.idBit && r.cmpBit) {
        r.ok = true;
        return r;
    }
    const int w = touchBit(r.direction);
    r.ok = w >= 0;
    return r;
}

bool Ds2480bLink::setSpeed(Speed speed) {
    if (!port_.isOpen()) return false;
    if (speed != speed_) {
        speed_ = speed;
        speedPending_ = true;
    }
    return true;
}

SerialLinkResult Ds2480bLink::searchOnce(std::span<const uint8_t, 8> preferred,
                                         std::span<uint8_t, 8> rom,
                                         std::span<uint8_t, 8> discrepancies,
                                         uint8_t searchCommand) {
    const ResetResult presence = reset();
    if (presence == ResetResult::Failed) return lastError_;
    if (presence != ResetResult::Presence) return SerialLinkResult::SearchEmpty;
    if (touchByte(searchCommand) != searchCommand)
        return lastError_ != SerialLinkResult::Ok ? lastError_ : SerialLinkResult::NoAnswer;
    Packet p;
    command(p, b::CmdSearchAccelOn | speedBits(), 0, false);
    speedPending_ = false;
    for (int k = 0; k < 16; ++k) {
        uint8_t out = 0;
        for (int j = 0; j < 4; ++j) {
            const int n = k * 4 + j;
            if ((preferred[n / 8] >> (n % 8)) & 1) out |= static_cast<uint8_t>(1 << (2 * j + 1));
        }
        data(p, out, busTimes().searchByte);
    }
    command(p, b::CmdSearchAccelOff | speedBits(), 0, false);
    std::array<uint8_t, 16> ans{};
    if (!exchange(p, ans)) return lastError_;
    std::fill(rom.begin(), rom.end(), 0);
    std::fill(discrepancies.begin(), discrepancies.end(), 0);
    for (int n = 0; n < 64; ++n) {
        const uint8_t v = ans[n / 4];
        const int j = n % 4;
        if ((v >> (2 * j + 1)) & 1) rom[n / 8] |= static_cast<uint8_t>(1 << (n % 8));
        if ((v >> (2 * j)) & 1) discrepancies[n / 8] |= static_cast<uint8_t>(1 << (n % 8));
    }
    // Both flags of the last position set: the devices stopped answering part way.
    const bool errorPattern = (ans[15] & 0xC0) == 0xC0;
    return errorPattern || crc8(rom) != 0 ? SerialLinkResult::SearchFailed : SerialLinkResult::Ok;
}

SerialLinkResult Ds2480bLink::searchPass(std::span<const uint8_t, 8> preferred,
                                         std::span<uint8_t, 8> rom,
                                         std::span<uint8_t, 8> discrepancies,
                                         uint8_t searchCommand) {
    if (const SerialLinkResult s = ready(); s != SerialLinkResult::Ok) return s;
    SerialLinkResult s = SerialLinkResult::SearchFailed;
    for (int pass = 0; pass < 3 && s == SerialLinkResult::SearchFailed; ++pass)
        s = searchOnce(preferred, rom, discrepancies, searchCommand);
    return s;
}

void registerSerialAdapterDriver(PortProvider& provider, serial::SerialPortMap map) {
    provider.setDriver(PortTypeSerial,
                       [map = std::move(map)](int16_t portNum, const std::string& devicePath) {
                           OpenedPort opened;
                           const std::string path = map.count(portNum) || devicePath.empty()
                                                        ? serial::serialDevicePath(portNum, map)
                                                        : devicePath;
                           if (path.empty()) return opened;
                           auto link = std::make_unique<Ds2480bLink>();
                           const SerialLinkResult r = link->open(path);
                           if (r == SerialLinkResult::Ok) {
                               opened.link = std::move(link);
                           } else if (log::enabled(log::Tag::OneWire, log::Level::Verbose)) {
                               const std::string_view why = text(r);
                               log::writef(log::Tag::OneWire, log::Level::Verbose,
                                           "serial 1-Wire adapter on %s not opened: %.*s",
                                           path.c_str(), static_cast<int>(why.size()), why.data());
                           }
                           return opened;
                       });
}

} // namespace fw::onewire
