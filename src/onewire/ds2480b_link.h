#pragma once
// Port driver for the DS2480B serial 1-Wire line driver (the DS9097U kind of adapter) on a
// POSIX serial device.
//
// The adapter holds one received byte while it carries out another, so the line must never
// bring bytes faster than the 1-Wire side takes them. At standard and flexible speed the
// link runs at 9,600 bit/s, where the line itself paces every block; only in overdrive,
// where a 1-Wire byte is shorter than a character, does it move to 115,200 bit/s (and back
// when the speed drops). Where a packet would still outrun the adapter at the current rate
// (a search pass in overdrive, a faster rate forced by the options) it goes out in pieces,
// each sent once the adapter has answered the last.
//
// open() waits for a port-powered adapter after raising DTR and RTS, then makes up to three
// detection attempts: a break (and, when the break fails or did not reach the adapter, a
// NULL byte at 4,800 bit/s, which the adapter takes for one), the timing byte, the
// flexible-speed settings and a check of every answer. Every read has an idle time-out;
// after a failed exchange the next operation first resynchronises the adapter, so a
// replugged adapter works again and an unplugged one fails within a second per call; once
// the NULL byte was needed, every later master reset sends it.

#include "onewire/ds2480b_protocol.h"
#include "onewire/link.h"
#include "onewire/serial_port.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fw::onewire {

// What an operation of the serial adapter came to (open, searchPass, lastError()).
enum class SerialLinkResult : int8_t {
    Ok,
    NoAnswer,     // the adapter did not answer (or answered nonsense)
    NotOpen,      // no port open
    SearchFailed, // every search pass came back broken
    SearchEmpty,  // no device answered the reset
    // The serial port failed (its serial::Serial* codes):
    PortTimeout,      // no byte within the time-out
    PortIoError,      // the device failed (unplugged, hung up)
    PortNotOpen,      // no port open
    PortBadBaud,      // a rate the port cannot be set to
    PortAccessDenied, // the device node exists but may not be opened
    PortNoDevice,     // no such device node
};
// The value for a serial::Serial* failure code (NoAnswer for one it does not know).
SerialLinkResult serialLinkResult(int serialCode);
std::string_view text(SerialLinkResult r);

class PortProvider;

class Ds2480bLink final : public Link {
public:
    struct Options {
        int standardBaud = 9600;    // line rate at standard and flexible speed
        int overdriveBaud = 115200; // line rate in overdrive
        int idleTimeoutMs = 300;    // longest wait for the next answer byte
        int powerUpMs = 100;        // wait after raising DTR/RTS (port-powered adapters)
        int attempts = 3;           // detection attempts at open
        // false: packets go out whole whatever the adapter can hold (only tests use this, to
        // show what the pacing prevents).
        bool paceToAdapter = true;
    };

    Ds2480bLink();
    explicit Ds2480bLink(Options options);
    ~Ds2480bLink() override;

    // Opens the device and sets the adapter up: Ok, a Port* value (no device, access
    // denied, ...) or NoAnswer.
    SerialLinkResult open(const std::string& devicePath);
    void close();
    bool isOpen() const { return port_.isOpen(); }

    int baud() const { return port_.baud(); }
    serial::SerialPort& port() { return port_; }

    ResetResult reset() override;
    int touchBit(bool bit) override;
    int touchByte(uint8_t byte) override;
    int block(std::span<uint8_t> data) override;
    TripletResult triplet(bool preferred) override;
    bool setSpeed(Speed speed) override;
    Speed speed() const override { return speed_; }
    long slotsOfItsOwn() const override { return checkBits_; }

    // One Search ROM pass through the adapter's search accelerator: reset, the search
    // command `searchCommand` (0xF0, or 0xEC for the alarm search), then the 64 positions.
    // `preferred` holds the direction to take at each conflict (bit n of the ROM: byte n/8,
    // bit n%8); on Ok `rom` holds the device addressed (its CRC checked) and
    // `discrepancies` the bit positions where devices differed. A pass that comes back with
    // the error pattern (both bits of the last position set: nobody answered to the end) or
    // a bad CRC is repeated, up to three passes. SearchEmpty when nobody answered the reset,
    // SearchFailed when every pass failed, NoAnswer (or a Port* value) when the adapter did.
    SerialLinkResult searchPass(std::span<const uint8_t, 8> preferred, std::span<uint8_t, 8> rom,
                                std::span<uint8_t, 8> discrepancies, uint8_t searchCommand = 0xF0);
    using Link::searchPass; // the generic pass stays callable beside the accelerator's

    // Last failure (Ok when the last operation succeeded).
    SerialLinkResult lastError() const { return lastError_; }

private:
    enum class Mode { Command, Data };
    // The bytes of one exchange; for each byte whether the adapter answers it and how long
    // it keeps the 1-Wire side busy.
    struct Packet {
        std::vector<uint8_t> bytes;
        std::vector<int64_t> busNs;
        std::vector<bool> answered;
        size_t answers = 0;
        void add(uint8_t byte, int64_t ns, bool answers);
    };

    SerialLinkResult setUp(int attempts); // reset, calibration and settings at 9,600 bit/s
    bool masterReset(int attempt);
    SerialLinkResult calibrate(int attempt);
    bool tryBaud(uint8_t code);
    bool moveTo(int baud);    // changes the line rate with the adapter
    int lineBaud() const;     // the rate the current speed wants
    SerialLinkResult ready(); // resynchronises, and sets the rate for the speed
    uint8_t speedBits() const;
    const ds2480b::BusTimes& busTimes() const;
    void command(Packet& p, uint8_t cmd, int64_t busNs, bool answers);
    void data(Packet& p, uint8_t byte, int64_t busNs);
    void applySpeed(Packet& p);
    // End of the piece of `p` starting at `from` that the adapter can take at once.
    size_t fitting(const Packet& p, size_t from) const;
    // Sends the packet and reads its answers; false (and a resync pending) on failure.
    bool exchange(const Packet& p, std::span<uint8_t> answers);
    SerialLinkResult searchOnce(std::span<const uint8_t, 8> preferred, std::span<uint8_t, 8> rom,
                                std::span<uint8_t, 8> discrepancies, uint8_t searchCommand);
    void fail(SerialLinkResult code);

    Options options_;
    serial::SerialPort port_;
    std::string path_;
    Mode mode_ = Mode::Command;
    Speed speed_ = Speed::Standard;
    bool speedPending_ = false;
    bool needResync_ = false;
    std::array<bool, 4> rateFailed_{}; // rates the line did not carry, by code
    bool breakIgnored_ = false;        // the adapter came back only with the NULL byte
    long checkBits_ = 0;               // the set-ups' check bits that reached the bus
    SerialLinkResult lastError_ = SerialLinkResult::Ok;
};

// Registers the serial adapter driver for port type 5: port n opens the device path the
// provider has for it, or serialDevicePath(n) when none is set.
void registerSerialAdapterDriver(PortProvider& provider, serial::SerialPortMap map = {});

} // namespace fw::onewire
