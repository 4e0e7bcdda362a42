#pragma once
// OnlineScanner: one pass over a 1-Wire network of several loggers that stay connected, as the
// online logger list and `frostwick-cli monitor` watch them. For every DS1921 (family 0x21),
// then every DS1922/DS1923 (0x41) found, it reads the description (user memory page 0) and
// the register page and says what the logger does:
//   - a DS1921 with a running mission: the latest sample in its log memory (no conversion
//     can be forced during a mission, and the temperature register only holds the forced
//     conversions' result), checked against the alarm thresholds as the logger checks its
//     samples (equal to a threshold is an alarm); "Logging" until the first sample is taken;
//   - an idle DS1921: a forced conversion, the wait, and the current temperature register;
//   - a running DS1922/DS1923: the latest temperature register, checked against the mission's
//     alarm limits (on the raw bytes: equal to a limit is in range);
// A temperature comes with its time on the logger's clock: a running mission's latest sample
// time (first sample plus whole sample periods), an idle DS1921's clock after the conversion.
//   - an idle DS1922/DS1923: "Stopped".
// A logger whose pages cannot be read keeps "??" and is marked unread.
//
// The calibration writes a logger's user calibration table (page 14): one slot pair, the
// others kept as they are.

#include "onewire/device_status.h"
#include "reader/thermochron_device.h"
#include "thermochron/results_record.h"
#include "thermochron/status_decoding.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fw {

// Where a running DS1921 keeps the latest sample of its mission: its address in the log memory
// and its time on the logger's clock (days). No conversion can be forced during a mission and
// the temperature register holds the forced conversions' readout, so the log is what tells the
// latest reading. None before the first sample. `rollover`: the control register's RO bit.
struct Ds1921LatestSample {
    int address = 0;
    double time = 0;
};
std::optional<Ds1921LatestSample> ds1921LatestSample(const DecodedStatus& s, bool rollover);

enum class OnlineAlarm { None, High, Low, Missing };

// "high", "low", "missing"; empty for None.
std::string_view onlineAlarmName(OnlineAlarm alarm);

struct OnlineReading {
    std::string registration;
    int family = 0;
    int modelCode = 0;
    std::string description;
    bool read = false;    // the registers were read
    bool running = false; // a mission runs
    std::optional<double> temperatureC;
    std::optional<double> temperatureTime; // when it was measured (days, the logger's clock)
    int64_t intervalSeconds = 0;           // a running mission's sample interval
    std::string state;      // "Logging", "Stopped", the temperature as "0.###", or "??"
    std::string resolution; // the model's resolution ("0.5", "0.125", "0.0625"), or empty
    std::string type;       // the short model text ("L51", "H", ..., "DS1922L"), or empty
    OnlineAlarm alarm = OnlineAlarm::None;
};

// The resolution and short type texts of a DS1921 model code (empty for the others).
std::string ds1921ResolutionText(int modelCode);
std::string ds1921TypeText(int modelCode);

// The lowest temperature and the resolution of a DS1921 model the calibration knows (types 0,
// 16, 32: -40 and 0.5; 1: 15 and 0.125; 2: -5 and 0.125); nullopt for the others.
struct CalibrationModel {
    double lowestC;
    double resolutionC;
};
std::optional<CalibrationModel> calibrationModel(int modelCode);

// The calibration page with slot `slot` (1..7) set to the count of `requiredC` and the offset
// `offsetSteps` (-127..128), starting from `current` when it holds a table (byte 0 0x22) and
// from zeros otherwise; byte 15 is the sum of bytes 0 to 14. Only bytes 0..15 are meant to
// be written.
std::array<uint8_t, 32> calibrationPage(std::span<const uint8_t, 32> current, int slot, int count,
                                        int offsetSteps);
// The raw count of `requiredC` for the model (rounded to the nearest, halves to even).
int calibrationCount(const CalibrationModel& model, double requiredC);

// What a calibration changed in a logger's table: the slot (1..7), the pair it held before
// (nullopt when the page held no table or the slot was unused) and the pair it holds now, as
// raw count and offset steps on the model's scale.
struct CalibrationSlotChange {
    int slot = 0;
    std::optional<CalibrationPair> before;
    CalibrationPair after;
    CalibrationModel model{};
};

class OnlineScanner {
public:
    using Wait = std::function<void(int ms)>;
    // `wait` stands for the conversion's wait (the device thread's sleep, or virtual time).
    OnlineScanner(ThermochronDevice& device, Wait wait);

    // Every logger on the network, DS1921 family first, each once.
    std::vector<OnlineReading> scan();

    // Registration texts of every logger on the network of the two families.
    std::vector<std::string> listLoggers();
    // Reads one logger (as a scan does).
    OnlineReading readLogger(const std::string& registration);

    // Writes slot `slot` of the calibration table of a DS1921 and reads it back. NotFound when
    // the logger does not answer, BadArgument for a model without calibration constants or a
    // slot outside 1..7, the write's failure otherwise. On success `change` (when given)
    // tells the slot's pair before and after.
    DeviceStatus calibrate(const std::string& registration, int slot, double requiredC,
                           int offsetSteps, CalibrationSlotChange* change = nullptr);

    // Milliseconds a DS1921 conversion is given.
    static constexpr int ConversionWaitMs = 800;

private:
    // Makes `registration` the logger in use (its ROM in the image, its family selected);
    // false when the text names no logger of the two families.
    bool use(const std::string& registration);
    DeviceStatus readPage(int page, std::span<uint8_t, 32> into);

    ThermochronDevice& device_;
    Wait wait_;
};

} // namespace fw
