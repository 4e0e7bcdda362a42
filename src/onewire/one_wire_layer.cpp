/*
 * Implements the 1-Wire session and device calls on top of Links that a PortProvider opens.
 * Sessions sit in sessions_ under positive int32 handles. Every session points at the one shared
 * State, which holds the current ROM, the search position and the devices refused overdrive, so
 * these carry from one session to the next. When a session ends cleanly its adapter goes into
 * keptPorts_ and the next session on that port takes it over. A port whose link stopped answering
 * goes into silentPorts_ and is refused from then on. A search runs as whole passes: search()
 * builds a path from the last discrepancy, passAt runs one Search ROM pass on the link, and the
 * pass's zeroTaken bits give the next branch point.
 */
#include "onewire/one_wire_layer.h"

#include "core/crc.h"

#include <algorithm>
#include <limits>
#include <set>

namespace fw::onewire {

namespace {

// Packs the eight bytes into one set key, rom[7] in the top byte and rom[0] in the bottom byte;
// the loop walks downward so that each shift pushes the higher bytes up.
uint64_t romKey(const std::array<uint8_t, 8>& rom) {
    uint64_t k = 0;
    for (int i = 7; i >= 0; --i)
        k = (k << 8) | rom[i];
    return k;
}

// Bit n is bit n%8 of byte n/8, so bit 0 is the low bit of rom[0] and bit 63 is the top bit of
// rom[7]; search() passes these 0-based numbers as its 1-based positions minus one.
bool romBit(const std::array<uint8_t, 8>& rom, int bit) {
    return (rom[bit / 8] >> (bit % 8)) & 1;
}

void setRomBit(std::array<uint8_t, 8>& rom, int bit, bool value) {
    const auto mask = static_cast<uint8_t>(1u << (bit % 8));
    if (value)
        rom[bit / 8] |= mask;
    else
        rom[bit / 8] &= static_cast<uint8_t>(~mask);
}

} // namespace

// Each text() switch has no default; the "?" after it covers a value outside the enum.
std::string_view text(StartResult r) {
    switch (r) {
    case StartResult::Started:
        return "started";
    case StartResult::NoAdapter:
        return "no adapter on the port, or the port is in use";
    case StartResult::DriverNotLoaded:
        return "the port's driver could not be loaded";
    case StartResult::UnknownPortType:
        return "unknown port type";
    }
    return "?";
}

std::string_view text(SetupResult r) {
    switch (r) {
    case SetupResult::Ready:
        return "adapter ready";
    case SetupResult::NoAnswer:
        return "the adapter did not answer";
    case SetupResult::BusShorted:
        return "the bus is shorted";
    case SetupResult::NoSession:
        return "not a session";
    }
    return "?";
}

std::string_view text(AccessResult r) {
    switch (r) {
    case AccessResult::Selected:
        return "device selected";
    case AccessResult::NotThere:
        return "device not there";
    case AccessResult::AdapterFailed:
        return "the adapter failed";
    case AccessResult::NoSession:
        return "not a session";
    }
    return "?";
}

std::string_view text(TransferResult r) {
    switch (r) {
    case TransferResult::Done:
        return "done";
    case TransferResult::AdapterFailed:
        return "the adapter failed";
    case TransferResult::NoSession:
        return "not a session";
    }
    return "?";
}

// The current device and the search position live beside the sessions, as they would in the
// caller's state buffer: a device found in one session is still current in the next.
struct OneWireLayer::State {
    std::array<uint8_t, 8> rom{}; // the current device
    // Stays false until a search finds a device or rom() sets one; while it is false, access and
    // strongAccess answer NotThere without touching the bus.
    bool haveRom = false;

    // ROM search state (discrepancy tracking).
    std::array<uint8_t, 8> searchRom{};
    // The 1-based bit position (1..64) of the last conflict where the pass took 0; zero means no
    // earlier branch, so the next pass follows zeros throughout.
    int lastDiscrepancy = 0;
    int lastFamilyDiscrepancy = 0;
    // Set when a pass left no untried 0-branch; the search() call after that resets the position
    // and reports NoDevice, so the call after that starts over.
    bool lastDevice = false;

    // Keyed by romKey and kept in the shared State, so a device refused once goes straight to
    // standard access in later sessions; resetSearch leaves this set alone.
    std::set<uint64_t> noOverdrive; // devices that did not follow an overdrive match

    // Only the search position is cleared; rom, haveRom and noOverdrive survive, so the current
    // device stays selectable after a search restarts or ends.
    void resetSearch() {
        lastDiscrepancy = 0;
        lastFamilyDiscrepancy = 0;
        lastDevice = false;
        searchRom = {};
    }
};

struct OneWireLayer::Session {
    int16_t portType = 0;
    int16_t portNum = 0;
    std::unique_ptr<Link> link;
    // Always the layer's single state_ (set in extendedStartSession), so every session reads and
    // moves the same search position and current device.
    State* state = nullptr;
    // Per session, so a new session always starts out assuming every device is at standard speed
    // and reaches overdrive again through an overdrive match.
    std::set<uint64_t> inOverdrive; // devices switched to overdrive since the last standard reset
    bool failed = false;            // the adapter failed a reset or a search
};

OneWireLayer::OneWireLayer(std::shared_ptr<PortProvider> provider)
    : provider_(std::move(provider)), state_(std::make_unique<State>()) {
    // A null provider is replaced by a default one, so provider_ always has an object for the
    // later provider_-> calls.
    if (!provider_) provider_ = std::make_shared<PortProvider>();
}

OneWireLayer::~OneWireLayer() {
    sessions_.clear(); // the sessions' links go before the adapters kept open
    keptPorts_.clear();
}

OneWireLayer::Session* OneWireLayer::find(int32_t handle) {
    auto it = sessions_.find(handle);
    return it == sessions_.end() ? nullptr : it->second.get();
}

SessionStart OneWireLayer::extendedStartSession(int16_t portNum, int16_t portType,
                                                int32_t* /*sessionOptions*/) {
    // The three built-in port types are accepted without asking the provider; any other type must
    // be one the provider knows.
    if (portType != PortTypeSerial && portType != PortTypeUsb && portType != PortTypeSim &&
        !provider_->knowsType(portType))
        return {StartResult::UnknownPortType};
    // One session per port: a second start on a port that already has a session gets NoAdapter.
    for (const auto& [h, s] : sessions_)
        if (s->portType == portType && s->portNum == portNum)
            return {StartResult::NoAdapter}; // in use
    // An adapter that stopped answering is not asked again: each try would wait for its
    // time-outs again.
    if (silentPorts_.count({portType, portNum})) return {StartResult::NoAdapter};
    OpenedPort opened;
    // A kept adapter is taken out of keptPorts_, so one Link is owned by one session at a time and
    // the port is not opened a second time.
    if (auto kept = keptPorts_.find({portType, portNum}); kept != keptPorts_.end()) {
        opened.link = std::move(kept->second);
        keptPorts_.erase(kept);
    } else {
        opened = provider_->open(portType, portNum);
    }
    // A driver that failed to load is checked before anything else; its message is kept for
    // bindingError() until clearBindingError().
    if (!opened.unavailableLibrary.empty()) {
        bindingError_ = "Could not load " + opened.unavailableLibrary;
        return {StartResult::DriverNotLoaded};
    }
    // A port that reported it stopped answering during the open is marked silent even if a link
    // came back, so later starts are refused until forgetSilentPorts().
    if (opened.stoppedAnswering) silentPorts_.insert({portType, portNum});
    if (!opened.link) return {StartResult::NoAdapter};
    // Skips handles that are zero, negative or still in use; at INT32_MAX the counter goes back to
    // 0 and is then incremented, so the search resumes at 1.
    while (nextHandle_ <= 0 || sessions_.count(nextHandle_)) {
        if (nextHandle_ == std::numeric_limits<int32_t>::max()) nextHandle_ = 0;
        ++nextHandle_;
    }
    auto session = std::make_unique<Session>();
    session->portType = portType;
    session->portNum = portNum;
    session->link = std::move(opened.link);
    session->state = state_.get();
    const int32_t handle = nextHandle_++;
    sessions_[handle] = std::move(session);
    return {StartResult::Started, handle};
}

CallResult OneWireLayer::endSession(int32_t handle) {
    auto it = sessions_.find(handle);
    if (it == sessions_.end()) return CallResult::NoSession;
    // The adapter stays open for the next session on its port, unless it failed: that one
    // is opened afresh.
    Session& s = *it->second;
    // A silent link is neither kept nor reopened: it is destroyed with the session when it is
    // erased, and so is the link of a session that failed.
    if (s.link->stoppedAnswering())
        silentPorts_.insert({s.portType, s.portNum});
    else if (!s.failed)
        keptPorts_[{s.portType, s.portNum}] = std::move(s.link);
    sessions_.erase(it);
    return CallResult::Done;
}

void OneWireLayer::releasePorts() {
    keptPorts_.clear();
}

bool OneWireLayer::stoppedAnswering(int16_t portType, int16_t portNum) const {
    // Checks both the ports remembered as silent and the links of live sessions; a live session's
    // port reaches silentPorts_ only when that session ends.
    if (silentPorts_.count({portType, portNum})) return true;
    for (const auto& [h, s] : sessions_)
        if (s->portType == portType && s->portNum == portNum && s->link->stoppedAnswering())
            return true;
    return false;
}

void OneWireLayer::keepOnlyPort(int16_t portType, int16_t portNum) {
    // Only idle kept adapters are closed; sessions still open on other ports keep theirs.
    std::erase_if(keptPorts_, [&](const auto& kept) {
        return kept.first != std::pair{portType, portNum};
    });
}

// Changes the link's speed only when it differs from the one asked for. A refused change reports
// Failed without setting s.failed, which only a failed reset does. *result is written on every
// path, and true means Presence only.
bool OneWireLayer::resetAt(Session& s, Speed speed, ResetResult* result) {
    if (s.link->speed() != speed && !s.link->setSpeed(speed)) {
        *result = ResetResult::Failed;
        return false;
    }
    *result = s.link->reset();
    if (*result == ResetResult::Failed) s.failed = true;
    // Runs whatever the reset came to, so even a failed standard reset forgets the session's
    // overdrive devices.
    if (speed == Speed::Standard) s.inOverdrive.clear(); // a standard reset ends overdrive
    return *result == ResetResult::Presence;
}

SetupResult OneWireLayer::setup(int32_t handle) {
    Session* s = find(handle);
    if (!s) return SetupResult::NoSession;
    ResetResult r;
    resetAt(*s, Speed::Standard, &r);
    // Presence and NoPresence both count as Ready, since an empty bus is still a working adapter;
    // a refused speed change arrives here as Failed and gives NoAnswer.
    switch (r) {
    case ResetResult::Presence:
    case ResetResult::NoPresence:
        return SetupResult::Ready;
    case ResetResult::Short:
        return SetupResult::BusShorted;
    case ResetResult::Failed:
        break;
    }
    return SetupResult::NoAnswer;
}

// Seeds the path so that the next search follows the family byte. Example: family 0x21 makes
// search() build the path {0x21,0,0,0,0,0,0,0x80}, because bits 1..63 come from searchRom and bit
// 64, the last discrepancy, is taken as 1.
CallResult OneWireLayer::familySearchSetup(int32_t handle, int16_t family) {
    Session* s = find(handle);
    if (!s) return CallResult::NoSession;
    s->state->searchRom = {};
    s->state->searchRom[0] = static_cast<uint8_t>(family);
    s->state->lastDiscrepancy = 64;
    s->state->lastFamilyDiscrepancy = 0;
    s->state->lastDevice = false;
    return CallResult::Done;
}

SearchPass OneWireLayer::passAt(Session& s, const std::array<uint8_t, 8>& path) {
    // If standard speed cannot be set, no pass is run, a default-constructed SearchPass comes back
    // and the session is not marked failed.
    if (s.link->speed() != Speed::Standard && !s.link->setSpeed(Speed::Standard)) return {};
    s.inOverdrive.clear(); // the pass starts with a standard reset, which ends overdrive
    SearchPass pass = s.link->searchPass(path);
    if (pass.result == PassResult::AdapterFailed) s.failed = true;
    return pass;
}

SearchResult OneWireLayer::search(Session& s) {
    // The previous pass found the last device. This call reports NoDevice and clears the position,
    // so the next call starts a fresh search.
    if (s.state->lastDevice) {
        s.state->resetSearch();
        return SearchResult::NoDevice;
    }
    // The path: the last device's bits up to the last conflict where 0 was taken, 1 there, 0
    // after it.
    std::array<uint8_t, 8> path{};
    // Example: with lastDiscrepancy 5, bits 1..4 are copied from the last ROM, bit 5 is 1 and bits
    // 6..64 are 0.
    for (int bit = 1; bit <= 64; ++bit)
        setRomBit(path, bit - 1,
                  bit < s.state->lastDiscrepancy ? romBit(s.state->searchRom, bit - 1)
                                                 : bit == s.state->lastDiscrepancy);
    const SearchPass pass = passAt(s, path);
    // Any outcome other than Found resets the position. NoDevice keeps its meaning and every other
    // outcome is reported as AdapterFailed.
    if (pass.result != PassResult::Found) {
        s.state->resetSearch();
        return pass.result == PassResult::NoDevice ? SearchResult::NoDevice
                                                   : SearchResult::AdapterFailed;
    }
    // Scanning downward, lastZero becomes the highest bit where the pass took 0. The scan stops at
    // the first such bit within the family byte (bits 1..8), which becomes lastFamilyDiscrepancy.
    // Example: zeros taken at bits 3 and 40 give lastZero 40 and lastFamilyDiscrepancy 3. With no
    // such bit in 1..8, lastFamilyDiscrepancy keeps its old value.
    int lastZero = 0;
    for (int bit = 64; bit >= 1; --bit)
        if (romBit(pass.zeroTaken, bit - 1)) {
            if (lastZero == 0) lastZero = bit;
            if (bit < 9) {
                s.state->lastFamilyDiscrepancy = bit;
                break;
            }
        }
    s.state->searchRom = pass.rom;
    const bool allZero = std::all_of(s.state->searchRom.begin(), s.state->searchRom.end(),
                                     [](uint8_t b) { return b == 0; });
    // An all-zero ROM is taken as nobody answering, and this is checked before the CRC.
    if (allZero) {
        s.state->resetSearch();
        return SearchResult::NoDevice;
    }
    // The code takes a zero crc8 over all eight bytes, check byte included, as a good ROM; any
    // other value ends the search.
    if (crc8(s.state->searchRom) != 0) {
        s.state->resetSearch();
        return SearchResult::BadRomCrc;
    }
    // The next pass branches at lastZero. Zero means no branch is left, so this device was the
    // last; the ROM found becomes the current device.
    s.state->lastDiscrepancy = lastZero;
    if (lastZero == 0) s.state->lastDevice = true;
    s.state->rom = s.state->searchRom;
    s.state->haveRom = true;
    return SearchResult::Found;
}

SearchResult OneWireLayer::next(int32_t handle) {
    Session* s = find(handle);
    if (!s) return SearchResult::NoSession;
    // Continues from the shared position, so it carries on a search begun by first or
    // familySearchSetup in any session.
    return search(*s);
}

SearchResult OneWireLayer::first(int32_t handle) {
    Session* s = find(handle);
    if (!s) return SearchResult::NoSession;
    s->state->resetSearch();
    return search(*s);
}

RomResult OneWireLayer::rom(int32_t handle, std::span<int16_t, 8> rom) {
    Session* s = find(handle);
    if (!s) return RomResult::NoSession;
    // A zero word 0 is a read request, so a ROM whose first byte is 0 cannot be made current
    // through this call.
    if (rom[0] == 0) {
        if (!s->state->haveRom) return RomResult::NoCurrentDevice;
        for (int i = 0; i < 8; ++i)
            rom[i] = s->state->rom[i];
        return RomResult::Done;
    }
    // Only the low byte of each word is kept. The ROM's CRC is not checked, and the search
    // position is left as it is.
    for (int i = 0; i < 8; ++i)
        s->state->rom[i] = static_cast<uint8_t>(rom[i] & 0xFF);
    s->state->haveRom = true;
    return RomResult::Done;
}

bool OneWireLayer::sendRom(Session& s) {
    // Works on a copy because block overwrites its buffer with what it reads back, which would
    // otherwise replace the current ROM; only a full eight-byte exchange counts.
    std::array<uint8_t, 8> bytes = s.state->rom;
    return s.link->block(bytes) == 8;
}

AccessResult OneWireLayer::accessStandard(Session& s) {
    ResetResult r;
    if (!resetAt(s, Speed::Standard, &r))
        return r == ResetResult::Failed ? AccessResult::AdapterFailed : AccessResult::NotThere;
    if (s.link->touchByte(cmd::MatchRom) < 0 || !sendRom(s)) return AccessResult::AdapterFailed;
    return AccessResult::Selected;
}

AccessResult OneWireLayer::accessOverdrive(Session& s) {
    const uint64_t key = romKey(s.state->rom);
    ResetResult r;
    // The device was put into overdrive earlier in this session, so an overdrive reset and match
    // are tried first. On no presence the code falls through and switches the device again from
    // standard speed.
    if (s.inOverdrive.count(key)) {
        if (resetAt(s, Speed::Overdrive, &r)) {
            if (s.link->touchByte(cmd::MatchRom) < 0 || !sendRom(s))
                return AccessResult::AdapterFailed;
            return AccessResult::Selected;
        }
        if (r == ResetResult::Failed) return AccessResult::AdapterFailed;
    }
    // Standard reset, overdrive match ROM: the command at standard speed, the ROM in overdrive.
    if (!resetAt(s, Speed::Standard, &r))
        return r == ResetResult::Failed ? AccessResult::AdapterFailed : AccessResult::NotThere;
    if (s.link->touchByte(cmd::OverdriveMatchRom) < 0) return AccessResult::AdapterFailed;
    // The adapter refused overdrive after 0x69 had already gone out. The device is marked in the
    // shared State, so later access calls go straight to standard, and accessStandard begins with
    // a fresh standard reset.
    if (!s.link->setSpeed(Speed::Overdrive)) {
        s.state->noOverdrive.insert(key); // the adapter cannot do it
        return accessStandard(s);
    }
    if (!sendRom(s)) return AccessResult::AdapterFailed;
    // The device is now in overdrive if it can be; check with an overdrive reset and select it.
    if (resetAt(s, Speed::Overdrive, &r)) {
        if (s.link->touchByte(cmd::MatchRom) < 0 || !sendRom(s)) return AccessResult::AdapterFailed;
        s.inOverdrive.insert(key);
        return AccessResult::Selected;
    }
    if (r == ResetResult::Failed) return AccessResult::AdapterFailed;
    // The device did not answer the overdrive reset, so it is recorded as refusing overdrive and
    // reached at standard speed instead.
    s.state->noOverdrive.insert(key);
    return accessStandard(s);
}

AccessResult OneWireLayer::access(int32_t handle) {
    Session* s = find(handle);
    if (!s) return AccessResult::NoSession;
    if (!s->state->haveRom) return AccessResult::NotThere;
    // autoOverdrive_ belongs to the whole layer, not to the session, so a device listed in
    // noOverdrive is always matched at standard speed while it is on.
    if (autoOverdrive_ && !s->state->noOverdrive.count(romKey(s->state->rom)))
        return accessOverdrive(*s);
    return accessStandard(*s);
}

AccessResult OneWireLayer::strongAccess(int32_t handle) {
    Session* s = find(handle);
    if (!s) return AccessResult::NoSession;
    if (!s->state->haveRom) return AccessResult::NotThere;
    // A pass along the device's own ROM ends with that device selected, when it is there.
    const SearchPass pass = passAt(*s, s->state->rom);
    if (pass.result != PassResult::Found)
        return pass.result == PassResult::NoDevice ? AccessResult::NotThere
                                                   : AccessResult::AdapterFailed;
    // A pass along an absent device's path ends on whichever device is closest to it, so only an
    // exact ROM match counts as Selected.
    return pass.rom == s->state->rom ? AccessResult::Selected : AccessResult::NotThere;
}

BlockTransfer OneWireLayer::blockStream(int32_t handle, std::span<uint8_t> data) {
    Session* s = find(handle);
    if (!s) return {TransferResult::NoSession};
    // Lengths above 32767 are refused before any bus traffic.
    if (data.size() > static_cast<std::size_t>(std::numeric_limits<int16_t>::max()))
        return {TransferResult::AdapterFailed};
    // Clamping makes a negative count 0 and an oversized count the full length. Example: a link
    // result of -1 gives AdapterFailed with 0 bytes.
    const int n = std::clamp(s->link->block(data), 0, static_cast<int>(data.size()));
    return {n == static_cast<int>(data.size()) ? TransferResult::Done
                                               : TransferResult::AdapterFailed,
            n};
}

ByteTouch OneWireLayer::touchByte(int32_t handle, int16_t byte) {
    Session* s = find(handle);
    if (!s) return {TransferResult::NoSession};
    // Only the low 8 bits are sent; a reply outside 0..255 means no byte came back.
    const int r = s->link->touchByte(static_cast<uint8_t>(byte & 0xFF));
    if (r < 0 || r > 0xFF) return {TransferResult::AdapterFailed};
    return {TransferResult::Done, static_cast<uint8_t>(r)};
}

TouchResetResult OneWireLayer::touchReset(int32_t handle) {
    Session* s = find(handle);
    if (!s) return TouchResetResult::NoSession;
    ResetResult r;
    // Resets at whatever speed the link is at now, so after an overdrive access this is an
    // overdrive reset and leaves the session's overdrive devices alone.
    resetAt(*s, s->link->speed(), &r);
    switch (r) {
    case ResetResult::Presence:
        return TouchResetResult::Presence;
    case ResetResult::NoPresence:
        return TouchResetResult::NoPresence;
    case ResetResult::Short:
        return TouchResetResult::BusShorted;
    case ResetResult::Failed:
        break;
    }
    return TouchResetResult::AdapterFailed;
}

DeviceStatus OneWireLayer::extendedReadPage(int32_t handle, int16_t page,
                                            std::span<uint8_t, 32> data, int16_t /*flags*/) {
    Session* s = find(handle);
    if (!s) return DeviceStatus::PageNoSession;
    // Pages 0..0x7FF keep page*32 within 0..0xFFE0, which fits the two address bytes.
    if (page < 0 || page > 0x7FF) return DeviceStatus::PageOutOfRange;
    const AccessResult selected = access(handle);
    // A failed adapter during selection is reported as a short transfer; NotThere and NoSession
    // both become PageNotSelected.
    if (selected == AccessResult::AdapterFailed) return DeviceStatus::PageShortTransfer;
    if (selected != AccessResult::Selected) return DeviceStatus::PageNotSelected;
    const int address = page * 32;
    // 37 bytes: command, two address bytes, 32 data and two CRC bytes; the 0xFF fill makes the
    // link read those slots.
    std::array<uint8_t, 37> buf;
    buf.fill(0xFF);
    buf[0] = cmd::ReadMemoryCrc;
    buf[1] = static_cast<uint8_t>(address & 0xFF);
    buf[2] = static_cast<uint8_t>(address >> 8);
    if (s->link->block(buf) != static_cast<int>(buf.size())) return DeviceStatus::PageShortTransfer;
    // The answer's CRC covers the command, the address and the 32 data bytes.
    buf[0] = cmd::ReadMemoryCrc;
    buf[1] = static_cast<uint8_t>(address & 0xFF);
    buf[2] = static_cast<uint8_t>(address >> 8);
    if (!crc16Valid(buf)) {
        // When everything after the address reads 0xFF, the device is taken as gone rather than as
        // sending a bad page.
        const bool silent =
            std::all_of(buf.begin() + 3, buf.end(), [](uint8_t b) { return b == 0xFF; });
        return silent ? DeviceStatus::PageNotSelected : DeviceStatus::PageCrcError;
    }
    std::copy(buf.begin() + 3, buf.begin() + 35, data.begin());
    return DeviceStatus::Success;
}

CallResult OneWireLayer::autoOverdrive(int32_t handle, int16_t enable) {
    if (!find(handle)) return CallResult::NoSession;
    // The handle is only checked. The flag belongs to the whole layer and stays set after this
    // session ends.
    autoOverdrive_ = enable != 0;
    return CallResult::Done;
}

} // namespace fw::onewire
