/*
 * Stores log text in a fixed circular buffer. next_ is the write position, wrapped_ marks a buffer
 * whose oldest byte sits at next_, and startsLine_ records whether that oldest byte begins a line,
 * so text() can drop a partial first line. The sink has its own mutex because append() can be
 * called directly, outside the log's serialised sink calls.
 */
#include "core/log_sinks.h"

#include <algorithm>
#include <cstring>
#include <ostream>

namespace fw::log {

// At least one byte, so the modulo arithmetic below never divides by zero.
RingSink::RingSink(size_t capacity) : buffer_(std::max<size_t>(capacity, 1)) {}

void RingSink::write(const Record& record) {
    append(formatLine(record));
}

void RingSink::append(std::string_view text) {
    if (text.empty()) return;
    std::lock_guard lock(mutex_);
    const size_t size = buffer_.size();
    const bool empty = !wrapped_ && next_ == 0;
    if (text.size() >= size) { // only the tail fits
        // Example with capacity 4 and "ab\ncdef": before is the '\n' at index 2, so the kept tail
        // "cdef" begins a line.
        const char before = text.size() > size ? text[text.size() - size - 1]
                            : empty            ? '\n'
                                               : buffer_[(next_ + size - 1) % size];
        text.remove_prefix(text.size() - size);
        std::memcpy(buffer_.data(), text.data(), size);
        next_ = 0;
        wrapped_ = true;
        startsLine_ = before == '\n';
        return;
    }
    const size_t after = (next_ + text.size()) % size;
    if (wrapped_ || next_ + text.size() >= size) {
        // The byte just before the oldest one kept is overwritten now: remember whether the
        // oldest kept byte begins a line.
        const size_t before = (after + size - 1) % size;
        // Read before the copy below overwrites it. When the first fill ends exactly at the buffer
        // end, startsLine_ stays true, because byte 0 is the first byte ever written.
        if (wrapped_ || before < next_) startsLine_ = buffer_[before] == '\n';
        wrapped_ = true;
    }
    const size_t first = std::min(text.size(), size - next_);
    std::memcpy(buffer_.data() + next_, text.data(), first);
    std::memcpy(buffer_.data(), text.data() + first, text.size() - first);
    next_ = after;
}

std::string RingSink::text() const {
    std::lock_guard lock(mutex_);
    if (!wrapped_) return std::string(buffer_.data(), next_);
    std::string all;
    all.reserve(buffer_.size());
    all.append(buffer_.data() + next_, buffer_.size() - next_);
    all.append(buffer_.data(), next_);
    if (startsLine_) return all;
    // The oldest line lost its beginning: start after its end.
    const auto end = all.find('\n');
    // There is no line break at all, so no whole line is left and nothing is returned.
    if (end == std::string::npos) return {};
    all.erase(0, end + 1);
    return all;
}

void RingSink::clear() {
    std::lock_guard lock(mutex_);
    next_ = 0;
    wrapped_ = false;
    startsLine_ = true;
}

void StreamSink::write(const Record& record) {
    to_ << formatLine(record) << std::flush;
}

} // namespace fw::log
