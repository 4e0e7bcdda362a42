#pragma once
// Registering a results file in the results database, as frostwick-cli's db import and the
// program's save do.

#include <string>

namespace fw {

class LoadedResults;
class ResultsDatabase;

// Registers one loaded results file under `fileName`: its logger, usage (from the
// descriptions in its user memory), file and readings. Usage_ID, 0 on failure (lastError()).
int registerResultsFile(ResultsDatabase& database, const std::string& fileName,
                        const LoadedResults& loaded);

} // namespace fw
