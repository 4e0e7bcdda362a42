// The records an Escort library fills: any bytes in them. Taking them must stay within the
// records and the readings asked for, every text must come out as display text (UTF-8 without
// control characters), and every reading either becomes a row or is left out.
//
// Input: the about record, the logger record and the sample record, one after another, as
// the library would fill them (short input leaves the rest zero); then two bytes of how many
// readings were asked for (up to 1,023) and the readings' values, eight bytes each (missing
// ones zero).

#include "core/display_text.h"
#include "escort/escort_session.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// Fills `record` from the input at `at`, as far as the input goes.
template <typename Record>
void take(Record& record, const uint8_t* data, std::size_t size, std::size_t& at) {
    const std::size_t n = std::min(sizeof record, size - std::min(size, at));
    std::memcpy(static_cast<void*>(&record), data + at, n);
    at += sizeof record;
}

void checkShown(std::string_view text) {
    if (fw::displayText(text) != text) std::abort();
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::size_t at = 0;
    ABOUTINFO about{};
    LOGGERINFO logger{};
    SAMPLEINFO samples{};
    take(about, data, size, at);
    take(logger, data, size, at);
    take(samples, data, size, at);
    uint16_t asked = 0;
    take(asked, data, size, at);
    asked %= 1024;

    // The library's readings: exactly as many as were asked for.
    std::vector<double> values(asked);
    for (double& v : values)
        take(v, data, size, at);
    samples.lpdSamples = values.empty() ? nullptr : values.data();

    fw::EscortOutcome outcome;
    fw::takeEscortIdentity(data[0] % 2 ? &about : nullptr, &logger, outcome);
    fw::takeEscortSamples(samples, asked, outcome);
    checkShown(outcome.serial);
    checkShown(outcome.description);
    checkShown(outcome.units);
    if (outcome.readings.size() > asked) std::abort();

    fw::ThermochronOptions options;
    options.tempFormat = data[0] & 2 ? fw::TempFormat::Fahrenheit : fw::TempFormat::Celsius;
    for (const fw::EscortReading& r : outcome.readings)
        if (const auto row = fw::escortRow(r.value, r.time, options)) checkShown(row->timeText);
    return 0;
}
