#pragma once
// The 1-Wire layer: the session-and-device calls the session layer (OneWireSession) is written
// against, implemented on top of a Link (link.h) that a port driver opens.
//
// Order of use: extendedStartSession, setup once per adapter, search (familySearchSetup +
// next, or first) or select (rom with a ROM), access or strongAccess, transfers
// (blockStream, touchByte, extendedReadPage), endSession.
//
// Results of the calls
//   extendedStartSession  > 0 session handle; 0 no adapter on that port or the port is in
//                           use by another session; -1 the port's driver cannot be loaded
//                           (bindingError() holds "Could not load <library>"); -2 unknown
//                           port type.
//   setup                 1 adapter ready (bus reset done, devices or not); 0 the adapter
//                           did not answer; 2 the bus is shorted; -200 not a session.
//   endSession            1 ended; 0 not a session.
//   familySearchSetup     1 the next next starts at that family; -200 not a session.
//   next / first        1 a device found and made current; 0 no (further) device;
//                           -1 the adapter failed; -2 the ROM read had a bad CRC-8;
//                           -200 not a session.
//   rom                   1 done (word 0 zero: the current ROM copied out; else that ROM made
//                           current); 0 word 0 zero but no current device; -200 not a session.
//   access                1 reset answered and the current device addressed (match ROM, in
//                           overdrive when auto-overdrive is on and the device follows);
//                           0 no presence or no current device; -1 adapter failure; -200.
//   strongAccess          1 the current device took part in a search aimed at its ROM (so it
//                           is really there) and is selected; 0 it is not there; -1; -200.
//   blockStream           bytes exchanged (less than asked on a failure); -200.
//   touchByte             the byte read back (0..255); -1 adapter failure; -200.
//   touchReset            1 presence; 0 no presence; 3 bus shorted; -1 adapter failure; -200.
//   extendedReadPage      DeviceStatus::Success: the page read (read memory with CRC, 0xA5,
//                           CRC-16 checked); else one of the Page* outcomes of device_status.h.
//   autoOverdrive         1 done (0 switches it off again); -200 not a session.
//
// Nothing here throws on a bus fault; a device that vanishes between two bytes shows up as
// 0xFF bytes or a short count, and as a failure code.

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

namespace fw::onewire {

inline constexpr int16_t TmexInvalidSession = -200;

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

    int32_t extendedStartSession(int16_t portNum, int16_t portType, int32_t* sessionOptions);
    int16_t setup(int32_t handle);
    int16_t endSession(int32_t handle);
    int16_t familySearchSetup(int32_t handle, int16_t family);
    int16_t next(int32_t handle);
    int16_t first(int32_t handle);
    int16_t rom(int32_t handle, std::span<int16_t, 8> rom);
    int16_t access(int32_t handle);
    int16_t strongAccess(int32_t handle);
    int16_t blockStream(int32_t handle, std::span<uint8_t> data);
    int16_t touchByte(int32_t handle, int16_t byte);
    int16_t touchReset(int32_t handle);
    DeviceStatus extendedReadPage(int32_t handle, int16_t page, std::span<uint8_t, 32> data,
                                  int16_t flags);
    int16_t autoOverdrive(int32_t handle, int16_t enable);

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
    int16_t search(Session& s);
    // One Search ROM pass at standard speed along `path`.
    SearchPass passAt(Session& s, const std::array<uint8_t, 8>& path);
    bool resetAt(Session& s, Speed speed, ResetResult* result);
    int16_t accessStandard(Session& s);
    int16_t accessOverdrive(Session& s);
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
