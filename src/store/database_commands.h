#pragma once
// The command-line tool's database commands on ResultsDatabase (cli_db.h says what they do).

#include <iosfwd>
#include <span>
#include <string>

namespace fw {

class LoadedResults;
class ResultsDatabase;

// Makes frostwick-cli's db commands and download --db use the results database.
void registerDatabaseCommands();

// Registers one loaded results file under `fileName`: its logger, usage (from the
// descriptions in its user memory), file and readings. Usage_ID, 0 on failure (lastError()).
int registerResultsFile(ResultsDatabase& database, const std::string& fileName,
                        const LoadedResults& loaded);

} // namespace fw
