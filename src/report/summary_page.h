#pragma once
// What the Summary report and page show of one results file: the logger, its mission set-up,
// the profile and its evaluation. No Qt here: the command line's headers use it.

#include "analysis/excursion_profiles.h"
#include "analysis/excursions.h"
#include "thermochron/results_record.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fw::chart {

struct SummaryPage {
    std::string identity; // the logger: registration, model, description
    std::vector<std::pair<std::string, std::string>> setup; // mission set-up: label, value
    ExcursionProfile profile;
    ExcursionReport report;
    double activationEnergy = 83.14472;
    std::string evidence; // every page's evidence lines: the file's hash, seal and signatures
};

// "Logger 1F00000012345621 (DS1921G), Fridge 3": who the page is about.
std::string loggerIdentity(std::string_view registration, std::string_view model,
                           std::string_view description);
// The mission set-up as label and value: sample rate, the logger's alarm limits, the start,
// the time basis, rollover and the readings kept.
std::vector<std::pair<std::string, std::string>> missionSetup(const ResultsRecord& record);

// A date-time as the summary prints it: "yyyy-mm-dd hh:nn:ss" (ISO 8601 with a space).
std::string summaryTime(double value);

} // namespace fw::chart
