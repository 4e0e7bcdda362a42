#include "thermochron/status_decoding.h"

#include "core/date_time.h"
#include "thermochron/device_clock.h"
#include "thermochron/models.h"

#include <span>

namespace fw {

namespace {

// Register page byte at device address `address` (0x0200-0x023F).
struct Registers {
    const std::array<uint8_t, 32>& page1; // 0x0200-0x021F
    const std::array<uint8_t, 32>& page2; // 0x0220-0x023F
    uint8_t operator[](int address) const {
        const int i = address - 0x200;
        return i < 32 ? page1[i] : page2[i - 32];
    }
    std::span<const uint8_t> from(int address) const {
        const int i = address - 0x200;
        return i < 32 ? std::span<const uint8_t>(page1).subspan(i)
                      : std::span<const uint8_t>(page2).subspan(i - 32);
    }
    int32_t u24(int address) const {
        return int32_t((*this)[address]) | int32_t((*this)[address + 1]) << 8 |
               int32_t((*this)[address + 2]) << 16;
    }
};

bool bit(uint8_t value, int n) {
    return (value >> n) & 1;
}

// Two BCD digits as the registers hold them (nibble by nibble, even when not valid BCD).
std::string twoDigits(uint8_t value, uint8_t tensMask) {
    return {char('0' + ((value >> 4) & tensMask)), char('0' + (value & 0x0F))};
}

int bcdValue(uint8_t value) {
    return ((value >> 4) & 0x0F) * 10 + (value & 0x0F);
}

double thresholdC(int count) {
    return count / 2.0 - 40;
}
double toF(double c) {
    return c * 9 / 5 + 32;
}

} // namespace

ClockAlarm decodeClockAlarm(uint8_t seconds, uint8_t minutes, uint8_t hours, uint8_t day,
                            bool twentyFourHourMode, bool afterMidday) {
    ClockAlarm alarm;
    std::string text = twentyFourHourMode ? "" : (afterMidday ? "PM" : "AM");
    [&] {
        if (bit(seconds, 7)) {
            alarm.mode = 5;
            return;
        }
        text = twoDigits(seconds, 0x07) + text;
        if (bit(minutes, 7)) {
            alarm.mode = 4;
            return;
        }
        text = twoDigits(minutes, 0x07) + ":" + text;
        if (bit(hours, 7)) {
            alarm.mode = 3;
            return;
        }
        text = twoDigits(hours, bit(hours, 6) ? 0x01 : 0x03) + ":" + text;
        if (bit(day, 7)) {
            alarm.mode = 2;
            return;
        }
        text = std::string(clockDayName(day & 0x07)) + " " + text;
        alarm.mode = 1;
    }();
    alarm.text = text.substr(0, 12);
    return alarm;
}

int largeLogCapacity(int modelCode, bool twoByteSamples) {
    const bool humidity = isHumidityModel(modelCode);
    if (twoByteSamples) return humidity ? 2048 : 4096;
    return humidity ? 4096 : 8192;
}

void decodeRegistersDS1921(ThermochronImages& images) {
    auto& s = images.ds1921;
    const Registers r{images.statusBuf, images.statusBuf2};

    s.ongoingMission = bit(r[0x214], 5);
    s.rolloverEnabled = bit(r[0x20E], 3);
    std::string text;
    s.currentDate = bcdTimeToString(r.from(0x200).first(7), true, bit(r[0x205], 7), text, 0);
    s.twentyFourHourMode = !bit(r[0x209], 6);
    s.afterMidday = bit(r[0x209], 5);

    const ClockAlarm alarm = decodeClockAlarm(r[0x207], r[0x208], r[0x209], r[0x20A],
                                              s.twentyFourHourMode, s.afterMidday);
    s.clockAlarmMode = alarm.mode;
    s.timeAlarmSetting.fill(0);
    for (std::size_t i = 0; i < alarm.text.size() && i + 1 < s.timeAlarmSetting.size(); ++i)
        s.timeAlarmSetting[i] = alarm.text[i];

    s.missionCount = r.u24(0x21A);
    s.deviceCount = r.u24(0x21D);
    s.sampleRate = r[0x20D];

    // Century of the mission start: the device's flag; else, during a mission, the year of
    // the start estimated back from the clock; else two-digit years below 70 are 20xx.
    bool start2000;
    if (bit(r[0x218], 7)) {
        start2000 = true;
    } else {
        std::optional<CivilDateTime> estimate;
        if (s.ongoingMission)
            estimate =
                decodeDateTime(s.currentDate - double(s.sampleRate) * s.missionCount / 1440.0);
        start2000 = estimate ? estimate->year > 1999 : bcdValue(r[0x219]) < 70;
    }
    s.missionStartDate = bcdTimeToString(r.from(0x215).first(5), false, start2000, text, 0);

    s.rolloverOccured = s.missionCount > 2048;
    s.missionDelay = int32_t(r[0x212]) | int32_t(r[0x213]) << 8;
    s.highThreshold = r[0x20C];
    s.highThresholdC = thresholdC(s.highThreshold);
    s.highThresholdF = toF(s.highThresholdC);
    s.lowThreshold = r[0x20B];
    s.lowThresholdC = thresholdC(s.lowThreshold);
    s.lowThresholdF = toF(s.lowThresholdC);
    s.tempConditionalHigh = bit(r[0x20E], 1);
    s.tempConditionalLow = bit(r[0x20E], 2);
    s.timeConditional = bit(r[0x20E], 0);
    s.tempAlarmHigh = bit(r[0x214], 1);
    s.tempAlarmLow = bit(r[0x214], 2);
    s.timeAlarm = bit(r[0x214], 0);
}

void decodeRegistersDS1922(ThermochronImages& images) {
    auto& s = images.ds1922;
    const Registers r{images.statusBuf, images.statusBuf2};

    s.format = '1';
    s.ongoingMission = bit(r[0x215], 1);
    s.rolloverEnabled = bit(r[0x213], 4);
    std::string text;
    s.currentDate = bcdTimeToString(r.from(0x200).first(6), true, bit(r[0x204], 7), text, 1);
    s.twentyFourHourMode = !bit(r[0x21B], 6);
    s.afterMidday = bit(r[0x21B], 5);
    s.missionCount = r.u24(0x220);
    s.deviceCount = r.u24(0x223);
    s.conversion12Bit = bit(r[0x213], 2);
    // The latest conversion on the 11-bit scale of the log's two-byte samples: the high byte
    // holds the upper 8 bits, bits 7-5 of the low byte the lower three.
    if (s.conversion12Bit)
        s.lastTemperature = uint16_t(r[0x20D] * 8 + r[0x20C] / 32);
    else
        s.lastTemperature = r[0x20D];
    s.sampleRateUnits = r[0x212] & 2;
    s.sampleRate = r[0x207] * 256 + r[0x206];
    s.missionStartDate = bcdTimeToString(r.from(0x219).first(6), true, true, text, 1);

    // Which model the configuration byte (0x0226) names decides the log capacity.
    int code = 0;
    switch (r[0x226]) {
    case 0x20:
        code = model::DS1923;
        break;
    case 0x40:
        code = model::DS1922L;
        break;
    case 0x60:
        code = model::DS1922T;
        break;
    case 0x80:
        code = model::DS1922E;
        break;
    default:
        break;
    }
    s.rolloverOccured = s.missionCount >= largeLogCapacity(code, s.conversion12Bit);
    s.missionDelay = bit(r[0x215], 4) ? -1 : r.u24(0x216);
    s.highThreshold = r[0x209];
    s.lowThreshold = r[0x208];
    s.forceTemperature = r[0x20D];
}

void decodeRegisters(ThermochronImages& images) {
    if (images.familyCode == FamilyDS1922)
        decodeRegistersDS1922(images);
    else
        decodeRegistersDS1921(images);
}

namespace {

// The status fields both families keep under the same names.
template <typename Status> void copyCommonStatus(const Status& s, DecodedStatus& d) {
    d.clock = s.currentDate;
    d.missionRunning = s.ongoingMission;
    d.sampleRate = s.sampleRate;
    d.missionStart = s.missionStartDate;
    d.missionCount = s.missionCount;
    d.deviceCount = s.deviceCount;
    d.lastMissionCount = s.lastMissionCount;
    d.rolloverEnabled = s.rolloverEnabled;
    d.rolloverOccurred = s.rolloverOccured;
    d.highThreshold = s.highThreshold;
    d.lowThreshold = s.lowThreshold;
    d.missionDelay = s.missionDelay;
    d.twentyFourHourMode = s.twentyFourHourMode;
}

} // namespace

DecodedStatus summarizeStatus(const ThermochronImages& images) {
    DecodedStatus d;
    d.modelCode = getType(images);
    if (images.familyCode == FamilyDS1922) {
        const auto& s = images.ds1922;
        d.family = FamilyDS1922;
        copyCommonStatus(s, d);
        d.sampleRateSeconds = s.sampleRateUnits == 2;
        d.highResolution = s.conversion12Bit;
        d.lastTemperature = s.lastTemperature;
    } else if (images.familyCode == FamilyDS1921) {
        const auto& s = images.ds1921;
        d.family = FamilyDS1921;
        copyCommonStatus(s, d);
        d.clockAlarmMode = s.clockAlarmMode;
        const auto& t = s.timeAlarmSetting;
        std::size_t n = 0;
        while (n < t.size() && t[n] != 0)
            ++n; // files are untrusted: the text may lack its terminator
        d.clockAlarmText.assign(t.data(), n);
    }
    return d;
}

} // namespace fw
