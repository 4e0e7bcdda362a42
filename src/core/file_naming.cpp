/*
 * Builds the names of new results files. nextSequenceNumber reads and advances the stored counter
 * through the INI helpers. cleanUpFileName turns descriptions and requested names into file-name
 * text. buildFileName joins the parts of the pattern's kPatterns entry with one space.
 * FileNamer::getFileName chooses the extension and description and makes sure the folder exists.
 * It then builds the name with a peeked number when it can, may let the save dialog replace the
 * path, and only then uses up the number.
 */
#include "core/file_naming.h"

#include "core/data_folders.h"
#include "core/display_text.h"
#include "core/ini_file.h"
#include "core/settings_keys.h"
#include "core/translate.h"

#include <climits>
#include <cstdint>
#include <string>
#include <system_error>

namespace fw {

namespace fs = std::filesystem;

// --- Sequence number -----------------------------------------------------------------------

namespace {

// Keeps four digits of stored modulo 10,000, padded with zeros from the right: 7 gives 0007, 12345
// gives 2345, 10000 gives 0000. A negative remainder is returned as plain text (-12345 gives
// -2345).
std::string sequenceText(int stored) {
    const int n = stored % 10000;
    if (n < 0) return std::to_string(n);
    char text[5] = {'0', '0', '0', '0', '\0'};
    for (int i = 3, v = n; i >= 0 && v > 0; --i, v /= 10)
        text[i] = static_cast<char>('0' + v % 10);
    return text;
}

} // namespace

// Returns the text of the number stored before the advance, so a first call with no key gives 0001
// and stores 2.
std::string nextSequenceNumber(IniFile* settings) {
    const int stored = readIniInteger(settings::files::NextDbNumber, settings, 1);
    // At the top of the integer range the count goes on with the same four digits instead of
    // overflowing.
    const int next = stored == INT_MAX ? stored % 10000 + 1 : stored + 1;
    // Written before the text is returned. From INT_MAX (text 3647) the next stored value is 3648,
    // so the four digits keep counting.
    writeIniInteger(settings::files::NextDbNumber, settings, next);
    return sequenceText(stored);
}

// Same read and default as nextSequenceNumber, with no write.
std::string peekSequenceNumber(IniFile* settings) {
    return sequenceText(readIniInteger(settings::files::NextDbNumber, settings, 1));
}

// The lambda keeps the pointer, so a non-null settings file must outlive every call of the
// returned function.
std::function<std::string()> sequenceNumberSource(IniFile* settings) {
    return [settings] { return nextSequenceNumber(settings); };
}

// --- Cleaning ------------------------------------------------------------------------------

namespace {

// Path separators, wildcards, shell characters, the space and characters with a meaning in URLs;
// each one becomes '_'.
constexpr std::string_view kReplacedCharacters = "/\\?*$|:;\"<> %#&";

// The printable test is made on the low byte of the code point. U+00E9 (low byte 0xE9) is dropped.
// U+0141 (low byte 0x41) passes, and the ranges below then catch invisible characters.
bool keptCharacter(char32_t cp) {
    const char32_t low = cp & 0xFF;
    if (low < 32 || low > 126) return false;
    // Invisible characters that break lines or turn the text's direction around.
    if (cp >= 0x200B && cp <= 0x200F) return false;
    if (cp >= 0x2028 && cp <= 0x202E) return false;
    if (cp >= 0x2060 && cp <= 0x206F) return false;
    if (cp >= 0xE0000 && cp <= 0xE007F) return false;
    return true;
}

} // namespace

std::string cleanUpFileName(std::string_view fileName) {
    std::string out;
    out.reserve(std::min(fileName.size(), kMaxCleanNameBytes));
    std::size_t i = 0;
    while (i < fileName.size()) {
        const auto cp = nextCodePoint(fileName, i);
        // An invalid byte is dropped and decoding goes on at the next byte.
        if (!cp) continue;
        char32_t c = *cp;
        if (c < 0x80 && kReplacedCharacters.find(static_cast<char>(c)) != std::string_view::npos)
            c = '_';
        if (!keptCharacter(c)) continue;
        std::string encoded;
        appendUtf8(encoded, c);
        // Each character is encoded first so that its whole length counts. The loop stops at the
        // first character that would push the name past kMaxCleanNameBytes, so the cut falls
        // between characters.
        if (out.size() + encoded.size() > kMaxCleanNameBytes) break;
        out += encoded;
    }
    // A name starting as a formula would start one in any spreadsheet that lists it.
    if (!out.empty() && std::string_view("=+-@").find(out[0]) != std::string_view::npos)
        out[0] = '_';
    // "." and ".." would name the folder itself or the one above it.
    if (out.find_first_not_of('.') == std::string::npos) return "Unknown";
    // Reached only by a name holding some character other than a dot; an empty name also gave npos
    // above and became Unknown.
    return out;
}

// --- Patterns ------------------------------------------------------------------------------

std::string fileNameDateText(DeviceDateTime when) {
    // nn is minutes and mmm the short month name, so the text holds no ':' or '/'.
    return formatDateTime("dd-mmm-yy hhnn", when);
}

namespace {

// The parts buildFileName produces: N the number, D the cleaned description, R the cleaned
// request, T the date text.
enum class Part { N, D, R, T };

struct PatternParts {
    Part first;
    std::optional<Part> second;
};

// Indexed by pattern number in the order of FileNamePattern; a nullopt second part makes a
// one-part name.
constexpr PatternParts kPatterns[] = {
    {Part::N, Part::D}, {Part::N, Part::R},      {Part::N, std::nullopt}, {Part::T, Part::D},
    {Part::T, Part::R}, {Part::D, Part::N},      {Part::D, std::nullopt}, {Part::D, Part::T},
    {Part::D, Part::R}, {Part::R, std::nullopt}, {Part::R, Part::T},      {Part::R, Part::D},
};

const PatternParts& patternParts(int pattern) {
    // An index outside the table falls back to entry 0.
    if (pattern < 0 || pattern >= static_cast<int>(std::size(kPatterns))) return kPatterns[0];
    return kPatterns[pattern];
}

bool patternUses(int pattern, Part part) {
    const PatternParts& p = patternParts(pattern);
    // p.second == part compares an optional with a value, so a one-part pattern's missing second
    // part never matches.
    return p.first == part || p.second == part;
}

} // namespace

bool patternUsesNumber(int pattern) {
    return patternUses(pattern, Part::N);
}

bool patternUsesRequest(int pattern) {
    return patternUses(pattern, Part::R);
}

std::string buildFileName(int pattern, std::string_view description,
                          const std::function<std::string()>& number,
                          const std::function<std::string()>& request, std::string_view dateText) {
    // A part is produced only when the pattern holds it, so number and request run only for
    // patterns that use them. Description and request go through cleanUpFileName; number and date
    // text are used as given; an empty number function gives 0000.
    const auto text = [&](Part part) -> std::string {
        switch (part) {
        case Part::N:
            return number ? number() : std::string("0000");
        case Part::D:
            return cleanUpFileName(description);
        case Part::R:
            return cleanUpFileName(request ? request() : std::string());
        case Part::T:
            return std::string(dateText);
        }
        return {};
    };
    // Example: pattern 5 (D N) with description Cold room and number 0007 builds Cold_room 0007.
    const PatternParts& p = patternParts(pattern);
    std::string name = text(p.first);
    if (p.second) {
        name += ' ';
        name += text(*p.second);
    }
    return name;
}

// --- getFileName ---------------------------------------------------------------------------

fs::path FileNamer::getFileName(std::string_view desc, bool showSaveAs,
                                const FileNameOptions& options, std::string_view requestDefault) {
    std::string description(desc);
    std::string extension;
    // Only loggerType 0 gets the .sav extension. For other types, protocols 3 and 4 replace the
    // description with a fixed name, and no extension is added.
    if (options.loggerType == 0) {
        extension = ".sav";
    } else if (options.serialProtocol == 3) {
        description = "Texmate";
    } else if (options.serialProtocol == 4) {
        description = "Logtag";
    }

    const DeviceDateTime now = hooks_.now ? hooks_.now() : nowLocal();
    const std::string dateText = fileNameDateText(now);

    const fs::path& folder = options.folder;
    std::error_code ec;
    // With ec, is_directory returns false on an error instead of throwing, and creation is tried.
    // Only when creation fails does the call stop, before any number is used or any box shown.
    if (!fs::is_directory(folder, ec) && !createFullDirectory(folder)) {
        if (hooks_.showError)
            hooks_.showError(translate("Failed to write to file. \r\nEnsure that the file name is "
                                       "valid and is not a write protected file.",
                                       "RSFailedWrite") +
                             " Directory not found");
        return {};
    }

    // With a peek, the number is used up only when the name is taken (below).
    bool numbered = false;
    // Without peekNumber, nextNumber itself builds the name and uses up the number at once, even
    // if the dialog is cancelled later.
    std::function<std::string()> number = hooks_.nextNumber;
    // The wrapper and take capture locals and hooks_ by reference; both are used only within this
    // call.
    if (hooks_.peekNumber)
        number = [&] {
            numbered = true;
            return hooks_.peekNumber();
        };
    // take uses up the peeked number once, just before a path is returned; the early returns of an
    // empty path skip it.
    const auto take = [&](fs::path taken) {
        if (numbered && hooks_.nextNumber) hooks_.nextNumber();
        return taken;
    };
    const std::string name = buildFileName(
        options.fileFormat, description, number,
        [&]() -> std::string {
            const std::string fallback(requestDefault);
            if (!hooks_.askRequest) return fallback;
            return hooks_.askRequest(fallback).value_or(fallback);
        },
        dateText);
    const std::string fileName = name + extension;
    fs::path path = folder / fileName;

    // With no askSaveAs hook, the proposed path is accepted even when a dialog was asked for.
    if (showSaveAs || options.confirmBeforeSave) {
        if (!hooks_.askSaveAs) return take(path);
        // The dialog opens in the data folder the first time, and after that in the folder of the
        // last chosen path.
        if (dialogFolder_.empty()) dialogFolder_ = folder;
        const auto chosen = hooks_.askSaveAs(
            dialogFolder_, fileName, translate("Saved files", "RSSavedFiles"), "*" + extension);
        // A cancel or an empty choice returns an empty path without using up the number.
        if (!chosen || chosen->empty()) return {};
        if (chosen->has_parent_path()) dialogFolder_ = chosen->parent_path();
        path = *chosen;
    }
    return take(path);
}

} // namespace fw
