#include "reader/thermochron_device.h"

#include "thermochron/registration.h"

#include <algorithm>
#include <array>

namespace fw {

namespace {

constexpr int RegisterPage = 16;
constexpr uint8_t Ds1921MemoryCleared = 0x40;  // 0x214 bit 6
constexpr uint8_t Ds1922MemoryCleared = 0x08;  // 0x215 bit 3 (MEMCLR; bits 7 and 6 always read 1)
constexpr uint8_t Ds1922MissionRunning = 0x02; // 0x215 bit 1 (MIP)
constexpr uint8_t Ds1922ClockOn = 0x01;        // 0x212 bit 0 (EOSC)

bool doneNibble(uint8_t b) {
    return (b >> 4) == 0x5 || (b >> 4) == 0xA;
}

} // namespace

ThermochronDevice::ThermochronDevice(std::shared_ptr<onewire::PortProvider> provider)
    : OneWireSession(std::move(provider)) {}

void ThermochronDevice::led(bool on) {
    if (OnLEDState) OnLEDState(on);
}

void ThermochronDevice::DoCommsStatus(const std::string& Status) {
    if (Status == CommsStatusString) return;
    if (OnCommsStatus) OnCommsStatus(Status);
    CommsStatusString = Status;
}

void ThermochronDevice::BuildRegisterImage() {
    if (OnBuildRegisterImage) OnBuildRegisterImage();
}

void ThermochronDevice::SetDeviceGone(bool gone) {
    DeviceGone = gone;
    if (OnDeviceGone) OnDeviceGone(gone);
}

void ThermochronDevice::DoWriteMissionComplete() {
    if (OnWriteMissionComplete) OnWriteMissionComplete();
}

std::span<int16_t, 8> ThermochronDevice::romWords() {
    auto& rom = isBig() ? Images.ds1922.ROM : Images.ds1921.ROM;
    return std::span<int16_t, 9>(rom).first<8>();
}

int16_t ThermochronDevice::send(std::span<uint8_t> bytes) {
    return layer().blockStream(sessionHandle, bytes) == static_cast<int>(bytes.size()) ? StatusSuccess
                                                                                   : StatusNotFound;
}

int16_t ThermochronDevice::readRegisterPage(std::span<uint8_t, 32> into) {
    if (isBig()) return ReadPage2(RegisterPage, into);
    return ReadPage(RegisterPage, into, romWords());
}

int16_t ThermochronDevice::ClearMemory() {
    sessionHandle = OpenSession(PortNum, PortType, true);
    if (sessionHandle <= 0) return StatusNoSession;
    led(true);
    int16_t status = StatusNotFound;
    auto& l = layer();
    if (!isBig()) {
        std::array<uint8_t, 4> write{0x0F, 0x0E, 0x02,
                                     0x40}; // control register 0x20E := memory clear
        std::array<uint8_t, 5> copy{0x55, 0x0E, 0x02, 0x0E, 0xFF};
        if (l.access(sessionHandle) == 1 && send(write) == 1 && l.access(sessionHandle) == 1 &&
            send(copy) == 1 && doneNibble(copy[4]) && l.access(sessionHandle) == 1 &&
            l.touchByte(sessionHandle, 0x3C) == 0x3C)
            status = StatusSuccess;
        pause(3);
        l.touchReset(sessionHandle);
    } else {
        std::array<uint8_t, 4> write{0x0F, 0x12, 0x02, 0x00}; // RTC control 0x212 := 0
        std::array<uint8_t, 13> copy{0x99, 0x12, 0x02, 0x12, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF};
        std::array<uint8_t, 10> clear{0x96, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF}; // password + dummy byte
        bool clockStopped = false;
        if (l.access(sessionHandle) == 1 && send(write) == 1 && l.access(sessionHandle) == 1 &&
            send(copy) == 1 && doneNibble(copy[12])) {
            clockStopped = true;
            if (l.access(sessionHandle) == 1 && send(clear) == 1) status = StatusSuccess;
        }
        pause(3);
        l.touchReset(sessionHandle);
        if (clockStopped) {
            const int16_t restart = restartOscillator();
            if (status == StatusSuccess && restart != StatusSuccess) status = restart;
        }
    }
    led(false);
    CloseSession();
    return status;
}

int16_t ThermochronDevice::restartOscillator() {
    const std::array<uint8_t, 1> on{Ds1922ClockOn};
    int16_t status = WriteScratchpadVerified(on, 1, 0x212);
    if (status == StatusSuccess) {
        Password.fill(0);
        status = CopyScratchpadWithPassword(1, 0x212);
    }
    return status;
}

int16_t ThermochronDevice::EnsureClockRunning() {
    if (!isBig()) return StatusSuccess;
    std::array<uint8_t, 32> regs{};
    int16_t status = ReadPage2(RegisterPage, regs);
    if (status != StatusSuccess) return status;
    if (regs[0x12] & Ds1922ClockOn) return StatusSuccess;
    return restartOscillator();
}

int16_t ThermochronDevice::WriteRegisters() {
    sessionHandle = OpenSession(PortNum, PortType, true);
    if (sessionHandle <= 0) return StatusNoSession;
    led(true);
    auto& buf = Images.WriteStatusBuf;
    int16_t status;
    if (!isBig()) {
        int index, ln;
        switch (WriteMissionMode) {
        case 0:
            index = Images.mission.SetTime ? 0 : 7;
            ln = Images.mission.SetTime ? 13 : 6;
            break;
        case 1:
            index = 14, ln = 7;
            break;
        default:
            index = 13, ln = 1;
            break;
        }
        status = WriteScratchpadVerified(std::span<const uint8_t>(buf).subspan(index, ln), ln,
                                         0x200 + index);
        if (status == StatusSuccess) status = CopyScratchpad(ln, 0x200 + index);
        led(false);
        CloseSession();
        return status;
    }
    buf[0x12] |= Ds1922ClockOn; // a mission image never stops the clock
    status = WriteScratchpadVerified(buf, 32, 0x200);
    if (status == StatusSuccess) {
        Password.fill(0);
        status = CopyScratchpadWithPassword(32, 0x200);
    }
    if (status == StatusSuccess) {
        led(false);
        if (Beep) Beep();
        pause(1000);
        const int16_t start = startTransaction();
        std::string text = "1";
        text += std::to_string(start);
        DoCommsStatus(text);
        if (start == StatusSuccess) {
            WriteMissionMode = 2;
            DoCommsStatus("2");
        } else {
            status = start; // registers written but no mission running: not a success
        }
    }
    CloseSession();
    pause(50);
    return status;
}

int16_t ThermochronDevice::startTransaction() {
    std::array<uint8_t, 10> start{0xCC, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF}; // password + dummy byte
    int16_t status = StatusNotFound;
    if (layer().access(sessionHandle) == 1 && send(start) == 1) status = StatusSuccess;
    pause(3);
    layer().touchReset(sessionHandle);
    pause(50);
    return status;
}

int16_t ThermochronDevice::StartMissionDirect() {
    if (!isBig()) return StatusNothingDone;
    sessionHandle = OpenSession(PortNum, PortType, true);
    if (sessionHandle <= 0) return StatusNoSession;
    led(true);
    const int16_t status = startTransaction();
    led(false);
    CloseSession();
    return status;
}

int16_t ThermochronDevice::StopMissionDirect() {
    sessionHandle = OpenSession(PortNum, PortType, true);
    if (sessionHandle <= 0) return StatusNoSession;
    led(true);
    int16_t status;
    if (!isBig()) {
        const std::array<uint8_t, 1> zero{0x00}; // status register 0x214: MIP := 0
        status = WriteScratchpadVerified(zero, 1, 0x214);
        if (status == StatusSuccess) status = CopyScratchpad(1, 0x214);
    } else {
        std::array<uint8_t, 10> stop{0x33, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        status = StatusNotFound;
        if (layer().access(sessionHandle) == 1 && send(stop) == 1) {
            status = ReadPage2(RegisterPage, Images.StatusBuf);
            if (status == StatusSuccess && (Images.StatusBuf[0x15] & Ds1922MissionRunning))
                status = StatusNotFound;
        }
    }
    led(false);
    CloseSession();
    return status;
}

int16_t ThermochronDevice::ForceConversion() {
    sessionHandle = OpenSession(PortNum, PortType, true);
    if (sessionHandle <= 0) return StatusNoSession;
    led(true);
    auto& l = layer();
    int16_t status = StatusNotFound;
    if (!isBig()) {
        if (l.access(sessionHandle) == 1 && l.touchByte(sessionHandle, 0x44) == 0x44)
            status = StatusSuccess;
    } else {
        status = EnsureClockRunning();
        if (status == StatusSuccess) {
            status = StatusNotFound;
            if (l.access(sessionHandle) == 1 && l.touchByte(sessionHandle, 0x55) == 0x55 &&
                l.touchByte(sessionHandle, 0xFF) >= 0)
                status = StatusSuccess;
        }
    }
    led(false); // the session stays open
    return status;
}

int16_t ThermochronDevice::CheckPresence() {
    sessionHandle = OpenSession(PortNum, PortType, true);
    if (sessionHandle <= 0) return StatusNoSession;
    led(true);
    layer().rom(sessionHandle, romWords());
    const int16_t status = layer().strongAccess(sessionHandle) == 1 ? StatusSuccess : StatusNotFound;
    led(false);
    CloseSession();
    return status;
}

int16_t ThermochronDevice::FindFirstThermochron(int family, std::string& ROMStr) {
    const int16_t status = FindFirstFamily(family, ROMStr);
    if (status != StatusSuccess) return status;
    if (family == FamilyDS1921 || family == FamilyDS1922) {
        auto& rom =
            family == FamilyDS1922 ? Images.ds1922.ROM : Images.ds1921.ROM;
        rom[0] = 0;
        layer().rom(sessionHandle, std::span<int16_t, 9>(rom).first<8>());
        if ((rom[0] & 0x7F) == (family & 0x7F)) {
            ROMStr = RegistrationText(rom);
            FamilyCode = family;
            Images.FamilyCode = family;
        }
    }
    Images.thermochronId = ROMStr;
    return status;
}

int16_t ThermochronDevice::StartWriteMission() {
    int16_t status = ClearMemory();
    if (status != StatusSuccess) return status;

    status = readRegisterPage(Images.StatusBuf);
    if (status == StatusSuccess) {
        const bool cleared = isBig() ? (Images.StatusBuf[0x15] & Ds1922MemoryCleared)
                                     : (Images.StatusBuf[0x14] & Ds1921MemoryCleared);
        if (!cleared) {
            DoCommsStatus("ERROR, memory is not clear!");
            SetMode(ModeWaitForLogger);
            return StatusNothingDone;
        }
        DoCommsStatus("Verify clear memory: Success");
        SetMode(ModeWriteMission);
        WriteMissionMode = 0;
        BuildRegisterImage();
        status = WriteRegisters();
        if (status != StatusSuccess) {
            status = StatusFirstWriteStepFailed;
        } else if (!isBig()) {
            for (int16_t step : {int16_t(1), int16_t(2)}) {
                WriteMissionMode = step;
                BuildRegisterImage();
                status = WriteRegisters();
                if (status != StatusSuccess) break;
            }
        }
    }
    if (status == StatusSuccess) {
        DoWriteMissionComplete();
        return status;
    }
    if (status == StatusNotFound) {
        SetDeviceGone(true);
    } else if (status < 0 && status != StatusNoSession) {
        DoCommsStatus("Write mission: Error " + std::to_string(status));
        DoCommsStatus("Error writing status page (" + std::to_string(status) + "), on step (" +
                      std::to_string(WriteMissionMode) + ")");
    }
    SetMode(ModeWaitForLogger);
    return status;
}

} // namespace fw
