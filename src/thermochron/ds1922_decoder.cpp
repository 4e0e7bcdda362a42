/*
 * Decodes the DS1922/DS1923 register pages into the image's ds1922 fields and summarizes them as
 * plain values. The configuration byte in the second page names the model through
 * modelOfConfiguration, which also sets the log capacity for the rollover test.
 * registerPagesFromMemoryDS1922 fills both page buffers from a full memory copy, so
 * decodeRegistersDS1922 reads them the same way as pages read live. summarize adds the seconds
 * rate, the resolution and the latest temperature to the shared fields.
 */
#include "thermochron/ds1922_decoder.h"

#include "thermochron/device_clock.h"
#include "thermochron/ds1922_registers.h"
#include "thermochron/models.h"
#include "thermochron/register_pages.h"

#include <algorithm>

namespace fw {

// The whole byte is compared, so a byte with any other bit set also maps to 0.
int modelOfConfiguration(uint8_t configuration) {
    switch (configuration) {
    case ds1922::ConfigDS1923:
        return model::DS1923;
    case ds1922::ConfigDS1922L:
        return model::DS1922L;
    case ds1922::ConfigDS1922T:
        return model::DS1922T;
    case ds1922::ConfigDS1922E:
        return model::DS1922E;
    default:
        return 0;
    }
}

// ramPages is indexed by device address, and the pages at 0x200 and 0x220 are copied 32 bytes
// each. ramPages must therefore reach at least 0x240 bytes.
void registerPagesFromMemoryDS1922(ThermochronImages& images) {
    const auto& ram = images.ds1922.ramPages;
    std::copy_n(ram.begin() + ds1922::RegisterPage, 32, images.registerPage1.begin());
    std::copy_n(ram.begin() + ds1922::RegisterPage2, 32, images.registerPage2.begin());
}

void decodeRegistersDS1922(ThermochronImages& images) {
    using namespace ds1922;
    auto& s = images.ds1922;
    const RegisterPages r{images.registerPage1, images.registerPage2};

    // decodeLarge reads the seconds unit of the sample rate only when format is '1'.
    s.format = '1';
    s.ongoingMission = r.any(RegGeneralStatus, MIP);
    s.rolloverEnabled = r.any(RegMissionControl, RO);
    std::string text;
    // Six-byte format 1 clock; the century comes from the CENT bit of the clock's month register.
    s.currentDate =
        bcdTimeToString(r.from(RegRtc).first(RtcBytes), true, r.any(RegRtcMonth, CENT), text, 1);
    // The hour mode and PM flags come from the mission time stamp's hours register.
    s.twentyFourHourMode = !r.any(RegMissionStampHours, Hour12);
    s.afterMidday = r.any(RegMissionStampHours, HourPm);
    s.missionCount = r.u24(RegMissionCount);
    s.deviceCount = r.u24(RegDeviceCount);
    // When TLFS is set, TRH 0x64 with TRL 0xE0 gives 100*8 + 7 = 807. When it is clear, the value
    // is just 100.
    s.conversion12Bit = r.any(RegMissionControl, TLFS);
    // The latest conversion on the 11-bit scale of the log's two-byte samples: the high byte
    // holds the upper 8 bits, bits 7-5 of the low byte the lower three.
    if (s.conversion12Bit)
        s.lastTemperature = uint16_t(r[RegLatestTempHigh] * 8 + r[RegLatestTemp] / 32);
    else
        s.lastTemperature = r[RegLatestTempHigh];
    // The value is 2 when EHSS is set (a rate in seconds for summarize and decodeLarge) and 0 when
    // clear (minutes).
    s.sampleRateUnits = r[RegRtcControl] & EHSS;
    // The rate is stored low byte first: 0x2C, 0x01 give 300.
    s.sampleRate = r[RegRateHigh] * 256 + r[RegRate];
    // The mission stamp is always read as 20xx, whatever its month's CENT bit says.
    s.missionStartDate =
        bcdTimeToString(r.from(RegMissionStamp).first(MissionStampBytes), true, true, text, 1);

    // Which model the configuration byte names decides the log capacity.
    const int code = modelOfConfiguration(r[RegConfiguration]);
    // The test counts a log as wrapped from a count equal to the capacity. Model 0 is passed on to
    // largeLogCapacity as well.
    s.rolloverOccurred = s.missionCount >= largeLogCapacity(code, s.conversion12Bit);
    // With WFTA set the delay is -1; otherwise it is the three-byte delay register.
    s.missionDelay = r.any(RegGeneralStatus, WFTA) ? -1 : r.u24(RegDelay);
    s.highThreshold = r[RegTempHigh];
    s.lowThreshold = r[RegTempLow];
    // Holds the high byte of the latest conversion alone, at either resolution.
    s.forceTemperature = r[RegLatestTempHigh];
}

int Ds1922Decoder::familyCode() const {
    return FamilyDS1922;
}

int Ds1922Decoder::modelCode(const ThermochronImages& images) const {
    // Reads the configuration byte straight from registerPage2 at offset 0x226 - 0x220 = 6, so it
    // does not depend on decodeRegisters having run.
    return modelOfConfiguration(
        images.registerPage2[std::size_t(ds1922::pageOffset(ds1922::RegConfiguration))]);
}

void Ds1922Decoder::decodeRegisters(ThermochronImages& images) const {
    decodeRegistersDS1922(images);
}

void Ds1922Decoder::summarize(const ThermochronImages& images, DecodedStatus& d) const {
    const auto& s = images.ds1922;
    copyCommonStatus(s, d);
    // 2 is the EHSS bit as masked in decodeRegistersDS1922.
    d.sampleRateSeconds = s.sampleRateUnits == 2;
    d.highResolution = s.conversion12Bit;
    d.lastTemperature = s.lastTemperature;
}

} // namespace fw
