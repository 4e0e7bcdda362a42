#pragma once
// MissionRecord: what a mission start or end tells the database of missions: the logger, the
// customer key and up to four further description fields, taken from the description slots
// as they stand. MissionRecorder is where they go; the default records nothing.

#include "thermochron/description_slots.h"

#include <string>
#include <utility>
#include <vector>

namespace fw {

struct MissionRecord {
    std::string registration;
    // The text of the slot whose field is "ID" and which belongs to the customer table (the
    // database looks the customer up by it); empty when there is none.
    std::string customerKey;
    // (field, text) of up to four slots that have a field name and are not customer-table
    // fields, in slot order.
    std::vector<std::pair<std::string, std::string>> fields;
};

// `texts[i]` is slot i + 1's text (the edits at a start, the decoded values at an end).
MissionRecord missionRecord(const std::string& registration, const DescriptionSlots& slots,
                            const std::vector<std::string>& texts);

class MissionRecorder {
public:
    virtual ~MissionRecorder() = default;
    virtual void missionStarted(const MissionRecord&) {}
    virtual void missionEnded(const MissionRecord&) {}
};

} // namespace fw
