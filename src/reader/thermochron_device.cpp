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
    if (onLedState) onLedState(on);
}

void ThermochronDevice::doCommsStatus(const std::string& status) {
    if (status == commsStatusString) return;
    if (onCommsStatus) onCommsStatus(status);
    commsStatusString = status;
}

void ThermochronDevice::buildRegisterImage() {
    if (onBuildRegisterImage) onBuildRegisterImage();
}

void ThermochronDevice::setDeviceGone(bool gone) {
    deviceGone = gone;
    if (onDeviceGone) onDeviceGone(gone);
}

void ThermochronDevice::doWriteMissionComplete() {
    if (onWriteMissionComplete) onWriteMissionComplete();
}

std::span<int16_t, 8> ThermochronDevice::romWords() {
    auto& rom = isBig() ? images.ds1922.rom : images.ds1921.rom;
    return std::span<int16_t, 9>(rom).first<8>();
}

int16_t ThermochronDevice::send(std::span<uint8_t> bytes) {
    return layer().blockStream(sessionHandle, bytes) == static_cast<int>(bytes.size())
               ? StatusSuccess
               : StatusNotFound;
}

int16_t ThermochronDevice::readRegisterPage(std::span<uint8_t, 32> into) {
    if (isBig()) return readPage2(RegisterPage, into);
    return readPage(RegisterPage, into, romWords());
}

int16_t ThermochronDevice::clearMemory() {
    sessionHandle = openSession(portNum, portType, true);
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
    closeSession();
    return status;
}

int16_t ThermochronDevice::restartOscillator() {
    const std::array<uint8_t, 1> on{Ds1922ClockOn};
    int16_t status = writeScratchpadVerified(on, 1, 0x212);
    if (status == StatusSuccess) {
        password.fill(0);
        status = copyScratchpadWithPassword(1, 0x212);
    }
    return status;
}

int16_t ThermochronDevice::ensureClockRunning() {
    if (!isBig()) return StatusSuccess;
    std::array<uint8_t, 32> regs{};
    int16_t status = readPage2(RegisterPage, regs);
    if (status != StatusSuccess) return status;
    if (regs[0x12] & Ds1922ClockOn) return StatusSuccess;
    return restartOscillator();
}

int16_t ThermochronDevice::writeRegisters() {
    sessionHandle = openSession(portNum, portType, true);
    if (sessionHandle <= 0) return StatusNoSession;
    led(true);
    auto& buf = images.writeStatusBuf;
    int16_t status;
    if (!isBig()) {
        int index, ln;
        switch (writeMissionMode) {
        case 0:
            index = images.mission.setTime ? 0 : 7;
            ln = images.mission.setTime ? 13 : 6;
            break;
        case 1:
            index = 14, ln = 7;
            break;
        default:
            index = 13, ln = 1;
            break;
        }
        status = writeScratchpadVerified(std::span<const uint8_t>(buf).subspan(index, ln), ln,
                                         0x200 + index);
        if (status == StatusSuccess) status = copyScratchpad(ln, 0x200 + index);
        led(false);
        closeSession();
        return status;
    }
    buf[0x12] |= Ds1922ClockOn; // a mission image never stops the clock
    status = writeScratchpadVerified(buf, 32, 0x200);
    if (status == StatusSuccess) {
        password.fill(0);
        status = copyScratchpadWithPassword(32, 0x200);
    }
    if (status == StatusSuccess) {
        led(false);
        if (beep) beep();
        pause(1000);
        const int16_t start = startTransaction();
        std::string text = "1";
        text += std::to_string(start);
        doCommsStatus(text);
        if (start == StatusSuccess) {
            writeMissionMode = 2;
            doCommsStatus("2");
        } else {
            status = start; // registers written but no mission running: not a success
        }
    }
    closeSession();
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

int16_t ThermochronDevice::startMissionDirect() {
    if (!isBig()) return StatusNothingDone;
    sessionHandle = openSession(portNum, portType, true);
    if (sessionHandle <= 0) return StatusNoSession;
    led(true);
    const int16_t status = startTransaction();
    led(false);
    closeSession();
    return status;
}

int16_t ThermochronDevice::stopMissionDirect() {
    sessionHandle = openSession(portNum, portType, true);
    if (sessionHandle <= 0) return StatusNoSession;
    led(true);
    int16_t status;
    if (!isBig()) {
        const std::array<uint8_t, 1> zero{0x00}; // status register 0x214: MIP := 0
        status = writeScratchpadVerified(zero, 1, 0x214);
        if (status == StatusSuccess) status = copyScratchpad(1, 0x214);
    } else {
        std::array<uint8_t, 10> stop{0x33, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        status = StatusNotFound;
        if (layer().access(sessionHandle) == 1 && send(stop) == 1) {
            status = readPage2(RegisterPage, images.statusBuf);
            if (status == StatusSuccess && (images.statusBuf[0x15] & Ds1922MissionRunning))
                status = StatusNotFound;
        }
    }
    led(false);
    closeSession();
    return status;
}

int16_t ThermochronDevice::forceConversion() {
    sessionHandle = openSession(portNum, portType, true);
    if (sessionHandle <= 0) return StatusNoSession;
    led(true);
    auto& l = layer();
    int16_t status = StatusNotFound;
    if (!isBig()) {
        if (l.access(sessionHandle) == 1 && l.touchByte(sessionHandle, 0x44) == 0x44)
            status = StatusSuccess;
    } else {
        status = ensureClockRunning();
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

int16_t ThermochronDevice::checkPresence() {
    sessionHandle = openSession(portNum, portType, true);
    if (sessionHandle <= 0) return StatusNoSession;
    led(true);
    layer().rom(sessionHandle, romWords());
    const int16_t status =
        layer().strongAccess(sessionHandle) == 1 ? StatusSuccess : StatusNotFound;
    led(false);
    closeSession();
    return status;
}

int16_t ThermochronDevice::findFirstThermochron(int family, std::string& romStr) {
    const int16_t status = findFirstFamily(family, romStr);
    if (status != StatusSuccess) return status;
    if (family == FamilyDS1921 || family == FamilyDS1922) {
        auto& rom = family == FamilyDS1922 ? images.ds1922.rom : images.ds1921.rom;
        rom[0] = 0;
        layer().rom(sessionHandle, std::span<int16_t, 9>(rom).first<8>());
        if ((rom[0] & 0x7F) == (family & 0x7F)) {
            romStr = registrationText(rom);
            familyCode = family;
            images.familyCode = family;
        }
    }
    images.thermochronId = romStr;
    return status;
}

int16_t ThermochronDevice::startWriteMission() {
    int16_t status = clearMemory();
    if (status != StatusSuccess) return status;

    status = readRegisterPage(images.statusBuf);
    if (status == StatusSuccess) {
        const bool cleared = isBig() ? (images.statusBuf[0x15] & Ds1922MemoryCleared)
                                     : (images.statusBuf[0x14] & Ds1921MemoryCleared);
        if (!cleared) {
            doCommsStatus("ERROR, memory is not clear!");
            setMode(ModeWaitForLogger);
            return StatusNothingDone;
        }
        doCommsStatus("Verify clear memory: Success");
        setMode(ModeWriteMission);
        writeMissionMode = 0;
        buildRegisterImage();
        status = writeRegisters();
        if (status != StatusSuccess) {
            status = StatusFirstWriteStepFailed;
        } else if (!isBig()) {
            for (int16_t step : {int16_t(1), int16_t(2)}) {
                writeMissionMode = step;
                buildRegisterImage();
                status = writeRegisters();
                if (status != StatusSuccess) break;
            }
        }
    }
    if (status == StatusSuccess) {
        doWriteMissionComplete();
        return status;
    }
    if (status == StatusNotFound) {
        setDeviceGone(true);
    } else if (status < 0 && status != StatusNoSession) {
        doCommsStatus("Write mission: Error " + std::to_string(status));
        doCommsStatus("Error writing status page (" + std::to_string(status) + "), on step (" +
                      std::to_string(writeMissionMode) + ")");
    }
    setMode(ModeWaitForLogger);
    return status;
}

} // namespace fw
