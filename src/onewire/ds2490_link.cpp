/*
 * Drives a USB 1-Wire adapter (DS2490) through a usb::UsbTransport of control requests, bulk
 * transfers and status reads. open() must succeed first: it selects alternate setting 3, clears
 * endpoint halts, resets the adapter and writes the flexible-speed modes. Each 1-Wire operation
 * then goes through commands(), which writes any outgoing data, sends the communication requests
 * and polls status until the adapter is idle, collecting result bytes; readIn() then fetches the
 * bytes read back. State shared by these steps: silent_, which once set fails every later request
 * at once with NoAnswer; lastError_; and inBuffer_, the input-FIFO count from the last idle
 * status, which searchRom reads. After a failed step, recover() resets the adapter and rewrites
 * its modes.
 */
#include "onewire/ds2490_link.h"

#include "core/log.h"
#include "onewire/ds2490_protocol.h"
#include "onewire/port_provider.h"

#include <algorithm>
#include <chrono>

namespace fw::onewire {

namespace d = ds2490;

namespace {

// Time-out of every bulk transfer. readIn and writeOut pass false to noted, so a bulk time-out on
// its own fails that operation and recovers, but does not silence the adapter.
constexpr int TransferTimeoutMs = 250;
// The adapter answers a status read at its polling interval (1 ms) whether busy or not; one
// that lets a read time out has stopped answering. The time-out leaves a loaded host room.
constexpr int StatusTimeoutMs = 500;
// How long an adapter that keeps answering "busy" is waited for. The longest command sent
// (a 64-byte block, a search) takes well under 100 ms on the bus.
constexpr auto BusyLimit = std::chrono::milliseconds(1500);
// Used only by busShorted, which polls for at most this long after its probe reset.
constexpr auto ProbeDeadline = std::chrono::milliseconds(50); // a reset takes ~1 ms
constexpr size_t BlockChunk = 64;                             // half the adapter's FIFO

} // namespace

// The transport is owned; open, commands and setSpeed return a failure when it is null.
Ds2490Link::Ds2490Link(std::unique_ptr<usb::UsbTransport> transport) : t_(std::move(transport)) {}

// Once silent_ is set, no request is sent at all: the caller gets UsbTimeout back at once, which
// every caller treats as a failure.
int Ds2490Link::control(uint8_t request, uint16_t value, uint16_t index) {
    if (silent_) return usb::UsbTimeout;
    return noted(t_->control(request, value, index));
}

// The "?" fallback covers a value outside the enumerators, e.g. one made by a cast.
std::string_view text(UsbLinkResult r) {
    switch (r) {
    case UsbLinkResult::Ok:
        return "ok";
    case UsbLinkResult::NoDevice:
        return "no device answered";
    case UsbLinkResult::NoAnswer:
        return "the adapter did not get idle in time";
    case UsbLinkResult::TransferFailed:
        return "a transfer failed";
    case UsbLinkResult::BusShorted:
        return "the 1-Wire bus is shorted";
    case UsbLinkResult::AltSettingRefused:
        return "the adapter refused alternate setting 3";
    }
    return "?";
}

// Passes the result through unchanged and only records the side effect; silent_ is never cleared
// anywhere in this file. UsbNoDevice silences the adapter whatever the flag says.
int Ds2490Link::noted(int result, bool timeOutIsSilence) {
    // An adapter still on the bus that lets a control request time out has stopped
    // answering; so has one that is gone. Nothing more is asked of it: each request would
    // wait its whole time-out again.
    if ((timeOutIsSilence && result == usb::UsbTimeout) || result == usb::UsbNoDevice) {
        if (!silent_)
            log::writef(log::Tag::OneWire, log::Level::Error,
                        "USB 1-Wire adapter: %s; it is not asked anything more",
                        result == usb::UsbTimeout ? "a control request timed out"
                                                  : "the adapter is gone");
        silent_ = true;
        lastError_ = UsbLinkResult::NoAnswer;
    }
    return result;
}

// Every speed except overdrive maps to the flexible code, so Standard runs with the flexible
// timings that applyModes writes.
uint16_t Ds2490Link::speedCode() const {
    return speed_ == Speed::Overdrive ? d::SpeedOverdrive : d::SpeedFlexible;
}

// Stops at the first refused request, leaving the later modes unwritten. The speed comes last and
// is read from speed_, so a recover() restores whatever setSpeed chose.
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
        if (control(d::ModeCmd, mode, value) < 0) return false;
    return true;
}

// Once silent_ is set, lastError_ is NoAnswer and is returned as it stands.
UsbLinkResult Ds2490Link::open() {
    if (!t_) return UsbLinkResult::TransferFailed;
    // A time-out here, or a vanished device, silences the link inside noted, and lastError_
    // already says NoAnswer.
    if (const int r = noted(t_->selectAltSetting(d::AltSettingFast)); silent_) {
        return lastError_;
    } else if (r < 0) {
        log::writef(log::Tag::OneWire, log::Level::Error,
                    "USB 1-Wire adapter: alternate setting %d refused (%d); the adapter cannot "
                    "be used",
                    d::AltSettingFast, r);
        lastError_ = UsbLinkResult::AltSettingRefused;
        return lastError_;
    }
    // A halt left by an earlier program would fail the first transfer on that endpoint.
    for (const uint8_t ep : {usb::EndpointStatus, usb::EndpointBulkOut, usb::EndpointBulkIn})
        if (!silent_) noted(t_->clearHalt(ep));
    // The modes are written after the device reset, in the same order recover uses.
    if (control(d::ControlCmd, d::CtlResetDevice, 0) < 0 || !applyModes()) {
        if (!silent_) lastError_ = UsbLinkResult::TransferFailed;
        return lastError_;
    }
    // Only the Discarded outcome leaves lastError_ untouched, so an Ok left there is turned into
    // NoAnswer.
    if (waitIdle(nullptr, BusyLimit) != Idle::Done) {
        if (lastError_ == UsbLinkResult::Ok) lastError_ = UsbLinkResult::NoAnswer;
        return lastError_;
    }
    lastError_ = UsbLinkResult::Ok;
    return UsbLinkResult::Ok;
}

// Clears the bulk endpoints, resets the adapter and rewrites the modes, so the next command starts
// on empty FIFOs. lastError_ takes `code` unless the link is silent, in which case it ends as
// NoAnswer, including when one of these very requests silenced it. recover(Ok) is how searchRom
// drops a partial answer without reporting an error.
void Ds2490Link::recover(UsbLinkResult code) {
    lastError_ = silent_ ? UsbLinkResult::NoAnswer : code;
    if (silent_) return;
    // Drop whatever the failed command left in the FIFOs and start clean.
    for (const uint8_t ep : {usb::EndpointBulkIn, usb::EndpointBulkOut})
        if (!silent_) noted(t_->clearHalt(ep));
    // The modes are rewritten only if the reset request itself went through.
    if (control(d::ControlCmd, d::CtlResetDevice, 0) >= 0) applyModes();
    if (silent_) lastError_ = UsbLinkResult::NoAnswer;
}

// Polls the status endpoint until the adapter reports idle with an empty command buffer (Done),
// drops a request (Discarded), stops answering or fails a read (Failed), or is still busy at the
// deadline (Busy). lastError_ is set on every path except Done and Discarded.
Ds2490Link::Idle Ds2490Link::waitIdle(std::vector<uint8_t>* results,
                                      std::chrono::milliseconds busyLimit) {
    const auto deadline = t_->now() + busyLimit;
    std::array<uint8_t, d::StatusMax> st{};
    while (!silent_) {
        const int n = t_->readStatus(st, StatusTimeoutMs);
        // This silences the link, but n is still negative, so the branch below returns Failed with
        // TransferFailed; recover later turns that into NoAnswer.
        if (n == usb::UsbNoDevice) noted(n, false);
        if (n == usb::UsbTimeout) {
            log::writef(log::Tag::OneWire, log::Level::Error,
                        "USB 1-Wire adapter: no status within %d ms", StatusTimeoutMs);
            lastError_ = UsbLinkResult::NoAnswer;
            return Idle::Failed;
        }
        if (n < 0) {
            log::writef(log::Tag::OneWire, log::Level::Error,
                        "USB 1-Wire adapter: status read failed (%d)", n);
            lastError_ = UsbLinkResult::TransferFailed;
            return Idle::Failed;
        }
        // Bytes past the fixed status block are result codes for the commands just run.
        // Device-detect codes are skipped, and all of them are dropped when `results` is null.
        if (n >= d::StatusSize) {
            for (int i = d::StatusSize; i < n; ++i)
                if (st[size_t(i)] != d::ResultDeviceDetect && results)
                    results->push_back(st[size_t(i)]);
            // Ep0f is checked before the idle flag, so a dropped request is never mistaken for one
            // that finished.
            if (st[d::StatusFlags] & d::FlagEp0f) return Idle::Discarded;
            if ((st[d::StatusFlags] & d::FlagIdle) && st[d::StatusCommBuffer] == 0) {
                // Kept for searchRom, which reads exactly this many bytes.
                inBuffer_ = st[d::StatusInBuffer];
                return Idle::Done;
            }
        }
        // Checked after the read: a host that kept this process waiting past the limit still
        // hears the adapter once more before giving up on it.
        if (t_->now() >= deadline) {
            log::writef(log::Tag::OneWire, log::Level::Error,
                        "USB 1-Wire adapter: still busy after %lld ms",
                        static_cast<long long>(busyLimit.count()));
            lastError_ = UsbLinkResult::NoAnswer;
            return Idle::Busy;
        }
    }
    lastError_ = UsbLinkResult::NoAnswer;
    return Idle::Failed;
}

// Probes for a short with one 1-Wire reset, waiting only ProbeDeadline for it. An adapter still
// busy after that is silenced. When no short shows, the adapter is reset again through
// recover(NoAnswer); when one shows, it is left as it is and true is returned.
bool Ds2490Link::busShorted() {
    if (control(d::CommCmd, d::CommOneWireReset | d::BitIm | d::BitF | d::BitFlag, speedCode()) < 0)
        return false;
    std::vector<uint8_t> results;
    const Idle idle = waitIdle(&results, ProbeDeadline);
    const bool shorted =
        idle == Idle::Done &&
        std::any_of(results.begin(), results.end(), [](uint8_t r) { return r & d::ResultSh; });
    if (idle == Idle::Busy && !silent_) {
        log::writef(log::Tag::OneWire, log::Level::Error,
                    "USB 1-Wire adapter: still busy after a device reset; it is not asked "
                    "anything more");
        silent_ = true;
        lastError_ = UsbLinkResult::NoAnswer;
        return false;
    }
    if (!shorted) recover(UsbLinkResult::NoAnswer);
    return shorted;
}

// Runs one group of communication requests, with optional outgoing data, and waits for them all to
// finish. On false, lastError_ tells why. Only a Discarded outcome is retried, and only once.
bool Ds2490Link::commands(std::span<const Request> requests, std::vector<uint8_t>* results,
                          std::span<const uint8_t> out) {
    if (!t_) return false;
    if (silent_) {
        lastError_ = UsbLinkResult::NoAnswer;
        return false;
    }
    std::vector<uint8_t> own;
    if (!results) results = &own;
    for (int attempt = 0; attempt < 2; ++attempt) {
        results->clear();
        // The outgoing data goes out before the requests that use it, and is written again on the
        // retry because recover emptied the FIFOs.
        if (!out.empty() && !writeOut(out)) return false;
        // all_of stops at the first refused request, so the requests after it are never sent.
        const bool sent = std::all_of(requests.begin(), requests.end(), [&](const Request& r) {
            return control(d::CommCmd, r.value, r.index) >= 0;
        });
        if (!sent) {
            recover(UsbLinkResult::TransferFailed);
            return false;
        }
        const Idle idle = waitIdle(results, BusyLimit);
        if (idle == Idle::Discarded) {
            // The adapter dropped the request: it takes nothing more until a device reset.
            recover(UsbLinkResult::TransferFailed);
            continue;
        }
        if (idle == Idle::Failed) {
            recover(lastError_);
            return false;
        }
        // The adapter is recovered before the probe; the probe's verdict then replaces the error
        // code.
        if (idle == Idle::Busy) {
            recover(lastError_);
            // A command that never finishes on a shorted bus: a reset says so.
            lastError_ = busShorted() ? UsbLinkResult::BusShorted : UsbLinkResult::NoAnswer;
            return false;
        }
        // The adapter can finish normally and still report a short in its result bytes.
        if (std::any_of(results->begin(), results->end(),
                        [](uint8_t r) { return r & d::ResultSh; })) {
            lastError_ = UsbLinkResult::BusShorted;
            return false;
        }
        return true;
    }
    // Reached only when both attempts were discarded; lastError_ is then what recover left:
    // TransferFailed, or NoAnswer if the link went silent.
    return false;
}

// Fills `data` with bulk reads of at most 64 bytes each, stopping at the first failed transfer.
bool Ds2490Link::readIn(std::span<uint8_t> data) {
    size_t done = 0;
    int quiet = 0;
    while (done < data.size()) {
        std::array<uint8_t, 64> buf{};
        const size_t want = std::min(buf.size(), data.size() - done);
        const int n = silent_
                          ? usb::UsbTimeout
                          : noted(t_->bulkIn(std::span(buf).first(want), TransferTimeoutMs), false);
        if (n < 0) {
            log::writef(log::Tag::OneWire, log::Level::Error,
                        "USB 1-Wire adapter: bulk read failed (%d) after %zu of %zu bytes", n, done,
                        data.size());
            recover(UsbLinkResult::TransferFailed);
            return false;
        }
        // quiet is never reset after data arrives, so the fourth zero-length packet of the whole
        // read fails it, e.g. two before the first byte and two after.
        if (n == 0) {
            // A zero-length packet: the data is not there yet; a few more tries.
            if (++quiet > 3) {
                log::writef(log::Tag::OneWire, log::Level::Error,
                            "USB 1-Wire adapter: no data after %zu of %zu bytes", done,
                            data.size());
                recover(UsbLinkResult::TransferFailed);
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

// A single bulk write. Any count other than the full size, including a short write, fails the
// write and recovers the adapter.
bool Ds2490Link::writeOut(std::span<const uint8_t> data) {
    const int n = silent_ ? usb::UsbTimeout : noted(t_->bulkOut(data, TransferTimeoutMs), false);
    if (n != static_cast<int>(data.size())) {
        log::writef(log::Tag::OneWire, log::Level::Error,
                    "USB 1-Wire adapter: bulk write of %zu bytes gave %d", data.size(), n);
        recover(UsbLinkResult::TransferFailed);
        return false;
    }
    return true;
}

// Short is reported only when commands recognised a short; any other failure is Failed. One result
// byte carrying the no-presence bit is enough for NoPresence.
ResetResult Ds2490Link::reset() {
    std::vector<uint8_t> results;
    if (!command(d::CommOneWireReset | d::BitIm | d::BitF | d::BitFlag, speedCode(), &results))
        return lastError_ == UsbLinkResult::BusShorted ? ResetResult::Short : ResetResult::Failed;
    lastError_ = UsbLinkResult::Ok;
    for (const uint8_t r : results)
        if (r & d::ResultNrs) return ResetResult::NoPresence;
    return ResetResult::Presence;
}

// BitFlag carries the bit to write; the low bit of the byte read back is the bus value sampled in
// that slot.
int Ds2490Link::touchBit(bool bit) {
    if (!command(d::CommBitIo | d::BitIm | (bit ? d::BitFlag : 0), 0)) return -1;
    uint8_t b = 0;
    if (!readIn({&b, 1})) return -1;
    lastError_ = UsbLinkResult::Ok;
    return b & 1;
}

int Ds2490Link::touchByte(uint8_t byte) {
    if (!command(d::CommByteIo | d::BitIm, byte)) return -1;
    uint8_t b = 0;
    if (!readIn({&b, 1})) return -1;
    lastError_ = UsbLinkResult::Ok;
    return b;
}

// Sends the data in 64-byte pieces and overwrites each piece in place with what the bus returned;
// 150 bytes go as 64, 64 and 22. On failure it returns how many bytes were completed, and
// lastError_ keeps the cause.
int Ds2490Link::block(std::span<uint8_t> data) {
    size_t done = 0;
    while (done < data.size()) {
        const size_t n = std::min(BlockChunk, data.size() - done);
        auto chunk = data.subspan(done, n);
        if (!command(d::CommBlockIo | d::BitIm | d::BitF, static_cast<uint16_t>(n), nullptr, chunk))
            break;
        std::array<uint8_t, BlockChunk> in{};
        if (!readIn(std::span(in).first(n))) break;
        std::copy_n(in.begin(), n, chunk.begin());
        done += n;
    }
    // Empty data returns 0 and sets Ok without sending anything.
    if (done == data.size()) lastError_ = UsbLinkResult::Ok;
    return static_cast<int>(done);
}

// Both read slots (bit IO with the flag set) go out in one commands() call and then come back as
// one 2-byte read. completeTriplet gets the two bits and the preferred direction; any failure
// returns a default-constructed TripletResult.
TripletResult Ds2490Link::triplet(bool preferred) {
    const Request read{d::CommBitIo | d::BitIm | d::BitFlag, 0};
    const std::array<Request, 2> reads{read, read};
    std::array<uint8_t, 2> bits{};
    if (!commands(reads) || !readIn(bits)) return {};
    lastError_ = UsbLinkResult::Ok;
    return completeTriplet(bits[0] & 1, bits[1] & 1, preferred);
}

// A shorted bus is reported as NoDevice, and every other adapter failure as AdapterFailed with rom
// zeroed. zeroTaken marks the positions where devices differed and this pass took 0, e.g.
// discrepancies 0x05 and rom 0x04 give 0x01.
SearchPass Ds2490Link::searchPass(std::span<const uint8_t, 8> path) {
    SearchPass pass;
    std::array<uint8_t, 8> discrepancies{};
    const UsbLinkResult r = searchRom(path, pass.rom, discrepancies);
    if (r != UsbLinkResult::Ok && r != UsbLinkResult::NoDevice) {
        pass.rom = {};
        pass.result =
            r == UsbLinkResult::BusShorted ? PassResult::NoDevice : PassResult::AdapterFailed;
        return pass;
    }
    pass.result = r == UsbLinkResult::Ok ? PassResult::Found : PassResult::NoDevice;
    for (size_t i = 0; i < 8; ++i)
        pass.zeroTaken[i] = static_cast<uint8_t>(discrepancies[i] & ~pass.rom[i]);
    return pass;
}

// speed_ is set before the request because speedCode reads it; it is restored if the request
// fails.
bool Ds2490Link::setSpeed(Speed speed) {
    if (!t_) return false;
    const Speed old = speed_;
    speed_ = speed;
    if (control(d::ModeCmd, d::ModOneWireSpeed, speedCode()) < 0) {
        speed_ = old;
        lastError_ = silent_ ? UsbLinkResult::NoAnswer : UsbLinkResult::TransferFailed;
        return false;
    }
    return true;
}

// One accelerated Search ROM pass: `preferred` is sent as the outgoing data, and the adapter
// leaves 8 ROM bytes in its FIFO, or 16 when it also sends discrepancy information.
UsbLinkResult Ds2490Link::searchRom(std::span<const uint8_t, 8> preferred,
                                    std::span<uint8_t, 8> rom,
                                    std::span<uint8_t, 8> discrepancies) {
    std::vector<uint8_t> results;
    // A 1-Wire reset first (RST), one device at most (wIndex high byte), Search ROM 0xF0;
    // search only (SM), with the discrepancy information (RTS).
    const uint16_t value =
        d::CommSearchAccess | d::BitIm | d::BitRst | d::BitFlag | d::BitF | d::BitRts;
    // wIndex 0x01F0 carries the Search ROM command 0xF0 in its low byte and the device limit of 1
    // in its high byte.
    if (!command(value, 0x01F0, &results, preferred)) return lastError_;
    if (std::any_of(results.begin(), results.end(),
                    [](uint8_t r) { return r & (d::ResultNrs | d::ResultEos); })) {
        // The adapter may still have queued a partial answer: drop it.
        recover(UsbLinkResult::Ok);
        return UsbLinkResult::NoDevice;
    }
    // The ROM, and its discrepancy information when more devices remain.
    const size_t count = inBuffer_;
    // inBuffer_ is the FIFO count from the idle status that ended the command.
    if (count != 8 && count != 16) {
        log::writef(log::Tag::OneWire, log::Level::Error,
                    "USB 1-Wire adapter: a search left %zu bytes to read, not 8 or 16", count);
        recover(UsbLinkResult::TransferFailed);
        return lastError_;
    }
    std::array<uint8_t, 16> in{};
    if (!readIn(std::span(in).first(count))) return lastError_;
    std::copy_n(in.begin(), 8, rom.begin());
    std::copy_n(in.begin() + 8, 8, discrepancies.begin()); // zeros for the last device
    lastError_ = UsbLinkResult::Ok;
    return UsbLinkResult::Ok;
}

// Counts the adapters the USB layer lists; none is opened.
int usbAdapterCount() {
    return static_cast<int>(usb::listUsbAdapters().size());
}

// On failure the link is destroyed when this function returns; only its stoppedAnswering() report
// is carried in the returned OpenedPort.
OpenedPort openDs2490Port(std::unique_ptr<usb::UsbTransport> transport) {
    OpenedPort opened;
    auto link = std::make_unique<Ds2490Link>(std::move(transport));
    const UsbLinkResult r = link->open();
    if (r == UsbLinkResult::Ok) {
        opened.link = std::move(link);
        return opened;
    }
    if (log::enabled(log::Tag::OneWire, log::Level::Verbose)) {
        const std::string_view why = text(r);
        log::writef(log::Tag::OneWire, log::Level::Verbose, "USB 1-Wire adapter not opened: %.*s",
                    static_cast<int>(why.size()), why.data());
    }
    opened.stoppedAnswering = link->stoppedAnswering();
    return opened;
}

// The device path the provider passes is ignored. The port number selects the adapter, and a
// transport that cannot be opened yields an empty OpenedPort.
void registerUsbAdapterDriver(PortProvider& provider) {
    provider.setDriver(PortTypeUsb, [](int16_t portNum, const std::string&) {
        auto t = usb::openLibusbTransport(portNum);
        if (!t) return OpenedPort{};
        return openDs2490Port(std::move(t));
    });
}

} // namespace fw::onewire
