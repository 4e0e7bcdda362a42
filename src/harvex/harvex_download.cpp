/*
 * Drives a whole download: downloadMissions checks the port, runs the version query, reads and
 * parses index page 0, then walks the missions from the index's first page, reading each with
 * readMission and turning a read one into a summary and a results record. The next mission's start
 * page is this one's start plus 6 or 17 pages, so the walk stops as soon as a mission's size
 * cannot be known. The hooks are asked at fixed points: once for an implausible mission count,
 * before each mission for cancelling, and after each for saving and progress.
 */
#include "harvex/harvex_download.h"

#include "core/display_text.h"
#include "core/registration.h"
#include "thermochron/memory_image.h"

#include <algorithm>
#include <unistd.h>

namespace fw::harvex {

namespace {

constexpr std::size_t ComputerNameBytes = 10;

// Decodes one packed BCD byte as high nibble times ten plus low nibble: 0x59 gives 59.
int bcdValue(uint8_t b) {
    return (b >> 4) * 10 + (b & 0x0F);
}

// Record is one of the two mission record types; the name is cut to 10 bytes and the pages to the
// record's results size, so bytes past a short mission keep what the default-constructed Record
// holds.
template <typename Record>
std::vector<uint8_t> recordOf(const MissionPages& mission, DeviceDateTime downloadDate,
                              std::string_view name) {
    Record record;
    record.downloadDate = downloadDate;
    std::copy_n(name.begin(), std::min(name.size(), ComputerNameBytes), record.pcName.begin());
    std::copy_n(mission.bytes.begin(), std::min(mission.bytes.size(), record.results.size()),
                record.results.begin());
    return record.toBytes();
}

} // namespace

MissionSummary summarizeMission(std::span<const uint8_t> firstPage) {
    MissionSummary s;
    // Fewer than 48 bytes (the description ends at byte 47) gives an empty summary instead of
    // reading past the span.
    if (firstPage.size() < 48) return s;
    s.registration = registrationText(firstPage.first<8>());
    // Clock bytes in BCD: seconds at 8, minutes 9, hours 10, day 11, month 12, year 14. The year
    // test looks at the raw byte: 0x07 gets "/200" and prints 2007, 0x23 gets "/20" and prints
    // 2023. No field is zero-padded, so a time prints as 5:3:9.
    const auto year = firstPage[14];
    std::string t = std::to_string(bcdValue(firstPage[11]));
    t += '/';
    t += std::to_string(bcdValue(firstPage[12]));
    t += year > 9 ? "/20" : "/200";
    t += std::to_string(bcdValue(year));
    t += ' ';
    t += std::to_string(bcdValue(firstPage[10]));
    t += ':';
    t += std::to_string(bcdValue(firstPage[9]));
    t += ':';
    t += std::to_string(bcdValue(firstPage[8]));
    s.timeText = t;
    // The description is bytes 32-47 passed through displayText.
    s.description = displayText(std::span<const uint8_t>(firstPage).subspan(32, 16));
    return s;
}

std::vector<uint8_t> missionRecord(const MissionPages& mission, DeviceDateTime downloadDate,
                                   std::string_view name) {
    // The large flag picks the 17-page record type, else the 6-page one.
    return mission.large ? recordOf<HarvexMissionBig>(mission, downloadDate, name)
                         : recordOf<HarvexMission>(mission, downloadDate, name);
}

std::string computerName() {
    char name[256] = {};
    // gethostname gets one byte less than the zeroed buffer, so a cut name still ends in a null; a
    // failure or an empty name gives "Local".
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "Local";
    return name;
}

bool DownloadOutcome::allSaved() const {
    // A failed index read or a walk that stopped early (cancel, a failed save, an unknown size) is
    // never allSaved, even when every mission in the vector was saved; zero listed missions,
    // walked, gives true.
    if (!indexRead || !walked) return false;
    return std::all_of(missions.begin(), missions.end(),
                       [](const MissionOutcome& m) { return m.saved; });
}

DownloadOutcome downloadMissions(HarvexCollector& collector, const DownloadHooks& hooks) {
    DownloadOutcome out;
    if (!collector.isOpen()) {
        out.status = CollectorStatus::PortFailed;
        return out;
    }
    // The page-number byte order in frames depends on the unit having answered the version query,
    // so this comes before the first readPage.
    const auto version = collector.queryVersion();
    if (!version) {
        out.status = CollectorStatus::NoAnswer;
        return out;
    }
    out.version = *version;
    Page indexPage{};
    out.status = collector.readPage(0, indexPage);
    if (out.status != CollectorStatus::Ok) return out;
    out.indexRead = true;
    out.index = IndexPage::parse(indexPage);
    const int total = out.index.missions;
    // Above 1000 missions the walk goes on only when the hook exists and agrees; otherwise the
    // outcome holds the index, no missions, and walked stays false.
    if (total > ImplausibleMissionCount &&
        !(hooks.implausibleCount && hooks.implausibleCount(total)))
        return out;

    int start = out.index.firstPage;
    for (int i = 0; i < total; ++i) {
        if (hooks.cancelled && hooks.cancelled()) return out;
        MissionOutcome m;
        m.number = i + 1;
        m.startPage = start;
        MissionPages pages;
        // A start beyond page 0xFFFF cannot go into the frame's two page bytes, so the mission is
        // marked BadAnswer without asking the unit; its pages stay empty (family 0), which ends
        // the walk after it.
        m.status = start <= MaxPage ? collector.readMission(start, pages, hooks.askType)
                                    : CollectorStatus::BadAnswer;
        m.large = pages.large;
        if (m.read()) {
            m.summary = summarizeMission(pages.bytes);
            // Each read mission is stamped with the local time and host name of the moment it was
            // read.
            m.record = missionRecord(pages, nowLocal(), computerName());
        }
        // The next mission's place follows from this one's size: known once its family code
        // is one of the two (or the user said), else the walk cannot go on.
        const int family = pages.family();
        // For a read mission the size comes from pages.large: a small one at page 1 puts the next
        // at page 7, a large one at page 18.
        const bool sizeKnown = m.read() || family == FamilySmall || family == FamilyLarge;
        out.missions.push_back(std::move(m));
        // The hook sees the mission before the size check, so a failed one is still reported when
        // the walk ends right after it; false from the hook stops the walk with walked false.
        if (hooks.mission && !hooks.mission(out.missions.back())) return out;
        if (hooks.progress) hooks.progress(i + 1, total);
        if (!sizeKnown) return out;
        start += pages.large ? LargeMissionPages : SmallMissionPages;
    }
    out.walked = true;
    return out;
}

} // namespace fw::harvex
