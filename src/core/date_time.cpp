#include "core/date_time.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace fw {

namespace {

constexpr long long MsPerDay = 86'400'000;
constexpr long long SerialOffset = 25569; // 1970-01-01 as days since 1899-12-30

constexpr std::array<std::string_view, 12> LongMonths = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 12> ShortMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 7> LongDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                      "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 7> ShortDays = {"Sun", "Mon", "Tue", "Wed",
                                                       "Thu", "Fri", "Sat"};

} // namespace

long long daysFromCivil(int year, int month, int day) {
    const long long y = year - (month <= 2);
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153LL * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(long long z, int& year, int& month, int& day) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2));
}

namespace {

bool isLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : days[month - 1];
}

// Serial day numbers of 0001-01-01 and 9999-12-31.
constexpr long long MinDay = -693593;
constexpr long long MaxDay = 2958465;

DeviceDateTime combine(DeviceDateTime date, DeviceDateTime time) {
    return date >= 0 ? date + time : date - time;
}

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (lower(text[i]) != lower(prefix[i])) return false;
    return true;
}

// --- Pattern tokens ---------------------------------------------------------------------

enum class Field {
    Literal,
    Day,
    DayName,
    Month,
    MonthName,
    Year,
    Hour,
    Minute,
    Second,
    Milli,
    AmPm
};
enum class AmPmKind { Long, Short, Locale }; // am/pm, a/p, ampm

struct Token {
    Field field = Field::Literal;
    int width = 0;    // digits written: 1 = no padding; names: 3 short, 4 long
    std::string text; // Literal: the text; AmPm Long/Short: the pattern's own letters
    AmPmKind ampm = AmPmKind::Locale;
};

struct Pattern {
    std::vector<Token> tokens;
    bool twelveHour = false;
    std::size_t maxLength = 0; // the most characters one formatted value can take
};

// Digits a number token may write: every field's value fits in 10 digits.
constexpr std::size_t MaxNumberLength = 10;
// The longest day or month name ("Wednesday", "September").
constexpr std::size_t MaxNameLength = 9;

void addLiteral(Pattern& p, std::string_view text) {
    if (text.empty()) return;
    if (!p.tokens.empty() && p.tokens.back().field == Field::Literal)
        p.tokens.back().text += text;
    else
        p.tokens.push_back({Field::Literal, 0, std::string(text), AmPmKind::Locale});
}

Pattern tokenize(std::string_view pattern) {
    Pattern p;
    char lastLetter = 0;
    std::size_t i = 0;
    while (i < pattern.size()) {
        char c = pattern[i];
        if (c == '\'' || c == '"') {
            std::size_t end = pattern.find(c, i + 1);
            if (end == std::string_view::npos) end = pattern.size();
            addLiteral(p, pattern.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        if (!isLetter(c)) {
            addLiteral(p, pattern.substr(i, 1));
            ++i;
            continue;
        }
        char l = lower(c);
        if (l == 'a') {
            std::string_view rest = pattern.substr(i);
            if (startsWithNoCase(rest, "am/pm")) {
                p.tokens.push_back(
                    {Field::AmPm, 0, std::string(rest.substr(0, 5)), AmPmKind::Long});
                p.twelveHour = true;
                i += 5;
            } else if (startsWithNoCase(rest, "a/p")) {
                p.tokens.push_back(
                    {Field::AmPm, 0, std::string(rest.substr(0, 3)), AmPmKind::Short});
                p.twelveHour = true;
                i += 3;
            } else if (startsWithNoCase(rest, "ampm")) {
                p.tokens.push_back({Field::AmPm, 0, {}, AmPmKind::Locale});
                p.twelveHour = true;
                i += 4;
            } else {
                addLiteral(p, pattern.substr(i, 1));
                ++i;
            }
            lastLetter = 'a';
            continue;
        }
        std::size_t run = 1;
        while (i + run < pattern.size() && lower(pattern[i + run]) == l)
            ++run;
        int count = static_cast<int>(run);
        Token t;
        switch (l) {
        case 'd':
            t.field = count >= 3 ? Field::DayName : Field::Day;
            t.width = count >= 4 ? 4 : count;
            break;
        case 'm':
            if (lastLetter == 'h') {
                t.field = Field::Minute;
                t.width = count >= 2 ? 2 : 1;
            } else {
                t.field = count >= 3 ? Field::MonthName : Field::Month;
                t.width = count >= 4 ? 4 : count;
            }
            break;
        case 'y':
            t.field = Field::Year;
            t.width = count <= 2 ? 2 : 4;
            break;
        case 'h':
            t.field = Field::Hour;
            t.width = count >= 2 ? 2 : 1;
            break;
        case 'n':
            t.field = Field::Minute;
            t.width = count >= 2 ? 2 : 1;
            break;
        case 's':
            t.field = Field::Second;
            t.width = count >= 2 ? 2 : 1;
            break;
        case 'z':
            t.field = Field::Milli;
            t.width = count >= 2 ? 3 : 1;
            break;
        default:
            t.field = Field::Literal;
            t.text = std::string(pattern.substr(i, run));
            break;
        }
        if (t.field == Field::Literal)
            addLiteral(p, t.text);
        else
            p.tokens.push_back(std::move(t));
        lastLetter = l;
        i += run;
    }
    for (const Token& t : p.tokens) {
        switch (t.field) {
        case Field::Literal:
            p.maxLength += t.text.size();
            break;
        case Field::DayName:
        case Field::MonthName:
            p.maxLength += MaxNameLength;
            break;
        case Field::AmPm:
            p.maxLength += 2;
            break;
        case Field::Year:
        case Field::Milli:
            p.maxLength += 4; // 1-9999, 0-999
            break;
        default:
            p.maxLength += 2; // day, month, hours, minutes, seconds
            break;
        }
    }
    return p;
}

constexpr char TwoDigits[] = "00010203040506070809"
                             "10111213141516171819"
                             "20212223242526272829"
                             "30313233343536373839"
                             "40414243444546474849"
                             "50515253545556575859"
                             "60616263646566676869"
                             "70717273747576777879"
                             "80818283848586878889"
                             "90919293949596979899";

char* writeZeros(char* p, int count) {
    for (; count > 0; --count)
        *p++ = '0';
    return p;
}

// `value` zero-padded to `width` digits at p; returns the end of what was written.
char* writeNumber(char* p, unsigned value, int width) {
    if (value < 100) {
        if (value < 10) {
            p = writeZeros(p, width - 1);
            *p++ = char('0' + value);
            return p;
        }
        p = writeZeros(p, width - 2);
        std::memcpy(p, TwoDigits + 2 * value, 2);
        return p + 2;
    }
    if (value < 10000) {
        const unsigned high = value / 100;
        const unsigned low = value % 100;
        if (high < 10) {
            p = writeZeros(p, width - 3);
            *p++ = char('0' + high);
        } else {
            p = writeZeros(p, width - 4);
            std::memcpy(p, TwoDigits + 2 * high, 2);
            p += 2;
        }
        std::memcpy(p, TwoDigits + 2 * low, 2);
        return p + 2;
    }
    char digits[MaxNumberLength];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    p = writeZeros(p, width - n);
    while (n > 0)
        *p++ = digits[--n];
    return p;
}

char* writeText(char* p, std::string_view text) {
    std::memcpy(p, text.data(), text.size());
    return p + text.size();
}

// A value as its serial day and its time of day in whole milliseconds (rounded to the
// nearest); false for NaN, infinities and values out of range.
bool splitDateTime(DeviceDateTime value, long long& day, long long& ms) {
    if (!std::isfinite(value) || value <= double(MinDay - 1) || value >= double(MaxDay + 1))
        return false;
    const double whole = std::trunc(value);
    day = static_cast<long long>(whole);
    ms = std::llround(std::fabs(value - whole) * MsPerDay);
    if (ms >= MsPerDay) {
        ms -= MsPerDay;
        ++day;
    }
    return day >= MinDay && day <= MaxDay;
}

// 1 = Sunday ... 7 = Saturday of a serial day; day 0 (30 December 1899) was a Saturday.
int weekdayOfDay(long long day) {
    return static_cast<int>(((day + 6) % 7 + 7) % 7) + 1;
}

} // namespace

// --- Calendar -----------------------------------------------------------------------------

bool isValidDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= daysInMonth(year, month);
}

bool isValidTime(int hour, int minute, int second, int millisecond) {
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 &&
           millisecond >= 0 && millisecond < 1000;
}

bool isValidDateTime(DeviceDateTime value) {
    return std::isfinite(value) && value > double(MinDay - 1) && value < double(MaxDay + 1) &&
           decodeDateTime(value).has_value();
}

std::optional<DeviceDateTime> encodeDate(int year, int month, int day) {
    if (!isValidDate(year, month, day)) return std::nullopt;
    return static_cast<double>(daysFromCivil(year, month, day) + SerialOffset);
}

std::optional<DeviceDateTime> encodeTime(int hour, int minute, int second, int millisecond) {
    if (!isValidTime(hour, minute, second, millisecond)) return std::nullopt;
    long long ms = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
    return static_cast<double>(ms) / MsPerDay;
}

std::optional<DeviceDateTime> encodeDateTime(const CivilDateTime& c) {
    auto date = encodeDate(c.year, c.month, c.day);
    auto time = encodeTime(c.hour, c.minute, c.second, c.millisecond);
    if (!date || !time) return std::nullopt;
    return combine(*date, *time);
}

std::optional<CivilDateTime> decodeDateTime(DeviceDateTime value) {
    long long day = 0;
    long long ms = 0;
    if (!splitDateTime(value, day, ms)) return std::nullopt;
    CivilDateTime c;
    civilFromDays(day - SerialOffset, c.year, c.month, c.day);
    c.millisecond = static_cast<int>(ms % 1000);
    ms /= 1000;
    c.second = static_cast<int>(ms % 60);
    ms /= 60;
    c.minute = static_cast<int>(ms % 60);
    c.hour = static_cast<int>(ms / 60);
    return c;
}

int dayOfWeek(DeviceDateTime value) {
    long long day = 0;
    long long ms = 0;
    if (!splitDateTime(value, day, ms)) return 0;
    return weekdayOfDay(day);
}

std::string_view monthName(int month, bool longForm) {
    if (month < 1 || month > 12) return {};
    return longForm ? LongMonths[month - 1] : ShortMonths[month - 1];
}

std::string_view dayName(int dow, bool longForm) {
    if (dow < 1 || dow > 7) return {};
    return longForm ? LongDays[dow - 1] : ShortDays[dow - 1];
}

DeviceDateTime nowLocal() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
    int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    CivilDateTime c{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                    tm.tm_hour,        tm.tm_min,     tm.tm_sec < 60 ? tm.tm_sec : 59,
                    ms < 0 ? 0 : ms};
    return encodeDateTime(c).value_or(0);
}

// --- Formatter ----------------------------------------------------------------------------

std::string formatDateTime(std::string_view pattern, const CivilDateTime& c) {
    auto value = encodeDateTime(c);
    if (!value) return {};
    return formatDateTime(pattern, *value);
}

namespace {

// Appends `value` written by `p` to `out`; false (nothing appended) for an invalid value.
// Written straight into out's own storage: no text is built per token or per value.
bool appendWith(const Pattern& p, DeviceDateTime value, std::string& out) {
    long long day = 0;
    long long ms = 0;
    if (!splitDateTime(value, day, ms)) return false;
    // Values come in runs of the same day (readings): the calendar date once per day.
    thread_local long long lastDay = MinDay - 1;
    thread_local int year = 0, month = 0, dayOfMonth = 0;
    if (day != lastDay) {
        civilFromDays(day - SerialOffset, year, month, dayOfMonth);
        lastDay = day;
    }
    const unsigned timeOfDay = static_cast<unsigned>(ms); // below 86,400,000
    const unsigned millisecond = timeOfDay % 1000;
    const unsigned seconds = timeOfDay / 1000;
    const unsigned second = seconds % 60;
    const unsigned minute = seconds / 60 % 60;
    const unsigned hour = seconds / 3600;
    const bool pm = hour >= 12;

    // Short texts are written on the stack and appended in one copy.
    char local[64];
    const bool onStack = p.maxLength <= sizeof local;
    const std::size_t start = out.size();
    if (!onStack) out.resize(start + p.maxLength);
    char* const begin = onStack ? local : out.data() + start;
    char* w = begin;
    for (const Token& t : p.tokens) {
        switch (t.field) {
        case Field::Literal:
            w = writeText(w, t.text);
            break;
        case Field::Day:
            w = writeNumber(w, unsigned(dayOfMonth), t.width);
            break;
        case Field::DayName:
            w = writeText(w, dayName(weekdayOfDay(day), t.width == 4));
            break;
        case Field::Month:
            w = writeNumber(w, unsigned(month), t.width);
            break;
        case Field::MonthName:
            w = writeText(w, monthName(month, t.width == 4));
            break;
        case Field::Year:
            if (t.width == 2)
                w = writeNumber(w, unsigned(year % 100), 2);
            else
                w = writeNumber(w, unsigned(year), 4);
            break;
        case Field::Hour: {
            unsigned h = hour;
            if (p.twelveHour) {
                h %= 12;
                if (h == 0) h = 12;
            }
            w = writeNumber(w, h, t.width);
            break;
        }
        case Field::Minute:
            w = writeNumber(w, minute, t.width);
            break;
        case Field::Second:
            w = writeNumber(w, second, t.width);
            break;
        case Field::Milli:
            w = writeNumber(w, millisecond, t.width);
            break;
        case Field::AmPm:
            switch (t.ampm) {
            case AmPmKind::Long: // "am/pm": the pattern's own letters
                w = writeText(w, std::string_view(t.text).substr(pm ? 3 : 0, 2));
                break;
            case AmPmKind::Short: // "a/p"
                *w++ = pm ? t.text[2] : t.text[0];
                break;
            case AmPmKind::Locale:
                w = writeText(w, pm ? "PM" : "AM");
                break;
            }
            break;
        }
    }
    if (onStack)
        out.append(local, static_cast<std::size_t>(w - begin));
    else
        out.resize(start + static_cast<std::size_t>(w - begin));
    return true;
}

std::string formatWith(const Pattern& p, DeviceDateTime value) {
    std::string out;
    appendWith(p, value, out);
    return out;
}

} // namespace

std::string formatDateTime(std::string_view pattern, DeviceDateTime value) {
    return formatWith(tokenize(pattern), value);
}

// --- Parser -------------------------------------------------------------------------------

namespace {

struct Reader {
    std::string_view text;
    std::size_t pos = 0;

    bool atEnd() const { return pos >= text.size(); }

    // 1..maxDigits digits.
    std::optional<int> number(int maxDigits, int* digitsRead = nullptr) {
        int value = 0;
        int n = 0;
        while (n < maxDigits && pos < text.size() && isDigit(text[pos])) {
            value = value * 10 + (text[pos] - '0');
            ++pos;
            ++n;
        }
        if (n == 0) return std::nullopt;
        if (digitsRead) *digitsRead = n;
        return value;
    }

    // Index of the longest name matched (case-blind) from either list, or -1.
    int name(const auto& longNames, const auto& shortNames) {
        std::string_view rest = text.substr(pos);
        for (std::size_t i = 0; i < longNames.size(); ++i)
            if (startsWithNoCase(rest, longNames[i])) {
                pos += longNames[i].size();
                return static_cast<int>(i);
            }
        for (std::size_t i = 0; i < shortNames.size(); ++i)
            if (startsWithNoCase(rest, shortNames[i])) {
                pos += shortNames[i].size();
                return static_cast<int>(i);
            }
        return -1;
    }

    bool literal(std::string_view lit) {
        std::size_t i = 0;
        while (i < lit.size()) {
            if (isBlank(lit[i])) {
                while (i < lit.size() && isBlank(lit[i]))
                    ++i;
                if (atEnd() || !isBlank(text[pos])) return false;
                while (!atEnd() && isBlank(text[pos]))
                    ++pos;
                continue;
            }
            if (atEnd() || lower(text[pos]) != lower(lit[i])) return false;
            ++pos;
            ++i;
        }
        return true;
    }
};

int twoDigitYear(int yy) {
    return yy < 50 ? 2000 + yy : 1900 + yy;
}

std::optional<DeviceDateTime> parseWith(const Pattern& p, std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);

    Reader r{text};
    std::optional<int> year, month, day;
    int hour = 0, minute = 0, second = 0, milli = 0;
    bool sawHour = false;
    std::optional<bool> pm;

    for (const Token& t : p.tokens) {
        switch (t.field) {
        case Field::Literal:
            if (!r.literal(t.text)) return std::nullopt;
            break;
        case Field::Day:
            day = r.number(2);
            if (!day) return std::nullopt;
            break;
        case Field::DayName:
            if (r.name(LongDays, ShortDays) < 0) return std::nullopt;
            break;
        case Field::Month:
            month = r.number(2);
            if (!month) return std::nullopt;
            break;
        case Field::MonthName: {
            int index = r.name(LongMonths, ShortMonths);
            if (index < 0) return std::nullopt;
            month = index + 1;
            break;
        }
        case Field::Year: {
            int digits = 0;
            year = r.number(t.width, &digits);
            if (!year) return std::nullopt;
            if (digits <= 2) year = twoDigitYear(*year);
            break;
        }
        case Field::Hour: {
            auto v = r.number(2);
            if (!v) return std::nullopt;
            hour = *v;
            sawHour = true;
            break;
        }
        case Field::Minute: {
            auto v = r.number(2);
            if (!v) return std::nullopt;
            minute = *v;
            break;
        }
        case Field::Second: {
            auto v = r.number(2);
            if (!v) return std::nullopt;
            second = *v;
            break;
        }
        case Field::Milli: {
            int digits = 0;
            auto v = r.number(3, &digits);
            if (!v) return std::nullopt;
            // "zzz" is always three digits; a shorter "z" text is the plain number.
            milli = *v;
            break;
        }
        case Field::AmPm: {
            std::string_view rest = r.text.substr(r.pos);
            if (t.ampm == AmPmKind::Short) {
                if (rest.empty()) return std::nullopt;
                char c = lower(rest[0]);
                if (c != 'a' && c != 'p') return std::nullopt;
                pm = c == 'p';
                r.pos += 1;
            } else {
                if (startsWithNoCase(rest, "am"))
                    pm = false;
                else if (startsWithNoCase(rest, "pm"))
                    pm = true;
                else
                    return std::nullopt;
                r.pos += 2;
            }
            break;
        }
        }
    }
    if (!r.atEnd()) return std::nullopt;

    if (p.twelveHour && sawHour) {
        if (hour < 1 || hour > 12) return std::nullopt;
        hour %= 12;
        if (pm.value_or(false)) hour += 12;
    }
    auto time = encodeTime(hour, minute, second, milli);
    if (!time) return std::nullopt;
    if (!year && !month && !day) return *time;
    if (!year) return std::nullopt;
    auto date = encodeDate(*year, month.value_or(1), day.value_or(1));
    if (!date) return std::nullopt;
    return combine(*date, *time);
}

} // namespace

std::optional<DeviceDateTime> parseDateTime(std::string_view text, std::string_view pattern) {
    return parseWith(tokenize(pattern), text);
}

// --- Compiled pattern ---------------------------------------------------------------------

struct DateTimePattern::Compiled {
    Pattern pattern;
};

DateTimePattern::DateTimePattern(std::string_view pattern)
    : compiled_(std::make_shared<const Compiled>(Compiled{tokenize(pattern)})) {}

std::string DateTimePattern::format(DeviceDateTime value) const {
    return formatWith(compiled_->pattern, value);
}

bool DateTimePattern::appendTo(std::string& out, DeviceDateTime value) const {
    return appendWith(compiled_->pattern, value, out);
}

std::optional<DeviceDateTime> DateTimePattern::parse(std::string_view text) const {
    return parseWith(compiled_->pattern, text);
}

DeviceDateTime fromUnixSeconds(double seconds) {
    return seconds / 86400.0 + static_cast<double>(SerialOffset);
}

double toUnixSeconds(DeviceDateTime value) {
    return (value - static_cast<double>(SerialOffset)) * 86400.0;
}

std::optional<int> zoneOffsetAtUtc(DeviceDateTime utc) {
    if (!isValidDateTime(utc)) return std::nullopt;
    const auto t = static_cast<std::time_t>(std::floor(toUnixSeconds(utc) + 0.0005));
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return std::nullopt;
    return static_cast<int>(tm.tm_gmtoff / 60);
}

std::optional<int> zoneOffsetAtLocal(DeviceDateTime local) {
    const auto c = decodeDateTime(local);
    if (!c) return std::nullopt;
    // Taken as UTC, the local time is later than the instant it names by the zone's offset:
    // the offset in force an offset earlier is the one that names it (tried for the offsets
    // before and after a change of the clocks, the earlier instant first).
    const std::optional<int> guess = zoneOffsetAtUtc(local);
    if (!guess) return std::nullopt;
    std::optional<int> found;
    for (const int hours : {-1, 0, 1}) {
        const auto at = zoneOffsetAtUtc(local - (*guess + hours * 60) / 1440.0);
        if (!at) continue;
        if (const auto back = zoneOffsetAtUtc(local - *at / 1440.0); back && *back == *at) {
            if (!found || *at > *found) found = *at; // the larger offset: the earlier instant
        }
    }
    return found ? found : guess;
}

bool appendIsoDateTime(std::string& out, DeviceDateTime value, std::optional<int> offsetMinutes) {
    static const DateTimePattern pattern("yyyy-mm-dd'T'hh:nn:ss");
    if (!pattern.appendTo(out, value)) return false;
    if (!offsetMinutes) {
        out += 'Z';
        return true;
    }
    const int m = *offsetMinutes < 0 ? -*offsetMinutes : *offsetMinutes;
    char text[8];
    std::snprintf(text, sizeof text, "%c%02d:%02d", *offsetMinutes < 0 ? '-' : '+', m / 60 % 100,
                  m % 60);
    out += text;
    return true;
}

} // namespace fw
