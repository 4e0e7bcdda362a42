/*
 * Tests the text form of port names. `parsePortName` turns a name into a spec with kind, port type
 * and number, USB-scan flag, device path and simulation file. `portName` must turn that spec back
 * into text that parses to the same spec, and text that is no port must be refused with an error
 * message. Simulated ports are prepared on a provider through `preparePort` and must then be
 * reachable by a session after `selectPort`.
 */
#include "onewire/one_wire_session.h"
#include "onewire/port_name.h"
#include "onewire/port_setup.h"
#include "sim/sim_port.h"

#include <gtest/gtest.h>

using namespace fw::onewire;

TEST(PortSpec, ParsesEveryKindOfPortName) {
    struct Case {
        const char* name;
        PortKind kind;
        int16_t type, num;
        bool scan;
        const char* path;
        const char* file;
    };
    // Names are trimmed and case-insensitive. A bare "usb" scans, while a numbered one does not. A
    // device path becomes serial port 1.
    const Case cases[] = {
        {"usb", PortKind::Usb, 6, 0, true, "", ""},
        {" USB ", PortKind::Usb, 6, 0, true, "", ""},
        {"usb:3", PortKind::Usb, 6, 3, false, "", ""},
        {"usb:15", PortKind::Usb, 6, 15, false, "", ""},
        {"4", PortKind::Serial, 5, 4, false, "", ""},
        {"COM2", PortKind::Serial, 5, 2, false, "", ""},
        {"/dev/ttyUSB0", PortKind::Serial, 5, 1, false, "/dev/ttyUSB0", ""},
        {"sim", PortKind::Sim, 7, 0, false, "", ""},
        {"sim:/tmp/net.json", PortKind::Sim, 7, 0, false, "", "/tmp/net.json"},
        {"SIM:My Net.json", PortKind::Sim, 7, 0, false, "", "My Net.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto spec = parsePortName(c.name);
        ASSERT_TRUE(spec);
        EXPECT_EQ(spec->kind, c.kind);
        EXPECT_EQ(spec->portType, c.type);
        EXPECT_EQ(spec->portNum, c.num);
        EXPECT_EQ(spec->scanUsb, c.scan);
        EXPECT_EQ(spec->devicePath, c.path);
        EXPECT_EQ(spec->simFile, c.file);
        // Round trip: printing the spec and parsing it again gives an equal spec.
        EXPECT_EQ(parsePortName(portName(*spec)), spec);
    }
}

TEST(PortSpec, RejectsWhatIsNoPort) {
    // Rejected: empty or blank text, port 0, negative and too-large numbers, USB numbers outside
    // 0–15, an empty sim file, and unknown words or schemes.
    for (const char* bad : {"", "  ", "0", "-1", "256", "99999999999", "usb:", "usb:16", "usb:-1",
                            "usb:x", "sim:", "serial", "3x", "COM", "tcp://host"}) {
        SCOPED_TRACE(bad);
        std::string error;
        EXPECT_FALSE(parsePortName(bad, &error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(PortSetup, SimPortsOpenTheirNetworkAndABadFileIsAnError) {
    auto provider = std::make_shared<PortProvider>();
    std::string error;
    auto demo = fw::sim::preparePort(*provider, *parsePortName("sim"), error);
    ASSERT_TRUE(demo) << error;
    EXPECT_GT(demo->loggerCount(), 2u);
    fw::OneWireSession reader(provider);
    ASSERT_TRUE(reader.bindDriver());
    selectPort(reader, *parsePortName("sim"));
    std::string rom;
    EXPECT_EQ(reader.findFirstFamily(0x21, rom), fw::DeviceStatus::Success);
    EXPECT_EQ(reader.findFirstFamily(0x41, rom), fw::DeviceStatus::Success);

    // A sim file that cannot be read gives no network and sets the error.
    auto missing =
        fw::sim::preparePort(*provider, *parsePortName("sim:/nonexistent/net.json"), error);
    EXPECT_FALSE(missing);
    EXPECT_FALSE(error.empty());

    // A serial path is not a simulated port, so no network comes back. The provider still records
    // that path for serial port 1 and has a default node for other serial numbers such as 4.
    EXPECT_FALSE(fw::sim::preparePort(*provider, *parsePortName("/dev/ttyUSB3"), error));
    EXPECT_EQ(provider->devicePath(PortTypeSerial, 1), "/dev/ttyUSB3");
    EXPECT_FALSE(provider->devicePath(PortTypeSerial, 4).empty()); // a default node for port 4
}
