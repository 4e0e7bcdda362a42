#pragma once
// The user's data and settings folders (XDG_DATA_HOME, XDG_CONFIG_HOME) in a folder of their
// own while the object lives: a key and an audit trail of their own, and no results database
// from the user's settings. The folders set before come back after.

#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace fw::test {

class OwnUserFolders {
public:
    OwnUserFolders() {
        ::setenv("XDG_DATA_HOME", home_.file("data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", home_.file("config").c_str(), 1);
    }
    ~OwnUserFolders() {
        restore("XDG_DATA_HOME", data_);
        restore("XDG_CONFIG_HOME", config_);
    }
    OwnUserFolders(const OwnUserFolders&) = delete;
    OwnUserFolders& operator=(const OwnUserFolders&) = delete;

    // The audit trail's file when no results database is in use.
    std::filesystem::path auditLog() const { return home_.file("data/frostwick/audit.log"); }

private:
    static std::optional<std::string> saved(const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    }
    static void restore(const char* name, const std::optional<std::string>& value) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }

    std::optional<std::string> data_ = saved("XDG_DATA_HOME");
    std::optional<std::string> config_ = saved("XDG_CONFIG_HOME");
    TempDir home_;
};

} // namespace fw::test
