#include "core/data_folders.h"

#include "core/ini_file.h"
#include "core/settings_keys.h"

#include <cstdio>
#include <string>
#include <system_error>

namespace fw {

namespace fs = std::filesystem;

namespace {

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool startsWithCaseBlind(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (asciiLower(text[i]) != asciiLower(prefix[i])) return false;
    return true;
}

} // namespace

std::string expandMyDocuments(std::string_view location, std::string_view documents) {
    const std::string replacement = withTrailingSeparator(std::string(documents));
    std::string out;
    out.reserve(location.size() + documents.size());
    std::size_t i = 0;
    while (i < location.size()) {
        if (startsWithCaseBlind(location.substr(i), kMyDocumentsToken)) {
            out += replacement;
            i += kMyDocumentsToken.size();
            if (i < location.size() && isSeparator(location[i])) ++i;
        } else {
            out += location[i++];
        }
    }
    return out;
}

std::string resolveDataFolder(const IniFile* settings, std::string_view documents) {
    const std::string location = readIniString(settings::files::Location, settings, "");
    if (location.empty()) return std::string(documents);
    return expandMyDocuments(location, documents);
}

std::string withTrailingSeparator(std::string folder) {
    if (folder.empty() || !isSeparator(folder.back())) folder += '/';
    return folder;
}

bool createFullDirectory(const fs::path& dir) {
    if (dir.empty()) return false;
    std::error_code ec;
    fs::path walked;
    for (const fs::path& part : dir) {
        walked /= part;
        // The root ("/", "C:\") and the empty part after a trailing separator need nothing.
        if (part.empty() || part == dir.root_name() || part == dir.root_directory()) continue;
        if (fs::is_directory(walked, ec)) continue;
        fs::create_directory(walked, ec);
        // Made by us or by someone else in the meantime: either way it must be a folder now.
        if (!fs::is_directory(walked, ec)) return false;
    }
    return fs::is_directory(dir, ec);
}

bool testFileLocation(const fs::path& directory) {
    std::error_code ec;
    if (directory.empty() || !fs::is_directory(directory, ec)) return false;
    for (int n = 0; n < 100; ++n) {
        const fs::path file =
            directory / (n == 0 ? std::string("test.txt") : "test" + std::to_string(n) + ".txt");
        // "x": create a new file only, so an existing file of that name is left alone.
        std::FILE* f = std::fopen(file.string().c_str(), "wx");
        if (!f) {
            if (fs::exists(file, ec)) continue;
            return false;
        }
        const bool written = std::fputs("Test\n", f) >= 0;
        const bool closed = std::fclose(f) == 0;
        const bool removed = fs::remove(file, ec);
        return written && closed && removed && !fs::exists(file, ec);
    }
    return false;
}

} // namespace fw
