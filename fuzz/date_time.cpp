// Date-time patterns and texts come from settings files and exported files: any pattern and
// any text must be read or refused without a crash, and a value read must be a valid one.
// The same bytes also feed the device clock reader.
#include "core/date_time.h"
#include "thermochron/device_clock.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t split = input.find('\n');
    std::string_view pattern = input.substr(0, split);
    std::string_view text =
        split == std::string_view::npos ? std::string_view{} : input.substr(split + 1);

    if (auto value = fw::parseDateTime(text, pattern)) {
        if (!fw::isValidDateTime(*value)) std::abort();
        std::string again = fw::formatDateTime(pattern, *value);
        (void)fw::parseDateTime(again, pattern);
    }
    if (size >= 8) {
        double raw;
        __builtin_memcpy(&raw, data, sizeof raw);
        (void)fw::formatDateTime(pattern, raw);
        (void)fw::decodeDateTime(raw);
    }

    std::string clockText;
    std::span<const uint8_t> bytes(data, size);
    for (int format : {0, 1})
        for (bool seconds : {false, true})
            (void)fw::bcdTimeToString(bytes, seconds, (size & 1) != 0, clockText, format, pattern);
    return 0;
}
