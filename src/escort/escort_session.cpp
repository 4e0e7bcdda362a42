#include "escort/escort_session.h"

#include "core/date_time.h"
#include "core/translate.h"
#include "escort/escort_device.h"

#include <cstdio>
#include <cstring>

namespace fw {

namespace {

// The library's progress callback: the hook is the session; always go on.
ESCORT_BOOL progress(uint32_t, intptr_t, intptr_t hook) {
    if (hook) ++*reinterpret_cast<int*>(hook);
    return 1;
}

std::string text(const char* chars, std::size_t size) {
    return std::string(chars, strnlen(chars, size));
}

std::optional<double> timeOf(const ESCORT_SYSTEMTIME& t) {
    return encodeDateTime(
        CivilDateTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds});
}

} // namespace

std::string escortErrorText(uint32_t code) {
    char digits[16];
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

void EscortSession::takeLog(EscortDevice& device, EscortOutcome& outcome) {
    ABOUTINFO about{};
    about.cbSize = sizeof about;
    if (device.getAboutInfo(&about, false)) {
        outcome.serial = text(about.szSerialNum, sizeof about.szSerialNum);
        outcome.description = text(about.szDescription, sizeof about.szDescription);
    }
    LOGGERINFO logger{};
    logger.cbSize = sizeof logger;
    PROGRAMINFO program{};
    program.cbSize = sizeof program;
    if (!device.getInfo(&logger, &program, nullptr, 0, nullptr, nullptr, nullptr, false)) return;
    if (outcome.serial.empty())
        outcome.serial = text(logger.szSerialNum, sizeof logger.szSerialNum);
    if (outcome.description.empty())
        outcome.description = text(logger.szDescription, sizeof logger.szDescription);
    if (program.dwReadingCount == 0) return;
    SAMPLEINFO samples{};
    samples.cbSize = sizeof samples;
    if (!device.getReadings(&samples, 0, 0, program.dwReadingCount - 1, false) ||
        !samples.lpdSamples)
        return;
    const auto first = timeOf(samples.stFirstSample);
    if (!first) return;
    outcome.units = text(samples.szUnits, sizeof samples.szUnits);
    outcome.readings.reserve(samples.dwCount);
    for (uint32_t i = 0; i < samples.dwCount; ++i)
        outcome.readings.push_back({*first + static_cast<double>(i) * samples.dwInterval / 86400.0,
                                    samples.lpdSamples[i]});
}

EscortOutcome EscortSession::readLive(int port) {
    if (!api_.loaded()) return notInstalled();
    EscortDevice device(api_);
    device.create();
    EscortOutcome outcome;
    if (!device.valid()) return outcome; // silent, as the library gave no device
    if (port < 0 || port > 0xFFFF ||
        !device.initSerialConnectionP(static_cast<uint16_t>(port), progress, &callbacks_)) {
        outcome.kind = EscortOutcome::Kind::Warning;
        outcome.message = translate("Failed to initialise port.", "RSEscortPortFailed");
        return outcome;
    }
    ABOUTINFO about{};
    about.cbSize = sizeof about;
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
    if (!decodeDateTime(time)) return std::nullopt;
    row.timeText = formatDateTime(options.absoluteTimeFormat, time);
    if (row.timeText.empty()) return std::nullopt;
    if (options.tempFormat == TempFormat::Fahrenheit) value = value * 1.8 + 32;
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.15g", value);
    row.valueText = digits;
    row.x = time;
    row.y = value;
    return row;
}

} // namespace fw
