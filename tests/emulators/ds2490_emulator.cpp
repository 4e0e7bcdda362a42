/*
 * Emulates a DS2490's USB side in software: control() decodes vendor requests and hands
 * communication commands to communication(), which runs them on the 1-Wire link, taking bytes from
 * the out_ queue that bulkOut() fills and putting answers into the in_ queue that bulkIn() drains.
 * Result codes pile up in results_ until readStatus() appends them after the status bytes. Time is
 * simulated: elapsedMs_ moves only on status reads and time-outs, and busyUntilMs_ decides when
 * the status reports idle. The fault switches in faults_ are read on each call, so a test may
 * change them between calls, and ep0f_ or stuck_ block communication commands until a device
 * reset.
 */
#include "emulators/ds2490_emulator.h"

#include "onewire/ds2490_protocol.h"

#include <algorithm>
#include <array>
#include <chrono>

namespace fw::onewire {

namespace d = ds2490;

void Ds2490Emulator::setSpeed(uint16_t code) {
    speed_ = code;
    bus_.setSpeed(code == d::SpeedOverdrive ? Speed::Overdrive : Speed::Standard);
}

// Every call counts as a transfer even when it fails; only calls past the unplugged and time-out
// checks are recorded in calls_.
int Ds2490Emulator::control(uint8_t request, uint16_t value, uint16_t index) {
    ++transfers_;
    if (faults_.unplugged) return usb::UsbNoDevice;
    if (faults_.controlsTimeOut) {
        elapsedMs_ += usb::UsbVendorRequestTimeoutMs;
        return usb::UsbTimeout;
    }
    calls_.push_back({request, value, index});
    switch (request) {
    case d::ControlCmd:
        switch (value) {
        case d::CtlResetDevice:
            ++deviceResets_;
            ep0f_ = false;
            stuck_ = false;
            out_.clear();
            in_.clear();
            results_.clear();
            setSpeed(d::SpeedRegular);
            return 0;
        case d::CtlFlushRcvBuffer:
            in_.clear();
            return 0;
        case d::CtlFlushXmtBuffer:
            out_.clear();
            return 0;
        default:
            return 0;
        }
    case d::ModeCmd:
        // Other mode settings are accepted and have no effect.
        if (value == d::ModOneWireSpeed) {
            if (index > d::SpeedOverdrive) return usb::UsbStall;
            setSpeed(index);
        }
        return 0;
    case d::CommCmd:
        // A discarded command sets ep0f_, which keeps blocking later communication commands until
        // CtlResetDevice clears it.
        if (faults_.discardCommands > 0) {
            --faults_.discardCommands;
            ep0f_ = true;
        }
        if (!ep0f_ && !stuck_) communication(value, index);
        // The busy window restarts even for a command that did not run; with busyMs 5 at 10 ms,
        // status reads at 11 to 14 ms report busy and the one at 15 ms reports idle.
        busyUntilMs_ = elapsedMs_ + faults_.busyMs;
        return 0;
    default:
        return usb::UsbStall;
    }
}

void Ds2490Emulator::communication(uint16_t value, uint16_t index) {
    const bool flag = value & d::BitFlag;
    auto pushIn = [&](uint8_t b) {
        // Bytes beyond the FIFO size are dropped without notice.
        if (in_.size() < d::FifoSize) in_.push_back(b);
    };
    // On a shorted bus only a reset completes; anything else sets stuck_, which keeps the status
    // busy until a device reset.
    if (faults_.shortedBus && (value & d::CommCodeMask) != d::CommOneWireReset) {
        stuck_ = true; // the adapter waits for a bus that never comes back up
        return;
    }
    switch (value & d::CommCodeMask) {
    case d::CommOneWireReset: {
        if (flag) setSpeed(index & 0xFF);
        const ResetResult r = faults_.shortedBus ? ResetResult::Short : bus_.reset();
        // Presence leaves no result code; a short gives SH and no presence NRS.
        if (r == ResetResult::Short)
            results_.push_back(d::ResultSh);
        else if (r != ResetResult::Presence)
            results_.push_back(d::ResultNrs);
        return;
    }
    case d::CommBitIo: {
        const int r = bus_.touchBit(flag);
        pushIn(r > 0 ? 1 : 0);
        return;
    }
    case d::CommByteIo: {
        const int r = bus_.touchByte(static_cast<uint8_t>(index & 0xFF));
        pushIn(r < 0 ? 0xFF : static_cast<uint8_t>(r));
        return;
    }
    case d::CommBlockIo: {
        if (value & d::BitRst) bus_.reset();
        // Only as many bytes as both the count and EP2 hold are sent: a count of 10 with 4 queued
        // sends 4.
        const size_t n = std::min<size_t>(index, out_.size());
        for (size_t i = 0; i < n; ++i) {
            const uint8_t b = out_.front();
            out_.pop_front();
            const int r = bus_.touchByte(b);
            pushIn(r < 0 ? 0xFF : static_cast<uint8_t>(r));
        }
        return;
    }
    case d::CommSearchAccess: {
        // wIndex: the search command (low byte) and how many devices to find (high byte).
        // The 8 bytes in EP2 are the path taken wherever devices differ. With SM (the flag)
        // each device found goes to EP3 as 8 bytes; with RTS the conflict positions of the
        // last pass follow when more devices remain than were asked for; EOS when fewer
        // devices answered than were asked for.
        std::array<uint8_t, 8> path{};
        // When EP2 holds fewer than 8 bytes the rest of the path stays 0.
        for (auto& b : path) {
            if (out_.empty()) break;
            b = out_.front();
            out_.pop_front();
        }
        // A device count of 0 in the high byte still searches for one device.
        const int wanted = std::max(1, index >> 8);
        int found = 0;
        bool moreDevices = false;
        std::array<uint8_t, 8> disc{};
        while (found < wanted) {
            // The first pass resets only with RST, every later pass always; a missing presence
            // ends the search.
            if (((value & d::BitRst) || found > 0) && bus_.reset() != ResetResult::Presence) break;
            bus_.touchByte(static_cast<uint8_t>(index & 0xFF));
            std::array<uint8_t, 8> rom{};
            disc = {};
            int lastZero = -1;
            bool answered = true;
            // Each triplet prefers the path bit; both read bits 1 means nobody answered, and the
            // pass ends without counting a device.
            for (int n = 0; n < 64 && answered; ++n) {
                const TripletResult t = bus_.triplet((path[size_t(n / 8)] >> (n % 8)) & 1);
                answered = t.ok && !(t.idBit && t.cmpBit);
                if (t.direction) rom[size_t(n / 8)] |= uint8_t(1 << (n % 8));
                // Both bits 0 is a conflict; lastZero keeps the last one where 0 was taken, where
                // the next pass turns to 1.
                if (!t.idBit && !t.cmpBit) {
                    disc[size_t(n / 8)] |= uint8_t(1 << (n % 8));
                    if (!t.direction) lastZero = n;
                }
            }
            if (!answered) break;
            ++found;
            if (flag)
                for (uint8_t b : rom)
                    pushIn(b);
            moreDevices = lastZero >= 0;
            if (!moreDevices) break;
            // The next device's path: this one's bits up to its last 0 conflict, 1 there.
            path = rom;
            path[size_t(lastZero / 8)] |= uint8_t(1 << (lastZero % 8));
            for (int n = lastZero + 1; n < 64; ++n)
                path[size_t(n / 8)] &= uint8_t(~(1 << (n % 8)));
        }
        // Conflict positions go out only with RTS, devices left over and the asked-for count
        // reached.
        if (found == 0) {
            results_.push_back(d::ResultNrs);
            return;
        }
        if (found < wanted) results_.push_back(d::ResultEos);
        if ((value & d::BitRts) && moreDevices && found == wanted)
            for (uint8_t b : disc)
                pushIn(b);
        return;
    }
    default:
        results_.push_back(d::ResultCmp);
        return;
    }
}

int Ds2490Emulator::bulkOut(std::span<const uint8_t> data, int) {
    ++transfers_;
    if (faults_.unplugged) return usb::UsbNoDevice;
    if (halted_.count(usb::EndpointBulkOut)) return usb::UsbStall;
    // The min keeps the free room from wrapping when out_ already holds a full FIFO.
    const size_t room = d::FifoSize - std::min<size_t>(out_.size(), d::FifoSize);
    const size_t n = std::min(room, data.size());
    out_.insert(out_.end(), data.begin(), data.begin() + std::ptrdiff_t(n));
    return static_cast<int>(n);
}

int Ds2490Emulator::bulkIn(std::span<uint8_t> data, int timeoutMs) {
    ++transfers_;
    if (faults_.unplugged) return usb::UsbNoDevice;
    ++bulkIns_;
    // The count includes every bulk read past the unplugged check, and the halt stays until
    // clearHalt() removes it.
    if (faults_.stallBulkInAt > 0 && bulkIns_ == faults_.stallBulkInAt)
        halted_.insert(usb::EndpointBulkIn);
    if (halted_.count(usb::EndpointBulkIn)) return usb::UsbStall;
    if (in_.empty()) {
        // An empty EP3 costs the caller's whole time-out on the simulated clock.
        elapsedMs_ += timeoutMs;
        return usb::UsbTimeout;
    }
    size_t n = std::min(data.size(), in_.size());
    // A positive maxBulkInPacket caps each read, so the driver has to loop for the rest.
    if (faults_.maxBulkInPacket > 0) n = std::min(n, size_t(faults_.maxBulkInPacket));
    for (size_t i = 0; i < n; ++i) {
        data[i] = in_.front();
        in_.pop_front();
    }
    return static_cast<int>(n);
}

int Ds2490Emulator::readStatus(std::span<uint8_t> data, int timeoutMs) {
    ++transfers_;
    if (faults_.unplugged) return usb::UsbNoDevice;
    if (halted_.count(usb::EndpointStatus)) return usb::UsbStall;
    // A buffer shorter than the fixed status block is refused outright.
    if (data.size() < d::StatusSize) return usb::UsbIoError;
    if (faults_.statusTimesOut) {
        elapsedMs_ += timeoutMs;
        return usb::UsbTimeout;
    }
    // The real adapter answers at its polling interval.
    ++elapsedMs_;
    std::fill(data.begin(), data.end(), 0);
    data[d::StatusSpeed] = static_cast<uint8_t>(speed_);
    const bool busy = faults_.neverIdle || stuck_ || elapsedMs_ < busyUntilMs_;
    data[d::StatusFlags] =
        static_cast<uint8_t>((busy ? 0 : d::FlagIdle) | (ep0f_ ? d::FlagEp0f : 0));
    data[d::StatusCommBuffer] = busy ? 1 : 0;
    data[d::StatusOutBuffer] = static_cast<uint8_t>(out_.size());
    data[d::StatusInBuffer] = static_cast<uint8_t>(in_.size());
    // Result codes follow the fixed status bytes as far as the buffer reaches; those that do not
    // fit wait for the next read.
    size_t n = d::StatusSize;
    size_t taken = 0;
    while (taken < results_.size() && n < data.size())
        data[n++] = results_[taken++];
    results_.erase(results_.begin(), results_.begin() + std::ptrdiff_t(taken));
    return static_cast<int>(n);
}

int Ds2490Emulator::clearHalt(uint8_t endpoint) {
    ++transfers_;
    if (faults_.unplugged) return usb::UsbNoDevice;
    if (faults_.controlsTimeOut) {
        // Standard requests time out after their own, separate time-out.
        elapsedMs_ += usb::UsbStandardRequestTimeoutMs;
        return usb::UsbTimeout;
    }
    halted_.erase(endpoint);
    return usb::UsbOk;
}

int Ds2490Emulator::selectAltSetting(int alternate) {
    ++transfers_;
    if (faults_.unplugged) return usb::UsbNoDevice;
    if (faults_.controlsTimeOut) {
        elapsedMs_ += usb::UsbStandardRequestTimeoutMs;
        return usb::UsbTimeout;
    }
    // Only alternate settings 0 to 3 are accepted.
    if (faults_.refuseAltSetting || alternate < 0 || alternate > 3) return usb::UsbStall;
    alt_ = alternate;
    return usb::UsbOk;
}

void Ds2490Emulator::haltEndpoints() {
    // Each endpoint then needs its own clearHalt() before it works again.
    halted_ = {usb::EndpointStatus, usb::EndpointBulkOut, usb::EndpointBulkIn};
}

} // namespace fw::onewire
