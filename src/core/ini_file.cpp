/*
 * Keeps an INI file as a list of lines, each holding its raw text and its line ending, so a file
 * read and written back unchanged comes out byte for byte. The constructor reads the file and
 * parse() sorts each line into a header, a key line or plain text. Lookups compare names ASCII
 * case-blind and take the first matching key. setValue rewrites or inserts single lines, and save
 * writes the whole text through writeFileAtomically, which is refused when loading failed. The
 * free read and write functions use a given IniFile, or open the file named by setProgramIniPath
 * for each call.
 */
#include "core/ini_file.h"

#include "core/atomic_file.h"

#include <charconv>
#include <cstdint>
#include <fstream>
#include <limits>
#include <system_error>

namespace fw {

namespace {

// The UTF-8 byte order mark; recorded in bom_ and written back when the file had it.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Does not strip '\n', since lines have already been split at it.
std::string_view trim(std::string_view s) {
    const auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
    };
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// Only ASCII letters fold, so names holding other bytes must match exactly.
char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

bool hasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// A section name must read back as itself from one header line. It may hold no line break, no ']'
// (which would end the header) and no leading or trailing blanks. An empty name passes and is
// written as [].
bool validSection(std::string_view section) {
    return !hasLineBreak(section) && section.find(']') == std::string_view::npos &&
           trim(section) == section;
}

// A key must read back as this key. It may hold no '=' (which would end the key) and no leading or
// trailing blanks, and its first character may not make the line a header or a comment.
bool validKey(std::string_view key) {
    if (key.empty() || hasLineBreak(key) || key.find('=') != std::string_view::npos) return false;
    if (key.front() == '[' || key.front() == ';' || key.front() == '#') return false;
    return trim(key) == key;
}

// Keeps a value on one line. A CR LF pair becomes one space and a lone CR or LF one space each, so
// a, CR LF, b gives a b.
std::string flattenValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n') continue;
        out.push_back(c == '\r' || c == '\n' ? ' ' : c);
    }
    return out;
}

// A function-local static, empty until setProgramIniPath is called.
std::filesystem::path& programIni() {
    static std::filesystem::path path;
    return path;
}

} // namespace

// An empty path or a missing file gives an empty, usable file. Any other failure to stat, size,
// open or read sets loadFailed_. That makes save() refuse, so a file that exists but was not read
// is never replaced by empty contents.
IniFile::IniFile(std::filesystem::path path) : path_(std::move(path)) {
    if (path_.empty()) return;
    std::error_code ec;
    const auto status = std::filesystem::status(path_, ec);
    if (status.type() == std::filesystem::file_type::not_found) return;
    if (ec || status.type() != std::filesystem::file_type::regular) {
        loadFailed_ = true;
        return;
    }
    const auto size = std::filesystem::file_size(path_, ec);
    // A file larger than kMaxFileSize is not read at all.
    if (ec || size > kMaxFileSize) {
        loadFailed_ = true;
        return;
    }
    std::ifstream in(path_, std::ios::binary);
    if (!in) {
        loadFailed_ = true;
        return;
    }
    std::string text(size, '\0');
    in.read(text.data(), std::streamsize(size));
    if (in.bad()) {
        loadFailed_ = true;
        return;
    }
    // A read shorter than the size found keeps only the bytes that came.
    text.resize(std::size_t(in.gcount()));
    parse(text);
}

void IniFile::parse(std::string_view text) {
    lines_.clear();
    // crlf_ comes from the first line break only; it is the ending written for lines marked
    // Eol::File.
    bom_ = text.starts_with(kBom);
    if (bom_) text.remove_prefix(kBom.size());
    const auto firstBreak = text.find('\n');
    crlf_ = firstBreak != std::string_view::npos && firstBreak > 0 && text[firstBreak - 1] == '\r';

    while (!text.empty()) {
        const auto end = text.find('\n');
        // On a last line with no '\n', end is npos: substr takes the rest, and the whole remainder
        // is consumed.
        std::string_view raw = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        Line line;
        if (raw.ends_with('\r')) {
            // A last line that stops after its CR is read as a CR LF line.
            line.eol = Line::Eol::CrLf;
            raw.remove_suffix(1);
        } else if (end != std::string_view::npos) {
            line.eol = Line::Eol::Lf;
        }
        line.raw = std::string(raw);
        const std::string_view t = trim(raw);
        // A header is the text between '[' and the first ']', trimmed; anything after ']' is
        // ignored, so [ Global ] ;x names Global. A '[' line with no ']' stays plain text.
        if (t.starts_with('[')) {
            const auto close = t.find(']');
            if (close != std::string_view::npos) {
                line.isHeader = true;
                line.sectionName = std::string(trim(t.substr(1, close - 1)));
            }
        } else if (!t.starts_with(';') && !t.starts_with('#')) {
            // The key is the trimmed text before the first '=' and the value is the trimmed rest,
            // so a value may hold further '=' signs. An empty key leaves the line as plain text.
            const auto eq = t.find('=');
            if (eq != std::string_view::npos) {
                const std::string_view key = trim(t.substr(0, eq));
                if (!key.empty()) {
                    line.key = std::string(key);
                    line.value = std::string(trim(t.substr(eq + 1)));
                }
            }
        }
        lines_.push_back(std::move(line));
    }
}

std::string IniFile::text() const {
    const std::string_view eol = crlf_ ? "\r\n" : "\n";
    std::string out;
    if (bom_) out += kBom;
    for (const auto& line : lines_) {
        out += line.raw;
        // Each line keeps the ending it was read with, so the file comes back byte for byte.
        out += line.eol == Line::Eol::File ? eol : line.eol == Line::Eol::CrLf ? "\r\n" : "\n";
    }
    return out;
}

// Headers of the same name may repeat; the search goes on through each of them and returns the
// first matching key line, or npos.
std::size_t IniFile::findKey(std::string_view section, std::string_view key) const {
    bool inSection = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (line.isHeader)
            inSection = sameName(line.sectionName, section);
        else if (inSection && !line.key.empty() && sameName(line.key, key))
            return i;
    }
    return std::string::npos;
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const {
    const auto i = findKey(section, key);
    if (i == std::string::npos) return std::nullopt;
    return lines_[i].value;
}

bool IniFile::hasKey(std::string_view section, std::string_view key) const {
    return findKey(section, key) != std::string::npos;
}

bool IniFile::hasSection(std::string_view section) const {
    for (const auto& line : lines_)
        if (line.isHeader && sameName(line.sectionName, section)) return true;
    return false;
}

// Each name once, in the spelling and order first seen; repeated sections are compared case-blind.
std::vector<std::string> IniFile::sections() const {
    std::vector<std::string> out;
    for (const auto& line : lines_) {
        if (!line.isHeader) continue;
        bool seen = false;
        for (const auto& s : out)
            seen = seen || sameName(s, line.sectionName);
        if (!seen) out.push_back(line.sectionName);
    }
    return out;
}

// Keys of every section with this name, each once, keeping the first spelling.
std::vector<std::string> IniFile::keys(std::string_view section) const {
    std::vector<std::string> out;
    bool inSection = false;
    for (const auto& line : lines_) {
        if (line.isHeader) {
            inSection = sameName(line.sectionName, section);
            continue;
        }
        if (!inSection || line.key.empty()) continue;
        bool seen = false;
        for (const auto& k : out)
            seen = seen || sameName(k, line.key);
        if (!seen) out.push_back(line.key);
    }
    return out;
}

// Returns false only for a section or key that could not be written back as itself. The value is
// flattened and trimmed, so its leading and trailing blanks are not stored.
bool IniFile::setValue(std::string_view section, std::string_view key, std::string_view value) {
    if (!validSection(section) || !validKey(key)) return false;
    const std::string flat = flattenValue(value);
    const std::string_view v = trim(flat);

    if (const auto i = findKey(section, key); i != std::string::npos) {
        Line& line = lines_[i];
        line.value = std::string(v);
        // The raw text is rebuilt from the stored key spelling, so any spacing around '=' on this
        // line is replaced.
        line.raw = line.key + "=" + line.value;
        return true;
    }

    Line line;
    line.key = std::string(key);
    line.value = std::string(v);
    line.raw = line.key + "=" + line.value;

    // A new key goes after the last key of the first section of that name, so blank lines and
    // comments that lead into the next section stay where they are.
    std::size_t insertAt = std::string::npos;
    bool inSection = false;
    bool found = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& l = lines_[i];
        if (l.isHeader) {
            // Stops at the first header after the first matching section; later sections of the
            // same name never receive the new key.
            if (found && inSection) break;
            inSection = sameName(l.sectionName, section);
            if (inSection) {
                found = true;
                insertAt = i + 1;
            }
        } else if (inSection && !l.key.empty()) {
            insertAt = i + 1;
        }
    }
    // Example: [A], x=1, a blank line, ; note, [B]. A new key y of A goes right after x=1. A
    // section with no keys gets the key right after its header.
    if (found) {
        lines_.insert(lines_.begin() + std::ptrdiff_t(insertAt), std::move(line));
        return true;
    }

    // No such section: a blank line separates it from a non-blank last line, then the header and
    // the key are appended.
    if (!lines_.empty() && !trim(lines_.back().raw).empty()) lines_.push_back(Line{});
    Line header;
    header.isHeader = true;
    header.sectionName = std::string(section);
    header.raw = "[" + header.sectionName + "]";
    lines_.push_back(std::move(header));
    lines_.push_back(std::move(line));
    return true;
}

// Removes every matching key line in every section of that name. findKey runs again after each
// erase because the indices move.
bool IniFile::removeKey(std::string_view section, std::string_view key) {
    bool removed = false;
    for (auto i = findKey(section, key); i != std::string::npos; i = findKey(section, key)) {
        lines_.erase(lines_.begin() + std::ptrdiff_t(i));
        removed = true;
    }
    return removed;
}

// Drops each header of that name and every line after it up to the next header of another name,
// comments and blank lines included.
bool IniFile::removeSection(std::string_view section) {
    bool removed = false;
    bool inSection = false;
    std::vector<Line> kept;
    kept.reserve(lines_.size());
    for (auto& line : lines_) {
        if (line.isHeader) inSection = sameName(line.sectionName, section);
        if (inSection) {
            removed = true;
            continue;
        }
        kept.push_back(std::move(line));
    }
    lines_ = std::move(kept);
    return removed;
}

// loadFailed_ stops a file that exists but could not be read from being overwritten with the lines
// held here.
bool IniFile::save(std::string* error) const {
    if (path_.empty()) {
        if (error) *error = "no file name";
        return false;
    }
    if (loadFailed_) {
        if (error) *error = path_.string() + " could not be read, so it is not overwritten";
        return false;
    }
    // ownerOnly_ asks for owner-only access; otherwise the file keeps its existing access.
    return writeFileAtomically(path_, text(), error,
                               ownerOnly_ ? FileAccess::OwnerOnly : FileAccess::Keep);
}

// Nothing is saved when setValue refuses the names, and the result is then false.
bool IniFile::write(std::string_view section, std::string_view key, std::string_view value) {
    return setValue(section, key, value) && save();
}

// Accepts an optional sign, then decimal digits or hexadecimal ones after '$' or '0x'. Text left
// after the digits, an empty number or a value out of range gives nullopt.
std::optional<int> parseIniInteger(std::string_view text) {
    std::string_view t = trim(text);
    bool negative = false;
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    int base = 10;
    if (t.starts_with('$')) {
        base = 16;
        t.remove_prefix(1);
    } else if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        base = 16;
        t.remove_prefix(2);
    }
    if (t.empty()) return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), magnitude, base);
    if (ec != std::errc{} || end != t.data() + t.size()) return std::nullopt;

    if (base == 16) {
        // Hexadecimal spells a 32-bit pattern ("$FFFFFFFF" is -1), as colour values are kept.
        if (magnitude > 0xFFFFFFFFull) return std::nullopt;
        // Examples: $FFFFFFFF is -1, -$10 is -16 and -$FFFFFFFF is 1. -$80000000 gives nullopt
        // because its negation does not fit.
        const auto bits = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
        if (negative) {
            if (bits == std::numeric_limits<std::int32_t>::min()) return std::nullopt;
            return -bits;
        }
        return bits;
    }
    // Decimal keeps to the int range, one more on the negative side: -2147483648 is read,
    // 2147483648 is not.
    const std::uint64_t limit = negative ? std::uint64_t(std::numeric_limits<int>::max()) + 1
                                         : std::numeric_limits<int>::max();
    if (magnitude > limit) return std::nullopt;
    return negative ? int(-std::int64_t(magnitude)) : int(magnitude);
}

// Reads true and false in any case, then any integer the rules above accept, non-zero as true, so
// $0 is false. Anything else, yes included, gives nullopt.
std::optional<bool> parseIniBool(std::string_view text) {
    const std::string_view t = trim(text);
    if (sameName(t, "true")) return true;
    if (sameName(t, "false")) return false;
    if (const auto n = parseIniInteger(t)) return *n != 0;
    return std::nullopt;
}

void setProgramIniPath(std::filesystem::path path) {
    programIni() = std::move(path);
}

const std::filesystem::path& programIniPath() {
    return programIni();
}

namespace {

// Runs `f` on `ini`, or on the program-folder INI opened for this one call.
template <typename F> auto withIni(const IniFile* ini, F&& f) {
    // With no IniFile, the program-folder file is read anew on each call. While its path is empty
    // it is an empty file, so every read gives the default.
    if (ini) return f(*ini);
    const IniFile programFile(programIniPath());
    return f(programFile);
}

template <typename F> bool withWritableIni(IniFile* ini, F&& f) {
    if (ini) return f(*ini);
    // With no program path the write fails.
    if (programIniPath().empty()) return false;
    IniFile programFile(programIniPath());
    // f writes through IniFile::write, which saves at once, so the change is on disk when this
    // returns true.
    return f(programFile);
}

} // namespace

std::string readIniString(std::string_view section, std::string_view key, const IniFile* ini,
                          std::string_view defaultValue) {
    return withIni(ini, [&](const IniFile& f) {
        auto v = f.value(section, key);
        return v ? *v : std::string(defaultValue);
    });
}

int readIniInteger(std::string_view section, std::string_view key, const IniFile* ini,
                   int defaultValue) {
    return withIni(ini, [&](const IniFile& f) {
        const auto v = f.value(section, key);
        if (!v) return defaultValue;
        // A stored text that does not parse also gives the default.
        return parseIniInteger(*v).value_or(defaultValue);
    });
}

bool readIniBool(std::string_view section, std::string_view key, const IniFile* ini,
                 bool defaultValue) {
    return withIni(ini, [&](const IniFile& f) {
        const auto v = f.value(section, key);
        if (!v) return defaultValue;
        return parseIniBool(*v).value_or(defaultValue);
    });
}

bool writeIniString(std::string_view section, std::string_view key, IniFile* ini,
                    std::string_view value) {
    return withWritableIni(ini, [&](IniFile& f) { return f.write(section, key, value); });
}

bool writeIniInteger(std::string_view section, std::string_view key, IniFile* ini, int value) {
    return writeIniString(section, key, ini, std::to_string(value));
}

bool writeIniBool(std::string_view section, std::string_view key, IniFile* ini, bool value) {
    // 1 and 0 are what parseIniBool reads back as true and false.
    return writeIniString(section, key, ini, value ? "1" : "0");
}

} // namespace fw
