#pragma once
// The Harvex field collector on a serial port: the PC side of its byte protocol.
//
// The collector keeps downloaded Thermochron missions in 528-byte pages (page 0 is its index)
// and answers 15-byte command frames: ESC, a letter, twelve parameter bytes, EOT. Answers
// carry no checksum and no length: one is complete once enough bytes have come and the line
// has then been quiet for the idle gap; an answer may start with a 52-byte banner ("Blo...").
// A page is read until every byte has come the same twice in a row (byte voting), at most
// maxReadsPerPage times.
//
// Every call blocks (the window runs them on its device thread; the command line in place).
// The port is opened at 19,200 bit/s; the version query hunts between 19,200 and 9,600.

#include "core/date_time.h"
#include "onewire/serial_port.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fw::harvex {

inline constexpr std::size_t PageSize = 528;
inline constexpr std::size_t BannerSize = 52;
inline constexpr std::size_t FrameSize = 15;
inline constexpr int SmallMissionPages = 6;  // a 2,000-reading logger (family 0x21)
inline constexpr int LargeMissionPages = 17; // an 8,000-reading logger (family 0x41)
inline constexpr uint8_t FamilySmall = 0x21;
inline constexpr uint8_t FamilyLarge = 0x41;
inline constexpr int MaxPage = 0xFFFF;

using Page = std::array<uint8_t, PageSize>;

struct CollectorTiming {
    int idleGapMs = 50;         // an answer is complete when the line is quiet this long
    int versionRetryMs = 1000;  // wait for a version answer before the next attempt
    int versionRetries = 7;     // attempts after the first, switching the rate before each
    int answerTimeoutMs = 3000; // no complete answer within this: the command failed
    int maxReadsPerPage = 10;   // voting gives up on a page after this many readings
    int maxDataResends = 3;     // page data sent again on the unit's request at most this often
    int startupLineMs = 200;    // between the start-up screen lines
    int firmwareTickMs = 50;    // firmware progress pacing
};

enum class CollectorStatus {
    Ok,
    PortFailed,   // the port could not be opened (or failed)
    NoAnswer,     // nothing, or not enough, came back in time
    Inconsistent, // a page never read the same twice within the readings allowed
    WriteFailed,  // the unit answered a page write with its failure byte
    BadAnswer,    // an answer that makes no sense (a clock that is no date)
};

std::string_view statusText(CollectorStatus status);

// --- Frames and answers ------------------------------------------------------------------

// ESC, letter, the parameters (at most 12, the rest 0x00), EOT.
std::array<uint8_t, FrameSize> commandFrame(char letter, std::span<const uint8_t> params = {});
// A page number as the frames carry it: high byte first once the unit answered the version
// query (newMode), low byte first before.
std::array<uint8_t, 2> pageNumberBytes(int page, bool newMode);
// The set-clock parameters: seconds, minutes, hours, day, month (BCD), day of week
// (1 = Sunday), two-digit year (BCD); nullopt for a year outside 2000-2099 or a bad value.
std::optional<std::array<uint8_t, 7>> clockParameters(DeviceDateTime when);
// 52 when the answer is longer than 3 bytes and starts with "Blo", else 0.
std::size_t bannerOffset(std::span<const uint8_t> answer);
// The clock answer ("hh:nn:ss" at 0, "dd-mm-yy" at 10, from the banner's end).
std::optional<DeviceDateTime> parseClockAnswer(std::span<const uint8_t> answer);
// The page write's answer: 0x03 anywhere is success, 0x04 anywhere failure (the first of them
// counts); otherwise a 0x02 asks for the data; nullopt when it holds none of these.
enum class WriteAnswer { SendData, Written, Failed };
std::optional<WriteAnswer> interpretWriteAnswer(std::span<const uint8_t> answer);

// Byte voting over the 528 bytes of one page: a byte is confirmed once two readings in a row
// agree; a confirmed byte keeps its value.
class PageVote {
public:
    void reset();
    // Takes one reading; true when every byte is now confirmed. `page` gets the confirmed
    // values of the confirmed bytes.
    bool take(std::span<const uint8_t, PageSize> reading);
    const Page& page() const { return good_; }
    int readings() const { return readings_; }

private:
    Page previous_{};
    Page good_{};
    std::array<bool, PageSize> confirmed_{};
    int readings_ = 0;
};

// --- Index page --------------------------------------------------------------------------

struct IndexPage {
    int firstPage = 1; // of the first stored mission (0 in the page reads as 1)
    int nextFreePage = 0;
    int odometerBase = 0;
    int missions = 0;

    int odometer() const { return odometerBase + nextFreePage; }
    static IndexPage parse(std::span<const uint8_t, PageSize> page);
};

// What clearing writes: 528 zero bytes but byte 0 = 1, byte 2 = 1, bytes 102-103 0x13 0x1A.
Page emptyIndexPage();
// The index written after a download when the user agrees to clear: the odometer carried on;
// with keepListed, the mission count and the first mission's page span stay noted.
Page clearedIndexPage(int odometer, bool keepListed, int missions, int firstPage);

// --- Missions ----------------------------------------------------------------------------

struct MissionPages {
    int startPage = 0;
    bool large = false;         // 17 pages (family 0x41), else 6
    std::vector<uint8_t> bytes; // the pages one after another
    int family() const { return bytes.empty() ? 0 : bytes[0]; }
};

// When a mission's first page has a family code that is neither 0x21 nor 0x41.
enum class TypeChoice { Large, Small, Abandon };
using TypeQuestion = std::function<TypeChoice(uint8_t family)>;

struct TimingSettings {
    int startupScreen = 5; // sc1 and sc2
    int showAlarms = 1;
    int downloadCountdown = 1;
    int stopCountdown = 1;
    int startCountdown = 10;
    int powerDown = 60; // 255: never
};

class HarvexCollector {
public:
    explicit HarvexCollector(CollectorTiming timing = {});

    // Opens the device at 19,200 bit/s (closing any port open before).
    CollectorStatus open(const std::string& devicePath);
    void close();
    bool isOpen() const { return port_.isOpen(); }
    serial::SerialPort& port() { return port_; }
    const CollectorTiming& timing() const { return timing_; }

    // Step codes for the diagnostic trace.
    void setTrace(std::function<void(std::string_view)> trace) { trace_ = std::move(trace); }

    // The version query with its rate hunt: the first attempt, then up to versionRetries more,
    // closing the port and switching the rate (9,600 <-> 19,200) before each. The version
    // digit, or nullopt when the unit never answered.
    std::optional<int> queryVersion();
    bool newMode() const { return newMode_; }
    int versionAttempts() const { return attempts_; }

    // One page, voted. `readings` (when given) gets the number of readings taken.
    CollectorStatus readPage(int page, Page& out, int* readings = nullptr);
    // A whole mission from its first page: its type from the family code (askType decides an
    // unknown one; without it such a mission is Inconsistent), then every page.
    CollectorStatus readMission(int startPage, MissionPages& out, const TypeQuestion& askType = {});

    CollectorStatus writePage(int page, std::span<const uint8_t, PageSize> data);
    CollectorStatus clear() { return writePage(0, emptyIndexPage()); }

    // The memory status ('G'): the status byte of the unit's three-byte answer (status, CR,
    // LF), awaited 200 ms. The download window does not use it.
    CollectorStatus memoryStatus(uint8_t& status);
    // Clears the unit's memory ('K'); no answer is awaited. The download window empties the
    // index page instead (clear()), which keeps the odometer.
    CollectorStatus clearMemory();

    CollectorStatus readClock(DeviceDateTime& out);
    // Sets the clock; the unit answers with its clock, returned in `out`.
    CollectorStatus setClock(DeviceDateTime when, DeviceDateTime& out);

    // The four start-up lines (each cut or padded with spaces to 12 characters), the first at
    // once, the others startupLineMs apart. No answer is awaited.
    CollectorStatus writeStartup(const std::array<std::string, 4>& lines);
    CollectorStatus writeSettings(const TimingSettings& settings);
    // The firmware start command, then progress in 32-byte steps, reported as a percentage
    // (at most 100) every firmwareTickMs.
    CollectorStatus startFirmware(std::size_t imageSize, const std::function<void(int)>& progress);

private:
    bool ensureOpen();
    bool send(std::span<const uint8_t> bytes);
    bool sendCommand(char letter, std::span<const uint8_t> params = {});
    // Reads an answer until it holds `need` bytes after the banner offset and the line has
    // been quiet for the idle gap, or timeoutMs has passed. True when complete.
    bool receive(std::size_t need, int timeoutMs);
    void step(std::string_view code) const;

    CollectorTiming timing_;
    serial::SerialPort port_;
    std::string path_;
    int baud_ = 19200;
    bool newMode_ = false;
    int attempts_ = 0;
    std::vector<uint8_t> answer_;
    std::function<void(std::string_view)> trace_;
};

} // namespace fw::harvex
