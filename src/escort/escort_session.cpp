/*
 * Reads an Escort logger's identity and readings through the library, either live over a serial
 * port or from a data file, and turns single readings into table rows. readLive and loadFile each
 * first check that the library is loaded, make one EscortDevice and open it. They then pass the
 * device to takeLog, which fills the identity through takeEscortIdentity and the readings through
 * takeEscortSamples. A failing step stops early with a Warning outcome naming that step.
 */
#include "escort/escort_session.h"

#include "core/date_time.h"
#include "core/display_text.h"
#include "core/translate.h"
#include "escort/escort_device.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace fw {

namespace {

// The library's progress callback: the hook is the session; always go on.
ESCORT_BOOL progress(uint32_t, intptr_t, intptr_t hook) {
    // The hook is the address of an int counter (readLive passes &callbacks_), and a zero hook
    // counts nothing. Returning 1 never asks the library to stop.
    if (hook) ++*reinterpret_cast<int*>(hook);
    return 1;
}

// A text of a record: its bytes up to the terminator, if it has one within the array, as
// display text (the library passes on whatever the logger or the file holds).
template <std::size_t N> std::string text(const char (&chars)[N]) {
    // strnlen stops at N when no terminator is present, so an unterminated array is read to its
    // end and no further.
    return displayText(std::string_view(chars, strnlen(chars, N)));
}

std::optional<double> timeOf(const ESCORT_SYSTEMTIME& t) {
    return encodeDateTime(
        CivilDateTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds});
}

} // namespace

std::string escortErrorText(uint32_t code) {
    char digits[16];
    // %010X pads to ten upper-case hex digits, but a 32-bit code needs at most eight, so code 0x1F
    // gives 000000001F.
    std::snprintf(digits, sizeof digits, "%010X", code);
    std::string message = translate("Error:", "RSEscortError");
    message += ' ';
    message += digits;
    return message;
}

EscortOutcome EscortSession::notInstalled() const {
    EscortOutcome o;
    o.kind = EscortOutcome::Kind::Error;
    o.message = api_.notInstalledMessage();
    return o;
}

void takeEscortIdentity(const ABOUTINFO* about, const LOGGERINFO* logger, EscortOutcome& outcome) {
    if (about) {
        outcome.serial = text(about->szSerialNum);
        outcome.description = text(about->szDescription);
    }
    // Logger fields only fill what the about record left empty, so the about record wins wherever
    // it has text.
    if (!logger) return;
    if (outcome.serial.empty()) outcome.serial = text(logger->szSerialNum);
    if (outcome.description.empty()) outcome.description = text(logger->szDescription);
}

void takeEscortSamples(const SAMPLEINFO& samples, uint32_t asked, EscortOutcome& outcome) {
    if (!samples.lpdSamples) return;
    const auto first = timeOf(samples.stFirstSample);
    if (!first) return;
    outcome.units = text(samples.szUnits);
    // Never past the readings asked for, whatever count the record claims.
    const uint32_t count = std::min(samples.dwCount, asked);
    outcome.readings.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        outcome.readings.push_back({*first + static_cast<double>(i) * samples.dwInterval / 86400.0,
                                    samples.lpdSamples[i]});
}

void EscortSession::takeLog(EscortDevice& device, EscortOutcome& outcome) {
    ABOUTINFO about{};
    about.cbSize = sizeof about;
    const bool aboutRead = device.getAboutInfo(&about, false);
    LOGGERINFO logger{};
    logger.cbSize = sizeof logger;
    PROGRAMINFO program{};
    program.cbSize = sizeof program;
    const bool infoRead =
        device.getInfo(&logger, &program, nullptr, 0, nullptr, nullptr, nullptr, false);
    takeEscortIdentity(aboutRead ? &about : nullptr, infoRead ? &logger : nullptr, outcome);
    // Returning here also keeps dwReadingCount - 1 from wrapping to the largest uint32_t when the
    // count is 0.
    if (!infoRead || program.dwReadingCount == 0) return;
    SAMPLEINFO samples{};
    samples.cbSize = sizeof samples;
    if (!device.getReadings(&samples, 0, 0, program.dwReadingCount - 1, false)) return;
    takeEscortSamples(samples, program.dwReadingCount, outcome);
}

EscortOutcome EscortSession::readLive(int port) {
    if (!api_.loaded()) return notInstalled();
    EscortDevice device(api_);
    device.create();
    EscortOutcome outcome;
    if (!device.valid()) return outcome; // silent, as the library gave no device
    // The range check runs before the cast. Without it, port 70000 would become 4464.
    if (port < 0 || port > 0xFFFF ||
        !device.initSerialConnectionP(static_cast<uint16_t>(port), progress, &callbacks_)) {
        outcome.kind = EscortOutcome::Kind::Warning;
        outcome.message = translate("Failed to initialise port.", "RSEscortPortFailed");
        return outcome;
    }
    ABOUTINFO about{};
    about.cbSize = sizeof about;
    // This read only checks that the logger answers; takeLog reads the about record again for the
    // identity.
    if (!device.getAboutInfo(&about, false)) {
        outcome.kind = EscortOutcome::Kind::Warning;
        outcome.message = escortErrorText(device.getLastError());
        return outcome;
    }
    takeLog(device, outcome);
    outcome.kind = EscortOutcome::Kind::Done;
    return outcome;
}

EscortOutcome EscortSession::loadFile(const std::string& fileName) {
    if (!api_.loaded()) return notInstalled();
    EscortDevice device(api_);
    device.create();
    EscortOutcome outcome;
    // Warning is set before the branch, so the success message carries that kind too.
    outcome.kind = EscortOutcome::Kind::Warning;
    if (!device.loadFile(fileName.c_str(), "", 0)) {
        outcome.message = translate("Failed to read in the file.", "RSFailedReadIn");
        return outcome;
    }
    outcome.message = translate("File read in successfully.", "RSEscortFileRead");
    takeLog(device, outcome);
    return outcome;
}

std::optional<EscortRow> escortRow(double value, double time, const ThermochronOptions& options) {
    EscortRow row;
    // A time that decodeDateTime rejects, or that the format turns into empty text, gives nullopt,
    // so no row is made.
    if (!decodeDateTime(time)) return std::nullopt;
    row.timeText = formatDateTime(options.absoluteTimeFormat, time);
    if (row.timeText.empty()) return std::nullopt;
    // Celsius to Fahrenheit: 20 becomes 20 × 1.8 + 32 = 68. y holds the converted value too, so
    // the graph matches the table.
    if (options.tempFormat == TempFormat::Fahrenheit) value = value * 1.8 + 32;
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.15g", value);
    row.valueText = digits;
    row.x = time;
    row.y = value;
    return row;
}

} // namespace fw
