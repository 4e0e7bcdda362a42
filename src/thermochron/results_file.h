#pragma once
// Results files: one downloaded mission kept on disk as the raw memory image of the logger.
//
// A results file holds exactly one record and nothing else; its kind is told by its size
// alone (see ResultsLayout). Files are untrusted: a record loads only when its registration
// number (CRC and family code) and its mission values are ones a logger gives, and a file
// that is missing, is not such a record, cannot be opened, has the wrong size or cannot be
// read completely leaves the images exactly as they were.
//
// This class does the file work only. The window (or the command line) decides what to do
// with the outcome: show the message, run the status and log decoding, set its flags.

#include "thermochron/harvex_move.h"
#include "thermochron/memory_image.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

// The five record layouts a results file can hold, told apart by the file size.
enum class ResultsLayout {
    State,     // 19,728 bytes: Ds1921State (family 0x21)
    StateOld,  // 19,216 bytes: older Ds1921State without the user memory pages
    StateBig,  // 9,016 bytes: Ds1922State (family 0x41)
    Harvex,    // 3,192 bytes: HarvexMission, written by the collector download list
    HarvexBig, // 9,000 bytes: HarvexMissionBig, likewise
};

inline constexpr ResultsLayout AllResultsLayouts[] = {
    ResultsLayout::State, ResultsLayout::StateOld, ResultsLayout::StateBig, ResultsLayout::Harvex,
    ResultsLayout::HarvexBig};

std::optional<ResultsLayout> layoutForSize(std::uintmax_t size);
std::size_t layoutSize(ResultsLayout layout);
// Family code of the loggers the layout holds: FamilyDS1921 or FamilyDS1922.
int layoutFamily(ResultsLayout layout);
// The family 0x41 layouts (their image is ds1922).
bool isLargeLayout(ResultsLayout layout);
// Stable short name for the command line and logs: "state", "state-old", "state-big",
// "harvex", "harvex-big".
std::string_view layoutName(ResultsLayout layout);

// The icon of the message box a message belongs in.
enum class MessageIcon { None, Error, Warning, Information };

enum class LoadOutcome {
    Loaded,         // the record is in the images
    Missing,        // no such file: nothing to say, nothing changed
    EscortFile,     // ".ESC": not read here, hand it to the Escort reader
    OtherExtension, // neither ".SAV" nor ".ESC": nothing is read
    OpenFailed,     // cannot be opened (or is not a plain file); images unchanged
    WrongSize,      // none of the five sizes; images unchanged
    ReadFailed,     // could not be read completely; images unchanged
    NotResults,     // the right size, but no logger's record (its registration number or a
                    // mission value is impossible); images unchanged
};

struct LoadResult {
    LoadOutcome outcome = LoadOutcome::Missing;
    std::optional<ResultsLayout> layout; // set when the size was one of the five
    std::uintmax_t fileSize = 0;
    std::string registration; // registration text of the loaded logger (romStr)
    std::string message;      // the message to show, translated; empty when none is due
    MessageIcon icon = MessageIcon::None;

    bool loaded() const { return outcome == LoadOutcome::Loaded; }
    // The image now in use is ds1922 (else ds1921).
    bool largeImage() const { return loaded() && layout && isLargeLayout(*layout); }
};

enum class SaveOutcome {
    NothingToDo,     // empty file name
    Saved,           // written to the requested name
    SavedToFallback, // the requested name could not be written; written to writtenTo instead
    Failed,          // nothing written anywhere
};

struct SaveResult {
    SaveOutcome outcome = SaveOutcome::NothingToDo;
    std::filesystem::path fileName;  // as requested
    std::filesystem::path writtenTo; // where the record went (empty when nothing was written)
    std::size_t bytesWritten = 0;
    std::string registration; // registration text of the image written
    std::string message;      // the message to show, translated; empty for NothingToDo
    MessageIcon icon = MessageIcon::None;
    std::string statusLine; // the status line text after a save; empty when nothing was written

    bool written() const {
        return outcome == SaveOutcome::Saved || outcome == SaveOutcome::SavedToFallback;
    }
};

// The next file sequence number as text (four digits); asked once per fallback name.
class SequenceNumbers {
public:
    virtual ~SequenceNumbers() = default;
    virtual std::string next() = 0;
};

class ResultsFile {
public:
    // Register decoding run after a collector record has been moved into the image.
    void setRegisterDecoder(RegisterDecoder decoder) { decodeRegisters_ = decoder; }
    // Without a source, a save that cannot write its file has no fallback. The source is not
    // owned: it outlives the file object, or is set back to nullptr first.
    void setSequenceNumbers(SequenceNumbers* numbers) { numbers_ = numbers; }

    // Loads a results file. The extension decides first (compared case-blind): ".SAV" is
    // read, ".ESC" and any other extension are only reported. A missing file is reported
    // silently, before its extension is looked at.
    LoadResult load(const std::filesystem::path& fileName, ThermochronImages& images) const;

    // Loads record bytes as if they were the content of a ".sav" file of that size.
    LoadResult loadBytes(std::span<const uint8_t> bytes, ThermochronImages& images) const;
    // The same without asking whether a logger could have written the record: for images
    // made on purpose (the decoding's tests of impossible values).
    LoadResult loadUncheckedBytes(std::span<const uint8_t> bytes, ThermochronImages& images) const;

    // Writes the image in use (ds1922 when familyCode is 0x41, otherwise
    // ds1921) to fileName, atomically. When that fails, the same record goes to
    // "<next sequence number>.sav" in the current folder.
    SaveResult save(const ThermochronImages& images, const std::filesystem::path& fileName) const;

    // The record bytes a save writes for the image in use.
    static std::vector<uint8_t> recordBytes(const ThermochronImages& images);

private:
    RegisterDecoder decodeRegisters_ = nullptr;
    SequenceNumbers* numbers_ = nullptr;
};

// The extension of a file name in upper case, with its dot (".SAV"); empty when none.
std::string upperExtension(const std::filesystem::path& fileName);

// The message for a results file that cannot be opened: "Failed to open the file. Ensure that
// the file name is valid: NAME" (in the user's language).
std::string openFailedMessage(const std::string& fileName);

} // namespace fw
