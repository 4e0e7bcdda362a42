/*
 * Records logger mission starts and ends as usages in the results database. It also turns a
 * results record's rows into stored readings in °C and sums up an image's mission state for
 * filing. A failed start or end reaches onFailure only when one is set.
 */
#include "store/database_recorder.h"

#include "core/registration.h"
#include "thermochron/models.h"
#include "thermochron/status_decoding.h"

namespace fw {

void DatabaseRecorder::missionStarted(const MissionRecord& record) {
    if (!database_) return; // a connection lost since is made again
    // Both database calls return 0 when their transaction fails, and lastError() then holds the
    // reason.
    if (database_->startThermochron(record.registration, database_->usageFields(record)) <= 0 &&
        onFailure)
        onFailure(database_->lastError());
}

void DatabaseRecorder::missionEnded(const MissionRecord& record) {
    if (!database_) return; // a connection lost since is made again
    if (database_->endThermochron(record.registration, database_->usageFields(record)) <= 0 &&
        onFailure)
        onFailure(database_->lastError());
}

std::string imageRegistration(const ThermochronImages& images) {
    return registrationText(images.familyCode == FamilyDS1922 ? images.ds1922.rom
                                                              : images.ds1921.rom);
}

std::vector<StoredReading> storedReadings(const ResultsRecord& record) {
    std::vector<StoredReading> out;
    // A mission that logged no temperature gives no readings at all, even when it logged humidity.
    if (!record.temperatureLogged) return out;
    out.reserve(size_t(record.readingCount));
    for (const Reading& r : record.rows()) {
        double c = r.value;
        // Fahrenheit rows are converted back: 212 gives (212 - 32) × 5 / 9 = 100.
        if (record.format == TempFormat::Fahrenheit)
            c = (r.value - 32.0) * 5.0 / 9.0;
        else if (record.format == TempFormat::Raw)
            c = countToC(r.count, record.modelCode, record.tcOffset, record.tempC, record.tempB,
                         record.tempA, record.tcHighRes);
        StoredReading stored{r.time, c};
        // Left unset otherwise, and then stored as NULL.
        if (record.hasHumidity) stored.humidity = r.humidity;
        out.push_back(stored);
    }
    return out;
}

FiledMission filedMission(const ThermochronImages& images) {
    const DecodedStatus status = summarizeStatus(images);
    FiledMission m;
    m.start = status.missionStart;
    m.running = status.missionRunning;
    m.seenAt = status.clock;
    return m;
}

} // namespace fw
