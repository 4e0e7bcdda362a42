/*
 * Reads the loggers on a 1-Wire network one by one and writes the DS1921 user calibration table.
 * scan lists the ROMs of both families through listLoggers, then hands each to readLogger.
 * readLogger calls use to select the device and fill the ROM in the shared device images, and
 * reads the pages through the selected family. It then decodes the registers with statusOf, the
 * same decoder a download uses. calibrate goes through the same use and readPage steps, then
 * writes the table page and reads it back to check it.
 */
#include "reader/online_scanner.h"

#include "core/display_text.h"
#include "core/registration.h"
#include "thermochron/calibration_table.h"
#include "thermochron/ds1921_registers.h"
#include "thermochron/ds1922_registers.h"
#include "thermochron/family_decoder.h"
#include "thermochron/models.h"
#include "thermochron/status_decoding.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace fw {

namespace {

constexpr int DescriptionPage = 0;
// The header constant is a byte address; dividing by the 32-byte page size gives the page number
// that readPage takes.
constexpr int RegisterPage2 = ds1922::RegisterPage2 / 32;
constexpr int CalibrationTablePage = 14;
// The byte address of page 14 (14 * 32 = 448), which writePage takes in place of a page number.
constexpr int CalibrationTableAddress = CalibrationTablePage * 32;
constexpr int CalibrationSlots = 7;

// Where the registers the scan shows sit in the register page.
constexpr int Ds1921CurrentTemperature = ds1921::pageOffset(ds1921::RegTemperature);
constexpr int Ds1921Control = ds1921::pageOffset(ds1921::RegControl);
constexpr int Ds1921LowThreshold = ds1921::pageOffset(ds1921::RegLow);
constexpr int Ds1921HighThreshold = ds1921::pageOffset(ds1921::RegHigh);
constexpr int Ds1922LatestLow = ds1922::pageOffset(ds1922::RegLatestTemp);
constexpr int Ds1922LatestHigh = ds1922::pageOffset(ds1922::RegLatestTempHigh);
constexpr int Ds1922LowLimit = ds1922::pageOffset(ds1922::RegTempLow);
constexpr int Ds1922HighLimit = ds1922::pageOffset(ds1922::RegTempHigh);
constexpr int Ds1922Control = ds1922::pageOffset(ds1922::RegMissionControl);
constexpr uint8_t Ds1922HighResolution = ds1922::TLFS;

// The description: the text of page 0 (the padding and control bytes dropped).
std::string descriptionOf(std::span<const uint8_t, 32> page) {
    return displayTextStart(page);
}

// The register pages decoded as a download decodes them.
DecodedStatus statusOf(int family, std::span<const uint8_t, 32> regs,
                       const std::array<uint8_t, 32>& regs2 = {}) {
    // A fresh image holds only the given register bytes, so decoding never mixes in the device's
    // own images; regs2 defaults to zeros when the family has no second page.
    auto images = std::make_unique<ThermochronImages>();
    images->familyCode = family;
    std::copy(regs.begin(), regs.end(), images->registerPage1.begin());
    std::copy(regs2.begin(), regs2.end(), images->registerPage2.begin());
    familyDecoder(family).decodeRegisters(*images);
    return summarizeStatus(*images);
}

// When sample `index` (from 0) of the running mission was taken, on the logger's clock: the
// mission's first sample and whole sample periods after it.
double sampleTime(const DecodedStatus& s, int64_t index) {
    // Turns the rate into days: seconds per day or minutes per day. For a rate of 10 minutes and
    // index 3: 10 / 1440 days per sample, so the sample lies 30 / 1440 (about 0.0208) days after
    // missionStart.
    const double period = s.sampleRate / (s.sampleRateSeconds ? 86400.0 : 1440.0);
    return s.missionStart + double(index) * period;
}

// When the latest sample of the running mission was taken. None before the first sample.
std::optional<double> latestSampleTime(const DecodedStatus& s) {
    // A zero count, rate or start means no sample exists yet, or the status cannot place one in
    // time.
    if (s.missionCount <= 0 || s.sampleRate <= 0 || s.missionStart <= 0) return std::nullopt;
    return sampleTime(s, s.missionCount - 1);
}

int64_t sampleIntervalOf(const DecodedStatus& s) {
    // For a rate of 10 in minutes: 600 seconds. A rate of 0 or less gives 0, which delayed alarms
    // add as no interval.
    return s.sampleRate <= 0 ? 0 : int64_t(s.sampleRate) * (s.sampleRateSeconds ? 1 : 60);
}

std::string resolutionText(double resolution) {
    char buf[32];
    // %g prints the shortest form, so 0.5 gives "0.5" and 0.0625 gives "0.0625".
    std::snprintf(buf, sizeof buf, "%g", resolution);
    return buf;
}

} // namespace

std::optional<Ds1921LatestSample> ds1921LatestSample(const DecodedStatus& s, bool rollover) {
    if (!latestSampleTime(s)) return std::nullopt;
    // The latest sample, unless the log filled up without rollover and the mission goes on
    // without logging.
    const int64_t latest = s.missionCount - 1;
    // With missionCount = LogSize + 5, rollover keeps index LogSize + 4, which wraps to log slot
    // 4. Without rollover the index is clamped to LogSize - 1, the last slot written, and the time
    // is that sample's time.
    const int64_t kept = rollover ? latest : std::min<int64_t>(latest, ds1921::LogSize - 1);
    return Ds1921LatestSample{ds1921::Log + int(kept % ds1921::LogSize), sampleTime(s, kept)};
}

std::string_view onlineAlarmName(OnlineAlarm alarm) {
    switch (alarm) {
    case OnlineAlarm::High:
        return "high";
    case OnlineAlarm::Low:
        return "low";
    case OnlineAlarm::Missing:
        return "missing";
    case OnlineAlarm::None:
        break;
    }
    // None leaves the switch and yields an empty view.
    return {};
}

std::string ds1921ResolutionText(int modelCode) {
    switch (modelCode) {
    case model::DS1921L_F51:
    case model::DS1921L_F52:
    case model::DS1921L_F53:
    case model::DS1921L_F50:
        return "0.5";
    case model::DS1921H:
    case model::DS1921Z:
        return "0.125";
    default:
        return {};
    }
}

std::string ds1921TypeText(int modelCode) {
    switch (modelCode) {
    case model::DS1921L_F51:
        return "L51";
    case model::DS1921H:
        return "H";
    case model::DS1921Z:
        return "Z";
    case model::DS1921L_F52:
        return "L52";
    case model::DS1921L_F53:
        return "L53";
    case model::DS1921L_F50:
        return "L50";
    default:
        return {};
    }
}

std::optional<CalibrationModel> calibrationModel(int modelCode) {
    switch (modelCode) {
    case model::DS1921L_F51:
    case model::DS1921L_F52:
    case model::DS1921L_F53:
        return CalibrationModel{-40.0, 0.5};
    case model::DS1921H:
        return CalibrationModel{15.0, 0.125};
    case model::DS1921Z:
        return CalibrationModel{-5.0, 0.125};
    default:
        return std::nullopt;
    }
}

int calibrationCount(const CalibrationModel& m, double requiredC) {
    // nearbyint follows the current rounding mode, which is to nearest with halves to even by
    // default. Example for the L models (-40, 0.5): 20 °C gives 60 / 0.5 = 120, and -39.75 °C
    // gives 0.5, which rounds to 0.
    return int(std::nearbyint((requiredC - m.lowestC) / m.resolutionC));
}

std::array<uint8_t, 32> calibrationPage(std::span<const uint8_t, 32> current, int slot, int count,
                                        int offsetSteps) {
    // The other slots as the page holds them when it holds a table, else empty.
    const bool table = current[0] == CalibrationTableMarker;
    std::array<CalibrationPair, 7> pairs{};
    for (std::size_t k = 0; k < pairs.size(); ++k)
        pairs[k] = table ? CalibrationPair{current[1 + 2 * k], int32_t(current[2 + 2 * k]) - 127}
                         : CalibrationPair{0, -127};
    // slot is not checked here; calibrate checks the 1..7 range before it calls this function.
    pairs[std::size_t(slot - 1)] = CalibrationPair{count, offsetSteps};
    return makeCalibrationTable(pairs);
}

OnlineScanner::OnlineScanner(ThermochronDevice& device, Wait wait)
    : device_(device), wait_(std::move(wait)) {}

std::vector<std::string> OnlineScanner::listLoggers() {
    std::vector<std::string> found;
    for (const int family : {FamilyDS1921, FamilyDS1922}) {
        std::string rom;
        // Families are searched in this order, so every DS1921 comes before any DS1922/DS1923 in
        // the result.
        DeviceStatus status = device_.findFirstFamily(family, rom);
        while (status == DeviceStatus::Success) {
            // A search that visits a logger twice (a contact bouncing) keeps one entry.
            if (std::find(found.begin(), found.end(), rom) == found.end()) found.push_back(rom);
            status = device_.findNextFamily(family, rom);
        }
    }
    return found;
}

std::vector<OnlineReading> OnlineScanner::scan() {
    std::vector<OnlineReading> readings;
    for (const std::string& reg : listLoggers())
        readings.push_back(readLogger(reg));
    return readings;
}

bool OnlineScanner::use(const std::string& registration) {
    const auto bytes = registrationBytes(registration);
    // Text that does not parse, or whose first ROM byte is neither family code, selects nothing
    // and leaves the device state unchanged.
    if (!bytes || ((*bytes)[0] != FamilyDS1921 && (*bytes)[0] != FamilyDS1922)) return false;
    const int family = (*bytes)[0];
    // The family is set before the ROM is copied, because both loggerFamily(...).rom and the later
    // readPage and getType calls work through the family selected here.
    device_.familyCode = family;
    device_.images.familyCode = family;
    auto& rom = loggerFamily(family).rom(device_.images);
    for (size_t i = 0; i < 8; ++i)
        rom[i] = (*bytes)[i];
    return device_.gotoDevice(registration) == DeviceStatus::Success;
}

DeviceStatus OnlineScanner::readPage(int page, std::span<uint8_t, 32> into) {
    return device_.family().readPage(device_, page, into);
}

OnlineReading OnlineScanner::readLogger(const std::string& registration) {
    OnlineReading r;
    r.registration = registration;
    r.state = "??";
    if (!use(registration)) return r;
    r.family = device_.familyCode;

    std::array<uint8_t, 32> page{};
    // A description that cannot be read is not fatal, and the description is left empty.
    if (readPage(DescriptionPage, page) == DeviceStatus::Success)
        r.description = descriptionOf(page);
    std::array<uint8_t, 32> regs{};
    // Without the register page the reading stays unread.
    if (readPage(ThermochronDevice::RegisterPage, regs) != DeviceStatus::Success) return r;

    if (r.family == FamilyDS1921) {
        r.modelCode = getType(device_.images);
        r.resolution = ds1921ResolutionText(r.modelCode);
        r.type = ds1921TypeText(r.modelCode);
        r.read = true;
        r.running = device_.family().missionRunning(regs);
        if (r.running) {
            // The latest sample the mission logged (see ds1921LatestSample); the logger flags
            // a sample at or beyond a threshold, and so does the scan.
            r.state = "Logging";
            const DecodedStatus status = statusOf(r.family, regs);
            r.intervalSeconds = sampleIntervalOf(status);
            // RO is the control register's rollover bit, which decides whether the latest index
            // wraps or stops at the log's end.
            const auto sample = ds1921LatestSample(status, (regs[Ds1921Control] & ds1921::RO) != 0);
            if (!sample) return r; // no sample yet
            std::array<uint8_t, 32> log{};
            // The sample's address is split into a page (address / 32) and an offset in that page
            // (address % 32).
            if (readPage(sample->address / 32, log) != DeviceStatus::Success) return r;
            const uint8_t count = log[std::size_t(sample->address % 32)];
            r.temperatureTime = sample->time;
            r.temperatureC = countToC(count, r.modelCode, 0, 0, 0, 0, false);
            r.state = formatNumber3(*r.temperatureC);
            // The raw count is compared with the raw threshold bytes, and equality counts as an
            // alarm. The low threshold is tested first.
            if (count <= regs[Ds1921LowThreshold])
                r.alarm = OnlineAlarm::Low;
            else if (count >= regs[Ds1921HighThreshold])
                r.alarm = OnlineAlarm::High;
            return r;
        }
        // Only an idle DS1921 gets here; it needs a forced conversion because its temperature
        // register holds only a forced conversion's result.
        if (device_.forceConversion() != DeviceStatus::Success) return r;
        if (wait_) wait_(ConversionWaitMs);
        // The registers are read again after the wait so that the temperature register and the
        // clock reflect the conversion.
        if (readPage(ThermochronDevice::RegisterPage, regs) != DeviceStatus::Success) return r;
        r.temperatureC = countToC(regs[Ds1921CurrentTemperature], r.modelCode, 0, 0, 0, 0, false);
        // The time of an idle reading is the logger's clock as decoded from the re-read page.
        r.temperatureTime = statusOf(r.family, regs).clock;
        r.state = formatNumber3(*r.temperatureC);
        return r;
    }

    // DS1922/DS1923: the model from the device configuration byte of the second register page.
    std::array<uint8_t, 32> regs2{};
    if (readPage(RegisterPage2, regs2) != DeviceStatus::Success) return r;
    // getType reads the model from the images, so page 2 must be stored there first.
    device_.images.registerPage2 = regs2;
    r.modelCode = getType(device_.images);
    const bool highRes = (regs[Ds1922Control] & Ds1922HighResolution) != 0;
    r.resolution = resolutionText(resolutionC(r.modelCode, highRes));
    r.type = std::string(partNumber(r.modelCode));
    r.read = true;
    r.running = device_.family().missionRunning(regs);
    if (!r.running) {
        r.state = "Stopped";
        return r;
    }
    const int count =
        highRes ? regs[Ds1922LatestHigh] * 8 + regs[Ds1922LatestLow] / 32 : regs[Ds1922LatestHigh];
    r.temperatureC = countToC(count, r.modelCode, 0, 0, 0, 0, highRes);
    const DecodedStatus status = statusOf(r.family, regs, regs2);
    // Stays nullopt when the mission has no placed sample yet.
    r.temperatureTime = latestSampleTime(status);
    r.intervalSeconds = sampleIntervalOf(status);
    r.state = formatNumber3(*r.temperatureC);
    // Only the high byte is compared, with strict inequalities, so a value equal to a limit is in
    // range.
    if (regs[Ds1922LatestHigh] < regs[Ds1922LowLimit])
        r.alarm = OnlineAlarm::Low;
    else if (regs[Ds1922HighLimit] < regs[Ds1922LatestHigh])
        r.alarm = OnlineAlarm::High;
    return r;
}

DeviceStatus OnlineScanner::calibrate(const std::string& registration, int slot, double requiredC,
                                      int offsetSteps, CalibrationSlotChange* change) {
    // The slot range is checked before any bus traffic.
    if (slot < 1 || slot > CalibrationSlots) return DeviceStatus::BadArgument;
    if (!use(registration)) return DeviceStatus::NotFound;
    // use accepts DS1922 loggers too, so the family is checked after the device has been selected.
    if (device_.familyCode != FamilyDS1921) return DeviceStatus::BadArgument;
    const auto m = calibrationModel(getType(device_.images));
    if (!m) return DeviceStatus::BadArgument;

    std::array<uint8_t, 32> current{};
    // The current page is read first so that the other six slots are written back unchanged.
    DeviceStatus status = readPage(CalibrationTablePage, current);
    if (status != DeviceStatus::Success) return status;
    const auto page = calibrationPage(current, slot, calibrationCount(*m, requiredC), offsetSteps);
    // Only the first 16 bytes of the built page (the table and its sum byte) are written.
    status = device_.writePage(page, 16, CalibrationTableAddress);
    if (status != DeviceStatus::Success) return status;
    std::array<uint8_t, 32> back{};
    status = readPage(CalibrationTablePage, back);
    if (status != DeviceStatus::Success) return status;
    // The verify compares the same 16 bytes, so a mismatch reports VerifyFailed even though the
    // write itself succeeded.
    if (!std::equal(page.begin(), page.begin() + 16, back.begin()))
        return DeviceStatus::VerifyFailed;
    if (change) {
        // A DS1921 slot is in use when its count byte is not 0.
        const auto pairAt = [slot](std::span<const uint8_t, 32> p) {
            const std::size_t k = 2 * std::size_t(slot - 1);
            return CalibrationPair{p[1 + k], int32_t(p[2 + k]) - 127};
        };
        change->slot = slot;
        change->before.reset();
        // before is taken from the page as it was read before the write, and only when that page
        // held a table with a non-zero count in the slot.
        if (current[0] == CalibrationTableMarker && current[1 + 2 * std::size_t(slot - 1)] != 0)
            change->before = pairAt(current);
        change->after = pairAt(page);
        change->model = *m;
    }
    return DeviceStatus::Success;
}

} // namespace fw
