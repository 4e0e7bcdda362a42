#pragma once
// Settings files in the classic INI form: "[Section]" lines, "key=value" lines, everything else
// (comments, blank lines, lines we do not understand) kept as it is.
//
// An IniFile holds the whole file in memory. Reads never touch the disk; save() rewrites the
// whole file at once through an atomic replace, keeping the order of sections and keys, unknown
// lines, the line-ending style (CR LF or LF) and a UTF-8 byte-order mark if the file had one.
//
// Settings files are untrusted input, so parsing is tolerant:
// - section and key names compare case-blind (ASCII), like classic INI files;
// - spaces around names and values are dropped; values are otherwise taken verbatim;
// - a key repeated in a section (or in a second section of the same name): the first one wins,
//   for reads and for writes; the later copies are kept in the file untouched;
// - lines before the first section header and lines without "=" are kept but not readable;
// - any line length is accepted; a file above kMaxFileSize is not loaded at all.
// A file that exists but cannot be read is never overwritten by save(): the values written
// during the run stay in memory only, so a passing read error cannot wipe the user's settings.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

class IniFile {
public:
    static constexpr std::size_t kMaxFileSize = 64u << 20;

    // An empty object bound to no file: save() fails, everything else works in memory.
    IniFile() = default;
    // Binds the object to `path` and loads it; a missing file gives an empty object.
    explicit IniFile(std::filesystem::path path);

    const std::filesystem::path& path() const { return path_; }
    // False when the file existed but could not be read (or was too large).
    bool loaded() const { return !loadFailed_; }

    // Replaces the contents with the parsed text (in memory; the file is not touched).
    void parse(std::string_view text);
    // The file's text as save() would write it.
    std::string text() const;

    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    bool hasKey(std::string_view section, std::string_view key) const;
    bool hasSection(std::string_view section) const;
    // Section names in file order, each name once (first spelling).
    std::vector<std::string> sections() const;
    // Readable keys of a section in file order, each once (first spelling).
    std::vector<std::string> keys(std::string_view section) const;

    // Changes memory only. Refuses (returns false) a section or key name that could not be read
    // back: empty key, a line break, "=" in a key, "]" in a section, a key starting with "[",
    // ";" or "#". Line breaks inside a value become spaces, so a value can never add lines.
    bool setValue(std::string_view section, std::string_view key, std::string_view value);
    bool removeKey(std::string_view section, std::string_view key);
    bool removeSection(std::string_view section);

    // Writes the whole file atomically. On failure the file on disk is unchanged, the values
    // stay in memory, and `error` (if given) says why.
    bool save(std::string* error = nullptr) const;
    // Every later save() leaves the file readable and writable by its owner only (0600).
    void setOwnerOnly(bool on) { ownerOnly_ = on; }

    // Convenience: setValue() then save(); false if either failed (the value stays in memory
    // when only the save failed).
    bool write(std::string_view section, std::string_view key, std::string_view value);

private:
    struct Line {
        std::string raw;         // the line as read (without its line break)
        std::string key;         // empty: not a key line
        std::string value;       // trimmed value of a key line
        bool isHeader = false;   // "[name]" line
        std::string sectionName; // for headers: trimmed name
        enum class Eol { File, Lf, CrLf };
        Eol eol = Eol::File; // the ending it was read with; File: the file's style
    };

    // Index of the line holding `key` in `section`, or npos.
    std::size_t findKey(std::string_view section, std::string_view key) const;

    std::filesystem::path path_;
    std::vector<Line> lines_;
    bool crlf_ = false;
    bool bom_ = false;
    bool loadFailed_ = false;
    bool ownerOnly_ = false;
};

// The settings store. Every operation takes a section, a key and an INI object; with no
// object (nullptr) it opens the program-folder INI (see setProgramIniPath) for that one call.
// Reads return the default for an absent key (and for an integer or boolean that does not
// parse). Writes store the value and rewrite the whole file; a failure to write the file
// leaves the value in memory and is reported only through the returned flag.
void setProgramIniPath(std::filesystem::path path);
const std::filesystem::path& programIniPath();

std::string readIniString(std::string_view section, std::string_view key, const IniFile* ini,
                          std::string_view defaultValue);
int readIniInteger(std::string_view section, std::string_view key, const IniFile* ini,
                   int defaultValue);
bool readIniBool(std::string_view section, std::string_view key, const IniFile* ini,
                 bool defaultValue);
bool writeIniString(std::string_view section, std::string_view key, IniFile* ini,
                    std::string_view value);
bool writeIniInteger(std::string_view section, std::string_view key, IniFile* ini, int value);
bool writeIniBool(std::string_view section, std::string_view key, IniFile* ini, bool value);

// Value parsing shared with the registry store: decimal with an optional sign, or hexadecimal
// with "0x" or "$"; surrounding spaces allowed; anything else (or out of range) is nullopt.
std::optional<int> parseIniInteger(std::string_view text);
// "1"/"0" as written, any other integer (non-zero is true), and "true"/"false" (any case).
std::optional<bool> parseIniBool(std::string_view text);

} // namespace fw
