// The details step: the details, status and certificate documents of small results files.
#include "core/date_time.h"
#include "support/results_file_builder.h"
#include "support/temp_dir.h"
#include "thermochron/conversion.h"

#include <gtest/gtest.h>

namespace fw {
namespace {

using test::ResultsFileBuilder;
using test::TempDir;

// Builds a day-based date value from civil fields, with both trailing fields zero. The result is
// unwrapped with no check, so callers must pass a real date.
double at(int y, int mo, int d, int h, int mi) {
    return *encodeDateTime(CivilDateTime{y, mo, d, h, mi, 0, 0});
}

// Writes the builder's image into a temporary directory as "x.sav", loads it with the given
// options and returns its details. EXPECT_TRUE only records a failure and carries on, so details()
// is still reached after a failed load, and the loader's message shows in the test log.
DetailsResult detailsOf(const ResultsFileBuilder& b, const ThermochronOptions& options = {}) {
    TempDir dir;
    LoadedResults loaded = loadResults(b.writeIn(dir, "x.sav"), options);
    EXPECT_TRUE(loaded.ok()) << loaded.message();
    return loaded.details();
}

// A running DS1921G that has rolled over, with "Fridge 3" in its description slot.
ResultsFileBuilder runningDs1921() {
    auto b = ResultsFileBuilder::forModel(model::DS1921G);
    b.registration("EA00000012345621");
    b.userPage(0, "Fridge 3");
    auto& s = b.state();
    // The mission and last mission counts are both 3000 and the device count is 3500. These come
    // out in the status document as "Mission samples" and "Total samples".
    s.missionCount = s.lastMissionCount = 3000;
    s.deviceCount = 3500;
    s.sampleRate = 10;
    // With a rolled-over, ongoing mission, the status reads "Running." and "Memory full: Yes
    // (earliest log data has been lost)", and deviceRunning and deviceLogged are both set.
    s.rolloverEnabled = s.rolloverOccurred = s.ongoingMission = true;
    s.currentDate = at(2024, 3, 13, 8, 0);
    // Thresholds are raw counts. The DS1921 value is count * 0.5 - 40, so 100 gives the "High
    // limit: 10" and 70 gives the "Low limit: -5" seen in the status.
    s.highThreshold = 100;
    s.lowThreshold = 70;
    return b;
}

// The fixed RTF prefix, with its font and colour tables, that every expected toRtf output below
// starts with. The \cfN codes in the rows index its colour list.
const std::string RtfStart =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang3081{\\fonttbl{\\f0\\fnil\\fcharset0 MS Sans "
    "Serif;}{\\f1\\fnil MS Sans Serif;}}\\viewkind4\\uc1\\pard\\lang1033{\\colortbl;\\red0\\green0"
    "\\blue0;\\red0\\green0\\blue255;\\red0\\green255\\blue255;\\red0\\green255\\blue0;\\red255"
    "\\green0\\blue255;\\red255\\green0\\blue0;\\red255\\green255\\blue0;"
    "\\red255\\green255\\blue255;"
    "\\red0\\green0\\blue128;\\red0\\green128\\blue128;\\red0\\green128\\blue0;"
    "\\red128\\green0\\blue128;"
    "\\red128\\green0\\blue0;\\red128\\green128\\blue0;\\red128\\green128\\blue128;"
    "\\red192\\green192"
    "\\blue192;\\red50\\green50\\blue50;\\red50\\green50\\blue255;\\red230\\green230\\blue230;}";

// Compares the details and status RTF byte for byte. The 16-digit registration is shown split into
// 2, 12 and 2 characters. Every other row carries "\shading500". The degree sign is written as the
// code page 1252 escape \'b0. The cf indexes select entries of the colour table in RtfStart.
TEST(DetailsText, Ds1921DocumentsExactBytes) {
    const DetailsResult d = detailsOf(runningDs1921());
    EXPECT_EQ(d.details.toRtf(),
              RtfStart +
                  "\r\n"
                  "\\b\\f0\\fs16\\cf1\\fi0\\ul Identification\\b0\\ul0 \\par \\par\r\n"
                  " \\pard\\fi300\\tx1680\\cf17Serial Number:\\tab EA 000000123456 21 \\par \r\n"
                  " \\pard\\fi300\\tx1680\\cf17 \\shading500 Description:\\tab Fridge 3 \\par \r\n"
                  "\\cf1  \\par\r\n"
                  "\\b\\f0\\fs16\\cf1\\fi0\\ul Model\\b0\\ul0 \\par \\par\r\n"
                  " \\pard\\fi300\\tx1680\\cf17Code:\\tab DS1921G-F50 \\par \r\n"
                  " \\pard\\fi300\\tx1680\\cf18 \\shading500 Description:\\tab Thermochron: "
                  "General Full Range \\par \r\n"
                  " \\pard\\fi300\\tx1680\\cf17Resolution:\\tab 0.5 \\'b0C \\par \r\n"
                  " \\pard\\fi300\\tx1680\\cf17 \\shading500 Accuracy:\\tab 0.5 \\'b0C(-40 "
                  "\\'b0C to 85 \\'b0C) \\par \r\n"
                  " \\pard\\fi300\\tx1680\\cf17Range:\\tab -40 \\'b0C to 85 \\'b0C \\par \r\n"
                  " \\pard\\fi300\\tx1680\\cf17 \\shading500 Log Size:\\tab 2048 \\par \r\n"
                  " \\pard\\fi300\\tx1680\\cf17Features:\\tab Histogram, Alarms \\par \r\n"
                  " \\pard\\fi300\\tx1680\\cf17 \\shading500 Sample Mode:\\tab 8 bit \\par \r\n"
                  "\\par }");
    // The shading toggle carries on from the details into the status document.
    EXPECT_EQ(
        d.status.toRtf(),
        RtfStart +
            "\r\n"
            "\\b\\f0\\fs16\\cf1\\fi0\\ul Settings\\b0\\ul0 \\par \\par\r\n"
            " \\pard\\fi300\\tx1680\\cf17Current Time:\\tab 13/03/2024 08:00:00 \\par \r\n"
            " \\pard\\fi300\\tx1680\\cf17 \\shading500 Sample rate:\\tab 10 minute(s) \\par \r\n"
            " \\pard\\fi300\\tx1680\\cf17Rollover enabled:\\tab Yes \\par \r\n"
            " \\pard\\fi300\\tx1680\\cf17 \\shading500 \\tab The most recent readings will "
            "always be available. \\par \r\n"
            " \\pard\\fi300\\tx1680\\cf17High limit:\\tab 10 \\par \r\n"
            " \\pard\\fi300\\tx1680\\cf17 \\shading500 Low limit:\\tab -5 \\par \r\n"
            " \\pard\\fi300\\tx1680\\cf17Start delay:\\tab 0 ( Min) \\par \r\n"
            "\\b\\f0\\fs16\\cf1\\fi0\\ul Status\\b0\\ul0 \\par \\par\r\n"
            " \\pard\\fi300\\tx1680\\cf17 \\shading500 Status:\\tab Running.\\tab Press the "
            "End button to stop the device logging. \\par \r\n"
            " \\pard\\fi300\\tx1680\\cf18Memory full:\\tab Yes (earliest log data has been "
            "lost) \\par \r\n"
            " \\pard\\fi300\\tx1680\\cf17 \\shading500 Mission samples:\\tab 3000 \\par \r\n"
            " \\pard\\fi300\\tx1680\\cf17Total samples:\\tab 3500 \\par \r\n"
            "\\par }");
    // The plain text form drops all markup. A heading is followed by an empty line, a row becomes
    // "label:\tvalue\n", and the rollover remark has an empty label, so its line starts with a
    // tab.
    EXPECT_EQ(d.status.toPlainText(),
              "Settings\n\n"
              "Current Time:\t13/03/2024 08:00:00\n"
              "Sample rate:\t10 minute(s)\n"
              "Rollover enabled:\tYes\n"
              "\tThe most recent readings will always be available.\n"
              "High limit:\t10\n"
              "Low limit:\t-5\n"
              "Start delay:\t0 ( Min)\n"
              "Status\n\n"
              "Status:\tRunning.\tPress the End button to stop the device logging.\n"
              "Memory full:\tYes (earliest log data has been lost)\n"
              "Mission samples:\t3000\n"
              "Total samples:\t3500\n");
    // deviceRunning follows the ongoing mission. loggerDescription is the text of user page 0, and
    // maxSampleRate is the model's upper bound on the sample rate.
    EXPECT_TRUE(d.deviceRunning);
    EXPECT_TRUE(d.deviceLogged);
    EXPECT_FALSE(d.showCalibrationCertificate);
    EXPECT_EQ(d.loggerDescription, "Fridge 3");
    EXPECT_EQ(d.maxSampleRate, 255);

    // With altLines off, no row gets the alternating shading, so the word never appears in the
    // status RTF.
    ThermochronOptions plain;
    plain.altLines = false;
    EXPECT_EQ(detailsOf(runningDs1921(), plain).status.toRtf().find("shading"), std::string::npos);
}

// A DS1922L whose two factory reference points are within half a degree of their actual readings
// gets a calibration certificate and calibration sections. A later step moves one point 2 °C off,
// and a DS1923 adds humidity points after the temperature ones.
TEST(DetailsText, Ds1922CalibrationCheckAndCertificate) {
    auto b = ResultsFileBuilder::forModel(model::DS1922L);
    b.registration("670000000123AB41");
    // R2 20, C2 20.5, R3 60, C3 60.25 (offset 41).
    b.device(0x0240, {122, 0, 123, 0, 202, 0, 202, 128});
    b.device(0x01C0, {0x1A, 0x09, 0x45, 0x01, 0x13}); // stored offset +2.0 °C
    // A rate of 30 with units 2 prints as "30 Second(s)". The 12-bit conversion flag gives the "11
    // bit" mode line and sets tcHighRes.
    b.big().sampleRate = 30;
    b.big().sampleRateUnits = 2;
    b.big().conversion12Bit = true;
    b.big().lastTemperature = 1312; // 41 °C in 11 bits, +2 offset
    const DetailsResult d = detailsOf(b);
    EXPECT_TRUE(d.showCalibrationCertificate);
    // Certificate lines are plain UTF-8 rather than RTF: the degree sign is the bytes C2 B0, each
    // row is indented by three spaces, and blank rows are three spaces.
    EXPECT_EQ(d.certificateLines, (std::vector<std::string>{"Identification",
                                                            "   ",
                                                            "   Serial number: 67 0000000123AB 41",
                                                            "   Description:",
                                                            "   ",
                                                            "Model",
                                                            "   ",
                                                            "   Code: DS1922L-F50",
                                                            "   Description: Thermochron: Super",
                                                            "   Resolution: 0.063 \xC2\xB0"
                                                            "C/0.5 \xC2\xB0"
                                                            "C",
                                                            "   Accuracy: 0.5 \xC2\xB0"
                                                            "C",
                                                            "   ",
                                                            "   ",
                                                            "   ",
                                                            "Original Calibration Data",
                                                            "   ",
                                                            "   Reference temperature: 20 \xC2\xB0"
                                                            "C",
                                                            "   Actual temperature: 20.5 \xC2\xB0"
                                                            "C",
                                                            "   Reference temperature: 60 \xC2\xB0"
                                                            "C",
                                                            "   Actual temperature: 60.25 \xC2\xB0"
                                                            "C"}));
    const std::string details = d.details.toPlainText();
    // The details document has an Offset section holding the stored +2.0 °C offset, followed
    // directly by the original calibration data.
    EXPECT_NE(details.find("Offset\n\nOffset: \t2\n\nOriginal calibration data\n\n"
                           "Reference temperature:\t20\nActual temperature:\t20.5\n"),
              std::string::npos)
        << details;
    const std::string certificate = d.calibration.toPlainText();
    // The certificate document puts the calibration data after the "Sample Mode" row, separated by
    // a row that holds only a tab.
    EXPECT_NE(certificate.find("Sample Mode:\t8/11 bit\n\t\nOriginal calibration data\n\n"
                               "Reference temperature:\t20\n"),
              std::string::npos)
        << certificate;
    // The stored offset is never shown on the certificate.
    EXPECT_EQ(certificate.find("Offset"), std::string::npos);
    const std::string status = d.status.toPlainText();
    EXPECT_NE(status.find("Sample rate:\t30 Second(s)\n"
                          "Mode:\t11 bit  (better resolution, reduced log size)\n"),
              std::string::npos);
    // The last reading of 41 °C plus the +2 °C stored offset is printed as 43.
    EXPECT_NE(status.find("Last reading:\t43\n"), std::string::npos) << status;
    EXPECT_TRUE(d.tcHighRes);
    // The largest start delay is the largest 24-bit value, 2^24 - 1.
    EXPECT_EQ(d.maxStartDelay, 16777215);

    // Points 2 °C apart: no certificate and no calibration section.
    b.device(0x0242, {126, 0}); // C2 22
    // C2 is now 22 against R2 20. The check fails, so neither the certificate nor the lowercase
    // "calibration" heading appears.
    const DetailsResult off = detailsOf(b);
    EXPECT_FALSE(off.showCalibrationCertificate);
    EXPECT_EQ(off.details.toPlainText().find("calibration"), std::string::npos);

    // The DS1923 adds its humidity points.
    auto h = ResultsFileBuilder::forModel(model::DS1923);
    // Twelve bytes: the same four temperature points, then two humidity pairs. Their decoded
    // values are checked in the printed text below.
    h.device(0x0240, {122, 0, 123, 0, 202, 0, 202, 128, 0x40, 0, 0x40, 0x80});
    const std::string hd = detailsOf(h).details.toPlainText();
    EXPECT_NE(hd.find("Actual temperature:\t60.25\nReference humidity:\t9.674\n"
                      "Actual humidity:\t9.994\nReference humidity:\t-31.205\n"),
              std::string::npos)
        << hd;
}

// batteryWarning takes a reading count and a sample interval in seconds; the age is count *
// interval, and 31536000 is the number of seconds in 365 days. The cases show the order of checks.
// The first case, at 600000 * 600 s (about 11.4 years), gets the age message, since its reading
// count is below the 1,000,000 mark. The ninth case is past both limits and gets the readings
// message. An age of exactly 6 * 365 days warns, but one interval less gives "". A negative count
// gives "", and a count * interval product beyond the int64 range still yields the readings
// warning.
TEST(DetailsText, BatteryWarnings) {
    struct Case {
        int64_t count;
        int64_t interval;
        const char* warning;
    };
    const Case cases[] = {
        {600000, 600, "Age estimate over 10 years old. Replace unit ASAP."},
        {2000000, 1, "Over 1,000,000 readings. Replace unit ASAP."},
        {750001, 1, "Over 750,000 readings. Battery may be very low."},
        {9 * 31536000LL / 600, 600, "Age estimate over 8 years old. Battery may be very low."},
        {500001, 60, "Over 500,000 readings. Battery may be low."},
        {6 * 31536000LL / 3600, 3600, "Age estimate over 5 years old. Battery may be low."},
        {6 * 31536000LL / 3600 - 1, 3600, ""},
        {-5, 600, ""},
        {2000000000, 2000000000LL * 60, "Over 1,000,000 readings. Replace unit ASAP."},
        {400000, 2000000000LL * 60, "Age estimate over 10 years old. Replace unit ASAP."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(batteryWarning(c.count, c.interval), c.warning) << c.count;

    auto b = runningDs1921();
    // 600000 readings at a 10-minute rate is 600000 * 600 s, the same age as the first table case.
    // So the status ends with a blank row, an "ATTENTION:" row and the highlighted battery alert.
    b.state().deviceCount = 600000;
    const DetailsResult d = detailsOf(b);
    const auto& blocks = d.status.blocks();
    ASSERT_GE(blocks.size(), 3u);
    EXPECT_EQ(blocks[blocks.size() - 3].kind, TextDocument::Kind::Blank);
    EXPECT_EQ(blocks[blocks.size() - 2].label, "ATTENTION:");
    EXPECT_EQ(blocks.back().label, "Battery Alert:");
    EXPECT_EQ(blocks.back().value, "Age estimate over 10 years old. Replace unit ASAP.");
    EXPECT_TRUE(blocks.back().highlight);
}

// Text read from the device and from options must end up as literal RTF text. Braces and
// backslashes are escaped, and control bytes are dropped.
TEST(DetailsText, UntrustedTextsCannotChangeTheDocument) {
    auto b = runningDs1921();
    // The literal is split so that "\x1b" stays a single byte; otherwise the hex escape would take
    // in the following 9.
    b.userPage(0, "{\\b x}\x1b"
                  "9");
    DescriptionSlots m;
    // The slot layout gives the description row the label "1st floor" in place of "Description".
    // altLines is off, so the row has no shading code before the label.
    ASSERT_TRUE(m.stringToSlots("S:8:1:1st floor"));
    ThermochronOptions options;
    options.memoryStructure = m.slotsToString();
    options.altLines = false;
    const std::string rtf = detailsOf(b, options).details.toRtf();
    // Markup stays text; the escape byte never reaches the document.
    EXPECT_NE(rtf.find("\\cf17 1st floor:\\tab \\{\\\\b x\\}9 \\par"), std::string::npos) << rtf;
    EXPECT_EQ(rtfEscape("\xE2\x82\xAC \xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80 \xFF"),
              "\\'80 \\'e9 \\u20013? \\u-10179?\\u-8704? \\u-3?");
}

TEST(DetailsText, FailedUserMemoryReadAndGraphTitle) {
    TempDir dir;
    LoadedResults loaded = loadResults(runningDs1921().writeIn(dir, "x.sav"), {});
    ASSERT_TRUE(loaded.ok());
    // buildDetails is called directly, with the loaded images but no user memory, to model a
    // failed read of that memory.
    DetailsInput input;
    input.images = &loaded.images();
    input.userMemory = std::nullopt;
    const DetailsResult d = buildDetails(input, loaded.session().descriptions());
    EXPECT_TRUE(d.userMemoryFailed);
    // The failed read adds an "Issue reading memory" row with the value "Error" at the end of the
    // Identification section.
    EXPECT_NE(d.details.toPlainText().find("Issue reading memory\tError\n\nModel"),
              std::string::npos);

    ThermochronOptions options;
    // With both flags set, the title is the fixed text with <DATE> replaced by the given date
    // string, then a space and the description read from the RAM pages.
    options.logFixed = options.logDescription = true;
    options.logFixedText = "Site <DATE>";
    const auto& ram = loaded.images().ds1921.ramPages;
    EXPECT_EQ(graphTitle(loaded.session().descriptions(), ram, options, "01/02/2025"),
              "Site 01/02/2025 Fridge 3");
    // With both parts switched off, the title is empty, whatever the date string.
    options.logFixed = options.logDescription = false;
    EXPECT_EQ(graphTitle(loaded.session().descriptions(), ram, options, "x"), "");
}

} // namespace
} // namespace fw
