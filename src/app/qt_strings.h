#pragma once
// Small helpers the window files share: a translated message as a QString, file names
// between QString and std::filesystem::path (UTF-16 both ways, so no name is mangled by a
// locale), and a widget given its name (its objectName is its name in the settings and
// language files).

#include "core/translate.h"

#include <QAnyStringView>
#include <QString>
#include <filesystem>

namespace fw::app {

inline QString tx(const char* text, const char* key) {
    return QString::fromStdString(translate(text, key));
}

inline QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

template <class W> W* named(W* widget, QAnyStringView name) {
    widget->setObjectName(name);
    return widget;
}

inline std::filesystem::path fsPath(const QString& name) {
    return std::filesystem::path(name.toStdU16String());
}

inline QString qPath(const std::filesystem::path& path) {
    return QString::fromStdU16String(path.u16string());
}

} // namespace fw::app
