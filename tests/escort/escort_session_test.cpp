// Escort loggers through the loadable library: finding and opening it, the create/close
// rule, the device wrapper, and the live read, the .ESC file and the table rows end to end
// through the tests' stand-in library.

#include "core/date_time.h"
#include "escort/escort_device.h"
#include "escort/escort_session.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <fstream>

namespace fw {
namespace {

using test::TempDir;

// The stand-in's count of devices not yet closed.
int openDevices() {
    void* h = dlopen(FW_ESCORT_STAND_IN, RTLD_NOW | RTLD_NOLOAD);
    if (!h) return -1;
    auto count = reinterpret_cast<int (*)()>(dlsym(h, "StandIn_OpenDevices"));
    const int n = count ? count() : -1;
    dlclose(h);
    return n;
}

TEST(EscortApi, MissingLibrarySaysWhereItWasLookedFor) {
    TempDir dir;
    EscortApi api;
    EXPECT_FALSE(api.load(DefaultEscortLibrary, dir.path()));
    EXPECT_FALSE(api.loaded());
    const std::string message = api.notInstalledMessage();
    EXPECT_NE(message.find("The Escort library is not installed."), std::string::npos);
    EXPECT_NE(message.find((dir.path() / "libescortapi.so").string()), std::string::npos)
        << message;
    EXPECT_NE(message.find("libescortapi.so (the library path)"), std::string::npos) << message;
    // Nothing loaded: every path says so, the device makes no handle.
    EscortSession session(api);
    for (const EscortOutcome& o : {session.readLive(1), session.loadFile("x.esc")}) {
        EXPECT_EQ(o.kind, EscortOutcome::Kind::Error);
        EXPECT_EQ(o.message, message);
    }
    EscortDevice device(api);
    device.create();
    EXPECT_FALSE(device.valid());
    EXPECT_EQ(api.dllGetVersion(nullptr), -1);
}

TEST(EscortApi, WithoutCloseDeviceItCountsAsNotLoaded) {
    EscortApi api;
    EXPECT_FALSE(api.load(FW_ESCORT_NO_CLOSE));
    EXPECT_FALSE(api.loaded());
    EXPECT_NE(api.failure().find("Escort_CloseDevice"), std::string::npos);
    EXPECT_EQ(api.calls().createDevice, nullptr); // nothing kept from a refused library
}

TEST(EscortApi, DefaultNameIsFoundBesideTheProgram) {
    TempDir dir;
    std::filesystem::copy_file(FW_ESCORT_STAND_IN, dir.file("libescortapi.so"));
    EscortApi api;
    ASSERT_TRUE(api.load(DefaultEscortLibrary, dir.path())) << api.failure();
    const EscortEntryPoints& c = api.calls();
    for (const void* entry : {(void*)c.resetDevice, (void*)c.initCallbackL, (void*)c.initCallbackP,
                              (void*)c.initSerialConnectionL, (void*)c.initSerialConnectionP,
                              (void*)c.getInfo, (void*)c.getReadings, (void*)c.loadFile,
                              (void*)c.setFilePassword, c.getApiParams, c.setApiParams})
        EXPECT_NE(entry, nullptr);
    uint32_t record[4] = {16, 0, 0, 0};
    EXPECT_EQ(api.dllGetVersion(record), 0);
    EXPECT_EQ(record[1], 1u);
}

class EscortSessionTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(api_.load(FW_ESCORT_STAND_IN)) << api_.failure(); }
    void TearDown() override { EXPECT_EQ(openDevices(), 0); } // every handle closed
    EscortApi api_;
};

TEST_F(EscortSessionTest, DeviceOwnsOneHandleAndPassesItOn) {
    EscortDevice device(api_);
    device.create();
    ASSERT_TRUE(device.valid());
    EXPECT_EQ(openDevices(), 1);
    device.create(); // a new handle: the old one is closed first
    EXPECT_EQ(openDevices(), 1);
    ABOUTINFO about{};
    about.cbSize = 100; // a wrong size is the library's to refuse
    EXPECT_FALSE(device.getAboutInfo(&about, false));
    EXPECT_EQ(device.getLastError(), 0x57u);
    LOGGERVERSIONINFO version{};
    version.cbSize = sizeof version;
    EXPECT_TRUE(device.getVersionInfo(&version));
    EXPECT_EQ(version.wMinor, 2);
    device.destroy();
    EXPECT_FALSE(device.valid());
    EXPECT_FALSE(device.getVersionInfo(&version)); // no handle, no call
    EXPECT_EQ(openDevices(), 0);
}

TEST_F(EscortSessionTest, LiveReadOnASerialPort) {
    struct Case {
        int port;
        EscortOutcome::Kind kind;
        std::string message;
        std::size_t readings;
    };
    const Case cases[] = {
        {5, EscortOutcome::Kind::Done, "", 8},
        {0, EscortOutcome::Kind::Warning, "Failed to initialise port.", 0},
        {13, EscortOutcome::Kind::Warning, "Error: 000000001F", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        EscortSession session(api_);
        const EscortOutcome o = session.readLive(c.port);
        EXPECT_EQ(o.kind, c.kind);
        EXPECT_EQ(o.message, c.message);
        EXPECT_EQ(o.readings.size(), c.readings);
        EXPECT_EQ(openDevices(), 0);
    }
    EscortSession session(api_);
    const EscortOutcome o = session.readLive(5);
    EXPECT_EQ(session.callbacks(), 1);
    EXPECT_EQ(o.serial, "ESC000005");
    EXPECT_EQ(o.description, "Stand-in logger on port 5");
    ASSERT_EQ(o.readings.size(), 8u);
    EXPECT_DOUBLE_EQ(o.readings[2].value, 5.0);
    EXPECT_NEAR(o.readings[2].time, *encodeDateTime({2024, 3, 12, 10, 10, 0, 0}), 1e-9);
}

TEST_F(EscortSessionTest, EscFileReloadsThroughTheLibrary) {
    TempDir dir;
    {
        std::ofstream out(dir.file("freezer.esc"));
        out << "ESCORT STAND-IN\nserial=ESC0001234\ndescription=Walk-in freezer\n"
               "start=2024-03-12 10:00:00\ninterval=600\nreadings=-18.5,-18.25,-17.75\n";
        std::ofstream bad(dir.file("bad.esc"));
        bad << "not an Escort file\n";
    }
    EscortSession session(api_);
    const EscortOutcome o = session.loadFile(dir.file("freezer.esc").string());
    EXPECT_EQ(o.kind, EscortOutcome::Kind::Warning);
    EXPECT_EQ(o.message, "File read in successfully.");
    EXPECT_EQ(o.description, "Walk-in freezer");
    EXPECT_EQ(o.serial, "ESC0001234");
    ASSERT_EQ(o.readings.size(), 3u);
    EXPECT_DOUBLE_EQ(o.readings[1].value, -18.25);
    EXPECT_NEAR(o.readings[2].time, *encodeDateTime({2024, 3, 12, 10, 20, 0, 0}), 1e-9);
    for (const char* name : {"bad.esc", "missing.esc"}) {
        const EscortOutcome bad = session.loadFile(dir.file(name).string());
        EXPECT_EQ(bad.message, "Failed to read in the file.") << name;
        EXPECT_TRUE(bad.readings.empty());
    }
}

// Escort texts are logger texts: what the library passes on is shown as display text, with no
// control character left, whatever the file or the logger held.
TEST_F(EscortSessionTest, TextsFromTheLibraryAreDisplayText) {
    TempDir dir;
    {
        std::ofstream out(dir.file("odd.esc"), std::ios::binary);
        out << "ESCORT STAND-IN\nserial=ESC\x1b[2J0001\ndescription=Freezer\rOK\x07 \xC3\xA9t\xE9\n"
               "start=2024-03-12 10:00:00\ninterval=600\nreadings=-18.5\n";
    }
    EscortSession session(api_);
    const EscortOutcome o = session.loadFile(dir.file("odd.esc").string());
    EXPECT_EQ(o.serial, "ESC[2J0001");
    EXPECT_EQ(o.description, "FreezerOK \xC3\xA9t\xC3\xA9"); // a lone 0xE9 read as Latin-1
    EXPECT_EQ(o.readings.size(), 1u);
}

// The records as the library fills them, taken with no trust: texts without a terminator stop
// at the array's end, and a sample record never leads past the readings asked for.
TEST(EscortRecords, AreTakenWithinTheirBounds) {
    ABOUTINFO about{};
    std::memset(about.szSerialNum, 'S', sizeof about.szSerialNum); // no terminator
    std::memset(about.szDescription, 'D', sizeof about.szDescription);
    LOGGERINFO logger{};
    std::strcpy(logger.szSerialNum, "FROM-INFO");
    EscortOutcome o;
    takeEscortIdentity(&about, &logger, o);
    EXPECT_EQ(o.serial, std::string(32, 'S'));
    EXPECT_EQ(o.description, std::string(256, 'D'));
    EscortOutcome fromInfo;
    takeEscortIdentity(nullptr, &logger, fromInfo);
    EXPECT_EQ(fromInfo.serial, "FROM-INFO");

    double values[3] = {1.5, 2.5, 3.5};
    SAMPLEINFO samples{};
    samples.stFirstSample = ESCORT_SYSTEMTIME{2024, 3, 0, 12, 10, 0, 0, 0};
    samples.dwInterval = 60;
    samples.lpdSamples = values;
    std::memset(samples.szUnits, 'C', sizeof samples.szUnits);
    struct Case {
        uint32_t claimed, asked;
        std::size_t taken;
    } cases[] = {{3, 3, 3}, {2, 3, 2}, {0xFFFFFFFF, 3, 3}, {3, 0, 0}};
    for (const Case& c : cases) {
        samples.dwCount = c.claimed;
        EscortOutcome r;
        takeEscortSamples(samples, c.asked, r);
        EXPECT_EQ(r.readings.size(), c.taken) << c.claimed << " claimed, " << c.asked << " asked";
        EXPECT_EQ(r.units, std::string(16, 'C'));
    }
    samples.lpdSamples = nullptr; // no readings given
    EscortOutcome none;
    takeEscortSamples(samples, 3, none);
    EXPECT_TRUE(none.readings.empty());
}

TEST(EscortRow, FormatsTimeAndConvertsToFahrenheit) {
    ThermochronOptions options;
    options.absoluteTimeFormat = "dd/mm/yyyy hh:nn";
    const double t = *encodeDateTime({2024, 3, 12, 10, 20, 0, 0});
    auto row = escortRow(0, t, options);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->timeText, "12/03/2024 10:20");
    EXPECT_EQ(row->valueText, "0");
    options.tempFormat = TempFormat::Fahrenheit;
    row = escortRow(0, t, options);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->valueText, "32");
    EXPECT_DOUBLE_EQ(row->y, 32);
    EXPECT_FALSE(escortRow(1, 1e12, options)); // a time that is no date adds nothing
}

} // namespace
} // namespace fw
