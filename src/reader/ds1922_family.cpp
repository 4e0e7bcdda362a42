/*
 * Drives DS1922 and DS1923 loggers, reading every page with readPage2 and keeping downloads in
 * images.ds1922. readRegisters fetches the register page, the second register page and the
 * calibration page, stopping at the first failure. A download reads pages 0 to 19, then the log
 * pages that hold samples; their number depends on the log layout that the model and the mission
 * control byte select. A mission is one 32-byte register image copied with the password, followed
 * after a pause by a Start Mission transaction. Clearing memory stops the clock first and restarts
 * it afterwards, and forceConversion first makes sure the oscillator is running.
 */
#include "reader/ds1922_family.h"

#include "reader/thermochron_device.h"
#include "thermochron/device_clock.h"
#include "thermochron/ds1922_registers.h"
#include "thermochron/log_decoding.h"
#include "thermochron/models.h"

#include <algorithm>
#include <array>
#include <string>

namespace fw {

using namespace ds1922;

namespace {

// Page numbers of the second register page and the calibration page, taken from their addresses
// over 32.
constexpr int SecondRegisterPage = RegisterPage2 / 32;
constexpr int CalibrationPage = Calibration / 32;

constexpr std::size_t at(uint16_t address) {
    return std::size_t(pageOffset(address));
}

} // namespace

int Ds1922Family::familyCode() const {
    return FamilyDS1922;
}

std::array<int16_t, 9>& Ds1922Family::rom(ThermochronImages& images) const {
    return images.ds1922.rom;
}

void Ds1922Family::resetImage(ThermochronImages& images) const {
    const auto kept = images.ds1922.rom;
    images.ds1922 = Ds1922State{};
    images.ds1922.rom = kept;
}

DeviceStatus Ds1922Family::readPage(ThermochronDevice& device, int page,
                                    std::span<uint8_t, 32> into) const {
    return device.readPage2(page, into);
}

DeviceStatus Ds1922Family::readRegisters(const PageReader& read, ThermochronImages& images) const {
    DeviceStatus status = read(ThermochronDevice::RegisterPage, images.registerPage1);
    if (status == DeviceStatus::Success) status = read(SecondRegisterPage, images.registerPage2);
    // The calibration page goes straight into its slot in ramPages, so storePage is not needed for
    // it.
    if (status == DeviceStatus::Success)
        status =
            read(CalibrationPage,
                 std::span<uint8_t, 32>(images.ds1922.ramPages.data() + CalibrationPage * 32, 32));
    return status;
}

void Ds1922Family::decodeClock(ThermochronImages& images) const {
    std::string text;
    images.ds1922.currentDate =
        bcdTimeToString(std::span<const uint8_t>(images.registerPage1).first(RtcBytes), true,
                        (images.registerPage1[at(RegRtcMonth)] & CENT) != 0, text, 1);
}

bool Ds1922Family::memoryCleared(std::span<const uint8_t, 32> registers) const {
    return (registers[at(RegGeneralStatus)] & MEMCLR) != 0;
}

// Each log is capped at its capacity and then rounded up to pages. For example, 1000 two-byte
// temperature samples give 2000 bytes, which is (2000+31)/32 = 63 pages from LogPage. The humidity
// log is planned only when the layout has room for it.
PagePlan Ds1922Family::planFor(int model, uint8_t control, int32_t samples) {
    constexpr int LogPage = Log / 32;
    const LargeLogLayout layout = largeLogLayout(model, control);
    const int64_t n = std::max<int32_t>(samples, 0);
    const auto usedPages = [n](int32_t capacity, bool twoByte) {
        const int64_t bytes = std::min<int64_t>(n, capacity) * (twoByte ? 2 : 1);
        return int((bytes + 31) / 32);
    };
    PagePlan plan;
    plan.add(0, 20);
    plan.add(LogPage, usedPages(layout.temperatureCapacity, layout.temperatureTwoByte));
    if (layout.humidityCapacity > 0)
        plan.add(LogPage + layout.humidityOffset / 32,
                 usedPages(layout.humidityCapacity, layout.humidityTwoByte));
    return plan;
}

// The mission control byte comes from registerPage1, so the registers must be read before
// planning.
PagePlan Ds1922Family::pagePlan(const ThermochronImages& images) const {
    return planFor(fw::getType(images), images.registerPage1[at(RegMissionControl)],
                   images.ds1922.missionCount);
}

// Pages 0 to 19 go to ramPages and pages 128 to 383 to tempLog; for example, page 200 lands at
// byte 2304. Any other page is dropped.
void Ds1922Family::storePage(ThermochronImages& images, int page,
                             std::span<const uint8_t, 32> data) const {
    auto& s = images.ds1922;
    if (page >= 0 && page <= 19)
        std::copy(data.begin(), data.end(), s.ramPages.begin() + page * 32);
    else if (page >= 128 && page <= 383)
        std::copy(data.begin(), data.end(), s.tempLog.begin() + (page - 128) * 32);
}

// Only the log is zeroed; the RAM pages, including calibration, are kept.
void Ds1922Family::clearDownload(ThermochronImages& images) const {
    images.ds1922.tempLog.fill(0);
}

MissionSettings Ds1922Family::currentMission(const ThermochronImages& images) const {
    const Ds1922State& state = images.ds1922;
    MissionSettings s;
    s.sampleRate = state.sampleRate;
    // Any nonzero unit value means the rate is in seconds.
    s.timeUnitsSeconds = state.sampleRateUnits != 0;
    s.sample12Bit = state.conversion12Bit;
    s.highThreshold = state.highThreshold;
    s.lowThreshold = state.lowThreshold;
    s.enableRollOver = state.rolloverEnabled;
    return s;
}

void Ds1922Family::buildMissionImage(ThermochronImages& images, double clock,
                                     bool humidityModel) const {
    auto& b = images.registerPage1ToWrite;
    b.fill(0);
    const MissionSettings& s = images.mission;
    // The rate is at least 1 and is split into a low byte and 6 high bits. For example, 1000 gives
    // 0xE8 and 3; bits above 16383 are lost.
    const int rate = std::max(s.sampleRate, 1);
    if (auto c = packClockFormat1(clock)) std::copy(c->begin(), c->end(), b.begin());
    b[at(RegRate)] = static_cast<uint8_t>(rate & 0xFF);
    b[at(RegRateHigh)] = static_cast<uint8_t>((rate / 256) & 0x3F);
    b[at(RegTempLow)] = static_cast<uint8_t>(s.lowThreshold);
    b[at(RegTempHigh)] = static_cast<uint8_t>(s.highThreshold);
    b[at(RegTempAlarmEnable)] =
        static_cast<uint8_t>((s.respondToLow ? ETLA : 0) | (s.respondToHigh ? ETHA : 0));
    b[at(RegHumAlarmEnable)] = 0xFC;
    // EOSC is always set, so the image keeps the clock running; EHSS is added only for rates in
    // seconds.
    b[at(RegRtcControl)] = s.timeUnitsSeconds ? (EHSS | EOSC) : EOSC;
    uint8_t control = 0xC0 | ETL;
    if (s.enableRollOver) control |= RO;
    if (s.startOnAlarm) control |= SUTA;
    if (s.sample12Bit) control |= TLFS;
    // HLFS needs both 12-bit sampling and a humidity model.
    if (s.sample12Bit && humidityModel) control |= HLFS;
    if (humidityModel) control |= EHL;
    b[at(RegMissionControl)] = control;
    // The start delay is stored as 24 bits, low byte first; for example, 70000 gives 0x70, 0x11,
    // 0x01.
    b[at(RegDelay)] = static_cast<uint8_t>(s.missionStartDelay & 0xFF);
    b[at(RegDelay) + 1] = static_cast<uint8_t>((s.missionStartDelay >> 8) & 0xFF);
    b[at(RegDelay) + 2] = static_cast<uint8_t>((s.missionStartDelay >> 16) & 0xFF);
}

std::string Ds1922Family::missionDifference(std::span<const uint8_t, 32> written,
                                            std::span<const uint8_t, 32> readBack) const {
    // The latest conversions and the two status registers are the logger's own; the bits
    // masked off are unused.
    static constexpr RegisterCheck checks[] = {
        {pageOffset(RegRate), 0xFF, "sample rate"},
        {pageOffset(RegRateHigh), 0x3F, "sample rate"},
        {pageOffset(RegTempLow), 0xFF, "low threshold"},
        {pageOffset(RegTempHigh), 0xFF, "high threshold"},
        {pageOffset(RegHumLow), 0xFF, "humidity low threshold"},
        {pageOffset(RegHumHigh), 0xFF, "humidity high threshold"},
        {pageOffset(RegTempAlarmEnable), 0x03, "temperature alarms"},
        {pageOffset(RegHumAlarmEnable), 0x03, "humidity alarms"},
        {pageOffset(RegRtcControl), 0x03, "clock control"},
        {pageOffset(RegMissionControl), 0x3F, "mission control"},
    };
    // The listed bytes are compared under their masks, plus DelayBytes starting at the delay
    // register.
    return registerDifference(written, readBack, checks, pageOffset(RegDelay), DelayBytes);
}

bool Ds1922Family::missionRunning(std::span<const uint8_t, 32> registers) const {
    return (registers[at(RegGeneralStatus)] & MIP) != 0;
}

// The RTC control register is set to zero through a scratchpad write and a copy, and copyDone
// judges the copy's last byte after the send. Only then is the clear command sent. The status
// stays NotFound unless the clear is sent.
DeviceStatus Ds1922Family::clearMemory(ThermochronDevice& device) const {
    if (device.beginTransaction() != DeviceStatus::Success) return DeviceStatus::NoSession;
    DeviceStatus status = DeviceStatus::NotFound;
    constexpr uint8_t low = RegRtcControl & 0xFF, high = RegRtcControl >> 8;
    std::array<uint8_t, 4> write{0x0F, low, high, 0x00}; // RTC control := 0
    std::array<uint8_t, 13> copy{0x99, low, high, low, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF};
    std::array<uint8_t, 10> clear{0x96, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF}; // password + dummy byte
    bool clockStopped = false;
    if (device.select() && device.send(write) == DeviceStatus::Success && device.select() &&
        device.send(copy) == DeviceStatus::Success && ThermochronDevice::copyDone(copy[12])) {
        clockStopped = true;
        if (device.select() && device.send(clear) == DeviceStatus::Success)
            status = DeviceStatus::Success;
    }
    device.pause(3);
    device.layer().touchReset(device.sessionHandle);
    // The restart is tried only when the copy that stopped the clock succeeded. Its error replaces
    // the status only when the clear itself succeeded, so the first failure is the one reported.
    if (clockStopped) {
        const DeviceStatus restart = restartOscillator(device);
        if (status == DeviceStatus::Success && restart != DeviceStatus::Success) status = restart;
    }
    device.endTransaction();
    return status;
}

// device.password is zeroed before the copy, so the copy uses that cleared buffer.
DeviceStatus Ds1922Family::restartOscillator(ThermochronDevice& device) {
    const std::array<uint8_t, 1> on{EOSC};
    DeviceStatus status = device.writeScratchpadVerified(on, 1, RegRtcControl);
    if (status == DeviceStatus::Success) {
        device.password.fill(0);
        status = device.copyScratchpadWithPassword(1, RegRtcControl);
    }
    return status;
}

// The register page is read into a local buffer, leaving the image alone. The oscillator is
// restarted only when EOSC reads clear, which relies on a session that is already open.
DeviceStatus Ds1922Family::ensureClockRunning(ThermochronDevice& device) const {
    std::array<uint8_t, 32> regs{};
    const DeviceStatus status = device.readPage2(ThermochronDevice::RegisterPage, regs);
    if (status != DeviceStatus::Success) return status;
    if (regs[at(RegRtcControl)] & EOSC) return DeviceStatus::Success;
    return restartOscillator(device);
}

DeviceStatus Ds1922Family::writeRegisters(ThermochronDevice& device) const {
    if (device.beginTransaction() != DeviceStatus::Success) return DeviceStatus::NoSession;
    auto& buf = device.images.registerPage1ToWrite;
    buf[at(RegRtcControl)] |= EOSC; // a mission image never stops the clock
    // All 32 bytes are written from RegisterPage, so every register comes from the image built by
    // buildMissionImage.
    DeviceStatus status = device.writeScratchpadVerified(buf, 32, RegisterPage);
    if (status == DeviceStatus::Success) {
        device.password.fill(0);
        status = device.copyScratchpadWithPassword(32, RegisterPage);
    }
    // After the copy, the LED goes off, the optional beep sounds, and a second passes before the
    // start. The start's outcome is then reported as "1" followed by its code, and "2" follows
    // only when the mission starts.
    if (status == DeviceStatus::Success) {
        device.led(false);
        if (device.events.beep) device.events.beep();
        device.pause(1000);
        const DeviceStatus start = startTransaction(device);
        std::string text = "1"; // "1" and the start's outcome (GCC 12 warns falsely on "1" + ...)
        text += std::to_string(statusCode(start));
        device.doCommsStatus(text);
        if (start == DeviceStatus::Success) {
            device.writeMissionMode = 2;
            device.doCommsStatus("2");
        } else {
            status = start; // registers written but no mission running: not a success
        }
    }
    // The session is closed here rather than through endTransaction, followed by a 50 ms pause.
    device.closeSession();
    device.pause(50);
    return status;
}

// The pause, reset and second pause follow whether or not the send succeeded. The transaction is
// left to the caller.
DeviceStatus Ds1922Family::startTransaction(ThermochronDevice& device) {
    std::array<uint8_t, 10> start{0xCC, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF}; // password + dummy byte
    DeviceStatus status = DeviceStatus::NotFound;
    if (device.select() && device.send(start) == DeviceStatus::Success)
        status = DeviceStatus::Success;
    device.pause(3);
    device.layer().touchReset(device.sessionHandle);
    device.pause(50);
    return status;
}

DeviceStatus Ds1922Family::startMission(ThermochronDevice& device) const {
    if (device.beginTransaction() != DeviceStatus::Success) return DeviceStatus::NoSession;
    const DeviceStatus status = startTransaction(device);
    device.endTransaction();
    return status;
}

// After the stop command, the register page is re-read into registerPage1. The result is NotFound
// while MIP still reads set, and the image keeps the fresh registers.
DeviceStatus Ds1922Family::stopMission(ThermochronDevice& device) const {
    if (device.beginTransaction() != DeviceStatus::Success) return DeviceStatus::NoSession;
    std::array<uint8_t, 10> stop{0x33, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    DeviceStatus status = DeviceStatus::NotFound;
    if (device.select() && device.send(stop) == DeviceStatus::Success) {
        status = device.readPage2(ThermochronDevice::RegisterPage, device.images.registerPage1);
        if (status == DeviceStatus::Success &&
            (device.images.registerPage1[at(RegGeneralStatus)] & MIP))
            status = DeviceStatus::NotFound;
    }
    device.endTransaction();
    return status;
}

// The clock must be running first. Then the selected command byte must echo back and a following
// 0xFF byte must complete. The session is left open for the caller.
DeviceStatus Ds1922Family::forceConversion(ThermochronDevice& device) const {
    if (device.beginTransaction() != DeviceStatus::Success) return DeviceStatus::NoSession;
    auto& l = device.layer();
    DeviceStatus status = ensureClockRunning(device);
    if (status == DeviceStatus::Success) {
        status = DeviceStatus::NotFound;
        if (device.select() && l.touchByte(device.sessionHandle, 0x55).readBack(0x55) &&
            l.touchByte(device.sessionHandle, 0xFF).result == onewire::TransferResult::Done)
            status = DeviceStatus::Success;
    }
    device.led(false); // the session stays open
    return status;
}

} // namespace fw
