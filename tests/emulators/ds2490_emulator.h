#pragma once
// An emulated DS2490 behind the USB transport interface: it decodes the control, mode and
// communication commands the port driver sends and carries the 1-Wire operations out on
// the link it was given (the simulated network). Faults for tests: short bulk reads,
// stalls, halts left on the endpoints, a refused alternate setting, discarded control
// requests (EP0F), a shorted bus, an adapter that never gets idle, an unplugged adapter.

#include "onewire/link.h"
#include "onewire/usb_transport.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <set>
#include <vector>

namespace fw::onewire {

class Ds2490Emulator final : public usb::UsbTransport {
public:
    struct Faults {
        int maxBulkInPacket = 0;     // > 0: a bulk read delivers at most this many bytes
        int stallBulkInAt = 0;       // > 0: the n-th bulk read (counting from 1) stalls
        bool neverIdle = false;      // the status keeps saying "busy"
        int busyMs = 0;              // each communication command keeps the adapter busy this long
        bool statusTimesOut = false; // status reads time out (the adapter stopped answering)
        bool unplugged = false;      // every transfer fails with UsbNoDevice
        bool refuseAltSetting = false;
        int discardCommands = 0; // the next n communication commands are dropped (EP0F)
        bool shortedBus = false; // resets report SH; other bus commands never finish
        // Still enumerated, but every request on endpoint 0 times out (vendor requests after
        // their time-out, the standard ones after theirs).
        bool controlsTimeOut = false;
    };
    struct ControlCall {
        uint8_t request;
        uint16_t value;
        uint16_t index;
        bool operator==(const ControlCall&) const = default;
    };

    explicit Ds2490Emulator(Link& bus) : bus_(bus) {}

    int control(uint8_t request, uint16_t value, uint16_t index) override;
    int bulkOut(std::span<const uint8_t> data, int timeoutMs) override;
    int bulkIn(std::span<uint8_t> data, int timeoutMs) override;
    int readStatus(std::span<uint8_t> data, int timeoutMs) override;
    int clearHalt(uint8_t endpoint) override;
    int selectAltSetting(int alternate) override;
    // The emulated adapter's own time: a status packet takes its 1 ms polling interval and a
    // transfer that times out its whole time-out; nothing else takes time.
    std::chrono::steady_clock::time_point now() const override {
        return std::chrono::steady_clock::time_point(std::chrono::milliseconds(elapsedMs_.load()));
    }
    std::chrono::milliseconds elapsed() const {
        return std::chrono::milliseconds(elapsedMs_.load());
    }

    // Halts every endpoint, as an earlier program may have left them.
    void haltEndpoints();
    int altSetting() const { return alt_; }

    Faults& faults() { return faults_; }
    const std::vector<ControlCall>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }
    size_t pendingIn() const { return in_.size(); }
    size_t pendingOut() const { return out_.size(); }
    int bulkInCount() const { return bulkIns_; }
    // Every transfer asked of the adapter: control requests, bulk and status reads and writes.
    long transfers() const { return transfers_; }
    uint16_t speedCode() const { return speed_; }
    int deviceResets() const { return deviceResets_; }

private:
    void communication(uint16_t value, uint16_t index);
    void setSpeed(uint16_t code);

    Link& bus_;
    Faults faults_;
    std::vector<ControlCall> calls_;
    std::deque<uint8_t> out_; // EP2: host to 1-Wire
    std::deque<uint8_t> in_;  // EP3: 1-Wire to host
    std::vector<uint8_t> results_;
    uint16_t speed_ = 0;
    std::set<uint8_t> halted_;
    int alt_ = 0;
    bool ep0f_ = false;  // a request was discarded: nothing runs until a device reset
    bool stuck_ = false; // a command hangs on the shorted bus
    long long busyUntilMs_ = 0;
    int bulkIns_ = 0;
    long transfers_ = 0;
    int deviceResets_ = 0;
    std::atomic<long long> elapsedMs_{0};
};

} // namespace fw::onewire
