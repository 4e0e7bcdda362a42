// The collector protocol against the emulated collector on a pty: frames, the version hunt at
// both rates and its retry limit, byte voting over corrupted readings with and without the
// banner, both mission sizes, page writes answered in one piece, split or refused, and
// commands sent back to back on a slow line.
#include "emulators/harvex_emulator.h"
#include "harvex/harvex_collector.h"
#include "harvex/harvex_download.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace fw;
using namespace fw::harvex;
using test::HarvexEmulator;

namespace {

CollectorTiming fastTiming() {
    CollectorTiming t;
    t.idleGapMs = 25;
    t.versionRetryMs = 150;
    t.answerTimeoutMs = 1500;
    t.startupLineMs = 0;
    t.firmwareTickMs = 1;
    return t;
}

// A mission's pages: family code first, then a pattern that differs on every page.
std::vector<uint8_t> missionBytes(uint8_t family, int pages, uint8_t seed) {
    std::vector<uint8_t> b(PageSize * std::size_t(pages));
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = uint8_t(i * 7 + seed + i / PageSize);
    b[0] = family;
    return b;
}

struct Rig {
    HarvexEmulator emu;
    HarvexCollector collector;
    explicit Rig(HarvexEmulator::Options o = {}, CollectorTiming t = fastTiming())
        : emu(o), collector(t) {
        EXPECT_TRUE(emu.start());
        EXPECT_EQ(collector.open(emu.devicePath()), CollectorStatus::Ok);
    }
};

} // namespace

TEST(HarvexFrames, CommandBytesAndAnswers) {
    const auto version = commandFrame('M');
    EXPECT_EQ(version[0], 0x1B);
    EXPECT_EQ(version[1], 'M');
    EXPECT_EQ(version[14], 0x04);
    EXPECT_TRUE(
        std::all_of(version.begin() + 2, version.begin() + 14, [](uint8_t b) { return b == 0; }));
    const auto read7 = commandFrame('H', pageNumberBytes(7, true));
    EXPECT_EQ(read7[2], 0x00);
    EXPECT_EQ(read7[3], 0x07);
    EXPECT_EQ(pageNumberBytes(0x0102, true), (std::array<uint8_t, 2>{0x01, 0x02}));
    EXPECT_EQ(pageNumberBytes(0x0102, false), (std::array<uint8_t, 2>{0x02, 0x01}));

    // 2024-03-05 14:07:09 is a Tuesday.
    const auto params = clockParameters(*encodeDateTime({2024, 3, 5, 14, 7, 9, 0}));
    ASSERT_TRUE(params);
    EXPECT_EQ(*params, (std::array<uint8_t, 7>{0x09, 0x07, 0x14, 0x05, 0x03, 0x03, 0x24}));
    EXPECT_FALSE(clockParameters(*encodeDateTime({1999, 12, 31, 0, 0, 0, 0})));

    const std::string clock = "14:07:09\r\n05-03-24\r\n";
    EXPECT_EQ(parseClockAnswer(std::vector<uint8_t>(clock.begin(), clock.end())),
              encodeDateTime({2024, 3, 5, 14, 7, 9, 0}));
    const std::string bad = "14:07:09\r\n31-02-24\r\n";
    EXPECT_FALSE(parseClockAnswer(std::vector<uint8_t>(bad.begin(), bad.end())));

    struct Case {
        std::vector<uint8_t> answer;
        std::optional<WriteAnswer> expected;
    } cases[] = {
        {{0x02}, WriteAnswer::SendData},      {{0x03}, WriteAnswer::Written},
        {{0x02, 0x03}, WriteAnswer::Written}, {{0x02, 0x04}, WriteAnswer::Failed},
        {{0x04}, WriteAnswer::Failed},        {{0x41}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(interpretWriteAnswer(c.answer), c.expected);
}

TEST(HarvexFrames, MissionSummaryAndIndexPages) {
    std::vector<uint8_t> first(PageSize, 0);
    const uint8_t rom[] = {0x21, 0x12, 0x34, 0x56, 0x78, 0x9A, 0x00, 0xC5};
    std::copy(std::begin(rom), std::end(rom), first.begin());
    const uint8_t clock[] = {0x09, 0x07, 0x14, 0x05, 0x03, 0x03, 0x05};
    std::copy(std::begin(clock), std::end(clock), first.begin() + 8);
    const std::string desc = "Fridge";
    std::copy(desc.begin(), desc.end(), first.begin() + 33); // byte 32 stays 0: skipped
    MissionSummary s = summarizeMission(first);
    EXPECT_EQ(s.registration, "C5009A7856341221");
    EXPECT_EQ(s.timeText, "5/3/2005 14:7:9");
    EXPECT_EQ(s.description, "Fridge");
    first[14] = 0x24;
    EXPECT_EQ(summarizeMission(first).timeText, "5/3/2024 14:7:9");

    Page index{};
    index[6] = 3;
    index[2] = 19;
    index[4] = 100;
    const IndexPage parsed = IndexPage::parse(index);
    EXPECT_EQ(parsed.firstPage, 1); // 0 reads as 1
    EXPECT_EQ(parsed.missions, 3);
    EXPECT_EQ(parsed.odometer(), 119);
    const Page empty = emptyIndexPage();
    EXPECT_EQ(empty[0], 1);
    EXPECT_EQ(empty[2], 1);
    EXPECT_EQ(empty[102], 0x13);
    EXPECT_EQ(empty[103], 0x1A);
    EXPECT_EQ(std::accumulate(empty.begin(), empty.end(), 0), 1 + 1 + 0x13 + 0x1A);
}

// The unit answers at whichever of the two rates it sits; the hunt finds it, and gives up
// after the first query and seven more.
TEST(HarvexCollector, VersionHuntAtBothRatesAndItsLimit) {
    for (int baud : {19200, 9600}) {
        SCOPED_TRACE(baud);
        Rig rig({.baud = baud, .version = 4});
        EXPECT_EQ(rig.collector.queryVersion(), 4);
        EXPECT_TRUE(rig.collector.newMode());
        EXPECT_EQ(rig.collector.versionAttempts(), baud == 19200 ? 0 : 1);
        EXPECT_EQ(rig.collector.port().baud(), baud);
    }
    Rig silent;
    silent.emu.setAnswering(false);
    EXPECT_FALSE(silent.collector.queryVersion());
    EXPECT_EQ(silent.collector.versionAttempts(), 7);
    EXPECT_EQ(silent.collector.port().baud(), 9600); // from 19,200, seven switches end at 9,600
    EXPECT_FALSE(silent.collector.newMode());
}

// Readings that differ at the page's first and last bytes are read again until two agree;
// with the banner in front the page's last bytes are voted on all the same.
TEST(HarvexCollector, VotingOverCorruptedReadings) {
    for (bool banner : {false, true}) {
        SCOPED_TRACE(banner);
        Rig rig({.banner = banner});
        const auto bytes = missionBytes(0x21, 1, 5);
        rig.emu.setPage(3, bytes);
        ASSERT_TRUE(rig.collector.queryVersion());

        Page page{};
        int readings = 0;
        EXPECT_EQ(rig.collector.readPage(3, page, &readings), CollectorStatus::Ok);
        EXPECT_TRUE(std::equal(page.begin(), page.end(), bytes.begin()));
        EXPECT_EQ(readings, 2);

        rig.emu.corrupt(3, {0, 476, 500, 527}, 2);
        EXPECT_EQ(rig.collector.readPage(3, page, &readings), CollectorStatus::Ok);
        EXPECT_TRUE(std::equal(page.begin(), page.end(), bytes.begin()));
        EXPECT_EQ(readings, 4); // two bad, then two good ones in a row

        rig.emu.corrupt(3, {527}, 1000);
        EXPECT_EQ(rig.collector.readPage(3, page, &readings), CollectorStatus::Inconsistent);
        EXPECT_EQ(readings, rig.collector.timing().maxReadsPerPage);
    }
}

TEST(HarvexCollector, MissionsOfBothSizes) {
    Rig rig({.banner = true});
    const auto small = missionBytes(0x21, 6, 1);
    const auto large = missionBytes(0x41, 17, 2);
    rig.emu.loadMissions({small, large});
    ASSERT_TRUE(rig.collector.queryVersion());
    MissionPages m;
    ASSERT_EQ(rig.collector.readMission(1, m), CollectorStatus::Ok);
    EXPECT_FALSE(m.large);
    EXPECT_EQ(m.bytes, small);
    ASSERT_EQ(rig.collector.readMission(7, m), CollectorStatus::Ok);
    EXPECT_TRUE(m.large);
    EXPECT_EQ(m.bytes, large);
    EXPECT_EQ(rig.emu.pageReads(23), 2);
    EXPECT_EQ(rig.emu.pageReads(24), 0);

    // An unknown family code: the question decides the size, or the mission is abandoned.
    auto odd = missionBytes(0x10, 6, 3);
    rig.emu.loadMissions({odd});
    EXPECT_EQ(rig.collector.readMission(1, m), CollectorStatus::BadAnswer);
    ASSERT_EQ(rig.collector.readMission(1, m, [](uint8_t) { return TypeChoice::Small; }),
              CollectorStatus::Ok);
    EXPECT_EQ(m.bytes, odd);
}

// The final byte counts whether it comes alone, after the data were asked for again, or in
// the same read as the request; a refusal is a failure.
TEST(HarvexCollector, PageWritesAnsweredJoinedSplitOrRefused) {
    using W = HarvexEmulator::WriteReply;
    struct Case {
        W reply;
        bool banner;
        CollectorStatus expected;
    } cases[] = {{W::Joined, false, CollectorStatus::Ok},
                 {W::Joined, true, CollectorStatus::Ok},
                 {W::Split, false, CollectorStatus::Ok},
                 {W::Split, true, CollectorStatus::Ok},
                 {W::Refuse, false, CollectorStatus::WriteFailed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.reply) * 10 + c.banner);
        Rig rig({.banner = c.banner, .writeReply = c.reply});
        ASSERT_TRUE(rig.collector.queryVersion());
        Page data{};
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = uint8_t(i ^ 0x5A);
        EXPECT_EQ(rig.collector.writePage(0x0102, data), c.expected);
        if (c.expected == CollectorStatus::Ok) {
            EXPECT_EQ(rig.emu.page(0x0102), data);
            // The next command finds the line clean.
            Page back{};
            EXPECT_EQ(rig.collector.readPage(0x0102, back), CollectorStatus::Ok);
            EXPECT_EQ(back, data);
        }
    }
}

// Commands that await no answer go out back to back; on a slow line each is still on its
// way when the next one starts, and must all arrive whole.
TEST(HarvexCollector, BackToBackCommandsAllArriveOnASlowLine) {
    Rig rig({.baud = 9600, .pace = true});
    rig.collector.port().setBaud(9600);
    ASSERT_EQ(rig.collector.writeStartup({" Nortessa", "   Phone", "  Harvex 2 and more", "01"}),
              CollectorStatus::Ok);
    TimingSettings settings;
    settings.powerDown = 255;
    ASSERT_EQ(rig.collector.writeSettings(settings), CollectorStatus::Ok);
    DeviceDateTime clock = 0;
    ASSERT_EQ(rig.collector.readClock(clock), CollectorStatus::Ok);
    EXPECT_EQ(rig.emu.letters(), "ABCDNE");
    const auto frames = rig.emu.frames();
    ASSERT_EQ(frames.size(), 6u);
    EXPECT_EQ(std::string(frames[2].begin() + 2, frames[2].begin() + 14), "  Harvex 2 a");
    EXPECT_EQ(std::string(frames[3].begin() + 2, frames[3].begin() + 14), "01          ");
    EXPECT_EQ((std::vector<uint8_t>(frames[4].begin() + 2, frames[4].begin() + 9)),
              (std::vector<uint8_t>{5, 5, 1, 1, 1, 10, 255}));
}

TEST(HarvexCollector, ClockSetAndRead) {
    Rig rig({.banner = true, .clock = *encodeDateTime({2025, 6, 1, 8, 0, 0, 0})});
    ASSERT_TRUE(rig.collector.queryVersion());
    DeviceDateTime t = 0;
    ASSERT_EQ(rig.collector.readClock(t), CollectorStatus::Ok);
    EXPECT_EQ(t, *encodeDateTime({2025, 6, 1, 8, 0, 0, 0}));
    const DeviceDateTime when = *encodeDateTime({2024, 3, 5, 14, 7, 9, 0});
    ASSERT_EQ(rig.collector.setClock(when, t), CollectorStatus::Ok);
    EXPECT_EQ(t, when);
}

TEST(HarvexCollector, MemoryStatusAndClearMemory) {
    Rig rig({.banner = true});
    rig.emu.loadMissions({missionBytes(0x21, SmallMissionPages, 3)});
    ASSERT_TRUE(rig.collector.queryVersion());
    uint8_t status = 0;
    ASSERT_EQ(rig.collector.memoryStatus(status), CollectorStatus::Ok);
    EXPECT_EQ(status, 0x30); // the status byte, found behind the banner
    EXPECT_EQ(rig.collector.clearMemory(), CollectorStatus::Ok);
    // The status after the clear is answered once the unit has taken the clear.
    ASSERT_EQ(rig.collector.memoryStatus(status), CollectorStatus::Ok);
    EXPECT_EQ(rig.emu.page(1), HarvexEmulator::Page{});
    EXPECT_EQ(rig.emu.letters().substr(rig.emu.letters().size() - 3), "GKG");

    rig.emu.setAnswering(false);
    EXPECT_EQ(rig.collector.memoryStatus(status), CollectorStatus::NoAnswer);
}

TEST(HarvexCollector, FirmwareProgressStopsAtTheImageEnd) {
    Rig rig;
    std::vector<int> seen;
    EXPECT_EQ(rig.collector.startFirmware(100, [&](int p) { seen.push_back(p); }),
              CollectorStatus::Ok);
    EXPECT_EQ(seen, (std::vector<int>{32, 64, 96, 100}));
}
