#pragma once
// Names of new results files: the file sequence number, the cleaning of descriptions into
// file-name text, and the twelve naming patterns of the "Filename format" option.
//
// Descriptions come from the logger's memory and from the user, so they are untrusted: a
// cleaned name is always one plain file name inside the data folder (no separators, no "."
// or "..", no control characters), whatever the description held.

#include "core/date_time.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace fw {

class IniFile;

// The naming patterns in the order of the "Filename format" list. N: sequence number,
// D: description, R: the name the user is asked for, T: date and time.
enum class FileNamePattern {
    NumberDescription = 0,  // N D
    NumberRequest = 1,      // N R
    NumberOnly = 2,         // N
    DateDescription = 3,    // T D
    DateRequest = 4,        // T R
    DescriptionNumber = 5,  // D N
    DescriptionOnly = 6,    // D
    DescriptionDate = 7,    // D T
    DescriptionRequest = 8, // D R
    Request = 9,            // R
    RequestDate = 10,       // R T
    RequestDescription = 11 // R D
};

// The next file sequence number as text: "0001", "0002", ... The settings key Global /
// NextDBNumber holds the number to issue next (1 when absent) and is advanced by one; the text
// is that number modulo 10,000, four digits (a negative stored number gives its plain decimal
// text). With `settings` null the store's program-folder file is used, as every store call.
std::string nextSequenceNumber(IniFile* settings);
// The text nextSequenceNumber gives next, without using the number up.
std::string peekSequenceNumber(IniFile* settings);

// nextSequenceNumber bound to one settings file, for whoever needs "the next number" as a
// callback (the results file's fallback name, the e-mail attachment name).
std::function<std::string()> sequenceNumberSource(IniFile* settings);

// A description made fit to be (part of) a file name:
// - the characters / \ ? * $ | : ; " < > space % # & become "_";
// - only printable characters are kept: control characters, invalid UTF-8 and the characters
//   whose code ends in a byte outside 32-126 are dropped (so most accented letters go);
//   invisible line, paragraph and direction marks are dropped too;
// - at most kMaxCleanNameBytes bytes are kept (whole characters);
// - a leading = + - or @ (a spreadsheet formula's start) becomes "_";
// - an empty result, or one of dots only ("." or ".."), becomes "Unknown".
inline constexpr std::size_t kMaxCleanNameBytes = 100;
std::string cleanUpFileName(std::string_view fileName);

// The date and time part of a file name: "05-Mar-24 1407" (day, short month, two-digit year,
// hours and minutes).
std::string fileNameDateText(DeviceDateTime when);

// The name (without folder or extension) a pattern builds; `number` and `request` are called
// only by the patterns that use them. An index outside the list builds pattern 0.
std::string buildFileName(int pattern, std::string_view description,
                          const std::function<std::string()>& number,
                          const std::function<std::string()>& request, std::string_view dateText);
bool patternUsesNumber(int pattern);
bool patternUsesRequest(int pattern);

// The options a new results file name depends on.
struct FileNameOptions {
    std::filesystem::path folder;  // data folder, "[MyDocuments]" already replaced
    int fileFormat = 0;            // FileFormat: the naming pattern
    bool confirmBeforeSave = true; // ChkConfirmLocation: always show the save dialog
    int loggerType = 0;            // LoggerType: 0 is the Thermochron reader
    int serialProtocol = -1;       // SerialProtocol (3 "Texmate", 4 "Logtag")
};

// What naming needs from the rest of the program. Every member may be left empty.
struct FileNameHooks {
    // The next sequence number; empty: "0000" is used.
    std::function<std::string()> nextNumber;
    // The number nextNumber gives next, left for it. Set: a name is built with this one and
    // nextNumber is called only once the name is taken, so a cancelled save dialog uses up
    // no number.
    std::function<std::string()> peekNumber;
    // The input box "File name" / "Please enter the required filename" (keys RSFileNameTitle,
    // RSEnterFileName) with its default text; nullopt when cancelled, which keeps the default
    // (as an input box does). Empty: the default is taken.
    std::function<std::optional<std::string>(const std::string& defaultText)> askRequest;
    // An error message box.
    std::function<void(const std::string& message)> showError;
    // The save dialog: starts in `folder` with `proposedName` (no folder) and the filter
    // `filterName` / `filterPattern` ("Saved files", "*.sav"); nullopt when cancelled.
    // Empty: the proposed path is accepted.
    std::function<std::optional<std::filesystem::path>(
        const std::filesystem::path& folder, const std::string& proposedName,
        const std::string& filterName, const std::string& filterPattern)>
        askSaveAs;
    // The current local time; empty: the computer's clock.
    std::function<DeviceDateTime()> now;
};

// Proposes (and, with the save dialog, lets the user choose) the full path of a new results
// file. Keeps the folder the save dialog was last left in for the rest of its life.
class FileNamer {
public:
    FileNamer() = default;
    explicit FileNamer(FileNameHooks hooks) : hooks_(std::move(hooks)) {}

    void setHooks(FileNameHooks hooks) { hooks_ = std::move(hooks); }
    FileNameHooks& hooks() { return hooks_; }

    // `desc`: the logger's description; `requestDefault`: the input box's default (the first
    // description slot's value). Empty result: the folder could not be made (the error was
    // shown) or the user cancelled the save dialog.
    std::filesystem::path getFileName(std::string_view desc, bool showSaveAs,
                                      const FileNameOptions& options,
                                      std::string_view requestDefault = {});

    // The folder the save dialog opens in next (empty until it has been used).
    const std::filesystem::path& dialogFolder() const { return dialogFolder_; }

private:
    FileNameHooks hooks_;
    std::filesystem::path dialogFolder_;
};

} // namespace fw
