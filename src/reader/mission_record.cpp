/*
 * Walks the description slots in order, pairing slot n with texts[n - 1], which is empty when
 * texts is short.
 */
#include "reader/mission_record.h"

namespace fw {

MissionRecord missionRecord(const std::string& registration, const DescriptionSlots& slots,
                            const std::vector<std::string>& texts) {
    MissionRecord r;
    r.registration = registration;
    for (int n = 1; n <= slots.numberSlots(); ++n) {
        const DescriptionSlot& s = slots.slot(n);
        if (!s.inUse() || s.field.empty()) continue;
        const std::string text = size_t(n - 1) < texts.size() ? texts[size_t(n - 1)] : "";
        if (s.custTbl) {
            // Only the first customer-table "ID" slot gives the key; other customer-table slots
            // are dropped.
            if (s.field == "ID" && r.customerKey.empty()) r.customerKey = text;
        } else if (r.fields.size() < 4) {
            r.fields.emplace_back(s.field, text);
        }
    }
    return r;
}

} // namespace fw
