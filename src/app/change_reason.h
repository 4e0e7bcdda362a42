#pragma once
// The reason the audit trail keeps with a change of a logger's settings or of a profile, asked
// for when the settings want one ([Evidence] AskReason=1).

#include <QString>
#include <functional>
#include <optional>
#include <string>

namespace fw {
class IniFile;
}

namespace fw::app {

// Asks the user for a line of text: nullopt when cancelled.
using AskText = std::function<std::optional<QString>(const QString& title, const QString& prompt)>;

// The reason for a change when `settings` ask for one, asked with `askText`: "" when none is
// asked; nullopt when the user cancelled or gave none (or nothing can ask), and then nothing
// is to be changed.
std::optional<std::string> askChangeReason(const IniFile* settings, const AskText& askText);

} // namespace fw::app
