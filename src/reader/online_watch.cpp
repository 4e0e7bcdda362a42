/*
 * Keeps one entry per logger across scans and derives alarms, display texts and download turns
 * from them. update merges a scan into entries_: it matches readings by registration, keeps the
 * last good reading of a logger that answered without being read, and counts scans an entry was
 * not seen. Alarms come either from the scanner or, when rules are set, from delayedAlarm, which
 * keeps per-rule run starts in each entry. nextDue and downloaded drive the automatic downloads,
 * with last-download times loaded from store_ the first time an entry is seen running and saved
 * there after each download.
 */
#include "reader/online_watch.h"

#include "core/date_time.h"
#include "core/registry_store.h"
#include "core/translate.h"

#include <cmath>
#include <cstdio>

namespace fw {

namespace {

constexpr const char* LastReadPattern = "yyyy-mm-dd hh:nn:ss";
constexpr int MissingAfterScans = 2;
constexpr const char* LineEnd = "\r\n";

} // namespace

OnlineWatch::LastReadStore OnlineWatch::registryStore() {
    LastReadStore s;
    s.read = [](const std::string& reg) -> std::optional<double> {
        // When the registry holds no value, the default text is parsed with the same pattern.
        // update turns a nullopt result into 0, meaning never downloaded.
        return parseDateTime(readRegString(reg, "01/01/00"), LastReadPattern);
    };
    s.write = [](const std::string& reg, double when) {
        writeRegString(reg, formatDateTime(LastReadPattern, when));
    };
    return s;
}

OnlineWatch::OnlineWatch(LastReadStore store) : store_(std::move(store)) {}

OnlineEntry* OnlineWatch::find(const std::string& registration) {
    for (OnlineEntry& e : entries_)
        if (e.reading.registration == registration) return &e;
    return nullptr;
}

const OnlineEntry* OnlineWatch::entry(const std::string& registration) const {
    // find does not modify anything, so casting away const lets both lookups share one loop.
    return const_cast<OnlineWatch*>(this)->find(registration);
}

std::vector<std::string> OnlineWatch::update(const std::vector<OnlineReading>& scan, double now) {
    std::vector<std::string> newlyLogging;
    for (OnlineEntry& e : entries_)
        e.seen = false;
    for (const OnlineReading& r : scan) {
        OnlineEntry* e = find(r.registration);
        if (!e) {
            entries_.push_back(OnlineEntry{});
            e = &entries_.back();
            e->reading.registration = r.registration;
        }
        // The first reading of a registration within one scan wins.
        if (e->seen) continue; // found twice in one scan
        e->seen = true;
        e->missedScans = 0;
        e->lastSeen = now;
        // A logger that answered but could not be read keeps what it said last.
        if (r.read || !e->reading.read) {
            const std::string description =
                r.description.empty() ? e->reading.description : r.description;
            e->reading = r;
            e->reading.description = description;
        } else {
            e->reading.state = r.state;
        }
        e->online = r.read && r.running;
        if (e->online && !e->everOnline) {
            e->everOnline = true;
            // The stored time is loaded only once, on the first running scan, and later downloads
            // keep lastRead current in memory.
            if (store_.read) e->lastRead = store_.read(r.registration).value_or(0);
            newlyLogging.push_back(r.registration);
        }
        // A read reading takes the delay-rule alarm or the scanner's alarm. An unread one clears a
        // Missing alarm, since the logger answered, and otherwise keeps the previous alarm.
        e->alarm = r.read && rules_                   ? delayedAlarm(*e, r, now)
                   : r.read                           ? r.alarm
                   : e->alarm == OnlineAlarm::Missing ? OnlineAlarm::None
                                                      : e->alarm;
    }
    for (OnlineEntry& e : entries_) {
        if (e.seen) continue;
        ++e.missedScans;
        e.online = false;
        e.reading.state = "??";
        // With MissingAfterScans = 2, the second scan in a row without an answer raises Missing.
        if (e.missedScans >= MissingAfterScans) e.alarm = OnlineAlarm::Missing;
    }
    return newlyLogging;
}

void OnlineWatch::setDelayRules(std::optional<std::vector<OnlineDelayRule>> rules) {
    // Setting equal rules again keeps the runs in progress.
    if (rules == rules_) return;
    rules_ = std::move(rules);
    for (OnlineEntry& e : entries_)
        e.beyondSince.clear();
}

OnlineAlarm OnlineWatch::delayedAlarm(OnlineEntry& e, const OnlineReading& r, double now) const {
    const std::vector<OnlineDelayRule>& rules = *rules_;
    // Sizes the run starts to the rule count, which setDelayRules may have changed since the last
    // call.
    e.beyondSince.resize(rules.size());
    const bool measured = r.running && r.temperatureC;
    const double at = r.temperatureTime.value_or(now);
    OnlineAlarm alarm = OnlineAlarm::None;
    for (size_t i = 0; i < rules.size(); ++i) {
        const OnlineDelayRule& rule = rules[i];
        std::optional<double>& since = e.beyondSince[i];
        const bool beyond = measured && (rule.high ? *r.temperatureC > rule.thresholdC
                                                   : *r.temperatureC < rule.thresholdC);
        if (!beyond) {
            since.reset();
            continue;
        }
        // A time earlier than the run's start, such as a logger clock reset by a new mission,
        // restarts the run from that time.
        if (!since || at < *since) since = at;
        // A run that began at 10:00 and is read at 10:20 with a 600 s interval lasts 1200 + 600 =
        // 1800 s, so it alarms for a delay of 1800.
        const int64_t lasted = std::llround((at - *since) * 86400.0) + r.intervalSeconds;
        // The first rule in order that alarms sets the side, and the loop still goes on so that
        // the later rules' runs stay current.
        if (lasted >= rule.delaySeconds && alarm == OnlineAlarm::None)
            alarm = rule.high ? OnlineAlarm::High : OnlineAlarm::Low;
    }
    return alarm;
}

std::string OnlineWatch::displayName(const OnlineReading& reading) {
    return reading.description.empty() ? reading.registration : reading.description;
}

std::string OnlineWatch::degreesText(double value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", value);
    std::string t = buf;
    // %.1f gives "9.0", which becomes "9". -0.04 gives "-0.0", which becomes "-0" and then "0"
    // below. The appended bytes are the UTF-8 degree sign.
    if (t.size() > 2 && t.compare(t.size() - 2, 2, ".0") == 0) t.resize(t.size() - 2);
    if (t == "-0") t = "0";
    t += "\xC2\xB0";
    return t;
}

std::string OnlineWatch::missingText(double lastSeen) {
    std::string t = translate("not seen since", "RSNotSeenSince");
    t += ' ';
    t += formatDateTime("dd/mm/yyyy hh:nn", lastSeen);
    return t;
}

std::string OnlineWatch::summaryText() const {
    std::string text;
    for (const OnlineEntry& e : entries_) {
        if (!e.online) continue;
        text += displayName(e.reading);
        if (e.reading.temperatureC) {
            text += ' ';
            text += degreesText(*e.reading.temperatureC);
        } else {
            text += " online";
        }
        text += LineEnd;
    }
    return text;
}

std::string OnlineWatch::alarmText() const {
    std::string text;
    for (const OnlineEntry& e : entries_) {
        switch (e.alarm) {
        case OnlineAlarm::None:
            continue;
        case OnlineAlarm::Low:
        case OnlineAlarm::High:
            text += displayName(e.reading);
            text += e.alarm == OnlineAlarm::Low ? " Low " : " High ";
            // A Low or High alarm with no temperature shows 0.
            text += degreesText(e.reading.temperatureC.value_or(0));
            break;
        case OnlineAlarm::Missing:
            text += displayName(e.reading);
            text += ' ';
            text += missingText(e.lastSeen);
            break;
        }
        text += LineEnd;
    }
    return text;
}

bool OnlineWatch::anyAlarm() const {
    for (const OnlineEntry& e : entries_)
        if (e.alarm != OnlineAlarm::None) return true;
    return false;
}

int OnlineWatch::nextDue(int after, double now, double periodHours, bool autoDownload) const {
    if (!autoDownload) return -1;
    // A negative after starts from entry 0.
    for (int i = std::max(after + 1, 0); i < int(entries_.size()); ++i) {
        const OnlineEntry& e = entries_[size_t(i)];
        // A lastRead of 0 lies far back, so a logger never downloaded is due at once. For example,
        // 0.5 days since the last download is 12 hours, which is due for a 6-hour period.
        if (e.online && (now - e.lastRead) * 24.0 > periodHours) return i;
    }
    return -1;
}

void OnlineWatch::downloaded(int index, double now) {
    // An index out of range is ignored, so a stale index from nextDue cannot write past entries_.
    if (index < 0 || index >= int(entries_.size())) return;
    OnlineEntry& e = entries_[size_t(index)];
    e.lastRead = now;
    if (store_.write) store_.write(e.reading.registration, now);
}

} // namespace fw
