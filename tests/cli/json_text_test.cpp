// The command line's JSON writer must always produce valid JSON, whatever text it is given.

#include "cli/json_text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fw::cli {
namespace {

TEST(JsonText, EscapesWhatJsonRequires) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", R"("plain")"},
        {"a\"b\\c", R"("a\"b\\c")"},
        {"line\nfeed\r\ttab", R"("line\nfeed\r\ttab")"},
        {std::string("nul\0bell\x07", 9), R"("nul\u0000bell\u0007")"},
        {"\x7f", R"("\u007f")"},
        {"caf\xC3\xA9 \xE2\x82\xAC", "\"caf\xC3\xA9 \xE2\x82\xAC\""}, // valid UTF-8 kept
        {"bad\xFF\xC3", R"("bad\ufffd\ufffd")"},                      // invalid bytes replaced
        {"\xC0\xAF", R"("\ufffd\ufffd")"},                            // overlong form
        {"\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},                  // surrogate
    };
    for (const auto& [in, want] : cases) {
        const std::string got = jsonString(in);
        EXPECT_EQ(got, want);
        EXPECT_TRUE(nlohmann::json::accept(got)) << got;
    }
}

TEST(JsonText, ObjectKeepsFieldOrderAndTypes) {
    const std::string s = JsonObject()
                              .text("name", "x\"y")
                              .number("n", -42)
                              .boolean("ok", true)
                              .raw("a", "[1,2]")
                              .str();
    EXPECT_EQ(s, R"({"name":"x\"y","n":-42,"ok":true,"a":[1,2]})");
    const auto j = nlohmann::json::parse(s);
    EXPECT_EQ(j["name"], "x\"y");
    EXPECT_EQ(JsonObject().str(), "{}");
}

} // namespace
} // namespace fw::cli
