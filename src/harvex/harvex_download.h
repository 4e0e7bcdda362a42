#pragma once
// A download run with the Harvex collector: the version handshake, the index page, then every
// stored mission in turn, each turned into a collector mission record (the 3,192- or
// 9,000-byte results file that reloads as any other). A mission that cannot be read is
// reported and the walk goes on with the next one while its place is known.
//
// The caller saves the records (the window through its file naming, the command line into a
// folder) and decides what to ask; this class does the device work and builds the bytes.

#include "harvex/harvex_collector.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fw::harvex {

// What the list shows of a mission, from its first page.
struct MissionSummary {
    std::string registration; // 16 hex digits, CRC first
    std::string timeText;     // the collector's clock at download: d/m/yyyy h:n:s
    std::string description;  // the first 16 bytes of the logger's user memory, zeros skipped
};
MissionSummary summarizeMission(std::span<const uint8_t> firstPage);

// The results file bytes of a mission read whole: the download date, the computer name
// (its first 10 characters), then the pages.
std::vector<uint8_t> missionRecord(const MissionPages& mission, DeviceDateTime downloadDate,
                                   std::string_view computerName);
// This computer's name for the records ("Local" when it has none).
std::string computerName();

struct MissionOutcome {
    int number = 0; // from 1, in the collector's order
    int startPage = 0;
    CollectorStatus status = CollectorStatus::Ok;
    bool large = false;
    MissionSummary summary;
    std::vector<uint8_t> record; // the results file; empty when the mission was not read
    std::filesystem::path file;  // set by the caller once saved
    bool saved = false;

    bool read() const { return status == CollectorStatus::Ok; }
};

struct DownloadHooks {
    // The index says more missions than a unit can plausibly hold: true to go on anyway.
    std::function<bool(int missions)> implausibleCount;
    // Unknown family code in a mission's first page.
    TypeQuestion askType;
    // Each mission as it is read (or failed). The caller saves it and sets saved/file;
    // returning false ends the walk (a save that failed).
    std::function<bool(MissionOutcome&)> mission;
    // Progress: missions done so far of the total.
    std::function<void(int done, int total)> progress;
    // Asked before each mission: true ends the walk (the window closed).
    std::function<bool()> cancelled;
};

struct DownloadOutcome {
    CollectorStatus status = CollectorStatus::Ok; // of the handshake and the index page
    int version = -1;
    IndexPage index;
    bool indexRead = false;
    bool walked = false; // every mission the index lists was visited
    std::vector<MissionOutcome> missions;

    // Every listed mission was read and saved: only then may the unit be cleared.
    bool allSaved() const;
};

inline constexpr int ImplausibleMissionCount = 1000;

// The version handshake, the index page, then every mission the index lists.
DownloadOutcome downloadMissions(HarvexCollector& collector, const DownloadHooks& hooks);

} // namespace fw::harvex
