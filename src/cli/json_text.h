#pragma once
// Just enough JSON writing for the command line's --json output: one flat object per line,
// strings escaped properly (quotes, backslashes, control characters; bytes that are not
// valid UTF-8 become U+FFFD so the output is always valid JSON).

#include <cstdint>
#include <string>
#include <string_view>

namespace fw::cli {

// The JSON string literal for text, quotes included.
std::string jsonString(std::string_view text);

class JsonObject {
public:
    JsonObject& text(std::string_view name, std::string_view value);
    JsonObject& number(std::string_view name, long long value);
    JsonObject& boolean(std::string_view name, bool value);
    // Inserts already formatted JSON (a nested object or array).
    JsonObject& raw(std::string_view name, std::string_view json);

    // "{...}" without a line break.
    std::string str() const { return "{" + body_ + "}"; }

private:
    void key(std::string_view name);
    std::string body_;
};

// "[...]": values in order, each a string or already formatted JSON (an object, a number).
class JsonArray {
public:
    JsonArray& text(std::string_view value);
    JsonArray& raw(std::string_view json);
    std::string str() const { return "[" + body_ + "]"; }

private:
    std::string body_;
};

} // namespace fw::cli
