// The wire trace: each exchange of a short scripted conversation with a simulated logger (and
// with an adapter that does not answer) gives the lines of the table, in order and timed; the
// port provider wraps the links it opens only while the trace is on.
#include "core/log.h"
#include "onewire/ds2480b_link.h"
#include "onewire/one_wire_session.h"
#include "onewire/port_provider.h"
#include "onewire/tracing_link.h"
#include "sim/sim_network.h"
#include "sim/sim_port.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace fw::onewire {
namespace {

// Sink that keeps only Wire-tagged records. It stores the whole record, for the timestamp check,
// and the text on its own, for comparing lines.
struct CaptureSink : log::Sink {
    std::vector<log::Record> records;
    std::vector<std::string> texts;
    void write(const log::Record& r) override {
        if (r.tag != log::Tag::Wire) return;
        records.push_back(r);
        texts.emplace_back(r.text);
    }
};

// Each byte becomes a space and two uppercase hex digits, so "recv block" + `hex(...)` needs no
// extra separator. The buffer holds those three characters plus the terminating NUL.
std::string hex(std::span<const uint8_t> bytes) {
    std::string s;
    char b[4];
    for (uint8_t x : bytes) {
        std::snprintf(b, sizeof b, " %02X", x);
        s += b;
    }
    return s;
}

struct Step {
    const char* name;
    std::function<void(Link&)> run;
    std::vector<std::string> lines;
};

class TracingLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Everything but the Wire tag is silenced and Wire is set to Trace, so the sink sees only
        // trace lines.
        log::setLevel(log::Level::Off);
        log::setLevel(log::Tag::Wire, log::Level::Trace);
    }

    // Runs each step on `link` and checks the lines it gave.
    void expectLines(Link& link, const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            // Cleared before each step, so each step is checked only against the lines it produced
            // itself.
            capture_->texts.clear();
            step.run(link);
            EXPECT_EQ(capture_->texts, step.lines);
        }
    }

    // Declared before `scope_`, because members are initialised in declaration order and the
    // scoped sink is built from `capture_`.
    std::shared_ptr<CaptureSink> capture_ = std::make_shared<CaptureSink>();
    log::ScopedSink scope_{capture_};
};

TEST_F(TracingLinkTest, ScriptedExchangeWithALogger) {
    sim::SimNetwork net(0.0);
    const sim::SimLogger* logger = net.addLogger(sim::Model::DS1921G);
    const std::string rom = hex(logger->rom());
    // With one device, the first triplet's id bit is bit 0 of the ROM's first byte, the complement
    // bit is its opposite, and the chosen direction follows the id bit.
    const std::string firstBit = (logger->rom()[0] & 1) ? "1" : "0";
    const std::string otherBit = (logger->rom()[0] & 1) ? "0" : "1";
    TracingLink link(net.makeLink());
    std::array<uint8_t, 8> buf{};
    expectLines(
        link,
        {
            {"reset",
             [](Link& l) { EXPECT_EQ(l.reset(), ResetResult::Presence); },
             {"sent reset", "recv reset presence"}},
            {"byte: read ROM",
             [](Link& l) { EXPECT_EQ(l.touchByte(0x33), 0x33); },
             {"sent byte 33", "recv byte 33"}},
            {"block: the ROM read back",
             [&](Link& l) {
                 // Sending 0xFF bytes after the read-ROM command brings back the eight ROM bytes.
                 buf.fill(0xFF);
                 EXPECT_EQ(l.block(buf), 8);
             },
             {"sent block FF FF FF FF FF FF FF FF", "recv block" + rom}},
            {"search: reset, F0, first triplet",
             [](Link& l) {
                 l.reset();
                 l.touchByte(0xF0);
                 EXPECT_TRUE(l.triplet(true).ok);
             },
             {"sent reset", "recv reset presence", "sent byte F0", "recv byte F0", "sent triplet 1",
              "recv triplet id " + firstBit + " cmp " + otherBit + " dir " + firstBit}},
            {"speed",
             [](Link& l) { EXPECT_TRUE(l.setSpeed(Speed::Overdrive)); },
             {"sent speed overdrive", "recv speed overdrive"}},
        });
    // Sent before received, the time never running backwards.
    for (size_t i = 1; i < capture_->records.size(); ++i)
        EXPECT_GE(capture_->records[i].micros, capture_->records[i - 1].micros);
}

TEST_F(TracingLinkTest, EmptyBusShortBlockAndSilentAdapter) {
    sim::SimNetwork net(0.0);
    // Every block comes back short. The four-byte block below returns only 2.
    net.faults().shortBlockEvery = 1;
    TracingLink empty(net.makeLink());
    std::array<uint8_t, 4> four{0xCC, 0x44, 0xFF, 0xFF};
    expectLines(
        empty,
        {
            {"reset", [](Link& l) { l.reset(); }, {"sent reset", "recv reset no presence"}},
            {"bit", [](Link& l) { EXPECT_EQ(l.touchBit(true), 1); }, {"sent bit 1", "recv bit 1"}},
            {"triplet, nobody answers",
             [](Link& l) { l.triplet(false); },
             {"sent triplet 0", "recv triplet id 1 cmp 1 dir 0"}},
            {"short block",
             [&](Link& l) { EXPECT_EQ(l.block(four), 2); },
             {"sent block CC 44 FF FF", "recv block CC 44 (2 of 4, failed)"}},
        });

    // A serial adapter whose device is not open fails every exchange.
    TracingLink silent(std::make_unique<Ds2480bLink>());
    std::array<uint8_t, 2> two{0xA5, 0x00};
    expectLines(
        silent,
        {
            {"reset", [](Link& l) { l.reset(); }, {"sent reset", "recv reset failed"}},
            {"bit", [](Link& l) { l.touchBit(false); }, {"sent bit 0", "recv bit failed"}},
            {"byte", [](Link& l) { l.touchByte(0xCC); }, {"sent byte CC", "recv byte failed"}},
            {"block",
             [&](Link& l) { l.block(two); },
             {"sent block A5 00", "recv block (0 of 2, failed)"}},
            {"triplet",
             [](Link& l) { l.triplet(true); },
             {"sent triplet 1", "recv triplet failed"}},
            {"speed",
             [](Link& l) { l.setSpeed(Speed::Overdrive); },
             {"sent speed overdrive", "recv speed failed"}},
        });
}

// The provider wraps a link in `TracingLink` only when Wire is at Trace. Verbose and Off return
// the bare link.
TEST_F(TracingLinkTest, ProviderWrapsLinksOnlyWhileTheTraceIsOn) {
    auto net = std::make_shared<sim::SimNetwork>(0.0);
    net->addLogger(sim::Model::DS1922L);
    PortProvider provider;
    sim::attachSimNetwork(provider, net);

    struct Case {
        const char* name;
        log::Level wire;
        bool traced;
    };
    for (const Case& c : {Case{"trace on", log::Level::Trace, true},
                          Case{"wire at verbose", log::Level::Verbose, false},
                          Case{"off", log::Level::Off, false}}) {
        SCOPED_TRACE(c.name);
        log::setLevel(log::Tag::Wire, c.wire);
        OpenedPort opened = provider.open(PortTypeSim, 0);
        ASSERT_TRUE(opened.link);
        EXPECT_EQ(dynamic_cast<TracingLink*>(opened.link.get()) != nullptr, c.traced);
    }

    // A whole session through the provider: every exchange is traced.
    log::setLevel(log::Tag::Wire, log::Level::Trace);
    capture_->texts.clear();
    // The session gets its own copy of the provider, made after Wire was set back to Trace.
    OneWireSession reader(std::make_shared<PortProvider>(provider));
    reader.bindDriver();
    reader.selectPort(PortTypeSim, 0);
    std::string found;
    ASSERT_EQ(reader.findFirstFamily(0x41, found), fw::DeviceStatus::Success);
    // At least one reset pair, one F0 byte pair and 64 triplet pairs: 2 + 2 + 64 × 2 lines.
    ASSERT_GE(capture_->texts.size(), 2u + 2 + 64 * 2);
    EXPECT_EQ(capture_->texts[0], "sent reset");
    // Exactly one triplet per ROM bit, since the single logger is found in one pass of 64 bits.
    EXPECT_EQ(std::count(capture_->texts.begin(), capture_->texts.end(), "sent triplet 0") +
                  std::count(capture_->texts.begin(), capture_->texts.end(), "sent triplet 1"),
              64);
    // Lines strictly alternate, each sent line followed by its received line.
    for (size_t i = 0; i < capture_->texts.size(); ++i)
        EXPECT_TRUE(capture_->texts[i].starts_with(i % 2 ? "recv " : "sent ")) << i;
}

} // namespace
} // namespace fw::onewire
