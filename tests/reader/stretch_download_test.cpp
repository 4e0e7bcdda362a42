// Downloads by the page plan against virtual loggers of every layout and mission shape: the
// exports of the image are the very bytes of an image holding every page of the logger, the
// pages left out are zero, a page that fails inside a stretch is read again alone, and a
// mission that grows during the download has its new pages read.
#include "emulators/reader_test_rig.h"
#include "thermochron/conversion.h"
#include "thermochron/results_file.h"
#include "thermochron/table_writers.h"

#include <gtest/gtest.h>

using namespace fw;
using namespace fw::test;

namespace {

struct Shape {
    const char* name;
    sim::Model model;
    int samples;
    bool rollover = false;
    bool highResolution = false;
    bool logTemperature = true;
    bool logHumidity = false;
    bool running = false; // and two hours older at the download than at the register read
};

struct StretchDownloadTest : ::testing::Test, ReaderRig {
    int completes = 0;

    void SetUp() override {
        handlers.on(engine.events.onThermochronConnected, [this] { engine.checkMission(); });
        handlers.on(engine.events.onLogReadComplete, [this] { ++completes; });
        handlers.on(engine.events.onReadBigComplete, [this] { ++completes; });
        start();
    }

    sim::SimLogger* insert(const Shape& s) {
        auto* logger = bench.net->addLogger(s.model);
        sim::MissionSetup m;
        m.rateSeconds = 600;
        m.start = int64_t(benchStart()) - int64_t(s.samples) * m.rateSeconds - 60;
        m.running = s.running;
        if (!s.running) m.samples = s.samples;
        m.rollover = s.rollover;
        m.highResolution = s.highResolution;
        m.humidityHighResolution = s.highResolution;
        m.logTemperature = s.logTemperature;
        m.logHumidity = s.logHumidity;
        for (int i = 0; i < s.samples + 20; ++i) {
            m.temperaturesC.push_back(1.0 + (i % 17) * 0.5);
            m.humiditiesRh.push_back(40.0 + (i % 11));
        }
        EXPECT_EQ(logger->recordMission(m, int64_t(benchStart())), "");
        logger->writeDescription("Tray 7");
        EXPECT_TRUE(time->runUntil([&] { return engine.engineMode == EngineMode::Verify; }, 5000));
        return logger;
    }

    bool download() {
        const int before = completes;
        engine.download();
        return time->runUntil([&] { return !engine.downloadInProgress(); }, 600000) &&
               completes == before + 1;
    }
};

// What a page-by-page download of every page gives: the image with the whole log memory.
ThermochronImages everyPage(const ThermochronImages& read, const sim::SimLogger& logger) {
    ThermochronImages all = read;
    const auto mem = logger.memory();
    if (logger.family() == FamilyDS1922) {
        std::copy_n(mem.begin() + 0x1000, 8192, all.ds1922.tempLog.begin());
    } else {
        std::copy_n(mem.begin() + 0x1000, 2048, all.ds1921.tempLog.begin());
        for (int i = 0; i < 64; ++i)
            all.ds1921.histogram[size_t(i)] =
                uint16_t(mem[0x800 + 2 * i] | mem[0x801 + 2 * i] << 8);
    }
    return all;
}

std::string exports(const ThermochronImages& images) {
    LoadedResults loaded = loadResultsBytes(ResultsFile::recordBytes(images), ThermochronOptions{});
    EXPECT_TRUE(loaded.ok()) << loaded.message();
    return loaded.exportText() + tableToCsv(loaded.table());
}

} // namespace

TEST_F(StretchDownloadTest, ExportsAreThoseOfAnImageOfEveryPage) {
    const Shape shapes[] = {
        {"DS1921G partial", sim::Model::DS1921G, 100},
        {"DS1921G full", sim::Model::DS1921G, 2048},
        {"DS1921G rolled over", sim::Model::DS1921G, 2100, true},
        {"DS1921H running and growing", sim::Model::DS1921H, 300, false, false, true, false, true},
        {"DS1922L 8-bit partial", sim::Model::DS1922L, 300},
        {"DS1922L 11-bit partial", sim::Model::DS1922L, 300, false, true},
        {"DS1922L 8-bit full", sim::Model::DS1922L, 8192},
        {"DS1922T rolled over", sim::Model::DS1922T, 8300, true},
        {"DS1922E 11-bit rolled over", sim::Model::DS1922E, 4200, true, true},
        {"DS1922L running and growing", sim::Model::DS1922L, 300, false, false, true, false, true},
        {"DS1923 temperature and humidity", sim::Model::DS1923, 120, false, false, true, true},
        {"DS1923 temperature only", sim::Model::DS1923, 120},
        {"DS1923 humidity only", sim::Model::DS1923, 120, false, false, false, true},
        {"DS1923 16-bit both, rolled over", sim::Model::DS1923, 2100, true, true, true, true},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        auto* logger = insert(s);
        if (s.running) {
            engine.pauseCommunicating();
            bench.net->advance(2 * 3600 + 20); // 12 samples more than the registers said
        }
        const int readsBefore = logger->pageReads();
        ASSERT_TRUE(download());
        EXPECT_EQ(engine.pagesDone(), engine.pagesTotal());
        EXPECT_EQ(logger->pageReads() - readsBefore, engine.pagesDone());
        EXPECT_EQ(exports(engine.images), exports(everyPage(engine.images, *logger)));
        if (s.running) {
            const int32_t counted = logger->family() == FamilyDS1922
                                        ? engine.images.ds1922.missionCount
                                        : engine.images.ds1921.lastMissionCount;
            EXPECT_GE(counted, s.samples + 12);
            engine.resumeCommunicating();
        }
        bench.net->removeLogger(logger->registrationText());
        ASSERT_TRUE(time->runUntil([&] { return engine.deviceGone; }, 5000));
    }
}

TEST_F(StretchDownloadTest, ABadPageInsideAStretchIsReadAgainAlone) {
    for (auto model : {sim::Model::DS1921G, sim::Model::DS1922L}) {
        SCOPED_TRACE(std::string(sim::modelName(model)));
        auto* logger = insert({"", model, 300});
        // The sixth page of the log's stretch comes with a wrong CRC, once.
        const int before = logger->family() == FamilyDS1922 ? 20 : 4;
        logger->faults().crcErrorOnRead = logger->pageReads() + before + 6;
        const int readsBefore = logger->pageReads();
        ASSERT_TRUE(download());
        // One read more than the plan: the bad page alone (the stretch goes on after it).
        EXPECT_EQ(logger->pageReads() - readsBefore, engine.pagesDone() + 1);
        const auto mem = logger->memory();
        const auto log = logger->family() == FamilyDS1922
                             ? std::span<const uint8_t>(engine.images.ds1922.tempLog)
                             : std::span<const uint8_t>(engine.images.ds1921.tempLog);
        EXPECT_TRUE(std::equal(log.begin(), log.begin() + 300, mem.begin() + 0x1000));
        bench.net->removeLogger(logger->registrationText());
        ASSERT_TRUE(time->runUntil([&] { return engine.deviceGone; }, 5000));
    }
}

TEST_F(StretchDownloadTest, SpeedFollowsTheChoiceAndTheOverdriveOption) {
    const struct {
        DownloadSpeed speed;
        bool optionOn;
        bool overdrive;
    } cases[] = {
        {DownloadSpeed::Auto, true, true},
        {DownloadSpeed::Auto, false, false},
        {DownloadSpeed::Standard, true, false},
        {DownloadSpeed::Overdrive, false, true},
    };
    auto* logger = insert({"", sim::Model::DS1922L, 300});
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.speed) * 2 + c.optionOn);
        engine.setOverdriveAllowed(c.optionOn);
        engine.downloadSpeed = c.speed;
        const double bus0 = bench.net->busTimeMicros();
        ASSERT_TRUE(download());
        EXPECT_EQ(engine.downloadOverdrive(), c.overdrive);
        // Overdrive slots are about a seventh of standard ones.
        const double ms = (bench.net->busTimeMicros() - bus0) / 1000;
        EXPECT_TRUE(c.overdrive ? ms < 150 : ms > 500) << ms;
        EXPECT_EQ(engine.downloadRetries(), 0);
    }
    (void)logger;
}

// Once the logger is found, a download addresses it with Match ROM: whether every device
// takes overdrive was learnt from the search that found it, and no download searches again.
TEST_F(StretchDownloadTest, DownloadsOfAFoundLoggerSearchNothing) {
    engine.setOverdriveAllowed(true);
    bench.net->addLogger(sim::Model::DS1922T);
    bench.net->addLogger(sim::Model::DS1923);
    auto* logger = insert({"", sim::Model::DS1921G, 300}); // a DS1921 is taken first
    for (int i = 0; i < 2; ++i) {
        const long searches = logger->searchRoms();
        const long matches = logger->matchRoms();
        ASSERT_TRUE(download());
        EXPECT_TRUE(engine.downloadOverdrive());
        EXPECT_EQ(logger->searchRoms(), searches);
        EXPECT_GT(logger->matchRoms(), matches);
    }
}

TEST_F(StretchDownloadTest, RepeatedCrcErrorsInOverdriveGoOnAtStandardSpeed) {
    engine.setOverdriveAllowed(true);
    auto* logger = insert({"", sim::Model::DS1922L, 300});
    // From the sixth log page on, twelve page reads in a row come with a wrong CRC: the
    // stretch's last five pages, then the first of them alone (five tries); the stretch of
    // those five again, at standard speed, has two bad pages, each read again alone.
    logger->faults().crcErrorOnRead = logger->pageReads() + 20 + 6;
    logger->faults().crcErrorRepeat = 12;
    statuses.clear();
    ASSERT_TRUE(download());
    EXPECT_FALSE(engine.downloadOverdrive());
    EXPECT_TRUE(saw("Repeated CRC errors in overdrive: standard speed"));
    EXPECT_EQ(engine.downloadRetries(), 3);
    const auto mem = logger->memory();
    EXPECT_TRUE(std::equal(engine.images.ds1922.tempLog.begin(),
                           engine.images.ds1922.tempLog.begin() + 300, mem.begin() + 0x1000));
}
