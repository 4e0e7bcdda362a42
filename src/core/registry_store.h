#pragma once
// The per-machine value store that stands in for the Windows registry: one INI file (the
// program chooses where, normally in the user's configuration folder) whose sections are the
// key paths, prefixed with the root ("[HKEY_LOCAL_MACHINE\Software\...]"), and whose keys are
// the value names (the unnamed default value is "@"). The program's own key, where every value
// lives unless a key path is given, is the plain section named after the program
// ("[frostwick]").
//
// Every operation opens the file, acts, and lets it go again, so two running programs see each
// other's values. A read of a value that does not exist stores the default there and returns it.
// A key that cannot be opened (the file cannot be read, or for a write cannot be written) makes
// reads return the default and writes do nothing. Never put secrets into it in the clear.
// The file is the machine's own business: every write leaves it readable by its owner only.

#include <filesystem>
#include <string>
#include <string_view>

namespace fw {

class IniFile;

enum class RegRoot { LocalMachine, CurrentUser };

class RegistryStore {
public:
    RegistryStore() = default;
    // `programFileName` (with extension, if the program has one) names the default key:
    // "Software\Microsoft\Windows\CurrentVersion\App Paths\" + programFileName.
    RegistryStore(std::filesystem::path file, std::string programFileName);

    const std::filesystem::path& file() const { return file_; }
    std::string defaultKeyPath() const;
    // The section of the program's own key: the program file's name.
    std::string defaultSection() const;
    // Makes an existing file readable and writable by its owner only (0600); true when it is
    // so afterwards, or when there is no file yet.
    bool makePrivate() const;

    std::string readString(std::string_view name, std::string_view defaultValue,
                           std::string_view keyPath = {},
                           RegRoot root = RegRoot::LocalMachine) const;
    int readInteger(std::string_view name, int defaultValue, std::string_view keyPath = {},
                    RegRoot root = RegRoot::LocalMachine) const;
    bool readBool(std::string_view name, bool defaultValue, std::string_view keyPath = {},
                  RegRoot root = RegRoot::LocalMachine) const;
    // True when the value reached the file.
    bool writeString(std::string_view name, std::string_view value, std::string_view keyPath = {},
                     RegRoot root = RegRoot::LocalMachine) const;
    bool writeInteger(std::string_view name, int value, std::string_view keyPath = {},
                      RegRoot root = RegRoot::LocalMachine) const;
    bool writeBool(std::string_view name, bool value, std::string_view keyPath = {},
                   RegRoot root = RegRoot::LocalMachine) const;

private:
    void adoptLegacySection(IniFile& ini) const;
    std::string sectionFor(std::string_view keyPath, RegRoot root) const;
    // The stored text, or (after storing it) the default text.
    std::string readRaw(std::string_view name, std::string_view defaultText,
                        std::string_view keyPath, RegRoot root, bool& stored) const;

    std::filesystem::path file_;
    std::string programFileName_;
};

// The process-wide store the Reg* operations use; set once at start-up. Until then (or with an
// empty file name) every key counts as one that cannot be opened.
// The machine's store for this user: $XDG_CONFIG_HOME/frostwick/registry.ini, or
// ~/.config/frostwick/registry.ini; empty when neither XDG_CONFIG_HOME nor HOME is set. The
// desktop program and the command line share it.
std::filesystem::path machineStoreFile();

void setRegistryStore(RegistryStore store);
const RegistryStore& registryStore();

std::string readRegString(std::string_view name, std::string_view defaultValue,
                          std::string_view keyPath = {}, RegRoot root = RegRoot::LocalMachine);
int readRegInteger(std::string_view name, int defaultValue, std::string_view keyPath = {},
                   RegRoot root = RegRoot::LocalMachine);
bool readRegBool(std::string_view name, bool defaultValue, std::string_view keyPath = {},
                 RegRoot root = RegRoot::LocalMachine);
void writeRegString(std::string_view name, std::string_view value, std::string_view keyPath = {},
                    RegRoot root = RegRoot::LocalMachine);
void writeRegInteger(std::string_view name, int value, std::string_view keyPath = {},
                     RegRoot root = RegRoot::LocalMachine);
void writeRegBool(std::string_view name, bool value, std::string_view keyPath = {},
                  RegRoot root = RegRoot::LocalMachine);

} // namespace fw
