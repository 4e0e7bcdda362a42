#pragma once
// Port driver for the DS2480B serial 1-Wire line driver (the DS9097U kind of adapter) on a
// POSIX serial device.
//
// open() resets the adapter with a break, sends the calibration byte at 9,600 bit/s, writes
// the flexible-speed settings and checks the answers, then moves the link to the fastest bit
// rate that passes a round trip (115,200, 57,600, 19,200, else it stays at 9,600). Every
// read has an idle time-out; after a failed exchange the next operation first resynchronises
// the adapter (break, calibration, bit rate), so a replugged adapter works again and an
// unplugged one fails within a second per call.

#include "onewire/link.h"
#include "onewire/serial_port.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace fw::onewire {

inline constexpr int AdapterOk = 1;
inline constexpr int AdapterNoAnswer = -10; // the adapter did not answer (or answered nonsense)
inline constexpr int AdapterNotOpen = -11;

class PortProvider;

class Ds2480bLink final : public Link {
public:
    struct Options {
        int maxBaud = 115200;    // the fastest rate to try
        int idleTimeoutMs = 300; // longest wait for the next answer byte
    };

    Ds2480bLink();
    explicit Ds2480bLink(Options options);
    ~Ds2480bLink() override;

    // Opens the device and sets the adapter up. Returns AdapterOk, a serial::Serial* code
    // (no device, access denied, ...) or AdapterNoAnswer.
    int open(const std::string& devicePath);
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

    // One pass of Search ROM through the adapter's search accelerator. The caller has reset
    // the bus and sent the search command (0xF0). `preferred` holds the direction to take at
    // each conflict (bit n of the ROM: byte n/8, bit n%8); on AdapterOk `rom` holds the
    // device addressed and `discrepancies` the bit positions where devices differed or none
    // answered. AdapterNoAnswer when the adapter failed.
    int searchPass(std::span<const uint8_t, 8> preferred, std::span<uint8_t, 8> rom,
                   std::span<uint8_t, 8> discrepancies);

    // Last failure (0 when the last operation succeeded).
    int lastError() const { return lastError_; }

private:
    enum class Mode { Command, Data };
    struct Packet {
        std::vector<uint8_t> bytes;
        size_t answers = 0;
    };

    int setUp();     // break, calibration, settings, bit rate
    int calibrate(); // break and calibration at 9,600 bit/s, settings checked
    bool tryBaud(uint8_t code);
    int ready(); // resynchronises first when an exchange failed
    uint8_t speedBits() const;
    void command(Packet& p, uint8_t cmd, bool answers);
    void data(Packet& p, uint8_t byte);
    void applySpeed(Packet& p);
    // Sends the packet and reads its answers; false (and a resync pending) on failure.
    bool exchange(const Packet& p, std::span<uint8_t> answers);
    void fail(int code);

    Options options_;
    serial::SerialPort port_;
    std::string path_;
    Mode mode_ = Mode::Command;
    Speed speed_ = Speed::Standard;
    bool speedPending_ = false;
    bool needResync_ = false;
    int lastError_ = 0;
};

// Registers the serial adapter driver for port type 5: port n opens the device path the
// provider has for it, or serialDevicePath(n) when none is set.
void registerSerialAdapterDriver(PortProvider& provider, serial::SerialPortMap map = {});

} // namespace fw::onewire
