#pragma once
// OnlineWatch: what the online logger list keeps between scans of a network of loggers.
// Every logger seen gets an entry (in the order first seen) with its last reading, the time
// it was last seen, how many scans in a row it was missing, and the time of its last
// automatic download.
//
// Alarms: a running logger outside its limits is in alarm for as long as its readings stay
// outside (each scan decides anew); a logger that was seen and then missed two scans in a row
// is in alarm as missing ("not seen since ..."), until it answers again.
//
// Texts of a scan (lines end in CR LF):
//   summary  one line per running logger: "<description> online" (DS1921), or the
//            description and the temperature as "0.#°" (DS1922/DS1923);
//   alarms   one line per alarm: "<description> Low 1.5°", "<description> High 9°",
//            "<description> not seen since <time>".
// A logger without a description is named by its registration text.
//
// Delay rules: instead of the loggers' own limits, the alarms may follow single-event rules
// (a side, a threshold and a delay), so that a short door opening does not alarm. A reading is
// beyond a high threshold when it is greater than it, beyond a low one when it is less (at the
// threshold is in range). Each entry keeps, per rule, when its current run beyond the
// threshold began (the first such reading's time on the logger's clock, or the scan's time
// for a reading without one); the rule alarms once the run lasts the delay or longer, a
// reading standing for one sample interval as in the mission's summary: the time from the
// run's first reading to the latest one, plus one interval. A reading back in range, a logger
// not running, or a logger clock going back (a new mission) ends the run.
//
// Automatic download: an entry is due when it was running at the last scan and its last
// download lies more than the download period back (a period of 0 makes every running logger
// due at every scan). Last-download times come from and go to `store` (by registration
// text, as date-time text); a logger with no stored time counts as never downloaded.

#include "reader/online_scanner.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fw {

struct OnlineEntry {
    OnlineReading reading;   // the last reading (the registration always set)
    bool online = false;     // running at the last scan (the download cycle's candidates)
    bool seen = false;       // answered at the last scan
    bool everOnline = false; // seen running at least once (its last download time is known)
    int missedScans = 0;     // scans in a row it did not answer
    double lastSeen = 0;     // date-time it last answered
    double lastRead = 0;     // date-time of its last automatic download (0: never)
    OnlineAlarm alarm = OnlineAlarm::None;
    // Per delay rule: when the current run beyond its threshold began (date-time).
    std::vector<std::optional<double>> beyondSince;
};

// A single-event rule of the online list (see above).
struct OnlineDelayRule {
    bool high = true;
    double thresholdC = 0;
    int64_t delaySeconds = 0;
    friend bool operator==(const OnlineDelayRule&, const OnlineDelayRule&) = default;
};

class OnlineWatch {
public:
    // The last-download store: read a logger's value (nullopt when none), write one.
    struct LastReadStore {
        std::function<std::optional<double>(const std::string& registration)> read;
        std::function<void(const std::string& registration, double when)> write;
    };
    // The registry's values under the default key ("yyyy-mm-dd hh:nn:ss").
    static LastReadStore registryStore();

    explicit OnlineWatch(LastReadStore store = {});

    // Takes one scan made at `now`; returns the registrations seen logging for the first time
    // (a new logger on the network: the list beeps).
    std::vector<std::string> update(const std::vector<OnlineReading>& scan, double now);

    const std::vector<OnlineEntry>& entries() const { return entries_; }
    const OnlineEntry* entry(const std::string& registration) const;
    void clear() { entries_.clear(); }

    // The delay rules the alarms follow; nullopt (the default): each logger's own limits, as
    // the scan flags them. Changing the rules starts every run afresh.
    void setDelayRules(std::optional<std::vector<OnlineDelayRule>> rules);
    const std::optional<std::vector<OnlineDelayRule>>& delayRules() const { return rules_; }

    std::string summaryText() const;
    std::string alarmText() const;
    bool anyAlarm() const;

    // The next entry due for download after index `after` (-1: from the start); -1 when none.
    int nextDue(int after, double now, double periodHours, bool autoDownload) const;
    // The download of entry `index` was saved at `now`.
    void downloaded(int index, double now);

    // "not seen since" and the time, for a missing logger's alarm.
    static std::string missingText(double lastSeen);
    // The name a logger goes by in the texts.
    static std::string displayName(const OnlineReading& reading);
    // "0.#°".
    static std::string degreesText(double value);

private:
    OnlineEntry* find(const std::string& registration);
    // The alarm of a read reading under the delay rules, the entry's runs brought up to date.
    OnlineAlarm delayedAlarm(OnlineEntry& entry, const OnlineReading& reading, double now) const;

    LastReadStore store_;
    std::optional<std::vector<OnlineDelayRule>> rules_;
    std::vector<OnlineEntry> entries_;
};

} // namespace fw
