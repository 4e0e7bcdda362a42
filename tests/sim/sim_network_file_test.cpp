// Network description files and fault injection.

#include "emulators/sim_test_master.h"

#include "sim/sim_ds1921.h"
#include "sim/sim_ds1922.h"
#include "sim/sim_network_file.h"

#include <fstream>
#include <set>

namespace fw::simtest {
namespace {

using sim::Model;
namespace d1 = fw::ds1921;
namespace d2 = fw::ds1922;

std::string fixture(const char* name) {
    return std::string(FW_TEST_DATA_DIR) + "/sim/" + name;
}

uint32_t counter(const sim::SimLogger& lg, uint16_t a) {
    const auto m = lg.memory();
    return m[a] | m[a + 1] << 8 | m[a + 2] << 16;
}

TEST(SimNetworkFile, RecordedMissionsLandWhereTheLoggerWouldHavePutThem) {
    std::string error;
    auto net = sim::SimNetwork::fromFile(fixture("small_network.json"), error, testStart());
    ASSERT_TRUE(net) << error;
    ASSERT_EQ(net->loggerCount(), 4u);

    // DS1921G: two days at one minute = 2,881 samples, rolled over to slot 833.
    sim::SimLogger* g = net->logger("EA00000012345621");
    ASSERT_TRUE(g);
    EXPECT_EQ(counter(*g, d1::RegMissionCount), 2881u);
    EXPECT_TRUE(g->memory()[d1::RegStatus] & d1::MIP);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(g->memory().data())), "Fridge 3");
    EXPECT_EQ(g->memory()[d1::Log + 4], 90) << "the first samples were overwritten";
    EXPECT_EQ(g->memory()[d1::Log + 2049 % 2048], 90);
    // The recorded warm samples 3 and 4 left a high alarm stamp that survives the rollover.
    EXPECT_EQ(std::vector<uint8_t>(g->memory().begin() + 0x250, g->memory().begin() + 0x254),
              (std::vector<uint8_t>{3, 0, 0, 2}));
    uint32_t histogram = 0;
    for (int i = 0; i < 64; ++i)
        histogram += g->memory()[d1::Histogram + 2 * i] | g->memory()[d1::Histogram + 2 * i + 1]
                                                              << 8;
    EXPECT_EQ(histogram, 2881u);
    EXPECT_EQ(g->memory()[d1::RegMissionStamp + 2], 0x29); // started on the 29th
    EXPECT_EQ(g->memory()[0x204], 0x01);                   // clock: 1 December

    // DS1922L: a stopped mission of three 16-bit samples.
    sim::SimLogger* l = net->logger("5800000403020141");
    ASSERT_TRUE(l);
    EXPECT_EQ(counter(*l, d2::RegMissionCount), 3u);
    EXPECT_FALSE(l->memory()[d2::RegGeneralStatus] & d2::MIP);
    EXPECT_EQ(l->memory()[d2::Log + 4], (5 + 41) * 2);
    EXPECT_EQ(l->memory()[d2::RegRtcControl] & d2::EHSS, d2::EHSS) << "rate given in seconds";

    // DS1923: kept off the bus, clock of its own, humidity alarm.
    const std::string h = net->registrations()[2];
    EXPECT_FALSE(net->isOnBus(h));
    EXPECT_TRUE(net->logger(h)->memory()[d2::RegAlarmStatus] & d2::HHF);
    EXPECT_EQ(net->logger(h)->memory()[0x202], 0x09);

    // The DS1921H carries its fault.
    EXPECT_EQ(net->loggerAt(3).faults().crcErrorOnRead, 2);
    EXPECT_EQ(net->loggerAt(3).model(), Model::DS1921H);
}

TEST(SimNetworkFile, BadDescriptionsAreRefusedWithAMessage) {
    const char* cases[] = {
        "",
        "[]",
        "{}",
        "{\"loggers\": 3}",
        "{\"loggers\": [ {\"model\": \"DS9999\"} ]}",
        "{\"loggers\": [ {} ]}",
        "{\"loggers\": [ {\"model\": \"DS1921G\", \"registration\": \"XYZ\"} ]}",
        "{\"loggers\": [ {\"model\": \"DS1921G\", \"registration\": \"5800000403020141\"} ]}",
        "{\"loggers\": [ {\"model\": \"DS1921G\", \"clock\": \"2026-02-30T00:00:00\"} ]}",
        "{\"loggers\": [ {\"model\": \"DS1921G\", \"mission\": {\"start\": "
        "\"2026-11-30T08:00:00\"}} ]}",
        "{\"loggers\": [ {\"model\": \"DS1921G\", \"mission\": {\"start\": "
        "\"2026-11-30T08:00:00\", \"rate_seconds\": 90}} ]}",
        "{\"loggers\": [ {\"model\": \"DS1922L\", \"mission\": {\"start\": "
        "\"2026-11-30T08:00:00\", \"rate_minutes\": 0}} ]}",
        "{\"loggers\": [ {\"model\": \"DS1922L\", \"mission\": {\"start\": "
        "\"2027-11-30T08:00:00\", \"rate_minutes\": 5}} ]}",
        "{\"loggers\": [ {\"model\": \"DS1922L\", \"mission\": {\"start\": "
        "\"2026-11-30T08:00:00\", \"rate_minutes\": 5, \"temperatures_c\": [1, \"x\"]}} ]}",
        "{\"loggers\": [ {\"model\": \"DS1922L\", \"mission\": {\"start\": "
        "\"2026-11-30T08:00:00\", \"rate_minutes\": 5, \"temperatures_c\": [1e308]}} ]}",
        "{\"loggers\": [ {\"model\": \"DS1922L\", \"faults\": {\"crc_error_on_read\": -1}} ]}",
        "{\"loggers\": [ {\"model\": \"DS1922L\", \"leaves_bus_after_minutes\": -5} ]}",
        "{\"loggers\": [ {\"model\": \"DS1921G\", \"registration\": \"EA00000012345621\"}, "
        "{\"model\": \"DS1921G\", \"registration\": \"EA00000012345621\"} ]}",
        "{\"loggers\": [ {\"model\": \"DS1921G\"} ], }",
        // Ten years at one second: more than the simulation replays.
        "{\"loggers\": [ {\"model\": \"DS1922L\", \"clock\": \"2026-01-01T00:00:00\", \"mission\": "
        "{\"start\": \"2016-01-01T00:00:00\", \"rate_seconds\": 1}} ]}",
    };
    for (const char* c : cases) {
        sim::SimNetwork net(testStart());
        const std::string error = sim::loadNetworkDescription(net, c);
        EXPECT_NE(error, "") << c;
        EXPECT_EQ(error.rfind("The simulated network description is not valid: ", 0), 0u) << error;
        EXPECT_EQ(net.loggerCount(), 0u) << "nothing added on bad input: " << c;
    }
    std::string error;
    EXPECT_FALSE(sim::SimNetwork::fromFile(fixture("truncated.json"), error, testStart()));
    EXPECT_NE(error, "");
    EXPECT_FALSE(sim::SimNetwork::fromFile(fixture("no_such_file.json"), error, testStart()));
    EXPECT_NE(error.find("no_such_file.json"), std::string::npos);
}

// A logger taken off the reader while the network is watched: there until the time given,
// gone from then on (also for a network read back at another time).
TEST(SimNetworkFile, ALoggerLeavesTheBusAfterTheMinutesGiven) {
    sim::SimNetwork net(testStart());
    ASSERT_EQ(sim::loadNetworkDescription(
                  net, R"({ "loggers": [ { "model": "DS1922L", "registration": "5800000403020141",
                                          "leaves_bus_after_minutes": 10 },
                                        { "model": "DS1921G" } ] })"),
              "");
    const std::string reg = "5800000403020141";
    net.advance(9 * 60);
    EXPECT_TRUE(net.isOnBus(reg));
    net.advance(60);
    EXPECT_FALSE(net.isOnBus(reg));
    EXPECT_TRUE(net.isOnBus(net.registrations()[1]));
    EXPECT_FALSE(net.leaveBusAt("0000000000000000", 0));
}

TEST(SimNetworkFile, CrcFaultOnTheNthPageReadAndDeadBattery) {
    std::string error;
    auto net = sim::SimNetwork::fromJson(
        R"({"loggers": [ {"model": "DS1922L", "faults": {"crc_error_on_read": 2, "crc_error_repeat": 2}},
                         {"model": "DS1921G", "faults": {"dead_battery": true}} ]})",
        error, testStart());
    ASSERT_TRUE(net) << error;
    Master m{*net};
    sim::SimLogger& l = net->loggerAt(0);
    bool ok[4] = {};
    for (bool& o : ok)
        m.readPage1922(l, 16, &o);
    EXPECT_TRUE(ok[0]);
    EXPECT_FALSE(ok[1]);
    EXPECT_FALSE(ok[2]);
    EXPECT_TRUE(ok[3]);

    sim::SimLogger& dead = net->loggerAt(1);
    const double clock = dead.clock();
    net->advance(3600);
    EXPECT_EQ(dead.clock(), clock) << "its clock stands";
    bool crc = true;
    const Bytes a = m.readPage1921(dead, 0, &crc);
    EXPECT_FALSE(crc);
    EXPECT_NE(a, Bytes(32, 0)) << "user memory of zeros reads back as noise";
}

TEST(SimNetwork, BuiltInDemoHasEveryFamilyAndWorkingMissions) {
    auto net = sim::SimNetwork::builtInDemo(testStart());
    std::set<Model> models;
    for (size_t i = 0; i < net->loggerCount(); ++i)
        models.insert(net->loggerAt(i).model());
    for (Model m : {Model::DS1921G, Model::DS1921H, Model::DS1921Z, Model::DS1922L, Model::DS1922T,
                    Model::DS1922E, Model::DS1923})
        EXPECT_TRUE(models.count(m)) << sim::modelName(m);
    Master master{*net};
    EXPECT_EQ(master.search().size(), net->loggerCount());
    // The rolled-over cold room logger and the humid store.
    EXPECT_GT(counter(net->loggerAt(0), fw::ds1921::RegMissionCount), 2048u);
    bool humid = false;
    for (size_t i = 0; i < net->loggerCount(); ++i)
        if (net->loggerAt(i).model() == Model::DS1923)
            humid = net->loggerAt(i).memory()[fw::ds1922::RegAlarmStatus] & fw::ds1922::HHF;
    EXPECT_TRUE(humid);
    // Virtual time moves the running missions on.
    const uint32_t before = counter(net->loggerAt(0), fw::ds1921::RegMissionCount);
    net->advance(3600);
    EXPECT_EQ(counter(net->loggerAt(0), fw::ds1921::RegMissionCount), before + 6);
}

TEST(SimNetwork, FollowsTheWallClockWhenAsked) {
    auto net = sim::SimNetwork::builtInDemo();
    EXPECT_TRUE(net->followsWallClock());
    EXPECT_NEAR(net->now(), sim::wallClockNow(), 5.0);
    net->advance(7200); // still possible: shifts the clock forward
    EXPECT_NEAR(net->now(), sim::wallClockNow() + 7200, 5.0);
    net->followWallClock(false);
    const double t = net->now();
    EXPECT_EQ(net->now(), t) << "a virtual clock stands still";
}

} // namespace
} // namespace fw::simtest
