/*
 * Drives reads, writes, searches and overdrive for one device through a single OneWireLayer. The
 * object keeps the chosen port, the open handle, whether the adapter was set up (didSetup) and the
 * current family code. Most operations first call openSession, which reuses an open session or
 * starts one and sets the adapter up once. They then select the device with rom, access or
 * strongAccess and exchange blocks, leaving the session open for the next call; writePage is the
 * exception and closes it. Every page read that arrives goes through pageArrived, which counts
 * pages and repeats of pages that failed before. sleep, processMessages, onSetupOk and onSetupFail
 * are optional hooks that are called only when set.
 */
#include "onewire/one_wire_session.h"

#include "core/crc.h"
#include "core/log.h"
#include "core/registration.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace fw {

namespace {

constexpr int ReadPageAttempts = 4;
constexpr int ReadPage2Attempts = 5;
constexpr int SessionAttempts = 5;
// The answer is 45 bytes: the 11 bytes sent, 32 data bytes and 2 CRC bytes.
constexpr int ReadPswLength = 45;     // 0x69, TA1, TA2, 8 password bytes, 32 data, 2 CRC
// With 11 header bytes and 34 bytes per page (32 data, 2 CRC), the buffer in readStretch is 11 +
// 16*34 = 555 bytes.
constexpr int StretchBlockPages = 16; // pages a streamed read exchanges in one block

// A session or an adapter set-up that failed, for the log.
void logFailure(const char* what, int16_t type, int16_t number, std::string_view why) {
    // The enabled check comes first so nothing is formatted when verbose logging is off; %.*s is
    // used because a string_view need not end in a null.
    if (log::enabled(log::Tag::OneWire, log::Level::Verbose))
        log::writef(log::Tag::OneWire, log::Level::Verbose, "port %d/%d: %s (%.*s)", type, number,
                    what, static_cast<int>(why.size()), why.data());
}

// Length 1..32, a 16-bit address, and no crossing of a 32-byte page. Example: adr 0x1E with ln 2
// gives 30+2 = 32 and is accepted; ln 3 gives 33 and is refused.
bool validRange(int adr, int ln) {
    return ln >= 1 && ln <= 32 && adr >= 0 && adr <= 0xFFFF && (adr & 0x1F) + ln <= 32;
}

// The last read-back byte of a copy must be 0xAA or 0x55 for the copy to count as done.
bool lastIsDone(uint8_t b) {
    return b == 0xAA || b == 0x55;
}

// Nobody answered: every bit read back as a one.
bool silent(std::span<const uint8_t> bytes) {
    // An empty span also counts as silent.
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0xFF; });
}

} // namespace

OneWireSession::OneWireSession(std::shared_ptr<onewire::PortProvider> provider)
    : layer_(std::move(provider)) {}

OneWireSession::~OneWireSession() {
    closeSession();
}

void OneWireSession::pause(int ms) {
    // A non-positive delay returns at once; otherwise the sleep hook is used when set, else the
    // thread sleeps.
    if (ms <= 0) return;
    if (sleep)
        sleep(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void OneWireSession::doSetupOk() {
    if (onSetupOk) onSetupOk();
}

void OneWireSession::doSetupFail() {
    if (onSetupFail) onSetupFail();
}

bool OneWireSession::setUpOnce() {
    // didSetup outlives sessions, so the adapter is set up once per port until selectPort or
    // setCommPort clear the flag. A failure leaves the session open.
    if (didSetup) return true;
    if (const auto setup = layer_.setup(sessionHandle); setup != onewire::SetupResult::Ready) {
        logFailure("adapter set-up failed", portType, portNum, onewire::text(setup));
        doSetupFail();
        didSetup = false;
        return false;
    }
    doSetupOk();
    didSetup = true;
    return true;
}

int32_t OneWireSession::openSession(int16_t portNum, int16_t portType, bool closeFirst) {
    // With closeFirst false an open session is returned as it is, even if the port arguments
    // differ from its port. Callers store the returned handle in sessionHandle.
    if (closeFirst && sessionOpen()) closeSession();
    if (sessionOpen()) return sessionHandle;
    int32_t options = 1;
    const onewire::SessionStart started = layer_.extendedStartSession(portNum, portType, &options);
    const int32_t handle = started.handle;
    if (started.result != onewire::StartResult::Started || handle <= 0) {
        logFailure("no session", portType, portNum, onewire::text(started.result));
        return -1;
    }
    // An adapter already set up, even in an earlier session, is not reset again.
    if (didSetup) return handle;
    const onewire::SetupResult setup = layer_.setup(handle);
    if (setup == onewire::SetupResult::Ready) {
        doSetupOk();
        didSetup = true;
        return handle;
    }
    logFailure("adapter set-up failed", portType, portNum, onewire::text(setup));
    doSetupFail();
    didSetup = false;
    layer_.endSession(handle); // the caller gets no handle, so the session must not stay open
    return -1;
}

void OneWireSession::closeSession() {
    // Handle 0 means no session. Ending it lets the layer keep the adapter open for the next
    // session on this port, unless it failed.
    if (sessionHandle != 0) layer_.endSession(sessionHandle);
    sessionHandle = 0;
}

bool OneWireSession::bindDriver() {
    // The search below is run only so that the layer opens the port. Its result is ignored, and a
    // binding error recorded during it turns driverBound back to false.
    if (driverBound) return true;
    driverBound = true;
    layer_.clearBindingError();
    std::string rom;
    findFirstFamily(FamilyUsbAdapterId, rom);
    if (layer_.bindingError()) {
        driverBound = false;
        return false;
    }
    return true;
}

void OneWireSession::setCommPort(int value) {
    // A positive value selects that serial port, capped at 0x7FFF; 0 scans for a USB adapter; a
    // negative value is ignored, as is any call before the driver is bound.
    if (!driverBound || value < 0) return;
    if (value > 0) {
        selectPort(onewire::PortTypeSerial, static_cast<int16_t>(std::min(value, 0x7FFF)));
        return;
    }
    // The set-up is kept only when the port was already USB, even if the scan then picks a
    // different USB number.
    if (portType != onewire::PortTypeUsb) didSetup = false;
    closeSession(); // the scan below opens every USB port in turn
    portNum = findUsbPort();
    portType = onewire::PortTypeUsb;
    // Adapters kept open on other ports are closed; the one on the chosen port stays.
    layer_.keepOnlyPort(portType, portNum);
}

void OneWireSession::selectPort(int16_t type, int16_t number) {
    if (!driverBound) return;
    // Only an actual change of port clears the set-up and closes the session; selecting the same
    // port again keeps both.
    if (portType != type || portNum != number) {
        didSetup = false;
        closeSession(); // an open session belongs to the old port
    }
    portNum = number;
    portType = type;
    layer_.keepOnlyPort(portType, portNum);
}

int16_t OneWireSession::findUsbPort() {
    closeSession();
    int16_t found = -1;
    int16_t silent = -1; // an adapter that is there but stopped answering
    // Every USB number 0..15 is probed. found is overwritten on each Ready set-up, so the highest
    // ready port wins; failing that, the lowest silent port is used, else 1.
    for (int16_t n = 0; n <= 15; ++n) {
        int32_t options = 1;
        const int32_t h = layer_.extendedStartSession(n, onewire::PortTypeUsb, &options).handle;
        if (h <= 0) {
            if (silent < 0 && layer_.stoppedAnswering(onewire::PortTypeUsb, n)) silent = n;
            continue;
        }
        if (layer_.setup(h) == onewire::SetupResult::Ready) found = n;
        // Ending the probe session keeps a working adapter open, so the session opened next on the
        // chosen port reuses it.
        layer_.endSession(h);
        // Checked after endSession, since a silent link is only added to the layer's silent ports
        // when its session ends.
        if (found < 0 && silent < 0 && layer_.stoppedAnswering(onewire::PortTypeUsb, n)) silent = n;
    }
    return found >= 0 ? found : silent >= 0 ? silent : 1;
}

bool OneWireSession::searchFound(onewire::SearchResult result) {
    // Records a failed adapter or a bad ROM CRC, so callers can tell a failed search from a bus
    // with no matching device.
    lastSearchFailed_ = result == onewire::SearchResult::AdapterFailed ||
                        result == onewire::SearchResult::BadRomCrc;
    return result == onewire::SearchResult::Found;
}

DeviceStatus OneWireSession::findFirstFamily(int family, std::string& romStr) {
    lastSearchFailed_ = false;
    sessionHandle = openSession(portNum, portType, false);
    if (sessionHandle <= 0) return DeviceStatus::NotFound;
    // Resets the bus on every call, before setUpOnce and whatever it has already done.
    layer_.setup(sessionHandle);
    if (!setUpOnce()) return DeviceStatus::NotFound;
    if (layer_.familySearchSetup(sessionHandle, static_cast<int16_t>(family)) !=
            onewire::CallResult::Done ||
        !searchFound(layer_.next(sessionHandle)))
        return DeviceStatus::NotFound;
    std::array<int16_t, 8> rom{};
    if (layer_.rom(sessionHandle, rom) != onewire::RomResult::Done) return DeviceStatus::NotFound;
    // Only the low 7 bits are compared. Example: family 0x81 matches a device whose first byte is
    // 0x01.
    if ((rom[0] & 0x7F) != (family & 0x7F)) return DeviceStatus::NotFound;
    // Word 8 stays 0: registrationText takes nine words and gets the eight ROM bytes followed by a
    // zero.
    std::array<int16_t, 9> words{};
    std::copy(rom.begin(), rom.end(), words.begin());
    romStr = registrationText(words);
    // familyCode changes only when a device of that family was found.
    familyCode = family;
    return DeviceStatus::Success;
}

DeviceStatus OneWireSession::findNextFamily(int family, std::string& romStr) {
    lastSearchFailed_ = false;
    sessionHandle = openSession(portNum, portType, false);
    if (sessionHandle <= 0) return DeviceStatus::NotFound;
    if (!setUpOnce()) return DeviceStatus::NotFound;
    // Continues from the search position that findFirstFamily left in the layer; the next device
    // is not guaranteed to be of the same family.
    if (!searchFound(layer_.next(sessionHandle))) return DeviceStatus::NotFound;
    // A search visits the devices of one family one after the other, so a device of another
    // family means there is no further one of this family.
    std::array<int16_t, 8> rom{};
    if (layer_.rom(sessionHandle, rom) != onewire::RomResult::Done ||
        (rom[0] & 0x7F) != (family & 0x7F))
        return DeviceStatus::NotFound;
    std::array<int16_t, 9> words{};
    std::copy(rom.begin(), rom.end(), words.begin());
    romStr = registrationText(words);
    return DeviceStatus::Success;
}

DeviceStatus OneWireSession::gotoDevice(std::string_view romStr) {
    // Always starts from a fresh session, since closeFirst is true.
    sessionHandle = openSession(portNum, portType, true);
    if (sessionHandle <= 0) return DeviceStatus::NotFound;
    if (!setUpOnce()) return DeviceStatus::NotFound;
    // familyCode is updated from the string before the checks, so it changes even when the device
    // is then refused.
    familyFromRomString(romStr);
    const auto bytes = registrationBytes(romStr);
    // Only families 0x21 and 0x41 are accepted, and the ROM's first byte must equal the family
    // that was parsed.
    if (!bytes || (familyCode != 0x21 && familyCode != 0x41) || (*bytes)[0] != familyCode)
        return DeviceStatus::NotFound;
    std::array<int16_t, 8> rom{};
    for (int i = 0; i < 8; ++i)
        rom[i] = (*bytes)[i];
    // Makes this ROM the current device, and strongAccess then confirms it is actually on the bus.
    layer_.rom(sessionHandle, rom);
    return layer_.strongAccess(sessionHandle) == onewire::AccessResult::Selected
               ? DeviceStatus::Success
               : DeviceStatus::NotFound;
}

void OneWireSession::familyFromRomString(std::string_view romString) {
    // If the string gives no family, familyCode keeps its previous value.
    if (auto f = fw::familyFromRomString(romString)) familyCode = *f;
}

DeviceStatus OneWireSession::readPage(int page, std::span<uint8_t, 32> dataP,
                                      std::span<int16_t, 8> rom) {
    // Family 0x41 pages are read with the password command instead; those reads skip the rom span.
    if (familyCode == 0x41) return readPage2(page, dataP, 1);
    if (page < 0 || page > 0x7FF) return DeviceStatus::BadArgument;
    sessionHandle = openSession(portNum, portType, false);
    if (sessionHandle <= 0) return DeviceStatus::NoSession;
    // The set-up result is ignored here and didSetup is set whatever the reset came to.
    if (!didSetup) {
        layer_.setup(sessionHandle);
        didSetup = true;
    }
    // A rom span whose word 0 is zero is filled with the current ROM instead of selecting a
    // device.
    layer_.rom(sessionHandle, rom);
    DeviceStatus last = DeviceStatus::Success;
    for (int attempt = 0; attempt < ReadPageAttempts; ++attempt) {
        last = layer_.extendedReadPage(sessionHandle, static_cast<int16_t>(page), dataP, 0);
        // Only outcomes where data arrived, good or with a bad CRC, count as page traffic; a
        // failed selection or a short transfer does not.
        if (last == DeviceStatus::Success || last == DeviceStatus::PageCrcError)
            pageArrived(page, last == DeviceStatus::Success);
        if (last == DeviceStatus::Success) return last;
    }
    // After every attempt has failed, a strongAccess decides: a device that is there returns the
    // last read status, such as PageCrcError, and an absent one returns NotFound.
    if (layer_.strongAccess(sessionHandle) == onewire::AccessResult::Selected) return last;
    return DeviceStatus::NotFound;
}

DeviceStatus OneWireSession::readPage2(int page, std::span<uint8_t, 32> dataP, int /*statusPage*/) {
    return readExPagePsw(page, thePassword, ReadPage2Attempts, dataP);
}

DeviceStatus OneWireSession::readExPagePsw(int page, uint64_t psw, int maxTries,
                                           std::span<uint8_t, 32> readBuf) {
    if (page < 0 || page > 0x7FF) return DeviceStatus::BadArgument;
    // openSession returns an open session as it is; when none can be started, processMessages runs
    // between tries, but not after the last one.
    for (int attempt = 0; attempt < SessionAttempts; ++attempt) {
        sessionHandle = openSession(portNum, portType, false);
        if (sessionHandle > 0) break;
        if (attempt + 1 < SessionAttempts && processMessages) processMessages();
    }
    if (sessionHandle <= 0) return DeviceStatus::NotFound;

    const int address = page * 32;
    const auto ta1 = static_cast<uint8_t>(address & 0xFF);
    const auto ta2 = static_cast<uint8_t>(address >> 8);
    DeviceStatus status = DeviceStatus::CrcError;
    // A maxTries of zero or less still makes one attempt.
    const int tries = std::max(maxTries, 1);
    for (int attempt = 0; attempt < tries; ++attempt) {
        // Every attempt starts with a fresh selection: after an exchange the device is in the
        // middle of reading the next page and would not take a new command without a reset.
        if (layer_.access(sessionHandle) != onewire::AccessResult::Selected)
            return DeviceStatus::NotFound;
        std::array<uint8_t, ReadPswLength> buf;
        buf.fill(0xFF);
        buf[0] = 0x69;
        buf[1] = ta1;
        buf[2] = ta2;
        for (int i = 0; i < 8; ++i)
            buf[3 + i] = static_cast<uint8_t>(psw >> (8 * i));
        // A short exchange is retried; NotFound is returned only if it was the last attempt's
        // outcome.
        if (layer_.blockStream(sessionHandle, buf).bytes != ReadPswLength) {
            status = DeviceStatus::NotFound;
            continue;
        }
        // The CRC covers the command and the address, then bytes 11..44 (32 data and 2 CRC); the
        // eight password bytes are left out.
        crcAccumulator = 0;
        doCrc16(0x69);
        doCrc16(ta1);
        doCrc16(ta2);
        for (int i = 11; i < ReadPswLength; ++i)
            doCrc16(buf[i]);
        const bool good = crcAccumulator == Crc16Residue;
        // A bad page that reads as all 0xFF is not counted, since no page arrived.
        if (good || !silent(std::span(buf).subspan(11))) pageArrived(page, good);
        if (good) {
            std::copy(buf.begin() + 11, buf.begin() + 43, readBuf.begin());
            return DeviceStatus::Success;
        }
        status = DeviceStatus::CrcError;
    }
    return status;
}

OneWireSession::StretchRead OneWireSession::readStretch(int firstPage, int count,
                                                        std::span<int16_t, 8> rom,
                                                        const PageSink& sink) {
    StretchRead result;
    const auto failed = [&result](DeviceStatus status) {
        result.status = status;
        return result;
    };
    // A count of zero or less returns the default result without touching the bus.
    if (count <= 0) return result;
    // The last page asked for must also lie within 0x7FF.
    if (firstPage < 0 || firstPage + count - 1 > 0x7FF) return failed(DeviceStatus::BadArgument);
    // An open session is reused as it is; openSession is tried only while there is none, with
    // processMessages between tries.
    for (int attempt = 0; attempt < SessionAttempts && sessionHandle <= 0; ++attempt) {
        sessionHandle = openSession(portNum, portType, false);
        if (sessionHandle <= 0 && attempt + 1 < SessionAttempts && processMessages)
            processMessages();
    }
    if (sessionHandle <= 0) return failed(DeviceStatus::NoSession);
    const bool big = familyCode == 0x41;
    if (!big) {
        if (!didSetup) {
            layer_.setup(sessionHandle);
            didSetup = true;
        }
        // As in readPage, a rom span whose word 0 is zero is filled with the current ROM rather
        // than selecting one; family 0x41 leaves the current ROM alone.
        layer_.rom(sessionHandle, rom);
    }
    if (layer_.access(sessionHandle) != onewire::AccessResult::Selected)
        return failed(DeviceStatus::NotFound);

    const int address = firstPage * 32;
    // Command, address (and password), then the pages: a few pages a block keep the adapter
    // busy, and each page's CRC is checked as its block arrives.
    std::array<uint8_t, 11 + StretchBlockPages * 34> buf;
    // head is the number of header bytes in front of the first block: 3 for 0xA5, and 11 for 0x69
    // with the password.
    std::size_t head = 3;
    buf[0] = big ? 0x69 : onewire::cmd::ReadMemoryCrc;
    buf[1] = static_cast<uint8_t>(address & 0xFF);
    buf[2] = static_cast<uint8_t>(address >> 8);
    if (big) {
        for (int i = 0; i < 8; ++i)
            buf[size_t(3 + i)] = static_cast<uint8_t>(thePassword >> (8 * i));
        head = 11;
    }
    // The first page's CRC covers the command and the address, the following pages' only
    // their own data.
    uint16_t seed = crc16(std::span<const uint8_t>(buf.data(), 3));
    while (result.pages < count) {
        // Example: count 20 gives a block of 16 pages, 3+544 or 11+544 bytes, and then one of 4
        // pages, 136 bytes.
        const int k = std::min(StretchBlockPages, count - result.pages);
        const auto block = std::span(buf).first(head + 34 * size_t(k));
        // Only the page slots get the 0xFF fill; the header bytes written above stay as they are
        // for the first block.
        std::fill(block.begin() + std::ptrdiff_t(head), block.end(), 0xFF);
        // A short exchange ends the read with NotFound; result.pages says how many pages were
        // already handled.
        if (layer_.blockStream(sessionHandle, block).result != onewire::TransferResult::Done) {
            result.status = DeviceStatus::NotFound;
            return result;
        }
        for (int j = 0; j < k; ++j) {
            const auto data = block.subspan(head + 34 * size_t(j), 34);
            const int page = firstPage + result.pages;
            const bool good = crc16Valid(data, seed);
            seed = 0;
            if (!good) {
                // A silent page ends the read. A bad page that is not silent is counted, listed in
                // badPages, and the read moves on.
                if (silent(data)) {
                    result.status = DeviceStatus::NotFound; // the device no longer answers
                    return result;
                }
                pageArrived(page, false);
                ++result.pages;
                result.badPages.push_back(page);
                continue;
            }
            pageArrived(page, true);
            ++result.pages;
            // When the sink returns false the read stops, and the status stays as it is.
            if (!sink(page, data.first<32>())) return result;
        }
        head = 0;
    }
    return result;
}

DeviceStatus OneWireSession::writePage(std::span<const uint8_t> buf, int ln, int adr) {
    if (!validRange(adr, ln) || buf.size() < static_cast<std::size_t>(ln))
        return DeviceStatus::BadArgument;
    // A fresh session for each write, closed again at the end whatever the outcome.
    sessionHandle = openSession(portNum, portType, true);
    if (sessionHandle <= 0) return DeviceStatus::NoSession;
    DeviceStatus status = writeScratchpadVerified(buf, ln, adr);
    if (status == DeviceStatus::Success) {
        if (familyCode == 0x41) {
            password.fill(0);
            status = copyScratchpadWithPassword(ln, adr);
        } else {
            status = copyScratchpad(ln, adr);
        }
    }
    closeSession();
    return status;
}

DeviceStatus OneWireSession::writeScratchpadVerified(std::span<const uint8_t> buf, int ln,
                                                     int adr) {
    if (!validRange(adr, ln) || buf.size() < static_cast<std::size_t>(ln))
        return DeviceStatus::BadArgument;
    const auto ta1 = static_cast<uint8_t>(adr & 0xFF);
    const auto ta2 = static_cast<uint8_t>(adr >> 8);
    // E/S is the offset of the last byte written within its 32-byte page. Example: adr 0x25 with
    // ln 4 gives (0x25+3)&0x1F = 0x08.
    const auto es = static_cast<uint8_t>((adr + ln - 1) & 0x1F);
    // strongAccess makes sure the device is really there before anything is written.
    if (layer_.strongAccess(sessionHandle) != onewire::AccessResult::Selected)
        return DeviceStatus::NotFound;

    // 0x0F, TA1, TA2 and up to 32 data bytes: at most 35 of the 36 bytes are sent.
    std::array<uint8_t, 36> out{};
    out[0] = 0x0F;
    out[1] = ta1;
    out[2] = ta2;
    std::copy_n(buf.begin(), ln, out.begin() + 3);
    if (layer_.blockStream(sessionHandle, std::span(out).first(ln + 3)).bytes != ln + 3)
        return DeviceStatus::NotFound;

    if (layer_.access(sessionHandle) == onewire::AccessResult::Selected) {
        // 0xAA, then ln+3 slots of 0xFF that read back TA1, TA2, E/S and the data.
        std::array<uint8_t, 36> back;
        back.fill(0xFF);
        back[0] = 0xAA;
        if (layer_.blockStream(sessionHandle, std::span(back).first(ln + 4)).bytes != ln + 4)
            return DeviceStatus::NotFound;
        // The target address, the E/S byte and the data must all come back as they were written.
        if (back[1] != ta1 || back[2] != ta2 || back[3] != es) return DeviceStatus::VerifyFailed;
        if (!std::equal(buf.begin(), buf.begin() + ln, back.begin() + 4))
            return DeviceStatus::VerifyFailed;
    }
    return DeviceStatus::Success;
}

DeviceStatus OneWireSession::copyScratchpad(uint8_t command, int ln, int adr,
                                            std::span<const uint8_t> password) {
    if (!validRange(adr, ln)) return DeviceStatus::BadArgument;
    if (layer_.access(sessionHandle) != onewire::AccessResult::Selected)
        return DeviceStatus::NotFound;
    constexpr std::size_t readSlots = 10;
    std::array<uint8_t, 4 + 8 + readSlots> storage;
    storage.fill(0xFF);
    // Command, TA1, TA2, E/S, the password bytes (none or 8), then 10 read slots: 14 bytes without
    // a password, 22 with one.
    const auto buf = std::span(storage).first(4 + password.size() + readSlots);
    buf[0] = command;
    buf[1] = static_cast<uint8_t>(adr & 0xFF);
    buf[2] = static_cast<uint8_t>(adr >> 8);
    buf[3] = static_cast<uint8_t>((adr + ln - 1) & 0x1F);
    std::copy(password.begin(), password.end(), buf.begin() + 4);
    if (layer_.blockStream(sessionHandle, buf).result != onewire::TransferResult::Done)
        return DeviceStatus::NotFound;
    return lastIsDone(buf.back()) ? DeviceStatus::Success : DeviceStatus::NotFound;
}

DeviceStatus OneWireSession::copyScratchpad(int ln, int adr) {
    // Command 0x55, with no password bytes.
    return copyScratchpad(0x55, ln, adr, {});
}

DeviceStatus OneWireSession::copyScratchpadWithPassword(int ln, int adr) {
    // Command 0x99, followed by the first eight bytes of password.
    return copyScratchpad(0x99, ln, adr, std::span(password).first(8));
}

bool OneWireSession::doOverdrive() {
    // With overdrive not allowed this does nothing and still returns true.
    if (!overDriveEnable) return true;
    // A session already open on the port is used as it is: opening the port again costs a
    // master reset and the adapter's set-up for nothing.
    sessionHandle = openSession(portNum, portType, false);
    if (sessionHandle <= 0) return false;
    // Overdrive is switched on for the whole layer, so it stays on for later sessions until it is
    // switched off.
    layer_.autoOverdrive(sessionHandle, 1);
    overDriveOn = true;
    return true;
}

std::vector<std::array<int16_t, 8>> OneWireSession::searchAll() {
    std::vector<std::array<int16_t, 8>> roms;
    sessionHandle = openSession(portNum, portType, false);
    if (sessionHandle <= 0) return roms;
    // first resets the search position, so afterwards the search is used up and the current device
    // is the last one found. A failed search also ends the loop, and the list then looks like a
    // complete one.
    for (auto r = layer_.first(sessionHandle); r == onewire::SearchResult::Found;
         r = layer_.next(sessionHandle)) {
        std::array<int16_t, 8> rom{};
        layer_.rom(sessionHandle, rom);
        roms.push_back(rom);
    }
    return roms;
}

bool OneWireSession::everyDeviceIsOf(std::span<const std::array<int16_t, 8>> roms,
                                     std::span<const int> families) {
    // An empty list gives false; each device's first ROM byte is compared, low 8 bits only.
    return !roms.empty() && std::all_of(roms.begin(), roms.end(), [&](const auto& rom) {
        return std::find(families.begin(), families.end(), rom[0] & 0xFF) != families.end();
    });
}

bool OneWireSession::everyDeviceIsOf(std::span<const int> families) {
    sessionHandle = openSession(portNum, portType, false);
    if (sessionHandle <= 0) return false;
    std::array<int16_t, 8> current{};
    // A zeroed array with word 0 zero is a read request, so this saves the current ROM, which the
    // search below replaces and which is written back afterwards.
    const bool hadCurrent = layer_.rom(sessionHandle, current) == onewire::RomResult::Done;
    const bool all = everyDeviceIsOf(searchAll(), families);
    if (hadCurrent) layer_.rom(sessionHandle, current);
    return all;
}

void OneWireSession::pageArrived(int page, bool good) {
    ++pageTraffic_.pages;
    // A page that failed earlier counts as a repeat when it arrives again, good or bad. Example:
    // page 5 bad and then good gives pages 2, repeats 1, and page 5 no longer failed.
    if (failedPages_.erase(page) > 0) ++pageTraffic_.repeats;
    if (!good) failedPages_.insert(page);
}

void OneWireSession::setOverdriveAllowed(bool value) {
    overDriveEnable = value;
    if (value) {
        doOverdrive();
        return;
    }
    // An open session is used as it is. Otherwise one is opened only to clear the flag and ended
    // again; overDriveOn stays true if no session can be had.
    if (overDriveOn) { // switching fast download off must take effect, not only stop new requests
        const bool hadSession = sessionOpen();
        const int32_t h = hadSession ? sessionHandle : openSession(portNum, portType, false);
        if (h > 0) {
            layer_.autoOverdrive(h, 0);
            overDriveOn = false;
            if (!hadSession) layer_.endSession(h);
        }
    }
}

void OneWireSession::doCrc16(uint8_t x) {
    const uint8_t b = x;
    // Folds one byte into crcAccumulator, using the accumulator as crc16's seed.
    crcAccumulator = crc16(std::span(&b, 1), crcAccumulator);
}

} // namespace fw
