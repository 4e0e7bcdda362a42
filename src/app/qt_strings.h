#pragma once
// Small conversions the main window's files share: a translated message as a QString, and
// file names between QString and std::filesystem::path (UTF-16 both ways, so no name is
// mangled by a locale).

#include "core/translate.h"

#include <QString>
#include <filesystem>

namespace fw::app {

inline QString tx(const char* text, const char* key) {
    return QString::fromStdString(translate(text, key));
}

inline std::filesystem::path fsPath(const QString& name) {
    return std::filesystem::path(name.toStdU16String());
}

inline QString qPath(const std::filesystem::path& path) {
    return QString::fromStdU16String(path.u16string());
}

} // namespace fw::app
