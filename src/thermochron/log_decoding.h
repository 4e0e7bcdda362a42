#pragma once
// Log, histogram and alarm decoding: the mission in a memory image turned into the results
// record (results_record.h) in one pass - readings in time order (the log is a ring once it
// has rolled over), temperatures in the display unit with the corrections the program
// knows (user calibration table on the DS1921, factory calibration and stored offset on
// the DS1922/DS1923), DS1923 humidity with its temperature and saturation compensation,
// and the DS1921 histogram and alarm periods.
//
// The image comes from a logger or from a results file and is untrusted: any content
// decodes without fault. Counters beyond the log are limited to it, negative counters
// count as 0, dates that are not numbers or lie outside years 1..9999 are brought inside.
// No step allocates per reading or formats text.

#include "thermochron/memory_image.h"
#include "thermochron/results_record.h"
#include "thermochron/thermochron_options.h"

#include <cstdint>
#include <string>

namespace fw {

// Where a mission's readings sit in its log.
struct RingPlacement {
    int32_t entries = 0;     // readings kept (at most the capacity)
    int32_t startOffset = 0; // sample number of the oldest kept reading
    int32_t startSlot = 0;   // log slot of the oldest kept reading when the log wrapped
                             // (= capacity when it did not)
};
// samples: the mission samples counter; capacity: samples the log holds.
RingPlacement ringPlacement(int64_t samples, int32_t capacity, bool rollover);

// The log layout of a DS1922/DS1923 mission, from the mission control register
// (ds1922::RegMissionControl).
struct LargeLogLayout {
    int32_t temperatureCapacity = 0;
    bool temperatureTwoByte = false;
    int32_t humidityCapacity = 0; // 0: no humidity logged
    int32_t humidityOffset = 0;   // first byte of the humidity log inside the log area
    bool humidityTwoByte = false;
};
LargeLogLayout largeLogLayout(int modelCode, uint8_t missionControl);

// What the decode reports beside the record.
struct LogDecodeReport {
    bool secondsSampleRate = false; // DS1922/DS1923 sampled in seconds
    int failedDriftTerms = 0;       // humidity drift terms that could not be computed
};

// Decodes the log of the image in use (images.familyCode: the DS1922/DS1923 path for family
// 0x41 images whatever their model code, the DS1921 path for family 0x21; with no family set,
// the model code decides) into `record`, replacing what it
// held. `offsetC` is the stored offset (tcOffset). For the DS1922/DS1923 the factory
// coefficients of `images` are computed (options.calibrate on and options.offsetAllowed
// off) or cleared, as the engine holds them for the details text.
LogDecodeReport decodeLog(ThermochronImages& images, int modelCode, double offsetC,
                          const ThermochronOptions& options, ResultsRecord& record);

// DS1921 histogram: the 64 bins of the image (bins with a count of 0 included).
void decodeHistogram(const ThermochronImages& images, ResultsRecord& record);

// DS1921 alarm periods, in entry order (low alarms 0-11, then high alarms 12-23).
void decodeAlarms(const ThermochronImages& images, ResultsRecord& record);

// The value of a histogram bin by the histogram format: the count; the count x sample rate
// (minutes); or count x 100 div missionCount (0 when missionCount is not positive).
int64_t histogramValue(const HistogramBin& bin, HistogramFormat format, int32_t sampleRate,
                       int32_t missionCount);

// The label of a histogram bin: the temperature of its lower edge count ("0.###", without
// corrections) in °C or °F, or the lower edge count itself in raw display; followed by the
// unit text when units are shown.
std::string histogramLabel(const HistogramBin& bin, int modelCode, bool highRes,
                           const TempDisplay& display);

// The humidity temperature and saturation compensation, one reading at a time in time
// order. Start a new one for every mission.
class HumidityCompensation {
public:
    // rh: %RH after the factory polynomial; celsius: the reading's temperature in °C;
    // time: the reading's time. Returns the compensated %RH.
    double apply(double rh, double celsius, DeviceDateTime time);
    int failedTerms() const { return failed_; }

private:
    double drift_ = 0;
    int64_t hours_ = -1; // whole hours above 70 %RH accounted for; -1: below 70 %RH
    DeviceDateTime start_ = 0;
    int failed_ = 0;
};

} // namespace fw
