/*
 * Drives a Harvex collector on a serial port for the harvex command. parseHarvexArgs checks the
 * flags against the chosen action, and runHarvex turns the port name into a serial device and
 * opens it. list and download walk the missions through downloadMissions, whose per-mission hook
 * saves each read mission under a free name and seals it. The results are then printed as text or
 * JSON, and every unread or unreached mission is named on standard error. clear and clock first
 * query the collector's version.
 */
#include "cli/cli_harvex.h"

#include "cli/cli.h"
#include "cli/cli_analysis.h"
#include "cli/cli_evidence.h"
#include "cli/json_text.h"
#include "core/atomic_file.h"
#include "evidence/file_evidence.h"
#include "harvex/harvex_download.h"
#include "onewire/port_name.h"
#include "thermochron/models.h"
#include "thermochron/results_file.h"
#include "thermochron/status_decoding.h"

#include <filesystem>
#include <memory>
#include <ostream>

namespace fw::cli {

namespace {

namespace fs = std::filesystem;
using namespace harvex;

} // namespace

// Flags may come in any order around the one action word, and a repeated flag keeps its last
// value. "--port" or "-o" as the last argument has no value, so it falls to the '-' branch and is
// reported as an unknown option.
bool parseHarvexArgs(std::span<const std::string> args, HarvexArgs& a, std::ostream& err) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "--port" && hasValue) {
            a.port = args[++i];
        } else if (arg == "-o" && hasValue) {
            a.folder = args[++i];
        } else if (arg == "--json") {
            a.json = true;
        } else if (arg == "--set") {
            a.setClock = true;
        } else if (!arg.empty() && arg[0] == '-') {
            err << "frostwick-cli harvex: unknown option " << arg << '\n';
            return false;
        } else if (a.action.empty()) {
            a.action = arg;
        } else {
            err << "frostwick-cli harvex: one action only\n";
            return false;
        }
    }
    // The rules are checked after the loop in this order, and only the first broken one is
    // reported.
    if (a.port.empty()) {
        err << "frostwick-cli harvex: --port is required\n";
        return false;
    }
    if (a.action != "list" && a.action != "download" && a.action != "clear" &&
        a.action != "clock") {
        err << "frostwick-cli harvex: the action is list, download, clear or clock\n";
        return false;
    }
    const bool folderWanted = a.action == "download";
    // download and -o go together both ways: download without a folder is refused, and so is a
    // folder with any other action. An empty folder argument counts as none.
    if (folderWanted != !a.folder.empty()) {
        err << (folderWanted ? "frostwick-cli harvex: download needs -o FOLDER\n"
                             : "frostwick-cli harvex: -o is for download only\n");
        return false;
    }
    if (a.json && a.action != "list" && a.action != "download") {
        err << "frostwick-cli harvex: --json is for list and download\n";
        return false;
    }
    if (a.setClock && a.action != "clock") {
        err << "frostwick-cli harvex: --set is for clock only\n";
        return false;
    }
    return true;
}

namespace {

// The serial device of a port name: a device path, or a serial port number.
std::optional<std::string> devicePathOf(const std::string& name, std::ostream& err) {
    std::string error;
    const auto spec = onewire::parsePortName(name, &error);
    if (!spec || spec->kind != onewire::PortKind::Serial) {
        err << "frostwick-cli harvex: " << (spec ? "the collector is on a serial port" : error)
            << '\n';
        return std::nullopt;
    }
    if (!spec->devicePath.empty()) return spec->devicePath;
    return serial::serialDevicePath(spec->portNum);
}

// What the list shows of a mission read whole: its model, start and samples decoded from
// the record as a reload would.
struct Decoded {
    std::string model = "?";
    std::string start;
    long long samples = 0;
};

// Keeps the defaults (model "?", no start, 0 samples) when the mission was not read or its record
// does not load into the images.
Decoded decode(const MissionOutcome& m) {
    Decoded d;
    if (!m.read()) return d;
    auto images = std::make_unique<ThermochronImages>();
    ResultsFile file;
    file.setRegisterDecoder(decodeRegisters);
    if (!file.loadBytes(m.record, *images).loaded()) return d;
    d.model = std::string(partNumber(getType(*images)));
    const DecodedStatus st = summarizeStatus(*images);
    d.start = dateTimeText(st.missionStart);
    d.samples = st.missionCount;
    return d;
}

// A name in the folder not taken yet: REGISTRATION_N.sav, then with -2, -3, ...
fs::path freeName(const fs::path& folder, const MissionOutcome& m) {
    const std::string base = m.summary.registration + "_" + std::to_string(m.number);
    fs::path p = folder / (base + ".sav");
    std::error_code ec;
    for (int k = 2; fs::exists(p, ec); ++k)
        p = folder / (base + "-" + std::to_string(k) + ".sav");
    return p;
}

// "file" appears only for a saved mission and "error" only for one not read. The decoded keys are
// always present, with their defaults when decoding failed.
std::string missionJson(const MissionOutcome& m) {
    const Decoded d = decode(m);
    JsonObject o;
    o.number("number", m.number)
        .number("start_page", m.startPage)
        .boolean("read", m.read())
        .text("registration", m.summary.registration)
        .text("model", d.model)
        .text("start", jsonDateTime(d.start, "yyyy-mm-dd hh:nn:ss"))
        .number("samples", d.samples)
        .text("collected", m.summary.timeText)
        .text("description", m.summary.description);
    if (!m.file.empty()) o.text("file", m.file.string());
    if (!m.read()) o.text("error", statusText(m.status));
    return o.str();
}

void printMission(const MissionOutcome& m, std::ostream& out) {
    const Decoded d = decode(m);
    out << m.number << "  ";
    if (!m.read()) {
        out << "not read: " << statusText(m.status) << '\n';
        return;
    }
    out << d.model << "  " << m.summary.registration << "  " << d.start << "  " << d.samples
        << " samples";
    if (!m.summary.description.empty()) out << "  " << m.summary.description;
    if (!m.file.empty()) out << "  " << m.file.string();
    out << '\n';
}

// create_directories also makes the parents, and its error is ignored because is_directory
// decides: an existing folder passes, while a path naming a file fails.
int runWalk(HarvexCollector& collector, const HarvexArgs& a, std::ostream& out, std::ostream& err) {
    const bool save = a.action == "download";
    if (save) {
        std::error_code ec;
        fs::create_directories(a.folder, ec);
        if (!fs::is_directory(a.folder, ec)) {
            err << "frostwick-cli harvex: " << a.folder << " is not a folder\n";
            return ExitBadFile;
        }
    }
    DownloadHooks hooks;
    bool saveFailed = false;
    // Runs for each mission the walk reaches; unread missions, and every mission when listing,
    // pass with true. A failed write sets saveFailed and returns false to the walk. A saved
    // mission gets its file and saved flag, which the output below reads, and is then sealed.
    hooks.mission = [&](MissionOutcome& m) {
        if (!save || !m.read()) return true;
        const fs::path target = freeName(a.folder, m);
        std::string error;
        if (!writeFileAtomically(target, m.record, &error)) {
            err << "frostwick-cli harvex: " << target.string() << ": " << error << '\n';
            saveFailed = true;
            return false;
        }
        m.file = target;
        m.saved = true;
        sealDownload(target.string(), m.summary.registration, a.port, err,
                     evidence::CollectorAdapter);
        return true;
    };
    const DownloadOutcome r = downloadMissions(collector, hooks);
    if (!r.indexRead) {
        err << "frostwick-cli harvex: " << statusText(r.status) << '\n';
        return ExitDevice;
    }
    // An implausible mission count is refused before anything is printed or trusted from the
    // index.
    if (r.index.missions > ImplausibleMissionCount) {
        err << "frostwick-cli harvex: the collector's index lists " << r.index.missions
            << " missions: its memory is possibly corrupted\n";
        return ExitDevice;
    }
    if (a.json) {
        JsonArray list;
        for (const MissionOutcome& m : r.missions)
            list.raw(missionJson(m));
        JsonObject o;
        o.number("version", r.version)
            .number("missions", r.index.missions)
            .number("first_page", r.index.firstPage)
            .number("odometer", r.index.odometer())
            .raw("list", list.str());
        if (save) {
            JsonArray files;
            for (const MissionOutcome& m : r.missions)
                if (m.saved) files.text(m.file.string());
            o.raw("files", files.str());
        }
        out << o.str() << '\n';
    } else {
        out << "Collector version " << r.version << ", " << r.index.missions
            << " missions, odometer " << r.index.odometer() << '\n';
        for (const MissionOutcome& m : r.missions)
            printMission(m, out);
    }
    // The errors follow the full output, so a partial download still lists and keeps what it
    // saved. Example: an index of 5 with 3 missions visited reports 2 not reached and exits with
    // ExitDevice.
    int failed = 0;
    for (const MissionOutcome& m : r.missions)
        if (!m.read()) {
            err << "frostwick-cli harvex: mission " << m.number << " could not be read ("
                << statusText(m.status) << ")\n";
            ++failed;
        }
    const int unvisited = r.index.missions - int(r.missions.size());
    if (unvisited > 0)
        err << "frostwick-cli harvex: " << unvisited << " missions after it were not reached\n";
    return failed > 0 || unvisited > 0 || saveFailed ? ExitDevice : ExitOk;
}

} // namespace

int runHarvex(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    HarvexArgs a;
    if (!parseHarvexArgs(args, a, err)) return ExitUsage;
    const auto path = devicePathOf(a.port, err);
    if (!path) return ExitUsage;
    HarvexCollector collector;
    if (collector.open(*path) != CollectorStatus::Ok) {
        err << "frostwick-cli harvex: cannot open " << *path << '\n';
        return ExitDevice;
    }
    // list and download go straight to the walk; only clear and clock query the version first.
    if (a.action == "list" || a.action == "download") return runWalk(collector, a, out, err);

    if (!collector.queryVersion()) {
        err << "frostwick-cli harvex: " << statusText(CollectorStatus::NoAnswer) << '\n';
        return ExitDevice;
    }
    if (a.action == "clear") {
        const CollectorStatus s = collector.clear();
        if (s != CollectorStatus::Ok) {
            err << "frostwick-cli harvex: " << statusText(s) << '\n';
            return ExitDevice;
        }
        // The trail entry is written only after the collector reported a successful clear.
        appendToTrail(evidence::collectorClearRecord(a.port, -1), err);
        out << "Collector cleared\n";
        return ExitOk;
    }
    DeviceDateTime clock = 0;
    // Either call fills `clock`, which is printed; with --set the collector is first given the
    // local time now.
    const CollectorStatus s =
        a.setClock ? collector.setClock(nowLocal(), clock) : collector.readClock(clock);
    if (s != CollectorStatus::Ok) {
        err << "frostwick-cli harvex: " << statusText(s) << '\n';
        return ExitDevice;
    }
    out << dateTimeText(clock) << '\n';
    return ExitOk;
}

} // namespace fw::cli
