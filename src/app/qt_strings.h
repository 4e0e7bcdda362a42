#pragma once
// Small helpers the window files share: a translated message as a QString, file names
// between QString and std::filesystem::path (UTF-16 both ways, so no name is mangled by a
// locale), and a widget given its name (its objectName is its name in the settings and
// language files; a control the form state keeps is named by its entry in settings_keys.h).

#include "core/settings_keys.h"
#include "core/translate.h"
#include "thermochron/models.h"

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

// The objectName of a control the form-state walk keeps: its key's stored spelling (every
// entry's name is a string literal, so this is one too).
constexpr const char* keyName(const SettingKey& key) {
    return key.name.data();
}
template <class W> W* named(W* widget, const SettingKey& key) {
    widget->setObjectName(keyName(key));
    return widget;
}

// The unit a temperature in `format` is shown in on the window: "°C", "°F", or nothing for
// raw counts.
inline QString temperatureUnit(TempFormat format) {
    switch (format) {
    case TempFormat::Celsius:
        return QString::fromUtf8("\xC2\xB0"
                                 "C");
    case TempFormat::Fahrenheit:
        return QString::fromUtf8("\xC2\xB0"
                                 "F");
    case TempFormat::Raw:
        break;
    }
    return {};
}

inline std::filesystem::path fsPath(const QString& name) {
    return std::filesystem::path(name.toStdU16String());
}

inline QString qPath(const std::filesystem::path& path) {
    return QString::fromStdU16String(path.u16string());
}

} // namespace fw::app
