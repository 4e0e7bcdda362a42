#pragma once
// frostwick-cli export FILE -o OUT.xlsx|OUT.odt|OUT.csv [--as csv|xlsx|odt]
//   [--shape all|daily|extremes] [--template FILE.html]: the spreadsheet (.xlsx) and
//   word-processor (.odt) exports. The kind follows the output's extension; --as overrides it
//   (and names it for the standard output). csv stays the text export, unchanged.
// frostwick-cli daily FILE [--extremes] [--json]: the daily minimum/maximum table.

#include "cli/cli.h"
#include "thermochron/report_tables.h"
#include "thermochron/thermochron_options.h"

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace fw::cli {

enum class DocumentKind { Csv, Xlsx, Odt };

struct DocumentFlags {
    std::optional<DocumentKind> as; // --as
    ReportShape shape = ReportShape::AllReadings;
    bool shapeGiven = false;
    std::string templateFile; // --template
};

// Takes --as, --shape and --template (with their values) out of `args`; the other arguments
// are returned in order. nullopt, with the message written to `err`, for a bad value.
std::optional<std::vector<std::string>> takeDocumentFlags(std::span<const std::string> args,
                                                          DocumentFlags& flags, std::ostream& err);

// The kind to write: --as, else the output's extension (.xlsx, .odt; anything else csv).
DocumentKind documentKindOf(const DocumentFlags& flags, const std::optional<std::string>& outFile);

// Writes the .xlsx or .odt export of `file` to `outFile`, or to the standard output.
int runDocumentExport(const std::string& file, const std::optional<std::string>& outFile,
                      DocumentKind kind, const DocumentFlags& flags,
                      const ThermochronOptions& options, std::ostream& out, std::ostream& err);

int runDaily(std::span<const std::string> args, std::ostream& out, std::ostream& err);

} // namespace fw::cli
