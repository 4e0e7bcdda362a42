/*
 * Decodes the DS1921 register page into the image's ds1921 fields and turns them into plain status
 * values. decodeRegistersDS1921 reads the page buffers through RegisterPages. It converts the
 * clock and the mission time stamp to date-time values with bcdTimeToString, and reads bit tests
 * as flags. Ds1921Decoder forwards decoding to it and picks the model from the registration
 * number. summarize reads only what decoding has already written, so decodeRegisters must run
 * first.
 */
#include "thermochron/ds1921_decoder.h"

#include "core/date_time.h"
#include "thermochron/device_clock.h"
#include "thermochron/ds1921_registers.h"
#include "thermochron/models.h"
#include "thermochron/register_pages.h"

namespace fw {

namespace {

// Two packed BCD digits to their number: 0x69 gives 6*10+9 = 69. Nibbles above 9 are not rejected,
// so 0x7A gives 70+10 = 80.
int bcdValue(uint8_t value) {
    return ((value >> 4) & 0x0F) * 10 + (value & 0x0F);
}

// A threshold register counts half degrees from -40 °C: count 0 is -40, and count 130 is 130/2 -
// 40 = 25.
double thresholdC(int count) {
    return count / 2.0 - 40;
}
// Celsius to Fahrenheit: 25 °C gives 25*9/5 + 32 = 77.
double toF(double c) {
    return c * 9 / 5 + 32;
}

} // namespace

void decodeRegistersDS1921(ThermochronImages& images) {
    using namespace ds1921;
    auto& s = images.ds1921;
    const RegisterPages r{images.registerPage1, images.registerPage2};

    s.ongoingMission = r.any(RegStatus, MIP);
    s.rolloverEnabled = r.any(RegControl, RO);
    // Scratch for the display text of both clocks; only the returned date-time values are kept.
    std::string text;
    // The clock is format 0 with seconds, seven bytes including the weekday. Its century comes
    // from the CENT bit of the clock's month register.
    s.currentDate =
        bcdTimeToString(r.from(RegRtc).first(RtcBytes), true, r.any(RegRtcMonth, CENT), text, 0);
    // The 12/24-hour mode and PM flags are taken from the clock alarm's hours register.
    s.twentyFourHourMode = !r.any(RegAlarmHours, Hour12);
    s.afterMidday = r.any(RegAlarmHours, HourPm);

    const ClockAlarm alarm = decodeClockAlarm(r[RegAlarm], r[RegAlarmMinutes], r[RegAlarmHours],
                                              r[RegAlarmDay], s.twentyFourHourMode, s.afterMidday);
    s.clockAlarmMode = alarm.mode;
    // The buffer is zeroed first and at most size-1 characters are copied, so the stored text
    // always ends in a zero.
    s.timeAlarmSetting.fill(0);
    for (std::size_t i = 0; i < alarm.text.size() && i + 1 < s.timeAlarmSetting.size(); ++i)
        s.timeAlarmSetting[i] = alarm.text[i];

    s.missionCount = r.u24(RegMissionCount);
    s.deviceCount = r.u24(RegDeviceCount);
    s.sampleRate = r[RegRate];

    // Century of the mission start: the device's flag; else, during a mission, the year of
    // the start estimated back from the clock; else two-digit years below 70 are 20xx.
    bool start2000;
    if (r.any(RegMissionStampMonth, CENT)) {
        start2000 = true;
    } else {
        std::optional<CivilDateTime> estimate;
        // The start is estimated as the clock minus missionCount samples of sampleRate minutes, in
        // days: 100 samples at 10 minutes is 1000/1440 ≈ 0.69 days before the clock.
        if (s.ongoingMission)
            estimate =
                decodeDateTime(s.currentDate - double(s.sampleRate) * s.missionCount / 1440.0);
        // Without an estimate (no mission running, or nothing from decodeDateTime), the stamp's
        // two-digit year decides: 0x05 reads 5, below 70, so 20xx; 0x95 reads 95, so 19xx.
        start2000 = estimate ? estimate->year > 1999 : bcdValue(r[RegMissionStampYear]) < 70;
    }
    // The mission stamp has no seconds byte: five bytes in format 0.
    s.missionStartDate = bcdTimeToString(r.from(RegMissionStamp).first(MissionStampBytes), false,
                                         start2000, text, 0);

    // Only more samples than the 2048 log slots count as a wrap; exactly 2048 does not.
    s.rolloverOccurred = s.missionCount > LogSize;
    // A two-byte delay, low byte first: 0x2C then 0x01 give 300 minutes.
    s.missionDelay = int32_t(r[RegDelay]) | int32_t(r[RegDelay + 1]) << 8;
    s.highThreshold = r[RegHigh];
    s.highThresholdC = thresholdC(s.highThreshold);
    s.highThresholdF = toF(s.highThresholdC);
    s.lowThreshold = r[RegLow];
    s.lowThresholdC = thresholdC(s.lowThreshold);
    s.lowThresholdF = toF(s.lowThresholdC);
    s.tempConditionalHigh = r.any(RegControl, THS);
    s.tempConditionalLow = r.any(RegControl, TLS);
    s.timeConditional = r.any(RegControl, TAS);
    s.tempAlarmHigh = r.any(RegStatus, THF);
    s.tempAlarmLow = r.any(RegStatus, TLF);
    s.timeAlarm = r.any(RegStatus, TAF);
}

int Ds1921Decoder::familyCode() const {
    return FamilyDS1921;
}

int Ds1921Decoder::modelCode(const ThermochronImages& images) const {
    // The registration number's serial bytes 5 and 6 name the variant.
    const auto& rom = images.ds1921.rom;
    // The key is byte 6 times 16 plus the high nibble of byte 5: rom[6] = 0x06 and rom[5] = 0x40
    // give 96+4 = 100, DS1921L_F50. Any unlisted key gives 0.
    switch ((rom[6] & 0xFF) * 16 + (rom[5] & 0xFF) / 16) {
    case 0:
        return model::DS1921G;
    case 100:
        return model::DS1921L_F50;
    case 348:
        return model::DS1921L_F53;
    case 596:
        return model::DS1921L_F52;
    case 946:
        return model::DS1921Z;
    case 1266:
        return model::DS1921H;
    default:
        return 0;
    }
}

void Ds1921Decoder::decodeRegisters(ThermochronImages& images) const {
    decodeRegistersDS1921(images);
}

void Ds1921Decoder::summarize(const ThermochronImages& images, DecodedStatus& d) const {
    const auto& s = images.ds1921;
    copyCommonStatus(s, d);
    d.clockAlarmMode = s.clockAlarmMode;
    const auto& t = s.timeAlarmSetting;
    std::size_t n = 0;
    while (n < t.size() && t[n] != 0)
        ++n; // files are untrusted: the text may lack its terminator
    // The text ends at the first zero, or at the buffer's end when there is none.
    d.clockAlarmText.assign(t.data(), n);
}

} // namespace fw
