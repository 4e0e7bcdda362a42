// The log: a record reaches the sink only when a sink is installed and its tag's level lets it
// through; lines carry the time, the tag and the text; the ring keeps the newest whole lines
// within its capacity; records logged from several threads at once arrive whole.
#include "core/log.h"
#include "core/log_sinks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>
#include <vector>

namespace fw::log {
namespace {

// Keeps its own copy of each record's text so it can be checked after the call.
struct Captured {
    Tag tag;
    Level level;
    std::string text;
};

// Collects records in arrival order without locking, so it is fed only from the test's own thread.
struct CaptureSink : Sink {
    std::vector<Captured> records;
    void write(const Record& r) override {
        records.push_back({r.tag, r.level, std::string(r.text)});
    }
};

TEST(Log, ARecordReachesTheSinkOnlyWhenItsTagsLevelLetsItThrough) {
    auto capture = std::make_shared<CaptureSink>();
    ScopedSink scope(capture);
    setLevel(Level::Info);
    setLevel(Tag::Wire, Level::Trace);
    // The global level is Info. Wire is raised to Trace and Sim is switched off. Tags without
    // their own setting, such as Reader and OneWire, follow Info.
    setLevel(Tag::Sim, Level::Off);

    struct Case {
        Tag tag;
        Level level;
        bool passes;
    };
    const Case cases[] = {
        {Tag::Reader, Level::Error, true},    {Tag::Reader, Level::Info, true},
        {Tag::Reader, Level::Verbose, false}, {Tag::Reader, Level::Trace, false},
        {Tag::Wire, Level::Trace, true},      {Tag::Sim, Level::Error, false},
        {Tag::App, Level::Warning, true},     {Tag::OneWire, Level::Verbose, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(tagName(c.tag)) + " " + std::string(levelName(c.level)));
        capture->records.clear();
        EXPECT_EQ(enabled(c.tag, c.level), c.passes);
        int formatted = 0;
        // The comma expression counts how often the text argument is evaluated.
        FW_LOG(c.tag, c.level, (++formatted, std::string("via macro")));
        writef(c.tag, c.level, "via %s %d", "writef", 7);
        write(c.tag, c.level, "direct");
        // The macro builds its text only when the record passes.
        EXPECT_EQ(formatted, c.passes ? 1 : 0);
        ASSERT_EQ(capture->records.size(), c.passes ? 3u : 0u);
        if (c.passes) {
            EXPECT_EQ(capture->records[0].text, "via macro");
            EXPECT_EQ(capture->records[1].text, "via writef 7");
            EXPECT_EQ(capture->records[2].text, "direct");
            EXPECT_EQ(capture->records[2].tag, c.tag);
            EXPECT_EQ(capture->records[2].level, c.level);
        }
    }
    // A long printf-style text is not cut.
    capture->records.clear();
    const std::string longText(1000, 'x');
    // A 1000-character argument plus "|" must arrive whole through the printf-style path.
    writef(Tag::Wire, Level::Trace, "%s|", longText.c_str());
    ASSERT_EQ(capture->records.size(), 1u);
    EXPECT_EQ(capture->records[0].text, longText + "|");
}

TEST(Log, WithoutASinkNothingIsEnabledAndTheScopeRestoresWhatWasThere) {
    ASSERT_EQ(sink(), nullptr);
    setLevel(Level::Trace);
    // Even at Trace, nothing is enabled while no sink is installed.
    EXPECT_FALSE(enabled(Tag::Wire, Level::Error)); // levels set, but no sink
    {
        auto outer = std::make_shared<CaptureSink>();
        ScopedSink a(outer);
        EXPECT_TRUE(enabled(Tag::Wire, Level::Trace));
        {
            ScopedSink b(std::make_shared<CaptureSink>());
            setLevel(Level::Off);
            EXPECT_FALSE(enabled(Tag::App, Level::Error));
        }
        // Leaving the inner scope puts the outer sink back.
        EXPECT_EQ(sink(), outer);
        EXPECT_TRUE(enabled(Tag::Wire, Level::Trace));
    }
    EXPECT_EQ(sink(), nullptr);
    EXPECT_FALSE(enabled(Tag::Wire, Level::Error));
    // Leaves the global level at Off for the tests that follow.
    setLevel(Level::Off);
}

// Time is microseconds shown as milliseconds with three decimals, right-aligned to 11 characters.
// For example, 12345 becomes "     12.345". The tag is padded to 9 characters and a negative time
// prints as 0.000.
TEST(Log, LineShowsMillisecondsToTheMicrosecondTheTagAndTheText) {
    struct Case {
        Record record;
        std::string line;
    };
    const Case cases[] = {
        {{Tag::Wire, Level::Trace, 0, "sent reset"}, "      0.000 ms  wire     sent reset\n"},
        {{Tag::Reader, Level::Info, 12345, "Opening Port."},
         "     12.345 ms  reader   Opening Port.\n"},
        {{Tag::OneWire, Level::Verbose, 3600000001, "port 7/0 opened"},
         "3600000.001 ms  onewire  port 7/0 opened\n"},
        {{Tag::Cli, Level::Info, -5, ""}, "      0.000 ms  cli      \n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatLine(c.record), c.line);
}

// The log clock counts from its (re)start: what it reads lies between the steady time that
// passed strictly after the restart and the time from just before it.
TEST(Log, TimeRunsFromTheStartOfTheTrace) {
    using std::chrono::duration_cast;
    using std::chrono::microseconds;
    using std::chrono::steady_clock;
    const auto beforeRestart = steady_clock::now();
    restartClock();
    const auto afterRestart = steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const auto beforeRead = steady_clock::now();
    const int64_t read = elapsedMicros();
    const auto afterRead = steady_clock::now();
    // The read must fall between the gap measured strictly inside the restart-to-read window and
    // the gap measured around it. The 2 ms sleep also sets the floor of 2000.
    EXPECT_GE(read, duration_cast<microseconds>(beforeRead - afterRestart).count());
    EXPECT_LE(read, duration_cast<microseconds>(afterRead - beforeRestart).count());
    EXPECT_GE(read, 2000);
}

TEST(RingSink, KeepsTheNewestWholeLinesWithinItsCapacity) {
    struct Case {
        const char* name;
        size_t capacity;
        std::vector<std::string> appended;
        std::string kept;
    };
    // The ring drops a line that was cut at the front. For example, with capacity 10, "cc\n"
    // overwrites part of "aaaa\n", so only "bbbb\ncc\n" remains. A text longer than the ring keeps
    // its last 8 bytes "ghij\nkl\n" minus the cut line. A line longer than the ring leaves
    // nothing.
    const Case cases[] = {
        {"room for all", 64, {"one\n", "two\n"}, "one\ntwo\n"},
        {"oldest line cut: left out", 10, {"aaaa\n", "bbbb\n", "cc\n"}, "bbbb\ncc\n"},
        {"old lines end exactly where the buffer wraps",
         10,
         {"aaaa\n", "bbbb\n", "cccc\n"},
         "bbbb\ncccc\n"},
        {"wrapped many times",
         12,
         {"1\n", "22\n", "333\n", "4444\n", "55555\n", "666666\n"},
         "666666\n"},
        {"one text longer than the ring", 8, {"x\n", "abcdefghij\nkl\n"}, "kl\n"},
        {"a text exactly the ring's size after a line", 8, {"x\n", "1234567\n"}, "1234567\n"},
        {"newest line longer than the ring", 6, {"ab\n", "0123456789\n"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RingSink ring(c.capacity);
        for (const std::string& text : c.appended)
            ring.append(text);
        EXPECT_EQ(ring.text(), c.kept);
        EXPECT_LE(ring.text().size(), ring.capacity());
        ring.clear();
        EXPECT_EQ(ring.text(), "");
    }
}

TEST(RingSink, RecordsFromManyThreadsArriveAsWholeLines) {
    // 1 MiB holds all 8000 lines, so nothing is dropped and the count can be checked.
    auto ring = std::make_shared<RingSink>(1 << 20);
    ScopedSink scope(ring);
    setLevel(Level::Trace);
    constexpr int Threads = 4, PerThread = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < PerThread; ++i)
                writef(Tag::Wire, Level::Trace, "thread %d record %d end", t, i);
        });
    for (auto& th : threads)
        th.join();
    std::istringstream in(ring->text());
    std::vector<int> next(Threads, 0);
    int lines = 0;
    for (std::string line; std::getline(in, line); ++lines) {
        int t = -1, i = -1;
        // The time column's width varies, so the line is matched from the tag onward.
        const auto at = line.find("wire     thread ");
        ASSERT_NE(at, std::string::npos) << line;
        ASSERT_EQ(std::sscanf(line.c_str() + at, "wire     thread %d record %d end", &t, &i), 2)
            << line;
        // A line ending in " end" shows that no record was cut or mixed with another.
        ASSERT_TRUE(line.ends_with(" end")) << line;
        ASSERT_GE(t, 0);
        ASSERT_LT(t, Threads);
        EXPECT_EQ(i, next[t]++); // each thread's records in its order
    }
    EXPECT_EQ(lines, Threads * PerThread);
}

} // namespace
} // namespace fw::log
