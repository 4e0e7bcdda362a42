/*
 * Converts between naive local seconds and civil dates, parses short ISO-style time text, reads
 * the local wall clock as naive seconds, and packs and unpacks BCD bytes. Every conversion goes
 * through the program's day-count functions (daysFromCivil, civilFromDays), and parseIsoTime
 * checks each field before it converts.
 */
#include "sim/sim_time.h"

#include "core/date_time.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace fw::sim {

CivilTime civilFromSeconds(int64_t seconds) {
    // Integer division truncates toward zero, so a negative input leaves a negative remainder; the
    // correction below turns this into a floor. For example, -1 gives days -1 and rem 86399, which
    // is 23:59:59 on the day before the epoch.
    int64_t days = seconds / 86400;
    int64_t rem = seconds % 86400;
    if (rem < 0) {
        rem += 86400;
        --days;
    }
    CivilTime t;
    civilFromDays(days, t.year, t.month, t.day);
    t.hour = int(rem / 3600);
    t.minute = int(rem / 60 % 60);
    t.second = int(rem % 60);
    return t;
}

int64_t secondsFromCivil(const CivilTime& t) {
    return fw::daysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 +
           t.second;
}

int dayOfWeek(int64_t seconds) {
    int64_t days = seconds / 86400;
    // Floors the day count the same way as civilFromSeconds: seconds -1 gives days -1, then (3 %
    // 7) + 1 = 4, a Wednesday.
    if (seconds % 86400 < 0) --days;
    // 1970-01-01 was a Thursday (5 with Sunday = 1).
    int64_t dow = (days + 4) % 7;
    // C++ % keeps the sign of the dividend, so days below -4 give a negative value. For example,
    // days -5 gives -1, which becomes 6 and is returned as 7, Saturday.
    if (dow < 0) dow += 7;
    return int(dow) + 1;
}

namespace {
// Reads exactly n decimal digits starting at pos. It fails on text that is too short or on any
// non-digit, and then leaves out unchanged.
bool digits(std::string_view s, size_t pos, size_t n, int& out) {
    if (pos + n > s.size()) return false;
    int v = 0;
    for (size_t i = 0; i < n; ++i) {
        const char c = s[pos + i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}
} // namespace

std::optional<int64_t> parseIsoTime(std::string_view s) {
    CivilTime t;
    // Only two lengths are accepted: 16 for "YYYY-MM-DDTHH:MM" and 19 with seconds. A fraction or
    // a zone suffix makes the text fail.
    if (s.size() != 16 && s.size() != 19) return std::nullopt;
    if (!digits(s, 0, 4, t.year) || s[4] != '-' || !digits(s, 5, 2, t.month) || s[7] != '-' ||
        !digits(s, 8, 2, t.day) || (s[10] != 'T' && s[10] != ' ') || !digits(s, 11, 2, t.hour) ||
        s[13] != ':' || !digits(s, 14, 2, t.minute))
        return std::nullopt;
    if (s.size() == 19 && (s[16] != ':' || !digits(s, 17, 2, t.second))) return std::nullopt;
    // digits() never yields a negative value, so only the upper bounds and the month and day
    // minimums need checking here.
    if (t.year < 1970 || t.year > 2199 || t.month < 1 || t.month > 12 || t.day < 1 || t.hour > 23 ||
        t.minute > 59 || t.second > 59)
        return std::nullopt;
    // Catches days the range checks let through, such as February 30.
    if (!isValidDate(t.year, t.month, t.day)) return std::nullopt;
    return secondsFromCivil(t);
}

double wallClockNow() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    // The milliseconds are kept for the fraction. localtime splits the whole seconds into local
    // fields, and these are counted again as naive seconds, so the result carries the local offset
    // rather than UTC.
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
    const std::time_t secs = std::time_t(ms / 1000);
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &secs);
#else
    localtime_r(&secs, &local);
#endif
    CivilTime t{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour,        local.tm_min,     local.tm_sec};
    return double(secondsFromCivil(t)) + double(ms % 1000) / 1000.0;
}

uint8_t toBcd(int value) {
    // Negatives become 0, and only the last two decimal digits are kept: 123 becomes 23, packed as
    // 0x23.
    if (value < 0) value = 0;
    value %= 100;
    return uint8_t((value / 10) << 4 | (value % 10));
}

int fromBcd(uint8_t value) {
    const int hi = value >> 4, lo = value & 0x0F;
    // A nibble above 9, as in 0x1A, is not BCD.
    if (hi > 9 || lo > 9) return -1;
    return hi * 10 + lo;
}

} // namespace fw::sim
