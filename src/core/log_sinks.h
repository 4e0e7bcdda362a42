#pragma once
// Sinks for the log (log.h): the in-memory ring the desktop program keeps for bug reports and
// a text stream (frostwick-cli's standard error). Both write each record as formatLine does.

#include "core/log.h"

#include <iosfwd>
#include <mutex>
#include <string>
#include <vector>

namespace fw::log {

// Keeps the newest `capacity` bytes of log text in a fixed buffer (nothing is allocated per
// line). text() returns whole lines only: the oldest line, partly overwritten, is left out.
class RingSink final : public Sink {
public:
    static constexpr size_t DefaultCapacity = 512 * 1024;

    explicit RingSink(size_t capacity = DefaultCapacity);

    void write(const Record& record) override;
    // Appends text as it is (whole lines end in '\n').
    void append(std::string_view text);

    // The newest whole lines, oldest first; at most capacity() bytes.
    std::string text() const;
    size_t capacity() const { return buffer_.size(); }
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<char> buffer_;
    size_t next_ = 0;        // where the next byte goes
    bool wrapped_ = false;   // the buffer has been filled once
    bool startsLine_ = true; // wrapped: the oldest byte kept begins a line
};

// Writes every record as a line to a stream and flushes it.
class StreamSink final : public Sink {
public:
    explicit StreamSink(std::ostream& to) : to_(to) {}
    void write(const Record& record) override;

private:
    std::ostream& to_;
};

} // namespace fw::log
