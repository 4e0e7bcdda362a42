/*
 * Keeps one sink and a level per tag in a State built on first use and guarded by one mutex. It
 * mirrors them into the atomic thresholds that the inline enabled() reads without locking. Every
 * change to the sink or a level goes through publishThresholds, so a tag's threshold is its level
 * while a sink is set and zero otherwise. write() and writef() check enabled() first, stamp the
 * record with the log clock, then call the sink under the mutex. ScopedSink saves the sink and
 * levels and puts them back when it is destroyed.
 */
#include "core/log.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace fw::log {

namespace detail {
std::atomic<uint8_t> thresholds[TagCount] = {};
} // namespace detail

namespace {

using Clock = std::chrono::steady_clock;

struct State {
    std::mutex mutex; // guards everything below and serialises calls into the sink
    std::shared_ptr<Sink> sink;
    Level levels[TagCount] = {};
    // Holds a raw tick count in an atomic, so elapsedMicros() and restartClock() never take the
    // mutex; it is set when state() first builds State.
    std::atomic<int64_t> start{Clock::now().time_since_epoch().count()};
};

State& state() {
    static State s;
    return s;
}

// With the mutex held.
void publishThresholds(State& s) {
    // Levels stay in s.levels while no sink is set, so installing a sink later brings back the
    // thresholds chosen before it.
    for (int i = 0; i < TagCount; ++i)
        detail::thresholds[i].store(s.sink ? static_cast<uint8_t>(s.levels[i]) : 0,
                                    std::memory_order_relaxed);
}

} // namespace

std::string_view tagName(Tag tag) {
    switch (tag) {
    case Tag::OneWire:
        return "onewire";
    case Tag::Wire:
        return "wire";
    case Tag::Reader:
        return "reader";
    case Tag::Sim:
        return "sim";
    case Tag::Cli:
        return "cli";
    case Tag::App:
        return "app";
    case Tag::Store:
        return "store";
    case Tag::Mail:
        return "mail";
    }
    // Reached only for a value outside the enumerators, such as one cast from an out-of-range
    // number.
    return "?";
}

std::string_view levelName(Level level) {
    switch (level) {
    case Level::Off:
        return "off";
    case Level::Error:
        return "error";
    case Level::Warning:
        return "warning";
    case Level::Info:
        return "info";
    case Level::Verbose:
        return "verbose";
    case Level::Trace:
        return "trace";
    }
    return "?";
}

void setSink(std::shared_ptr<Sink> sink) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.sink = std::move(sink);
    publishThresholds(s);
}

std::shared_ptr<Sink> sink() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.sink;
}

void setLevel(Tag tag, Level level) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.levels[static_cast<int>(tag)] = level;
    publishThresholds(s);
}

void setLevel(Level level) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    for (Level& l : s.levels)
        l = level;
    publishThresholds(s);
}

Level level(Tag tag) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.levels[static_cast<int>(tag)];
}

int64_t elapsedMicros() {
    const Clock::duration since(Clock::now().time_since_epoch().count() -
                                state().start.load(std::memory_order_relaxed));
    return std::chrono::duration_cast<std::chrono::microseconds>(since).count();
}

void restartClock() {
    state().start.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
}

void write(Tag tag, Level level, std::string_view text) {
    if (!enabled(tag, level)) return;
    // The time is taken before waiting for the mutex, so it marks the call rather than the
    // delivery; text is borrowed and lives only until the sink's write returns.
    const Record record{tag, level, elapsedMicros(), text};
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Rechecked under the lock, because the sink may have been cleared after enabled() read the
    // old threshold.
    if (s.sink) s.sink->write(record);
}

void writef(Tag tag, Level level, const char* format, ...) {
    if (!enabled(tag, level)) return;
    char small[256];
    va_list args;
    va_start(args, format);
    va_list again;
    // vsnprintf consumes the va_list, so a copy is kept for a second pass.
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return;
    }
    if (static_cast<size_t>(n) < sizeof small) {
        va_end(again);
        write(tag, level, std::string_view(small, static_cast<size_t>(n)));
        return;
    }
    // Example: a 300-character message gives n = 300, too big for small; big gets 301 bytes so
    // vsnprintf has room for its terminator, and resize then drops it.
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), format, again);
    va_end(again);
    big.resize(static_cast<size_t>(n));
    write(tag, level, big);
}

std::string formatLine(const Record& record) {
    char head[48];
    // A negative time prints as zero; 12345 us prints as "     12.345 ms  " followed by the tag
    // padded to eight columns.
    const int64_t us = record.micros < 0 ? 0 : record.micros;
    const std::string_view tag = tagName(record.tag);
    const int n = std::snprintf(
        head, sizeof head, "%7lld.%03lld ms  %-8.*s ", static_cast<long long>(us / 1000),
        static_cast<long long>(us % 1000), static_cast<int>(tag.size()), tag.data());
    std::string line;
    line.reserve(static_cast<size_t>(n) + record.text.size() + 1);
    line.append(head, static_cast<size_t>(n));
    line.append(record.text);
    line.push_back('\n');
    return line;
}

ScopedSink::ScopedSink(std::shared_ptr<Sink> sink) : previous_(log::sink()) {
    for (int i = 0; i < TagCount; ++i)
        levels_[i] = level(static_cast<Tag>(i));
    setSink(std::move(sink));
    // Records made under this sink count from zero, and the destructor does not put the clock
    // back.
    restartClock();
}

ScopedSink::~ScopedSink() {
    // The previous sink goes back first; each setLevel then republishes its tag's threshold.
    setSink(previous_);
    for (int i = 0; i < TagCount; ++i)
        setLevel(static_cast<Tag>(i), levels_[i]);
}

} // namespace fw::log
