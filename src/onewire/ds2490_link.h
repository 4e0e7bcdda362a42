#pragma once
// Port driver for the DS2490 USB 1-Wire bridge (the DS9490 kind of adapter), written
// against the USB transport interface (usb_transport.h).
//
// open() selects alternate setting 3 (64-byte bulk packets, 1 ms status interval) and fails
// clearly when the adapter refuses it, clears the three endpoints' halts, resets the
// adapter and writes its mode settings.
//
// Each 1-Wire operation is one communication command executed at once; the driver then
// polls the status endpoint until the adapter is idle, reads the command's result bytes
// and its data from the bulk in endpoint. A short bulk read is followed by further reads
// until every byte has come; a stall or a time-out fails the operation and the adapter is
// reset so that no stale byte can surface in a later answer. A command the adapter
// discarded (EP0F in the status) is sent again once after a device reset. A shorted bus
// (the SH result, or a command that never finishes while a reset reports SH) fails with
// UsbLinkResult::BusShorted.

#include "onewire/link.h"
#include "onewire/port_provider.h"
#include "onewire/usb_transport.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace fw::onewire {

// What an operation of the USB adapter came to (open, searchRom, lastError()).
enum class UsbLinkResult : int8_t {
    Ok,
    NoDevice,          // searchRom: no device answered
    NoAnswer,          // the adapter did not get idle in time
    TransferFailed,    // a transfer failed (stall, short, time-out)
    BusShorted,        // the 1-Wire bus is shorted
    AltSettingRefused, // the adapter refused alternate setting 3
};
std::string_view text(UsbLinkResult r);

class Ds2490Link final : public Link {
public:
    explicit Ds2490Link(std::unique_ptr<usb::UsbTransport> transport);

    // Resets the adapter and writes its mode settings. Ok or what failed.
    UsbLinkResult open();

    ResetResult reset() override;
    int touchBit(bool bit) override;
    int touchByte(uint8_t byte) override;
    int block(std::span<uint8_t> data) override;
    // Both read slots go to the adapter as two bit commands in one request queue (one wait,
    // one bulk read); the written slot follows as a third.
    TripletResult triplet(bool preferred) override;
    // One search command of the adapter's (searchRom below).
    SearchPass searchPass(std::span<const uint8_t, 8> path) override;
    bool searchesByItself() const override { return true; }
    // True once a control request timed out or the adapter was gone: from then on every
    // operation fails at once, without a transfer.
    bool stoppedAnswering() const override { return silent_; }
    bool setSpeed(Speed speed) override;
    Speed speed() const override { return speed_; }

    // One Search ROM pass by the adapter's search command (reset and 0xF0 included): at
    // conflicts the path of `preferred` is taken. On Ok `rom` is the device found and
    // `discrepancies` the conflict positions, all clear when it was the last device (the
    // adapter then returns 8 bytes instead of 16); NoDevice when no device answered.
    UsbLinkResult searchRom(std::span<const uint8_t, 8> preferred, std::span<uint8_t, 8> rom,
                            std::span<uint8_t, 8> discrepancies);

    // Last failure (Ok when the last operation succeeded).
    UsbLinkResult lastError() const { return lastError_; }

private:
    // Done: idle with its buffer empty. Discarded: the request was dropped (EP0F). Busy: it
    // kept answering "busy" past the limit. Failed: the status could not be read.
    enum class Idle { Done, Discarded, Busy, Failed };
    struct Request {
        uint16_t value;
        uint16_t index;
    };
    // Writes `out` to the bulk out endpoint, sends the communication commands one behind the
    // other and waits until the adapter is idle; their result bytes go to `results`. Discarded
    // commands are sent again once. False on failure (lastError() says which).
    bool commands(std::span<const Request> requests, std::vector<uint8_t>* results = nullptr,
                  std::span<const uint8_t> out = {});
    bool command(uint16_t value, uint16_t index, std::vector<uint8_t>* results = nullptr,
                 std::span<const uint8_t> out = {}) {
        const Request one{value, index};
        return commands({&one, 1}, results, out);
    }
    // Polls the status until the adapter is idle. It is waited for while it answers "busy",
    // up to `busyLimit`; a status read that fails or times out ends the wait at once.
    Idle waitIdle(std::vector<uint8_t>* results, std::chrono::milliseconds busyLimit);
    // A 1-Wire reset reports a short. An adapter still busy after a device reset and this
    // reset is taken as hung: nothing more is asked of it.
    bool busShorted();
    // Reads exactly data.size() bytes from the bulk in endpoint.
    bool readIn(std::span<uint8_t> data);
    bool writeOut(std::span<const uint8_t> data);
    bool applyModes();
    // A vendor control request, unless the adapter stopped answering.
    int control(uint8_t request, uint16_t value, uint16_t index);
    // Notes a transfer's result: a time-out (when it means silence) or a vanished adapter
    // marks the adapter as no longer answering.
    int noted(int result, bool timeOutIsSilence = true);
    void recover(UsbLinkResult code);
    uint16_t speedCode() const;

    std::unique_ptr<usb::UsbTransport> t_;
    Speed speed_ = Speed::Standard;
    UsbLinkResult lastError_ = UsbLinkResult::Ok;
    bool silent_ = false;
    uint8_t inBuffer_ = 0; // bytes waiting in the bulk in FIFO at the last idle status
};

// Opens the adapter behind `transport` (Ds2490Link::open): its link, or none, saying whether the
// adapter stopped answering.
OpenedPort openDs2490Port(std::unique_ptr<usb::UsbTransport> transport);

// Registers the USB adapter driver for port type 6 (USB port n is the n-th adapter in bus
// order).
void registerUsbAdapterDriver(PortProvider& provider);

// Number of USB adapters present (0..16), for the port scan.
int usbAdapterCount();

} // namespace fw::onewire
