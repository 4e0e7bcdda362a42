#include "core/registry_store.h"

#include "core/ini_file.h"

#include <cstdlib>
#include <sys/stat.h>
#include <system_error>

namespace fw {

namespace {

// Prefix of the default key path; defaultKeyPath appends the program file name, so "app.exe" ends
// the path in "App Paths\app.exe".
constexpr std::string_view kAppPaths = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

// The unnamed default value has an empty name, so it is stored under the key "@" to give the INI
// file a real key.
std::string valueKey(std::string_view name) {
    return name.empty() ? std::string("@") : std::string(name);
}

// A function-local static exists on first use whatever the initialisation order. It starts
// default-constructed with an empty file, which is why reads before setRegistryStore return their
// defaults.
RegistryStore& store() {
    static RegistryStore s;
    return s;
}

} // namespace

std::filesystem::path machineStoreFile() {
    std::filesystem::path config;
    // A set but empty XDG_CONFIG_HOME counts as unset and falls through to HOME.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        config = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        config = std::filesystem::path(home) / ".config";
    else
        return {};
    return config / "frostwick" / "registry.ini";
}

RegistryStore::RegistryStore(std::filesystem::path file, std::string programFileName)
    : file_(std::move(file)), programFileName_(std::move(programFileName)) {}

std::string RegistryStore::defaultKeyPath() const {
    return std::string(kAppPaths) + programFileName_;
}

bool RegistryStore::makePrivate() const {
    // With no file configured, or (next) no file on disk yet, there is nothing to restrict, so
    // this counts as success.
    if (file_.empty()) return true;
    struct stat st {};
    if (::stat(file_.c_str(), &st) != 0) return true;
    // Mask 077 covers the group and other bits. If none are set nothing changes; otherwise only
    // the owner bits are kept, so 0644 becomes 0600 and 0755 becomes 0700.
    return (st.st_mode & 077) == 0 || ::chmod(file_.c_str(), st.st_mode & 0700) == 0;
}

std::string RegistryStore::sectionFor(std::string_view keyPath, RegRoot root) const {
    // Only the program's own key under LocalMachine uses the plain section. An empty path under
    // CurrentUser still goes through the full default key path, giving "HKEY_CURRENT_USER\" +
    // defaultKeyPath().
    if (keyPath.empty() && root == RegRoot::LocalMachine) return defaultSection();
    std::string path = keyPath.empty() ? defaultKeyPath() : std::string(keyPath);
    // Leading and trailing backslashes are trimmed, so "\Software\X\" and "Software\X" share the
    // section "HKEY_LOCAL_MACHINE\Software\X".
    while (!path.empty() && path.front() == '\\')
        path.erase(path.begin());
    while (!path.empty() && path.back() == '\\')
        path.pop_back();
    const std::string_view rootName =
        root == RegRoot::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
    return std::string(rootName) + "\\" + path;
}

std::string RegistryStore::defaultSection() const {
    // Without a program file name the section falls back to "frostwick".
    return programFileName_.empty() ? std::string("frostwick") : programFileName_;
}

// Stores written before the default key had a plain name kept it under the full key path:
// its values move to the plain section the first time the file is opened (a value already
// in the plain section stays), and the old section goes.
void RegistryStore::adoptLegacySection(IniFile& ini) const {
    // Only the LocalMachine root is adopted; the CurrentUser default key keeps its full-path
    // section.
    const std::string legacy = "HKEY_LOCAL_MACHINE\\" + defaultKeyPath();
    if (!ini.hasSection(legacy)) return;
    const std::string plain = defaultSection();
    for (const std::string& key : ini.keys(legacy))
        if (!ini.hasKey(plain, key)) ini.setValue(plain, key, ini.value(legacy, key).value_or(""));
    ini.removeSection(legacy);
    // The file is saved once, after the values are moved and the old section is removed; with no
    // legacy section the function returned earlier and nothing is saved.
    ini.save();
}

std::string RegistryStore::readRaw(std::string_view name, std::string_view defaultText,
                                   std::string_view keyPath, RegRoot root, bool& stored) const {
    // stored is cleared first, so every early return reports the default as not found.
    stored = false;
    if (file_.empty()) return std::string(defaultText);
    IniFile ini(file_);
    ini.setOwnerOnly(true);
    // An unreadable file yields the default without any attempt to store it.
    if (!ini.loaded()) return std::string(defaultText);
    adoptLegacySection(ini);
    const std::string section = sectionFor(keyPath, root);
    const std::string key = valueKey(name);
    if (auto v = ini.value(section, key)) {
        stored = true;
        return *v;
    }
    // The default is written back so the file lists every value the program has asked for. The
    // parent folder is created first and its error is ignored; the write's result is not checked,
    // and the default is returned either way.
    std::error_code ec;
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
    ini.write(section, key, defaultText);
    return std::string(defaultText);
}

std::string RegistryStore::readString(std::string_view name, std::string_view defaultValue,
                                      std::string_view keyPath, RegRoot root) const {
    bool stored = false;
    return readRaw(name, defaultValue, keyPath, root, stored);
}

int RegistryStore::readInteger(std::string_view name, int defaultValue, std::string_view keyPath,
                               RegRoot root) const {
    bool stored = false;
    // The default goes in as text, so a missing value is stored as "30" for 30. Stored text that
    // does not parse gives the default back without overwriting the stored text.
    const std::string text = readRaw(name, std::to_string(defaultValue), keyPath, root, stored);
    return parseIniInteger(text).value_or(defaultValue);
}

bool RegistryStore::readBool(std::string_view name, bool defaultValue, std::string_view keyPath,
                             RegRoot root) const {
    bool stored = false;
    // Booleans are stored as "1" or "0".
    const std::string text = readRaw(name, defaultValue ? "1" : "0", keyPath, root, stored);
    return parseIniBool(text).value_or(defaultValue);
}

bool RegistryStore::writeString(std::string_view name, std::string_view value,
                                std::string_view keyPath, RegRoot root) const {
    // Unlike reads, an unset or unreadable file makes the write return false and store nothing.
    if (file_.empty()) return false;
    IniFile ini(file_);
    ini.setOwnerOnly(true);
    if (!ini.loaded()) return false;
    adoptLegacySection(ini);
    std::error_code ec;
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
    return ini.write(sectionFor(keyPath, root), valueKey(name), value);
}

bool RegistryStore::writeInteger(std::string_view name, int value, std::string_view keyPath,
                                 RegRoot root) const {
    return writeString(name, std::to_string(value), keyPath, root);
}

bool RegistryStore::writeBool(std::string_view name, bool value, std::string_view keyPath,
                              RegRoot root) const {
    return writeString(name, value ? "1" : "0", keyPath, root);
}

void setRegistryStore(RegistryStore s) {
    // Replaces the whole store, file and program name together; the next call opens the new file.
    store() = std::move(s);
}

const RegistryStore& registryStore() {
    return store();
}

std::string readRegString(std::string_view name, std::string_view defaultValue,
                          std::string_view keyPath, RegRoot root) {
    return store().readString(name, defaultValue, keyPath, root);
}

int readRegInteger(std::string_view name, int defaultValue, std::string_view keyPath,
                   RegRoot root) {
    return store().readInteger(name, defaultValue, keyPath, root);
}

bool readRegBool(std::string_view name, bool defaultValue, std::string_view keyPath, RegRoot root) {
    return store().readBool(name, defaultValue, keyPath, root);
}

void writeRegString(std::string_view name, std::string_view value, std::string_view keyPath,
                    RegRoot root) {
    // The result is dropped, so a failed write is silent through these free functions.
    store().writeString(name, value, keyPath, root);
}

void writeRegInteger(std::string_view name, int value, std::string_view keyPath, RegRoot root) {
    store().writeInteger(name, value, keyPath, root);
}

void writeRegBool(std::string_view name, bool value, std::string_view keyPath, RegRoot root) {
    store().writeBool(name, value, keyPath, root);
}

} // namespace fw
