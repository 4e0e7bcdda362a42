#pragma once
// Port driver for the DS2490 USB 1-Wire bridge (the DS9490 kind of adapter), written
// against the USB transport interface (usb_transport.h).
//
// Each 1-Wire operation is one communication command executed at once; the driver then
// polls the status endpoint until the adapter is idle, reads the command's result bytes
// and its data from the bulk in endpoint. A short bulk read is followed by further reads
// until every byte has come; a stall or a time-out fails the operation and the adapter is
// reset so that no stale byte can surface in a later answer.

#include "onewire/link.h"
#include "onewire/usb_transport.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace fw::onewire {

class PortProvider;

inline constexpr int UsbLinkOk = 1;
inline constexpr int UsbLinkNoAnswer = -20; // the adapter did not get idle in time
inline constexpr int UsbLinkTransfer = -21; // a transfer failed (stall, short, time-out)

class Ds2490Link final : public Link {
public:
    explicit Ds2490Link(std::unique_ptr<usb::UsbTransport> transport);

    // Resets the adapter and writes its mode settings. UsbLinkOk or a failure code.
    int open();

    ResetResult reset() override;
    int touchBit(bool bit) override;
    int touchByte(uint8_t byte) override;
    int block(std::span<uint8_t> data) override;
    bool setSpeed(Speed speed) override;
    Speed speed() const override { return speed_; }

    // One Search ROM pass by the adapter's search command (reset and 0xF0 included): at
    // conflicts the path of `preferred` is taken. On UsbLinkOk `rom` is the device found
    // and `discrepancies` the conflict positions; 0 when no device answered.
    int searchRom(std::span<const uint8_t, 8> preferred, std::span<uint8_t, 8> rom,
                  std::span<uint8_t, 8> discrepancies);

    int lastError() const { return lastError_; }

private:
    // Sends a communication command and waits until the adapter is idle; result bytes of
    // the command go to `results`. False on failure.
    bool command(uint16_t value, uint16_t index, std::vector<uint8_t>* results = nullptr);
    bool waitIdle(std::vector<uint8_t>* results);
    // Reads exactly data.size() bytes from the bulk in endpoint.
    bool readIn(std::span<uint8_t> data);
    bool writeOut(std::span<const uint8_t> data);
    bool applyModes();
    void recover(int code);
    uint16_t speedCode() const;

    std::unique_ptr<usb::UsbTransport> t_;
    Speed speed_ = Speed::Standard;
    int lastError_ = 0;
};

// Registers the USB adapter driver for port type 6 (USB port n is the n-th adapter in bus
// order).
void registerUsbAdapterDriver(PortProvider& provider);

// Number of USB adapters present (0..16), for the port scan.
int usbAdapterCount();

} // namespace fw::onewire
