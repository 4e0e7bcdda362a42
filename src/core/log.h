#pragma once
// The program's log: lines tagged with the module that wrote them and a level, handed to one
// sink the program installs (the desktop program's in-memory ring, frostwick-cli's standard
// error). With no sink installed nothing is done.
//
// Cost when off: FW_LOG and enabled() are an inline relaxed load of one atomic byte per tag
// compared with the level; the message is neither formatted nor built unless the sink wants
// it. A tag's threshold is its level while a sink is installed, and "off" otherwise.
//
// Threads: any thread may log. Calls into the sink are serialised (one at a time, whatever
// thread logs), and once setSink() returns the previous sink is no longer being called. A
// sink must not log itself.
//
// Time: every record carries the microseconds since the log clock started: at the first use
// of the log (program start-up, where the sink is installed), or at restartClock().

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace fw::log {

// One tag per module.
enum class Tag : uint8_t {
    OneWire, // the 1-Wire layer: sessions opened and closed
    Wire,    // every exchange with the adapter (the wire trace)
    Reader,  // the reader engine's status channel
    Sim,     // the simulated network
    Cli,     // frostwick-cli
    App,     // the desktop program
    Store,   // the results database
    Mail,    // sending results by e-mail
};
inline constexpr int TagCount = 8;

enum class Level : uint8_t {
    Off = 0,
    Error,
    Warning,
    Info,    // what a user follows: status lines, files written
    Verbose, // what a support request needs: sessions, ports
    Trace,   // every exchange on the wire
};

// "onewire", "wire", "reader", "sim", "cli", "app", "store", "mail".
std::string_view tagName(Tag tag);
std::string_view levelName(Level level);

struct Record {
    Tag tag = Tag::App;
    Level level = Level::Info;
    int64_t micros = 0; // since the log clock started
    std::string_view text;
};

class Sink {
public:
    virtual ~Sink() = default;
    virtual void write(const Record& record) = 0;
};

namespace detail {
extern std::atomic<uint8_t> thresholds[TagCount];
} // namespace detail

// True when a record of `level` for `tag` would reach a sink.
inline bool enabled(Tag tag, Level level) {
    return static_cast<uint8_t>(level) <=
           detail::thresholds[static_cast<int>(tag)].load(std::memory_order_relaxed);
}

// The sink (null: none, nothing is logged).
void setSink(std::shared_ptr<Sink> sink);
std::shared_ptr<Sink> sink();

// The most detailed level written for a tag (all tags: the overload without one). Every tag
// starts at Off.
void setLevel(Tag tag, Level level);
void setLevel(Level level);
Level level(Tag tag);

// Microseconds since the log clock started.
int64_t elapsedMicros();
void restartClock();

// Hands the record to the sink (when there is one and the level is enabled).
void write(Tag tag, Level level, std::string_view text);
// printf-style; formatted only when enabled.
void writef(Tag tag, Level level, const char* format, ...) __attribute__((format(printf, 3, 4)));

// One record as a line of text, with its newline:
//   "     12.345 ms  wire     sent byte CC\n"
// (milliseconds since the clock started with microsecond resolution, the tag, the text).
std::string formatLine(const Record& record);

// Installs a sink for its lifetime, then puts back the sink and the levels that were there
// before (frostwick-cli's --verbose/--trace, tests); levels set meanwhile are undone too.
class ScopedSink {
public:
    explicit ScopedSink(std::shared_ptr<Sink> sink);
    ~ScopedSink();
    ScopedSink(const ScopedSink&) = delete;
    ScopedSink& operator=(const ScopedSink&) = delete;

private:
    std::shared_ptr<Sink> previous_;
    Level levels_[TagCount];
};

} // namespace fw::log

// Logs `text` (a string or string_view expression, not evaluated when off).
#define FW_LOG(tag, level, text)                                                                   \
    do {                                                                                           \
        if (::fw::log::enabled(tag, level)) ::fw::log::write(tag, level, text);                    \
    } while (0)
