/*
 * Turns register pages into decoded status through the decoder for the image's family. It also
 * builds the DS1921 clock alarm text and the DS1922/DS1923 log capacity from raw register values.
 */
#include "thermochron/status_decoding.h"

#include "thermochron/device_clock.h"
#include "thermochron/family_decoder.h"
#include "thermochron/models.h"

#include <span>

namespace fw {

namespace {

bool bit(uint8_t value, int n) {
    return (value >> n) & 1;
}

// Two BCD digits as the registers hold them (nibble by nibble, even when not valid BCD).
std::string twoDigits(uint8_t value, uint8_t tensMask) {
    return {char('0' + ((value >> 4) & tensMask)), char('0' + (value & 0x0F))};
}

} // namespace

ClockAlarm decodeClockAlarm(uint8_t seconds, uint8_t minutes, uint8_t hours, uint8_t day,
                            bool twentyFourHourMode, bool afterMidday) {
    ClockAlarm alarm;
    std::string text = twentyFourHourMode ? "" : (afterMidday ? "PM" : "AM");
    // Fields are prefixed right to left, seconds first. The first register with bit 7 set stops
    // the text there and sets the mode: bit 7 in seconds gives mode 5 with only "AM", "PM" or an
    // empty text.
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
        // Bit 6 selects 12-hour form, which leaves one tens bit: 0x52 gives "12", while 0x23 with
        // bit 6 clear gives "23".
        text = twoDigits(hours, bit(hours, 6) ? 0x01 : 0x03) + ":" + text;
        if (bit(day, 7)) {
            alarm.mode = 2;
            return;
        }
        text = std::string(clockDayName(day & 0x07)) + " " + text;
        alarm.mode = 1;
    }();
    // A day name at the front can push the text past 12 characters, and then its end is cut.
    alarm.text = text.substr(0, 12);
    return alarm;
}

int largeLogCapacity(int modelCode, bool twoByteSamples) {
    const bool humidity = isHumidityModel(modelCode);
    if (twoByteSamples) return humidity ? 2048 : 4096;
    return humidity ? 4096 : 8192;
}

void decodeRegisters(ThermochronImages& images) {
    familyDecoder(images.familyCode).decodeRegisters(images);
}

DecodedStatus summarizeStatus(const ThermochronImages& images) {
    DecodedStatus d;
    d.modelCode = getType(images);
    // An unknown family leaves family at 0, with only the model code filled.
    if (const FamilyDecoder* decoder = findFamilyDecoder(images.familyCode)) {
        d.family = decoder->familyCode();
        decoder->summarize(images, d);
    }
    return d;
}

} // namespace fw
