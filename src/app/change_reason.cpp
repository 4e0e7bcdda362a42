#include "app/change_reason.h"

#include "app/qt_strings.h"
#include "core/ini_file.h"
#include "core/settings_areas.h"

namespace fw::app {

std::optional<std::string> askChangeReason(const IniFile* settings, const AskText& askText) {
    if (!EvidenceSettings::load(settings).askReason) return std::string();
    if (!askText) return std::nullopt;
    const auto given = askText(
        tx("Reason for the change", "RSReasonTitle"),
        tx("The settings ask why this is changed (for the audit trail):", "RSReasonPrompt"));
    if (!given || given->trimmed().isEmpty()) return std::nullopt;
    return given->trimmed().toStdString();
}

} // namespace fw::app
