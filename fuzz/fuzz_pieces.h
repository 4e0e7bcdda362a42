#pragma once
// The fuzz targets' inputs split into texts: pieces separated by 0x00, exactly `count` of them
// (missing ones empty; from the last one on, 0x00 is a byte of the text).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fw::fuzz {

inline std::vector<std::string> pieces(const uint8_t* data, std::size_t size, std::size_t count) {
    std::vector<std::string> out(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && out.size() < count)
            out.emplace_back();
        else
            out.back() += static_cast<char>(data[i]);
    }
    out.resize(count);
    return out;
}

// Runs the target in a folder of its own (made from `pattern`, ending in XXXXXX), removed with
// everything in it when the run ends, and with no user settings: the data, configuration and
// home folders are that folder.
inline void useOwnFolder(std::string pattern) {
    static std::filesystem::path folder;
    if (!::mkdtemp(pattern.data()) || ::chdir(pattern.c_str()) != 0) std::abort();
    folder = pattern;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    });
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "HOME"})
        ::setenv(name, pattern.c_str(), 1);
}

} // namespace fw::fuzz
