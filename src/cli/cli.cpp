/*
 * Front end of the command-line program: run looks at the first argument, handles --version,
 * --man, --completion and the help forms, and otherwise finds the command in the Verbs table. It
 * either prints that command's help or calls its handler with the remaining arguments. Exit
 * statuses from handlers are passed on, except that a refusal becomes a usage error. The argv
 * overload sets up signal clean-up and forwards to it with the standard streams.
 */
#include "cli/cli.h"
#include "cli/cli_interrupt.h"

#include "cli/cli_analyse.h"
#include "cli/cli_convert.h"
#include "cli/cli_db.h"
#include "cli/cli_document.h"
#include "cli/cli_download.h"
#include "cli/cli_evidence.h"
#include "cli/cli_excursions.h"
#include "cli/cli_export.h"
#include "cli/cli_graph.h"
#include "cli/cli_haccp.h"
#include "cli/cli_harvex.h"
#include "cli/cli_help.h"
#include "cli/cli_info.h"
#include "cli/cli_mail.h"
#include "cli/cli_manual.h"
#include "cli/cli_mapping.h"
#include "cli/cli_monitor.h"
#include "cli/cli_multigraph.h"
#include "cli/cli_program.h"
#include "cli/cli_report.h"
#include "cli/cli_scan.h"
#include "cli/cli_stats.h"
#include "cli/cli_stop.h"
#include "core/version.h"

#include <iostream>
#include <string_view>
#include <vector>

namespace fw::cli {

namespace {

struct Verb {
    std::string_view name;
    VerbHandler handler;
};

// The commands; their arguments and help texts are in cli_help.cpp.
constexpr Verb Verbs[] = {
    {"info", runInfo},
    {"export", runExport},
    {"convert", runConvert},
    {"scan", runScan},
    {"download", runDownload},
    {"stop", runStop},
    {"program", runProgram},
    {"restart", runRestart},
    {"set-offset", runSetOffset},
    {"stats", runStats},
    {"graph", runGraph},
    {"haccp", runHaccp},
    {"excursions", runExcursions},
    {"mapping", runMapping},
    {"daily", runDaily},
    {"db", runDb},
    {"mail", runMail},
    {"multigraph", runMultigraph},
    {"analyse", runAnalyse},
    {"harvex", runHarvex},
    {"monitor", runMonitor},
    {"report", runReport},
    {"verify", runVerify},
    {"keys", runKeys},
    {"audit", runAudit},
    {"signer", runSigner},
    {"sign", runSign},
};

constexpr std::string_view Version = kVersion;

} // namespace

int run(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        err << "frostwick-cli: no command given\n";
        printSeeHelp(err);
        return ExitUsage;
    }
    const std::string_view verb = args[0];
    if (verb == "--version") {
        out << "frostwick-cli " << Version << '\n';
        return ExitOk;
    }
    // For the build: the manual page and the bash completion, written from the help table.
    if (verb == "--man" && args.size() == 1) {
        printManual(out);
        return ExitOk;
    }
    if (verb == "--completion" && args.size() == 1) {
        printCompletion(out);
        return ExitOk;
    }
    if (verb == "--help" || verb == "-h" || verb == "help") {
        // A help request naming a command that has no help text gets the general help instead.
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
        // A refused command exits as a usage error without the see-help hint, which is printed
        // only for a plain usage error.
        if (status == ExitRefused) return ExitUsage;
        if (status == ExitUsage) printSeeHelp(err, v.name);
        return status;
    }
    err << "frostwick-cli: unknown command: " << verb << '\n';
    printSeeHelp(err);
    return ExitUsage;
}

int run(int argc, char** argv) {
    removeTemporaryFilesOnSignal();
    // The program name is skipped; argc of 0 gives an empty list rather than reading before argv.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const int status = run(args, std::cout, std::cerr);
    // Flushed here so all output is written before the status is returned.
    std::cout.flush();
    return status;
}

} // namespace fw::cli
