#pragma once
// What the program does with an Escort logger through the library: a live read on a serial
// port, an Escort data file (.ESC), and each reading as a row of the readings table.
//
// Each operation makes one EscortDevice for its length. After a read or a file, the logger's
// description, serial number and readings (sensor 0) are taken from the library into the
// outcome, which the window shows as the details and the readings table and graph.

#include "escort/escort_api.h"
#include "thermochron/thermochron_options.h"

#include <optional>
#include <string>
#include <vector>

namespace fw {

struct EscortReading {
    double time = 0;  // days since 30/12/1899
    double value = 0; // as the library gives it (°C)
};

struct EscortOutcome {
    enum class Kind { Done, Warning, Error, Silent };
    Kind kind = Kind::Silent;
    std::string message; // translated; empty for Silent
    std::string serial, description, units;
    std::vector<EscortReading> readings;
};

class EscortSession {
public:
    explicit EscortSession(const EscortApi& api) : api_(api) {}

    // The live read on serial port `port`: "Failed to initialise port." when the connection
    // is refused, "Error: " and the library's error in ten hex digits when the logger does
    // not answer; the library missing says so and where it was looked for.
    EscortOutcome readLive(int port);
    // An Escort data file: "File read in successfully." or "Failed to read in the file.".
    EscortOutcome loadFile(const std::string& fileName);

    // How many times the library's progress callback came (it always answers go on).
    int callbacks() const { return callbacks_; }

private:
    EscortOutcome notInstalled() const;
    void takeLog(class EscortDevice& device, EscortOutcome& outcome);

    const EscortApi& api_;
    int callbacks_ = 0;
};

// What a log read takes from the library's records into an outcome. Texts become display
// text (a record's text may lack its terminator and hold any bytes): the serial number and
// description from `about`, else from `logger` (either may be null: not read). The readings
// of `samples` from its first sample's time on, at most `asked` of them: the library was asked
// for that many, and a record that claims more is not read past them.
void takeEscortIdentity(const ABOUTINFO* about, const LOGGERINFO* logger, EscortOutcome& outcome);
void takeEscortSamples(const SAMPLEINFO& samples, uint32_t asked, EscortOutcome& outcome);

// One reading as a row of the readings table and a point of the graph.
struct EscortRow {
    std::string timeText;  // by the options' absolute time format
    std::string valueText; // the value in the display unit, default float text
    double x = 0, y = 0;   // the graph's point
};
// nullopt when the time cannot be formatted (nothing is added then).
std::optional<EscortRow> escortRow(double value, double time, const ThermochronOptions& options);

// "Error: " and `code` as ten hexadecimal digits.
std::string escortErrorText(uint32_t code);

} // namespace fw
