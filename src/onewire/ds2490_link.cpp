#include "onewire/ds2490_link.h"

#include "onewire/ds2490_protocol.h"
#include "onewire/port_provider.h"

#include <algorithm>
#include <chrono>

namespace fw::onewire {

namespace d = ds2490;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int TransferTimeoutMs = 250;
constexpr auto IdleDeadline = std::chrono::milliseconds(500);
constexpr size_t BlockChunk = 64; // half the adapter's FIFO

} // namespace

Ds2490Link::Ds2490Link(std::unique_ptr<usb::UsbTransport> transport) : t_(std::move(transport)) {}

uint16_t Ds2490Link::speedCode() const {
    return speed_ == Speed::Overdrive ? d::SpeedOverdrive : d::SpeedFlexible;
}

bool Ds2490Link::applyModes() {
    // Flexible speed with the settings recommended for most networks (slew 1.37 V/us,
    // write-1 low time 10 us, sample offset 8 us), no strong pull-up or programming pulse.
    const std::array<std::pair<uint16_t, uint16_t>, 6> modes = {{
        {d::ModPulseEnable, 0},
        {d::ModSpeedChangeEnable, 1},
        {d::ModPulldownSlewRate, 3},
        {d::ModWrite1LowTime, 2},
        {d::ModSampleOffsetW0Recovery, 5},
        {d::ModOneWireSpeed, speedCode()},
    }};
    for (const auto& [mode, value] : modes)
        if (t_->control(d::ModeCmd, mode, value) < 0) return false;
    return true;
}

int Ds2490Link::open() {
    if (!t_) return UsbLinkTransfer;
    if (t_->control(d::ControlCmd, d::CtlResetDevice, 0) < 0 || !applyModes()) {
        lastError_ = UsbLinkTransfer;
        return lastError_;
    }
    if (!waitIdle(nullptr)) return lastError_;
    lastError_ = 0;
    return UsbLinkOk;
}

void Ds2490Link::recover(int code) {
    lastError_ = code;
    // Drop whatever the failed command left in the FIFOs and start clean.
    t_->clearHalt(usb::EndpointBulkIn);
    t_->clearHalt(usb::EndpointBulkOut);
    t_->control(d::ControlCmd, d::CtlResetDevice, 0);
    applyModes();
}

bool Ds2490Link::waitIdle(std::vector<uint8_t>* results) {
    const auto deadline = Clock::now() + IdleDeadline;
    std::array<uint8_t, d::StatusMax> st{};
    while (Clock::now() < deadline) {
        const int n = t_->readStatus(st, TransferTimeoutMs);
        if (n == usb::UsbTimeout) continue;
        if (n < 0) {
            lastError_ = UsbLinkTransfer;
            return false;
        }
        if (n < d::StatusSize) continue;
        for (int i = d::StatusSize; i < n; ++i)
            if (st[size_t(i)] != d::ResultDeviceDetect && results)
                results->push_back(st[size_t(i)]);
        if ((st[d::StatusFlags] & d::FlagIdle) && st[d::StatusCommBuffer] == 0) return true;
    }
    lastError_ = UsbLinkNoAnswer;
    return false;
}

bool Ds2490Link::command(uint16_t value, uint16_t index, std::vector<uint8_t>* results) {
    if (!t_) return false;
    if (t_->control(d::CommCmd, value, index) < 0) {
        recover(UsbLinkTransfer);
        return false;
    }
    if (!waitIdle(results)) {
        recover(lastError_);
        return false;
    }
    return true;
}

bool Ds2490Link::readIn(std::span<uint8_t> data) {
    size_t done = 0;
    int quiet = 0;
    while (done < data.size()) {
        std::array<uint8_t, 64> buf{};
        const size_t want = std::min(buf.size(), data.size() - done);
        const int n = t_->bulkIn(std::span(buf).first(want), TransferTimeoutMs);
        if (n < 0) {
            recover(UsbLinkTransfer);
            return false;
        }
        if (n == 0) {
            // A zero-length packet: the data is not there yet; a few more tries.
            if (++quiet > 3) {
                recover(UsbLinkTransfer);
                return false;
            }
            continue;
        }
        // Only the bytes this transfer delivered are taken.
        std::copy_n(buf.begin(), std::min(size_t(n), want), data.begin() + std::ptrdiff_t(done));
        done += std::min(size_t(n), want);
    }
    return true;
}

bool Ds2490Link::writeOut(std::span<const uint8_t> data) {
    const int n = t_->bulkOut(data, TransferTimeoutMs);
    if (n != static_cast<int>(data.size())) {
        recover(UsbLinkTransfer);
        return false;
    }
    return true;
}

ResetResult Ds2490Link::reset() {
    std::vector<uint8_t> results;
    if (!command(d::CommOneWireReset | d::BitIm | d::BitF | d::BitFlag, speedCode(), &results))
        return ResetResult::Failed;
    lastError_ = 0;
    for (const uint8_t r : results) {
        if (r & d::ResultSh) return ResetResult::Short;
        if (r & d::ResultNrs) return ResetResult::NoPresence;
    }
    return ResetResult::Presence;
}

int Ds2490Link::touchBit(bool bit) {
    if (!command(d::CommBitIo | d::BitIm | (bit ? d::BitFlag : 0), 0)) return -1;
    uint8_t b = 0;
    if (!readIn({&b, 1})) return -1;
    lastError_ = 0;
    return b & 1;
}

int Ds2490Link::touchByte(uint8_t byte) {
    if (!command(d::CommByteIo | d::BitIm, byte)) return -1;
    uint8_t b = 0;
    if (!readIn({&b, 1})) return -1;
    lastError_ = 0;
    return b;
}

int Ds2490Link::block(std::span<uint8_t> data) {
    size_t done = 0;
    while (done < data.size()) {
        const size_t n = std::min(BlockChunk, data.size() - done);
        auto chunk = data.subspan(done, n);
        if (!writeOut(chunk)) break;
        if (!command(d::CommBlockIo | d::BitIm | d::BitF, static_cast<uint16_t>(n))) break;
        std::array<uint8_t, BlockChunk> in{};
        if (!readIn(std::span(in).first(n))) break;
        std::copy_n(in.begin(), n, chunk.begin());
        done += n;
    }
    if (done == data.size()) lastError_ = 0;
    return static_cast<int>(done);
}

bool Ds2490Link::setSpeed(Speed speed) {
    if (!t_) return false;
    const Speed old = speed_;
    speed_ = speed;
    if (t_->control(d::ModeCmd, d::ModOneWireSpeed, speedCode()) < 0) {
        speed_ = old;
        lastError_ = UsbLinkTransfer;
        return false;
    }
    return true;
}

int Ds2490Link::searchRom(std::span<const uint8_t, 8> preferred, std::span<uint8_t, 8> rom,
                          std::span<uint8_t, 8> discrepancies) {
    if (!writeOut(preferred)) return lastError_;
    std::vector<uint8_t> results;
    // One device at most (wIndex high byte), Search ROM 0xF0; search only (SM), with the
    // discrepancy information (RTS).
    const uint16_t value = d::CommSearchAccess | d::BitIm | d::BitFlag | d::BitF | d::BitRts;
    if (!command(value, 0x01F0, &results)) return lastError_;
    bool noDevice = false;
    for (const uint8_t r : results)
        if (r & (d::ResultNrs | d::ResultEos)) noDevice = true;
    if (noDevice) {
        // The adapter may still have queued a partial answer: drop it.
        recover(0);
        return 0;
    }
    std::array<uint8_t, 16> in{};
    if (!readIn(in)) return lastError_;
    std::copy_n(in.begin(), 8, rom.begin());
    std::copy_n(in.begin() + 8, 8, discrepancies.begin());
    lastError_ = 0;
    return UsbLinkOk;
}

int usbAdapterCount() {
    return static_cast<int>(usb::listUsbAdapters().size());
}

void registerUsbAdapterDriver(PortProvider& provider) {
    provider.setDriver(PortTypeUsb, [](int16_t portNum, const std::string&) {
        OpenedPort opened;
        auto t = usb::openLibusbTransport(portNum);
        if (!t) return opened;
        auto link = std::make_unique<Ds2490Link>(std::move(t));
        if (link->open() == UsbLinkOk) opened.link = std::move(link);
        return opened;
    });
}

} // namespace fw::onewire
