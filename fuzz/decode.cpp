// Decoding untrusted results files: any bytes, taken as one of the five layouts (chosen by the
// first input byte, the options by the second), go through the load, the register decoding,
// the status step and the completion sequence of their family without a fault; the readings
// stay within the record and their times within the calendar.

#include "core/date_time.h"
#include "thermochron/log_decoding.h"
#include "thermochron/results_file.h"
#include "thermochron/results_state.h"
#include "thermochron/status_decoding.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace fw;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const ResultsLayout layout = AllResultsLayouts[data[0] % 5];
    const uint8_t flags = data[1];
    data += 2;
    size -= 2;

    std::vector<uint8_t> bytes(layoutSize(layout));
    std::copy_n(data, std::min(size, bytes.size()), bytes.begin());

    ResultsFile file;
    file.setRegisterDecoder(decodeRegisters);
    auto images = std::make_unique<ThermochronImages>();
    // Decoding must survive any record, also one no logger could have written (which loading
    // a file refuses): the unchecked load takes every record of a layout's size.
    const LoadResult loaded = file.loadUncheckedBytes(bytes, *images);
    if (!loaded.loaded()) std::abort();

    // Register pages from the input too (the image files keep only the decoded fields).
    if (size > bytes.size()) {
        const std::size_t extra = size - bytes.size();
        std::copy_n(data + bytes.size(), std::min<std::size_t>(extra, 32),
                    images->registerPage1.begin());
        if (extra > 32)
            std::copy_n(data + bytes.size() + 32, std::min<std::size_t>(extra - 32, 32),
                        images->registerPage2.begin());
        auto decoded = std::make_unique<ThermochronImages>(*images);
        decodeRegisters(*decoded);
        (void)summarizeStatus(*decoded);
    }

    ResultsState session(*images);
    session.options().calibrate = flags & 1;
    session.options().offsetAllowed = flags & 2;
    session.options().tempFormat = TempFormat((flags >> 2) % 3);
    if (flags & 0x10) session.options().absoluteTimeFormat = "dd/mm/yyyy hh:mm";
    // A stage may refuse the record with its message; nothing else may fail.
    if (const auto failed = session.decodeLoadedFile(loaded.largeImage());
        failed && failed->empty())
        std::abort();

    const ResultsRecord& r = session.results();
    if (r.readingCount < 0 || r.readingCount > MaxReadings) std::abort();
    if (r.entries > r.readingCount || r.humidityEntries > r.readingCount) std::abort();
    for (const Reading& row : r.rows())
        if (!isValidDateTime(row.time)) std::abort();
    for (const AlarmPeriod& a : r.alarmPeriods())
        if (!isValidDateTime(a.start) || !isValidDateTime(a.end)) std::abort();
    for (const HistogramBin& bin : r.histogram)
        (void)histogramValue(bin, HistogramFormat(flags >> 6 & 1 ? 2 : 1),
                             session.status().sampleRate, session.status().missionCount);
    return 0;
}
