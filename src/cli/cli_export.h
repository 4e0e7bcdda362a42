#pragma once
// frostwick-cli export FILE [-o OUT] [options]: the text export of a results file, exactly the
// bytes the Export button writes; standard output without -o.
//
// Options come from the user settings file (FormControl keys); flags override them:
//   --unit c|f|raw     temperature format (also sets the unit text: "°C", "°F", none)
//   --units            show the unit text behind readings
//   --time absolute|relative|offset
//   --format PATTERN   absolute time format, e.g. "dd/mm/yyyy hh:nn:ss"
//   --histogram        include the histogram section
//   --calibrated       show calibrated values if possible

#include "thermochron/thermochron_options.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fw::cli {

// Applies one option flag at args[i] (advancing i past its value). Returns false with
// `error` set for a flag it knows but whose value is bad or missing; nullopt when args[i]
// is not one of its flags.
std::optional<bool> applyExportFlag(const std::vector<std::string_view>& args, std::size_t& i,
                                    ThermochronOptions& options, std::string& error);

// The text shown for the option flags in usage messages.
std::string_view exportFlagsUsage();

// args: the words after "export". Exit status 0, 1 (bad command line) or 2 (bad file).
int runExport(const std::vector<std::string_view>& args);

} // namespace fw::cli
