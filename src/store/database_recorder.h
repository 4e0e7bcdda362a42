#pragma once
// DatabaseRecorder: mission starts and ends recorded as usages in the results database, and
// the results record's readings in the form the database stores them.

#include "reader/mission_record.h"
#include "store/results_database.h"
#include "thermochron/memory_image.h"
#include "thermochron/results_record.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fw {

class DatabaseRecorder : public MissionRecorder {
public:
    explicit DatabaseRecorder(std::shared_ptr<ResultsDatabase> database)
        : database_(std::move(database)) {}
    void missionStarted(const MissionRecord& record) override;
    void missionEnded(const MissionRecord& record) override;
    // Told the database's sentence when a start or end could not be recorded.
    std::function<void(const std::string&)> onFailure;

private:
    std::shared_ptr<ResultsDatabase> database_;
};

// The registration text of the logger an image was read from.
std::string imageRegistration(const ThermochronImages& images);

// The temperature readings of `record` in °C with their times and, for a mission that logged
// humidity, each row's humidity (a humidity-only mission has none).
std::vector<StoredReading> storedReadings(const ResultsRecord& record);

// The mission an image holds: its start, whether it was running, the logger's clock.
FiledMission filedMission(const ThermochronImages& images);

} // namespace fw
