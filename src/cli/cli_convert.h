#pragma once
// frostwick-cli convert PATH... [options]: the "Summary File" conversion. Every results file
// named, and every ".sav" file in a folder named, is exported as text to the same name with
// ".sav" replaced by ".csv". The option flags are those of export. Each file written is
// printed on standard output; a file that cannot be used is reported on standard error and
// the others are still converted.

#include <string_view>
#include <vector>

namespace fw::cli {

// args: the words after "convert". Exit status 0 (every file converted), 1 (bad command
// line) or 2 (some file could not be read, decoded or written).
int runConvert(const std::vector<std::string_view>& args);

} // namespace fw::cli
