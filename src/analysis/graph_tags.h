#pragma once
// The user's tags on the log graph: up to 40; placing a 41st (or later) replaces the 40th.

#include <array>
#include <span>
#include <string>

namespace fw {

struct GraphTag {
    double x = 0; // date-time of the tag (days)
    double y = 0; // value in the display unit
    std::string caption;
    int fontSize = 0;               // negative: size in points as the font dialog gives it
    unsigned fontColour = 0x0000FF; // 0x00BBGGRR
    std::string fontName = "Arial";
    int position = 0;
    int tagType = 1; // 1: a user tag
};

class GraphTags {
public:
    static constexpr int MaxTags = 40;

    // Adds a tag; when the list is full it replaces the last one.
    void add(GraphTag tag) {
        if (count_ < MaxTags) ++count_;
        tags_[static_cast<std::size_t>(count_ - 1)] = std::move(tag);
    }
    void clear() { count_ = 0; }
    int count() const { return count_; }
    std::span<const GraphTag> tags() const {
        return {tags_.data(), static_cast<std::size_t>(count_)};
    }

private:
    std::array<GraphTag, MaxTags> tags_{};
    int count_ = 0;
};

} // namespace fw
