// Settings files are untrusted: parsing any bytes must not crash, writing the parsed file back
// must give the same file, and a value stored through setValue must read back after a reparse.
#include "core/ini_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    fw::IniFile ini;
    ini.parse(bytes);
    const std::string text = ini.text();

    fw::IniFile again;
    again.parse(text);
    if (again.text() != text) std::abort();
    for (const auto& section : ini.sections())
        for (const auto& key : ini.keys(section))
            if (ini.value(section, key) != again.value(section, key)) std::abort();

    // Use the first bytes as names and the rest as a value.
    const std::string_view section = bytes.substr(0, std::min<size_t>(size, 8));
    const std::string_view key = bytes.substr(std::min<size_t>(size, 8), 8);
    const std::string_view value = bytes.substr(std::min<size_t>(size, 16));
    if (again.setValue(section, key, value)) {
        fw::IniFile reread;
        reread.parse(again.text());
        const auto stored = again.value(section, key);
        if (!stored || reread.value(section, key) != stored) std::abort();
        (void)fw::parseIniInteger(*stored);
        (void)fw::parseIniBool(*stored);
    }
    return 0;
}
