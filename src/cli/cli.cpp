#include "cli/cli.h"

#include "cli/cli_convert.h"
#include "cli/cli_download.h"
#include "cli/cli_export.h"
#include "cli/cli_help.h"
#include "cli/cli_info.h"
#include "cli/cli_scan.h"
#include "cli/cli_stop.h"
#include "core/version.h"

#include <iostream>
#include <string_view>
#include <vector>

namespace fw::cli {

namespace {

struct Verb {
    std::string_view name;
    std::string_view usage; // the arguments, as shown in the usage text
    VerbHandler handler;
};

// One line per verb.
constexpr Verb Verbs[] = {
    {"info", "FILE [--json]   identify the logger in a results file", runInfo},
    {"export",
     "FILE [-o OUT] [--unit c|f|raw] [--units] [--time absolute|relative|offset]\n"
     "                           [--format PATTERN] [--histogram] [--calibrated]   text export",
     runExport},
    {"convert", "PATH... [export options]   each .sav file (or every .sav in a folder) to .csv",
     runConvert},
    {"scan", "--port PORT [--json] [--verbose] [--trace]   every logger on the network", runScan},
    {"download",
     "--port PORT [--device REGISTRATION] -o FILE.sav [--verbose] [--trace]\n"
     "                           download a logger",
     runDownload},
    {"stop", "--port PORT [--device REGISTRATION] [--verbose] [--trace]   stop a logger's mission",
     runStop},
};

constexpr std::string_view Version = kVersion;

} // namespace

void printUsage(std::ostream& to) {
    to << "usage: frostwick-cli --help | --version | COMMAND --help\n";
    for (const Verb& v : Verbs)
        to << "       frostwick-cli " << v.name << ' ' << v.usage << '\n';
}

int run(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        printUsage(err);
        return ExitUsage;
    }
    const std::string_view verb = args[0];
    if (verb == "--version") {
        out << Version << '\n';
        return ExitOk;
    }
    if (verb == "--help" || verb == "-h" || verb == "help") {
        if (args.size() > 1 && printVerbHelp(args[1], out)) return ExitOk;
        printHelp(out);
        return ExitOk;
    }
    for (const Verb& v : Verbs) {
        if (v.name != verb) continue;
        if (asksForHelp(args.subspan(1))) {
            printVerbHelp(v.name, out);
            return ExitOk;
        }
        const int status = v.handler(args.subspan(1), out, err);
        if (status == ExitUsage) printUsage(err);
        return status;
    }
    err << "frostwick-cli: unknown command: " << verb << '\n';
    printUsage(err);
    return ExitUsage;
}

int run(int argc, char** argv) {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const int status = run(args, std::cout, std::cerr);
    std::cout.flush();
    return status;
}

} // namespace fw::cli
