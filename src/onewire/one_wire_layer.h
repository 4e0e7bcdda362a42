#pragma once
// The 1-Wire layer: the session-and-device calls the session layer (OneWireSession) is written
// against, implemented on top of a Link (link.h) that a port driver opens.
//
// Order of use: extendedStartSession, setup once per adapter, search (familySearchSetup +
// next, or first) or select (rom with a ROM), access or strongAccess, transfers
// (blockStream, touchByte, extendedReadPage), endSession.
//
// Every call says what it came to in an enum of its own (below); text() names the values a
// failure is logged with.
//
// Nothing here throws on a bus fault; a device that vanishes between two bytes shows up as
// 0xFF bytes or a short count, and as a failure result.

#include "onewire/device_status.h"
#include "onewire/link.h"
#include "onewire/port_provider.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace fw::onewire {

// extendedStartSession.
enum class StartResult : int8_t {
    Started,         // the session handle is > 0
    NoAdapter,       // no adapter on that port, or the port is in use by another session
    DriverNotLoaded, // the port's driver cannot be loaded (bindingError() holds
                     // "Could not load <library>")
    UnknownPortType,
};
struct SessionStart {
    StartResult result = StartResult::NoAdapter;
    int32_t handle = 0; // > 0 when started
};

// endSession, familySearchSetup (the next next starts at that family), autoOverdrive.
enum class CallResult : int8_t { Done, NoSession };

// setup.
enum class SetupResult : int8_t {
    Ready,    // bus reset done, devices or not
    NoAnswer, // the adapter did not answer
    BusShorted,
    NoSession,
};

// next and first.
enum class SearchResult : int8_t {
    Found,    // a device found and made current
    NoDevice, // no (further) device
    AdapterFailed,
    BadRomCrc, // the ROM read had a bad CRC-8
    NoSession,
};

// rom: with word 0 zero the current ROM is copied out, else that ROM is made current.
enum class RomResult : int8_t {
    Done,
    NoCurrentDevice, // word 0 zero but no current device
    NoSession,
};

// access: reset answered and the current device addressed (match ROM, in overdrive when
// auto-overdrive is on and the device follows). strongAccess: the current device took part
// in a search aimed at its ROM (so it is really there) and is selected.
enum class AccessResult : int8_t {
    Selected,
    NotThere, // no presence, no current device, or (strongAccess) another device answered
    AdapterFailed,
    NoSession,
};

// touchReset.
enum class TouchResetResult : int8_t { Presence, NoPresence, BusShorted, AdapterFailed, NoSession };

// touchByte and blockStream.
enum class TransferResult : int8_t {
    Done,
    AdapterFailed, // touchByte: no byte came back; blockStream: fewer bytes than asked
    NoSession,
};
struct ByteTouch {
    TransferResult result = TransferResult::NoSession;
    uint8_t byte = 0xFF; // the byte read back when Done
    bool readBack(uint8_t expected) const {
        return result == TransferResult::Done && byte == expected;
    }
};
struct BlockTransfer {
    TransferResult result = TransferResult::NoSession;
    int bytes = 0; // bytes exchanged (fewer than asked on a failure)
};

// What a failure came to, for the log ("the adapter failed", ...).
std::string_view text(StartResult r);
std::string_view text(SetupResult r);
std::string_view text(AccessResult r);
std::string_view text(TransferResult r);

// 1-Wire ROM and memory function commands used by the layer.
namespace cmd {
inline constexpr uint8_t SearchRom = 0xF0;
inline constexpr uint8_t MatchRom = 0x55;
inline constexpr uint8_t SkipRom = 0xCC;
inline constexpr uint8_t OverdriveSkipRom = 0x3C;
inline constexpr uint8_t OverdriveMatchRom = 0x69;
inline constexpr uint8_t ReadMemoryCrc = 0xA5;
} // namespace cmd

class OneWireLayer {
public:
    explicit OneWireLayer(std::shared_ptr<PortProvider> provider);
    ~OneWireLayer();
    OneWireLayer(const OneWireLayer&) = delete;
    OneWireLayer& operator=(const OneWireLayer&) = delete;

    PortProvider& provider() { return *provider_; }
    std::shared_ptr<PortProvider> providerShared() const { return provider_; }

    // The message of the last failed driver binding, cleared by clearBindingError().
    const std::optional<std::string>& bindingError() const { return bindingError_; }
    void clearBindingError() { bindingError_.reset(); }

    SessionStart extendedStartSession(int16_t portNum, int16_t portType, int32_t* sessionOptions);
    SetupResult setup(int32_t handle);
    CallResult endSession(int32_t handle);
    CallResult familySearchSetup(int32_t handle, int16_t family);
    SearchResult next(int32_t handle);
    SearchResult first(int32_t handle);
    RomResult rom(int32_t handle, std::span<int16_t, 8> rom);
    AccessResult access(int32_t handle);
    AccessResult strongAccess(int32_t handle);
    BlockTransfer blockStream(int32_t handle, std::span<uint8_t> data);
    ByteTouch touchByte(int32_t handle, int16_t byte);
    TouchResetResult touchReset(int32_t handle);
    // DeviceStatus::Success: the page read (read memory with CRC, 0xA5, CRC-16 checked); else
    // one of the Page* outcomes of device_status.h.
    DeviceStatus extendedReadPage(int32_t handle, int16_t page, std::span<uint8_t, 32> data,
                                  int16_t flags);
    CallResult autoOverdrive(int32_t handle, int16_t enable);

    // A session's adapter stays open when the session ends, and the next session on that
    // port takes it over, so that a command opens each adapter once. An adapter that failed
    // a reset or a search is closed when its session ends. releasePorts() closes the
    // adapters kept open (the layer's end does too).
    void releasePorts();
    // True when the adapter of that port stopped answering (its link says so: a request
    // timed out, or it is gone). Such a port opens no session (extendedStartSession gives 0)
    // until forgetSilentPorts().
    bool stoppedAnswering(int16_t portType, int16_t portNum) const;
    void forgetSilentPorts() { silentPorts_.clear(); }
    // Closes the adapters kept open on other ports than this one.
    void keepOnlyPort(int16_t portType, int16_t portNum);

    // Open sessions (tests, diagnostics).
    int openSessions() const { return static_cast<int>(sessions_.size()); }

private:
    struct State;
    struct Session;
    Session* find(int32_t handle);
    SearchResult search(Session& s);
    // One Search ROM pass at standard speed along `path`.
    SearchPass passAt(Session& s, const std::array<uint8_t, 8>& path);
    bool resetAt(Session& s, Speed speed, ResetResult* result);
    AccessResult accessStandard(Session& s);
    AccessResult accessOverdrive(Session& s);
    bool sendRom(Session& s);

    std::shared_ptr<PortProvider> provider_;
    std::unique_ptr<State> state_;
    std::map<int32_t, std::unique_ptr<Session>> sessions_;
    std::map<std::pair<int16_t, int16_t>, std::unique_ptr<Link>> keptPorts_; // type, number
    std::set<std::pair<int16_t, int16_t>> silentPorts_;
    int32_t nextHandle_ = 1;
    bool autoOverdrive_ = false; // kept across sessions, like the caller's state buffer
    std::optional<std::string> bindingError_;
};

} // namespace fw::onewire
