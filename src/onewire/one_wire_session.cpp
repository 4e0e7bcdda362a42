#include "onewire/one_wire_session.h"

#include "thermochron/crc.h"
#include "thermochron/registration.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace fw {

namespace {

constexpr int ReadPageAttempts = 4;
constexpr int ReadPage2Attempts = 5;
constexpr int SessionAttempts = 5;
constexpr int ReadPswLength = 45; // 0x69, TA1, TA2, 8 password bytes, 32 data, 2 CRC

bool validRange(int adr, int ln) {
    return ln >= 1 && ln <= 32 && adr >= 0 && adr <= 0xFFFF && (adr & 0x1F) + ln <= 32;
}

bool lastIsDone(uint8_t b) {
    return b == 0xAA || b == 0x55;
}

} // namespace

OneWireSession::OneWireSession(std::shared_ptr<onewire::PortProvider> provider)
    : layer_(std::move(provider)) {}

OneWireSession::~OneWireSession() {
    CloseSession();
}

void OneWireSession::pause(int ms) {
    if (ms <= 0) return;
    if (Sleep)
        Sleep(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void OneWireSession::DoSetupOK() {
    if (OnSetupOK) OnSetupOK();
}

void OneWireSession::DoSetupFail() {
    if (OnSetupFail) OnSetupFail();
}

bool OneWireSession::setUpOnce() {
    if (DidSetup) return true;
    if (layer_.setup(sessionHandle) != 1) {
        DoSetupFail();
        DidSetup = false;
        return false;
    }
    DoSetupOK();
    DidSetup = true;
    return true;
}

int32_t OneWireSession::OpenSession(int16_t portNum, int16_t portType, bool CloseFirst) {
    if (CloseFirst && sessionOpen()) CloseSession();
    if (sessionOpen()) return sessionHandle;
    int32_t options = 1;
    const int32_t handle = layer_.extendedStartSession(portNum, portType, &options);
    if (handle <= 0) return -1;
    if (DidSetup) return handle;
    if (layer_.setup(handle) == 1) {
        DoSetupOK();
        DidSetup = true;
        return handle;
    }
    DoSetupFail();
    DidSetup = false;
    layer_.endSession(handle); // the caller gets no handle, so the session must not stay open
    return -1;
}

void OneWireSession::CloseSession() {
    if (sessionHandle != 0) layer_.endSession(sessionHandle);
    sessionHandle = 0;
}

bool OneWireSession::bindDriver() {
    if (driverBound) return true;
    driverBound = true;
    layer_.clearBindingError();
    std::string rom;
    FindFirstFamily(FamilyUsbAdapterId, rom);
    if (layer_.bindingError()) {
        driverBound = false;
        return false;
    }
    return true;
}

void OneWireSession::SetCommPort(int Value) {
    if (!driverBound || Value < 0) return;
    if (Value > 0) {
        SelectPort(onewire::PortTypeSerial, static_cast<int16_t>(std::min(Value, 0x7FFF)));
        return;
    }
    if (PortType != onewire::PortTypeUsb) DidSetup = false;
    CloseSession(); // the scan below opens every USB port in turn
    PortNum = FindUsbPort();
    PortType = onewire::PortTypeUsb;
}

void OneWireSession::SelectPort(int16_t portType, int16_t portNum) {
    if (!driverBound) return;
    if (PortType != portType || PortNum != portNum) {
        DidSetup = false;
        CloseSession(); // an open session belongs to the old port
    }
    PortNum = portNum;
    PortType = portType;
}

int16_t OneWireSession::FindUsbPort() {
    CloseSession();
    int16_t found = -1;
    for (int16_t n = 0; n <= 15; ++n) {
        int32_t options = 1;
        const int32_t h = layer_.extendedStartSession(n, onewire::PortTypeUsb, &options);
        if (h <= 0) continue;
        if (layer_.setup(h) == 1) found = n;
        layer_.endSession(h);
    }
    return found >= 0 ? found : 1;
}

int16_t OneWireSession::FindFirstFamily(int family, std::string& ROMStr) {
    sessionHandle = OpenSession(PortNum, PortType, false);
    if (sessionHandle <= 0) return StatusNotFound;
    layer_.setup(sessionHandle);
    if (!setUpOnce()) return StatusNotFound;
    if (layer_.familySearchSetup(sessionHandle, static_cast<int16_t>(family)) != 1 ||
        layer_.next(sessionHandle) != 1)
        return StatusNotFound;
    std::array<int16_t, 8> rom{};
    if (layer_.rom(sessionHandle, rom) != 1) return StatusNotFound;
    if ((rom[0] & 0x7F) != (family & 0x7F)) return StatusNotFound;
    std::array<int16_t, 9> words{};
    std::copy(rom.begin(), rom.end(), words.begin());
    ROMStr = RegistrationText(words);
    FamilyCode = family;
    return StatusSuccess;
}

int16_t OneWireSession::FindNextFamily(int family, std::string& ROMStr) {
    sessionHandle = OpenSession(PortNum, PortType, false);
    if (sessionHandle <= 0) return StatusNotFound;
    if (!setUpOnce()) return StatusNotFound;
    if (layer_.next(sessionHandle) != 1) return StatusNotFound;
    // A search visits the devices of one family one after the other, so a device of another
    // family means there is no further one of this family.
    std::array<int16_t, 8> rom{};
    if (layer_.rom(sessionHandle, rom) != 1 || (rom[0] & 0x7F) != (family & 0x7F))
        return StatusNotFound;
    std::array<int16_t, 9> words{};
    std::copy(rom.begin(), rom.end(), words.begin());
    ROMStr = RegistrationText(words);
    return StatusSuccess;
}

int16_t OneWireSession::GotoDevice(std::string_view ROMStr) {
    sessionHandle = OpenSession(PortNum, PortType, true);
    if (sessionHandle <= 0) return StatusNotFound;
    if (!setUpOnce()) return StatusNotFound;
    FamilyFromRomString(ROMStr);
    const auto bytes = RegistrationBytes(ROMStr);
    if (!bytes || (FamilyCode != 0x21 && FamilyCode != 0x41) || (*bytes)[0] != FamilyCode)
        return StatusNotFound;
    std::array<int16_t, 8> rom{};
    for (int i = 0; i < 8; ++i)
        rom[i] = (*bytes)[i];
    layer_.rom(sessionHandle, rom);
    return layer_.strongAccess(sessionHandle) == 1 ? StatusSuccess : StatusNotFound;
}

void OneWireSession::FamilyFromRomString(std::string_view romString) {
    if (auto f = fw::FamilyFromRomString(romString)) FamilyCode = *f;
}

int16_t OneWireSession::ReadPage(int Page, std::span<uint8_t, 32> DataP,
                                 std::span<int16_t, 8> ROM) {
    if (FamilyCode == 0x41) return ReadPage2(Page, DataP, 1);
    if (Page < 0 || Page > 0x7FF) return StatusBadArgument;
    sessionHandle = OpenSession(PortNum, PortType, false);
    if (sessionHandle <= 0) return StatusNoSession;
    if (!DidSetup) {
        layer_.setup(sessionHandle);
        DidSetup = true;
    }
    layer_.rom(sessionHandle, ROM);
    int16_t last = 0;
    for (int attempt = 0; attempt < ReadPageAttempts; ++attempt) {
        last = layer_.extendedReadPage(sessionHandle, static_cast<int16_t>(Page), DataP, 0);
        if (last > 0) return StatusSuccess;
    }
    if (layer_.strongAccess(sessionHandle) == 1) return last;
    return StatusNotFound;
}

int16_t OneWireSession::ReadPage2(int Page, std::span<uint8_t, 32> DataP, int /*StatusPage*/) {
    return ReadExPagePSW(Page, ThePassword, ReadPage2Attempts, DataP);
}

int16_t OneWireSession::ReadExPagePSW(int Page, uint64_t PSW, int MaxTries,
                                      std::span<uint8_t, 32> ReadBuf) {
    if (Page < 0 || Page > 0x7FF) return StatusBadArgument;
    for (int attempt = 0; attempt < SessionAttempts; ++attempt) {
        sessionHandle = OpenSession(PortNum, PortType, false);
        if (sessionHandle > 0) break;
        if (attempt + 1 < SessionAttempts && ProcessMessages) ProcessMessages();
    }
    if (sessionHandle <= 0) return StatusNotFound;

    const int address = Page * 32;
    const auto ta1 = static_cast<uint8_t>(address & 0xFF);
    const auto ta2 = static_cast<uint8_t>(address >> 8);
    int16_t status = StatusCrcError;
    const int tries = std::max(MaxTries, 1);
    for (int attempt = 0; attempt < tries; ++attempt) {
        // Every attempt starts with a fresh selection: after an exchange the device is in the
        // middle of reading the next page and would not take a new command without a reset.
        if (layer_.access(sessionHandle) != 1) return StatusNotFound;
        std::array<uint8_t, ReadPswLength> buf;
        buf.fill(0xFF);
        buf[0] = 0x69;
        buf[1] = ta1;
        buf[2] = ta2;
        for (int i = 0; i < 8; ++i)
            buf[3 + i] = static_cast<uint8_t>(PSW >> (8 * i));
        if (layer_.blockStream(sessionHandle, buf) != ReadPswLength) {
            status = StatusNotFound;
            continue;
        }
        CRC16 = 0;
        DoCRC16(0x69);
        DoCRC16(ta1);
        DoCRC16(ta2);
        for (int i = 11; i < ReadPswLength; ++i)
            DoCRC16(buf[i]);
        if (CRC16 == Crc16Residue) {
            std::copy(buf.begin() + 11, buf.begin() + 43, ReadBuf.begin());
            return StatusSuccess;
        }
        status = StatusCrcError;
    }
    return status;
}

int16_t OneWireSession::WritePage(std::span<const uint8_t> Buf, int ln, int adr) {
    if (!validRange(adr, ln) || Buf.size() < static_cast<std::size_t>(ln)) return StatusBadArgument;
    sessionHandle = OpenSession(PortNum, PortType, true);
    if (sessionHandle <= 0) return StatusNoSession;
    int16_t status = WriteScratchpadVerified(Buf, ln, adr);
    if (status == StatusSuccess) {
        if (FamilyCode == 0x41) {
            Password.fill(0);
            status = CopyScratchpadWithPassword(ln, adr);
        } else {
            status = CopyScratchpad(ln, adr);
        }
    }
    CloseSession();
    return status;
}

int16_t OneWireSession::WriteScratchpadVerified(std::span<const uint8_t> Buf, int ln, int adr) {
    if (!validRange(adr, ln) || Buf.size() < static_cast<std::size_t>(ln)) return StatusBadArgument;
    const auto ta1 = static_cast<uint8_t>(adr & 0xFF);
    const auto ta2 = static_cast<uint8_t>(adr >> 8);
    const auto es = static_cast<uint8_t>((adr + ln - 1) & 0x1F);
    if (layer_.strongAccess(sessionHandle) != 1) return StatusNotFound;

    std::array<uint8_t, 36> out{};
    out[0] = 0x0F;
    out[1] = ta1;
    out[2] = ta2;
    std::copy_n(Buf.begin(), ln, out.begin() + 3);
    if (layer_.blockStream(sessionHandle, std::span(out).first(ln + 3)) != ln + 3)
        return StatusNotFound;

    int16_t status = StatusSuccess;
    if (layer_.access(sessionHandle) == 1) {
        std::array<uint8_t, 36> back;
        back.fill(0xFF);
        back[0] = 0xAA;
        if (layer_.blockStream(sessionHandle, std::span(back).first(ln + 4)) != ln + 4)
            return StatusNotFound;
        if (back[1] != ta1 || back[2] != ta2 || back[3] != es) return StatusVerifyFailed;
        if (!std::equal(Buf.begin(), Buf.begin() + ln, back.begin() + 4)) return StatusVerifyFailed;
    }
    return status;
}

int16_t OneWireSession::copyScratchpad(uint8_t command, int ln, int adr,
                                       std::span<const uint8_t> password) {
    if (!validRange(adr, ln)) return StatusBadArgument;
    if (layer_.access(sessionHandle) != 1) return StatusNotFound;
    constexpr std::size_t ReadSlots = 10;
    std::array<uint8_t, 4 + 8 + ReadSlots> storage;
    storage.fill(0xFF);
    const auto buf = std::span(storage).first(4 + password.size() + ReadSlots);
    buf[0] = command;
    buf[1] = static_cast<uint8_t>(adr & 0xFF);
    buf[2] = static_cast<uint8_t>(adr >> 8);
    buf[3] = static_cast<uint8_t>((adr + ln - 1) & 0x1F);
    std::copy(password.begin(), password.end(), buf.begin() + 4);
    if (layer_.blockStream(sessionHandle, buf) != static_cast<int>(buf.size())) return StatusNotFound;
    return lastIsDone(buf.back()) ? StatusSuccess : StatusNotFound;
}

int16_t OneWireSession::CopyScratchpad(int ln, int adr) {
    return copyScratchpad(0x55, ln, adr, {});
}

int16_t OneWireSession::CopyScratchpadWithPassword(int ln, int adr) {
    return copyScratchpad(0x99, ln, adr, std::span(Password).first(8));
}

bool OneWireSession::DoOverdrive() {
    if (!OverDriveEnable) return true;
    sessionHandle = OpenSession(PortNum, PortType, true);
    if (sessionHandle <= 0) return false;
    layer_.autoOverdrive(sessionHandle, 1);
    OverDriveOn = true;
    return true;
}

void OneWireSession::SetOverdriveAllowed(bool Value) {
    OverDriveEnable = Value;
    if (Value) {
        DoOverdrive();
        return;
    }
    if (OverDriveOn) { // switching fast download off must take effect, not only stop new requests
        const bool hadSession = sessionOpen();
        const int32_t h = hadSession ? sessionHandle : OpenSession(PortNum, PortType, false);
        if (h > 0) {
            layer_.autoOverdrive(h, 0);
            OverDriveOn = false;
            if (!hadSession) layer_.endSession(h);
        }
    }
}

void OneWireSession::DoCRC16(uint8_t X) {
    const uint8_t b = X;
    CRC16 = crc16(std::span(&b, 1), CRC16);
}

} // namespace fw
