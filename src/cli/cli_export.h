#pragma once
// frostwick-cli export FILE [-o OUT] [options]: the text export of a results file, exactly the
// bytes the Export button writes; standard output without -o.
//
// Options come from the user settings file (FormControl keys); flags override them:
//   --unit c|f|raw     temperature format (also sets the unit text: "°C", "°F", none)
//   --units            show the unit text behind readings
//   --time absolute|relative|offset|logger|utc|local
//                      logger: absolute times on the logger's clock; utc, local: ISO 8601
//   --tz ZONE          (export) local times in ZONE rather than this computer's zone
//   --format PATTERN   absolute time format, e.g. "dd/mm/yyyy hh:nn:ss"
//   --histogram        include the histogram section
//   --calibrated       show calibrated values if possible

#include "cli/cli.h"
#include "thermochron/thermochron_options.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fw::cli {

// Applies the option flag at args[i] (advancing i past its value). Returns false with `error`
// set for one of its flags whose value is bad or missing; nullopt when args[i] is not one of
// its flags.
std::optional<bool> applyExportFlag(std::span<const std::string> args, std::size_t& i,
                                    ThermochronOptions& options, std::string& error);

// Reads the command line of a verb that takes export flags and file arguments (convert,
// export): the flags go into `options`, "-o FILE" into `outFile` when the verb takes it
// (non-null), every other argument, and all after "--", into `files` (at most `maxFiles`).
// False, with the message written to `err`, on a bad command line.
bool parseExportCommandLine(std::string_view verb, std::span<const std::string> args,
                            ThermochronOptions& options, std::optional<std::string>* outFile,
                            std::size_t maxFiles, std::vector<std::string>& files,
                            std::ostream& err);

// The option flags as the usage text shows them.
std::string_view exportFlagsUsage();

int runExport(std::span<const std::string> args, std::ostream& out, std::ostream& err);

} // namespace fw::cli
