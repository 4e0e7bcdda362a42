/*
 * Drives a DS1921 logger through a ThermochronDevice and keeps its downloaded pages in
 * images.ds1921 and the register-page buffers. A download reads pages in the order planFor gives,
 * and storePage files each 32-byte page by its number. A mission is first built as a 32-byte
 * register image in registerPage1ToWrite. writeRegisters then copies one slice of that image per
 * step: writeMissionMode 0, then 1, then 2 or more. The last slice holds the sample rate, so
 * startMission has nothing to do. The device commands open a transaction and close it again,
 * except forceConversion, which leaves the session open.
 */
#include "reader/ds1921_family.h"

#include "reader/thermochron_device.h"
#include "thermochron/device_clock.h"
#include "thermochron/ds1921_registers.h"
#include "thermochron/models.h"

#include <algorithm>
#include <array>
#include <string>

namespace fw {

using namespace ds1921;

namespace {

// Index of the register at `address` within a 32-byte register-page buffer, as pageOffset gives
// it.
constexpr std::size_t at(uint16_t address) {
    return std::size_t(pageOffset(address));
}

} // namespace

int Ds1921Family::familyCode() const {
    return FamilyDS1921;
}

std::array<int16_t, 9>& Ds1921Family::rom(ThermochronImages& images) const {
    return images.ds1921.rom;
}

// Everything in the family state is reset except the ROM id, so the logger stays identified.
void Ds1921Family::resetImage(ThermochronImages& images) const {
    const auto kept = images.ds1921.rom;
    images.ds1921 = Ds1921State{};
    images.ds1921.rom = kept;
}

DeviceStatus Ds1921Family::readPage(ThermochronDevice& device, int page,
                                    std::span<uint8_t, 32> into) const {
    return device.readPage(page, into, device.romWords());
}

DeviceStatus Ds1921Family::readRegisters(const PageReader& read, ThermochronImages& images) const {
    return read(ThermochronDevice::RegisterPage, images.registerPage1);
}

// Format 0 is passed to bcdTimeToString (the DS1922 passes 1), and the century comes from the CENT
// bit of the month register.
void Ds1921Family::decodeClock(ThermochronImages& images) const {
    std::string text;
    images.ds1921.currentDate =
        bcdTimeToString(std::span<const uint8_t>(images.registerPage1).first(RtcBytes), true,
                        (images.registerPage1[at(RegRtcMonth)] & CENT) != 0, text, 0);
}

bool Ds1921Family::memoryCleared(std::span<const uint8_t, 32> registers) const {
    return (registers[at(RegStatus)] & MEMCLR) != 0;
}

// Samples are clamped to 0..2048 bytes, and the log pages are rounded up. For example, 100 samples
// give (100+31)/32 = 4 pages (128 to 131), 5000 samples give all 64, and a negative count gives
// none.
PagePlan Ds1921Family::planFor(int32_t samples) {
    constexpr int32_t capacity = 2048; // one byte a sample
    const int64_t bytes = std::min<int64_t>(std::max<int32_t>(samples, 0), capacity);
    PagePlan plan;
    plan.add(64, 4);
    plan.add(128, int((bytes + 31) / 32));
    plan.add(0, 20);
    return plan;
}

// The mission's sample count from the state sizes the log part of the plan.
PagePlan Ds1921Family::pagePlan(const ThermochronImages& images) const {
    return planFor(images.ds1921.missionCount);
}

// Page numbers outside the ranges handled here are ignored.
void Ds1921Family::storePage(ThermochronImages& images, int page,
                             std::span<const uint8_t, 32> data) const {
    auto& s = images.ds1921;
    if (page >= 0 && page < 16) {
        std::copy(data.begin(), data.end(), s.ramPages.begin() + page * 32);
    } else if (page == ThermochronDevice::RegisterPage) {
        std::copy(data.begin(), data.end(), images.registerPage1.begin());
    } else if (page >= 17 && page <= 19) {
        std::copy(data.begin(), data.end(), s.tempAlarms.begin() + (page - 17) * 32);
    } else if (page >= 64 && page <= 67) {
        // Each histogram page holds 16 little-endian 16-bit bins. For example, on page 65 the bin
        // i=3 is bin 19, built from data[6] | data[7] << 8.
        for (int i = 0; i < 16; ++i)
            s.histogram[size_t((page - 64) * 16 + i)] =
                static_cast<uint16_t>(data[size_t(2 * i)] | (data[size_t(2 * i + 1)] << 8));
    } else if (page >= 128 && page <= 191) {
        // For example, log page 130 lands at byte 64 of tempLog.
        std::copy(data.begin(), data.end(), s.tempLog.begin() + (page - 128) * 32);
    }
}

// Only the downloaded log and histogram data are zeroed; the RAM pages and register images are
// kept.
void Ds1921Family::clearDownload(ThermochronImages& images) const {
    images.ds1921.tempLog.fill(0);
    images.ds1921.histogram.fill(0);
    images.ds1921.histData.fill(0);
}

// Only the rate, the thresholds and roll-over come from the logger; other MissionSettings fields
// keep their defaults.
MissionSettings Ds1921Family::currentMission(const ThermochronImages& images) const {
    const Ds1921State& state = images.ds1921;
    MissionSettings s;
    s.sampleRate = state.sampleRate;
    s.highThreshold = state.highThreshold;
    s.lowThreshold = state.lowThreshold;
    s.enableRollOver = state.rolloverEnabled;
    return s;
}

// The humidity flag is ignored here. Bytes not set below stay zero, including the clock bytes when
// packClockFormat0 yields nothing.
void Ds1921Family::buildMissionImage(ThermochronImages& images, double clock, bool) const {
    auto& b = images.registerPage1ToWrite;
    b.fill(0);
    const MissionSettings& s = images.mission;
    // The rate is kept in the range 1..255 by this line and the min below: 0 becomes 1 and 300
    // becomes 255.
    const int rate = std::max(s.sampleRate, 1);
    if (auto c = packClockFormat0(clock)) std::copy(c->begin(), c->end(), b.begin());
    b[at(RegAlarm)] = 0x00, b[at(RegAlarmMinutes)] = 0x00, b[at(RegAlarmHours)] = 0x00;
    b[at(RegAlarmDay)] = 0x01;
    b[at(RegLow)] = static_cast<uint8_t>(s.lowThreshold);
    b[at(RegHigh)] = static_cast<uint8_t>(s.highThreshold);
    b[at(RegRate)] = static_cast<uint8_t>(std::min(rate, 255));
    b[at(RegControl)] = static_cast<uint8_t>(
        (s.enableRollOver ? RO : 0) | (s.respondToLow ? TLS : 0) | (s.respondToHigh ? THS : 0));
    // The start delay is stored low byte first, 16 bits only; for example, 300 gives 0x2C, 0x01.
    b[at(RegDelay)] = static_cast<uint8_t>(s.missionStartDelay & 0xFF);
    b[at(RegDelay) + 1] = static_cast<uint8_t>((s.missionStartDelay >> 8) & 0xFF);
    b[at(RegStatus)] = 0x00;
}

std::string Ds1921Family::missionDifference(std::span<const uint8_t, 32> written,
                                            std::span<const uint8_t, 32> readBack) const {
    static constexpr RegisterCheck checks[] = {
        {pageOffset(RegAlarm), 0xFF, "clock alarm"},
        {pageOffset(RegAlarmMinutes), 0xFF, "clock alarm"},
        {pageOffset(RegAlarmHours), 0xFF, "clock alarm"},
        {pageOffset(RegAlarmDay), 0xFF, "clock alarm"},
        {pageOffset(RegLow), 0xFF, "low threshold"},
        {pageOffset(RegHigh), 0xFF, "high threshold"},
        {pageOffset(RegRate), 0xFF, "sample rate"},
        {pageOffset(RegControl), 0x9F, "control"}, // EMCLR is the logger's own, bit 5 unused
    };
    // The listed bytes are compared under their masks, plus DelayBytes starting at the delay
    // register. The clock and status bytes are not compared.
    return registerDifference(written, readBack, checks, pageOffset(RegDelay), DelayBytes);
}

bool Ds1921Family::missionRunning(std::span<const uint8_t, 32> registers) const {
    return (registers[at(RegStatus)] & MIP) != 0;
}

// Three selected commands run in order, and the && chain skips the rest once a step fails. The
// control register is written, then copied, with copyDone judging the last byte of `copy` after
// the send. Finally one command byte must echo back.
DeviceStatus Ds1921Family::clearMemory(ThermochronDevice& device) const {
    if (device.beginTransaction() != DeviceStatus::Success) return DeviceStatus::NoSession;
    DeviceStatus status = DeviceStatus::NotFound;
    auto& l = device.layer();
    const int32_t h = device.sessionHandle;
    constexpr uint8_t low = RegControl & 0xFF, high = RegControl >> 8;
    std::array<uint8_t, 4> write{0x0F, low, high, EMCLR}; // control register := memory clear
    std::array<uint8_t, 5> copy{0x55, low, high, low, 0xFF};
    if (device.select() && device.send(write) == DeviceStatus::Success && device.select() &&
        device.send(copy) == DeviceStatus::Success && ThermochronDevice::copyDone(copy[4]) &&
        device.select() && l.touchByte(h, 0x3C).readBack(0x3C))
        status = DeviceStatus::Success;
    // The pause, reset and endTransaction run whether or not the steps succeeded.
    device.pause(3);
    l.touchReset(h);
    device.endTransaction();
    return status;
}

DeviceStatus Ds1921Family::writeRegisters(ThermochronDevice& device) const {
    // The DS1921H and DS1921Z start a mission only once their clock has run a full second, and
    // the clear before a mission may just have started it: the start step waits that second.
    const int model = getType(device.images);
    // The wait comes before beginTransaction, so it is not spent inside the transaction.
    if (device.writeMissionMode >= 2 && (model == model::DS1921H || model == model::DS1921Z))
        device.pause(1000);
    if (device.beginTransaction() != DeviceStatus::Success) return DeviceStatus::NoSession;
    auto& buf = device.images.registerPage1ToWrite;
    int index, ln;
    // Each step writes its slice through the scratchpad and then copies it, both with the same
    // length and address.
    switch (device.writeMissionMode) {
    case 0:
        // The clock (when it is set), the clock alarm and the thresholds.
        index = pageOffset(device.images.mission.setTime ? RegRtc : RegAlarm);
        ln = pageOffset(RegRate) - index;
        break;
    case 1:
        // Control, delay and status.
        index = pageOffset(RegControl), ln = pageOffset(RegStatus) + 1 - index;
        break;
    default:
        // The sample rate, which starts the mission.
        index = pageOffset(RegRate), ln = 1;
        break;
    }
    const auto address = static_cast<uint16_t>(RegisterPage + index);
    DeviceStatus status = device.writeScratchpadVerified(
        std::span<const uint8_t>(buf).subspan(index, ln), ln, address);
    if (status == DeviceStatus::Success) status = device.copyScratchpad(ln, address);
    device.endTransaction();
    return status;
}

DeviceStatus Ds1921Family::startMission(ThermochronDevice&) const {
    return DeviceStatus::NothingDone; // the last register write starts a DS1921 mission
}

// The whole status byte is written as zero, not only MIP.
DeviceStatus Ds1921Family::stopMission(ThermochronDevice& device) const {
    if (device.beginTransaction() != DeviceStatus::Success) return DeviceStatus::NoSession;
    const std::array<uint8_t, 1> zero{0x00}; // status register: MIP := 0
    DeviceStatus status = device.writeScratchpadVerified(zero, 1, RegStatus);
    if (status == DeviceStatus::Success) status = device.copyScratchpad(1, RegStatus);
    device.endTransaction();
    return status;
}

// Success needs the selected command byte to echo back. With no endTransaction here, the caller is
// left to close the session.
DeviceStatus Ds1921Family::forceConversion(ThermochronDevice& device) const {
    if (device.beginTransaction() != DeviceStatus::Success) return DeviceStatus::NoSession;
    DeviceStatus status = DeviceStatus::NotFound;
    if (device.select() && device.layer().touchByte(device.sessionHandle, 0x44).readBack(0x44))
        status = DeviceStatus::Success;
    device.led(false); // the session stays open
    return status;
}

// There is no oscillator to check on this family, so the result is always Success.
DeviceStatus Ds1921Family::ensureClockRunning(ThermochronDevice&) const {
    return DeviceStatus::Success;
}

} // namespace fw
