/*
 * Loads and saves a logger's results record as a file whose size alone picks its layout from the
 * Layouts table. load checks existence, extension and file type, reads the whole file and passes
 * the bytes to loadBytes. loadBytes tests the registration number and mission values with
 * recordProblem before loadUncheckedBytes writes them into the ThermochronImages. save writes the
 * state record of the images' family with writeFileAtomically; when that fails and numbers_ is
 * set, it tries numbered names in the current folder. Each outcome returns as a LoadResult or
 * SaveResult that carries a translated message and an icon.
 */
#include "thermochron/results_file.h"

#include "core/atomic_file.h"
#include "core/crc.h"
#include "core/registration.h"
#include "core/translate.h"
#include "thermochron/ds1922_decoder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <memory>
#include <system_error>

namespace fw {

namespace fs = std::filesystem;

namespace {

// Each row gives the record size that identifies a layout, the logger family it belongs to and its
// short name.
struct LayoutInfo {
    ResultsLayout layout;
    std::size_t size;
    int family;
    std::string_view name;
};

// layoutForSize takes the first row whose size matches, so the row order decides between layouts
// of equal size.
constexpr LayoutInfo Layouts[] = {
    {ResultsLayout::State, Ds1921State::Size, FamilyDS1921, "state"},
    {ResultsLayout::StateOld, Ds1921State::OldLayoutSize, FamilyDS1921, "state-old"},
    {ResultsLayout::StateBig, Ds1922State::Size, FamilyDS1922, "state-big"},
    {ResultsLayout::Harvex, HarvexMission::Size, FamilyDS1921, "harvex"},
    {ResultsLayout::HarvexBig, HarvexMissionBig::Size, FamilyDS1922, "harvex-big"},
};

const LayoutInfo& info(ResultsLayout layout) {
    for (const auto& i : Layouts)
        if (i.layout == layout) return i;
    // A layout missing from the table is answered with the first row's values.
    return Layouts[0];
}

// Sequence numbers come from our own counter, but a fallback name must never leave the
// current folder: digits only.
bool isPlainNumber(std::string_view text) {
    // Only up to 12 digits are allowed, so number + ".sav" holds no separator or extra dot that
    // could point outside the current folder.
    return !text.empty() && text.size() <= 12 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A fallback save tries this many sequence numbers before giving up on names already taken.
constexpr int FallbackAttempts = 100;

// Why a registration number (family code first, CRC last) cannot be a logger's of `family`;
// empty when it can.
std::string registrationProblem(std::span<const int, 8> rom, int family) {
    std::array<uint8_t, 8> bytes{};
    for (std::size_t i = 0; i < 8; ++i) {
        // Each value must fit a byte before the CRC is taken; a value outside 0..255 counts as
        // damage.
        if (rom[i] < 0 || rom[i] > 255)
            return translate("The file's registration number is damaged.", "RSBadRegistration");
        bytes[i] = uint8_t(rom[i]);
    }
    // The CRC-8 over the first seven bytes must equal the eighth byte, and only then is byte 0
    // compared with the family code asked for.
    if (crc8(std::span<const uint8_t>(bytes.data(), 7)) != bytes[7])
        return translate("The file's registration number is damaged.", "RSBadRegistration");
    if (bytes[0] != family)
        return translate("The file's registration number is not a Thermochron's.",
                         "RSNotThermochronRegistration");
    return {};
}

// The fields a download decodes from the logger's registers, with the values the registers
// can give; a file whose field lies outside is not a download's.
struct FieldRange {
    const char* name;
    long long value;
    long long low, high;
};

std::string rangeProblem(std::initializer_list<FieldRange> fields,
                         std::initializer_list<std::pair<const char*, double>> dates) {
    // Fields are checked in the order given, and the first out-of-range one adds its name and
    // value after a colon; dates only need to be finite.
    for (const FieldRange& f : fields)
        if (f.value < f.low || f.value > f.high)
            return translate("A mission value of the file is out of range.",
                             "RSMissionOutOfRange") +
                   ":" + f.name + " " + std::to_string(f.value);
    for (const auto& [name, date] : dates)
        if (!std::isfinite(date))
            return translate("A mission value of the file is out of range.",
                             "RSMissionOutOfRange") +
                   ":" + name;
    return {};
}

// The largest value three bytes can hold, the limit of the 24-bit counters.
constexpr long long Count24 = 0xFFFFFF;

std::string stateProblem(const Ds1921State& s) {
    std::array<int, 8> rom{};
    // Only the first eight entries of rom are used, widened to int for registrationProblem.
    std::copy_n(s.rom.begin(), 8, rom.begin());
    std::string problem = registrationProblem(rom, FamilyDS1921);
    if (!problem.empty()) return problem;
    return rangeProblem({{"sample rate", s.sampleRate, 0, 255},
                         {"mission delay", s.missionDelay, 0, 0xFFFF},
                         {"mission samples", s.missionCount, 0, Count24},
                         {"device samples", s.deviceCount, 0, Count24},
                         {"high threshold", s.highThreshold, 0, 255},
                         {"low threshold", s.lowThreshold, 0, 255}},
                        {{"clock", s.currentDate}, {"mission start", s.missionStartDate}});
}

std::string bigProblem(const Ds1922State& s) {
    std::array<int, 8> rom{};
    std::copy_n(s.rom.begin(), 8, rom.begin());
    std::string problem = registrationProblem(rom, FamilyDS1922);
    if (!problem.empty()) return problem;
    return rangeProblem(
        {{"sample rate", s.sampleRate, 0, 0xFFFF},
         {"sample rate units", s.sampleRateUnits == 2 ? 0 : s.sampleRateUnits, 0, 0},
         {"mission delay", s.missionDelay, -1, Count24},
         {"mission samples", s.missionCount, 0, Count24},
         {"device samples", s.deviceCount, 0, Count24},
         {"high threshold", s.highThreshold, 0, 255},
         {"low threshold", s.lowThreshold, 0, 255},
         {"last temperature", s.lastTemperature, 0, 2047}},
        {{"clock", s.currentDate}, {"mission start", s.missionStartDate}});
}

std::string collectorProblem(std::span<const uint8_t> results, int family) {
    std::array<int, 8> rom{};
    // The registration number is taken from the first eight bytes of the span given.
    std::copy_n(results.begin(), 8, rom.begin());
    return registrationProblem(rom, family);
}

// Any bytes of the right size would do as far as the size goes: the registration number and
// the mission values tell a logger's record from something else. Empty when they can be one.
std::string recordProblem(ResultsLayout layout, std::span<const uint8_t> bytes) {
    // loadBytes calls this only with bytes whose size matched the layout, so the fixed-size reads
    // and the subspan below stay inside the span.
    switch (layout) {
    case ResultsLayout::StateBig: {
        const auto record = std::make_unique<Ds1922State>();
        record->readFrom(bytes.first<Ds1922State::Size>());
        return bigProblem(*record);
    }
    case ResultsLayout::State:
    case ResultsLayout::StateOld: {
        const auto record = std::make_unique<Ds1921State>();
        record->readFrom(bytes);
        return stateProblem(*record);
    }
    case ResultsLayout::Harvex:
    case ResultsLayout::HarvexBig:
        break;
    }
    // The collector records start with the download date (8 bytes) and the PC's name (11).
    return collectorProblem(bytes.subspan(19, 8), layoutFamily(layout));
}

} // namespace

// Returns the first layout whose size equals the size given; any other size gives nullopt, which
// load and loadUncheckedBytes report as WrongSize.
std::optional<ResultsLayout> layoutForSize(std::uintmax_t size) {
    for (const auto& i : Layouts)
        if (i.size == size) return i.layout;
    return std::nullopt;
}

std::size_t layoutSize(ResultsLayout layout) {
    return info(layout).size;
}

int layoutFamily(ResultsLayout layout) {
    return info(layout).family;
}

bool isLargeLayout(ResultsLayout layout) {
    // A layout counts as large exactly when its table row names the DS1922 family.
    return info(layout).family == FamilyDS1922;
}

std::string_view layoutName(ResultsLayout layout) {
    return info(layout).name;
}

std::string openFailedMessage(const std::string& fileName) {
    std::string message =
        translate("Failed to open the file. Ensure that the file name is valid.", "RSFailedRead");
    // The sentence's full stop gives way to the colon before the name.
    if (message.ends_with('.')) message.pop_back();
    // Example: the sentence with the name x.sav becomes "Failed to open the file. Ensure that the
    // file name is valid: x.sav".
    return message + ": " + fileName;
}

std::string upperExtension(const fs::path& fileName) {
    // The text from the last dot of the file name on (a name such as ".sav" counts as all
    // extension, as it would to a user).
    const std::string name = fileName.filename().string();
    // rfind takes the last dot, so "run.1.sav" gives ".SAV" and a name without a dot gives an
    // empty text; upper-casing makes the checks in load ignore letter case.
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return {};
    std::string ext = name.substr(dot);
    for (char& c : ext)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}

LoadResult ResultsFile::load(const fs::path& fileName, ThermochronImages& images) const {
    LoadResult result;

    std::error_code ec;
    const fs::file_status status = fs::status(fileName, ec);
    // A missing file is reported first, with no message or icon set.
    if (status.type() == fs::file_type::not_found) {
        result.outcome = LoadOutcome::Missing;
        return result;
    }

    // The extension is judged before the file is opened: .ESC and any extension other than .SAV
    // return at once.
    const std::string ext = upperExtension(fileName);
    if (ext == ".ESC") {
        result.outcome = LoadOutcome::EscortFile;
        return result;
    }
    if (ext != ".SAV") {
        result.outcome = LoadOutcome::OtherExtension;
        return result;
    }

    // openFailed fills the shared result with the open-failure message and returns a copy of it.
    auto openFailed = [&] {
        result.outcome = LoadOutcome::OpenFailed;
        result.message = openFailedMessage(fileName.string());
        result.icon = MessageIcon::Error;
        return result;
    };

    // Only a plain file is a results file: a folder or a device would fail (or block) later.
    if (ec || status.type() != fs::file_type::regular) return openFailed();
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return openFailed();

    // The size comes from seeking to the end; a negative tellg means the stream could not report
    // it.
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    if (end < 0) return openFailed();
    in.seekg(0, std::ios::beg);
    result.fileSize = static_cast<std::uintmax_t>(end);

    // A size that matches no layout is reported with the size after a colon.
    result.layout = layoutForSize(result.fileSize);
    if (!result.layout) {
        result.outcome = LoadOutcome::WrongSize;
        result.message = translate("The selected file is the wrong size.", "RSWrongSize") + ":" +
                         std::to_string(result.fileSize);
        result.icon = MessageIcon::Error;
        return result;
    }

    // Read the whole record before touching the images, so that a read that stops short
    // leaves them as they were.
    std::vector<uint8_t> bytes(static_cast<std::size_t>(result.fileSize));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // When fewer bytes arrive than the size promised, the images have not yet been touched.
    if (in.gcount() != static_cast<std::streamsize>(bytes.size())) {
        result.outcome = LoadOutcome::ReadFailed;
        result.message = translate("Failed to read record.", "RSFailedReadRecord");
        result.icon = MessageIcon::Warning;
        return result;
    }

    // loadBytes starts a fresh result, so only the file size is carried over from this one.
    LoadResult loaded = loadBytes(bytes, images);
    loaded.fileSize = result.fileSize;
    return loaded;
}

LoadResult ResultsFile::loadBytes(std::span<const uint8_t> bytes, ThermochronImages& images) const {
    // A size with no layout skips the content check; loadUncheckedBytes then reports it as
    // WrongSize.
    if (const auto layout = layoutForSize(bytes.size())) {
        const std::string problem = recordProblem(*layout, bytes);
        // A rejected record leaves the images unchanged and reports NotResults, with the problem
        // appended to the message.
        if (!problem.empty()) {
            LoadResult result;
            result.fileSize = bytes.size();
            result.layout = layout;
            result.outcome = LoadOutcome::NotResults;
            result.message =
                translate("This is not a results file.", "RSNotAResultsFile") + " " + problem;
            result.icon = MessageIcon::Error;
            return result;
        }
    }
    return loadUncheckedBytes(bytes, images);
}

LoadResult ResultsFile::loadUncheckedBytes(std::span<const uint8_t> bytes,
                                           ThermochronImages& images) const {
    // Only the size is checked here; the content goes into images as it stands.
    LoadResult result;
    result.fileSize = bytes.size();
    result.layout = layoutForSize(bytes.size());
    if (!result.layout) {
        result.outcome = LoadOutcome::WrongSize;
        result.message = translate("The selected file is the wrong size.", "RSWrongSize") + ":" +
                         std::to_string(bytes.size());
        result.icon = MessageIcon::Error;
        return result;
    }

    switch (*result.layout) {
    case ResultsLayout::StateBig: {
        auto& big = images.ds1922;
        big.readFrom(bytes.first<Ds1922State::Size>());
        // familyCode is set together with the image, and recordBytes later uses it to choose the
        // DS1922 record.
        images.familyCode = FamilyDS1922;
        result.registration = registrationText(big.rom);
        // The register pages travel inside ramPages; model identification reads the
        // configuration register from registerPage2.
        registerPagesFromMemoryDS1922(images);
        break;
    }
    case ResultsLayout::State:
    case ResultsLayout::StateOld: {
        auto& small = images.ds1921;
        small.readFrom(bytes);
        // For the old layout, ramPages are zeroed after readFrom, whatever readFrom left there.
        if (*result.layout == ResultsLayout::StateOld) small.ramPages.fill(0);
        images.familyCode = FamilyDS1921;
        result.registration = registrationText(small.rom);
        break;
    }
    case ResultsLayout::Harvex: {
        images.harvexStatus.readFrom(bytes.first<HarvexMission::Size>());
        // The collector record is moved into the status images by moveHarvexToStatus with
        // decodeRegisters_; the registration text comes from the first eight bytes of its results.
        moveHarvexToStatus(images, decodeRegisters_);
        result.registration =
            registrationText(std::span<const uint8_t, 8>(images.harvexStatus.results.data(), 8));
        break;
    }
    case ResultsLayout::HarvexBig: {
        images.harvexStatusBig.readFrom(bytes.first<HarvexMissionBig::Size>());
        moveHarvexBigToStatus(images, decodeRegisters_);
        result.registration =
            registrationText(std::span<const uint8_t, 8>(images.harvexStatusBig.results.data(), 8));
        break;
    }
    }
    // Every loaded layout also stores its registration text as images.thermochronId.
    images.thermochronId = result.registration;
    result.outcome = LoadOutcome::Loaded;
    return result;
}

std::vector<uint8_t> ResultsFile::recordBytes(const ThermochronImages& images) {
    // Only the two state records are ever written: the DS1922 record when familyCode says DS1922,
    // and the DS1921 record for any other code.
    return images.familyCode == FamilyDS1922 ? images.ds1922.toBytes() : images.ds1921.toBytes();
}

SaveResult ResultsFile::save(const ThermochronImages& images, const fs::path& fileName) const {
    SaveResult result;
    result.fileName = fileName;
    // An empty name returns a result with only fileName set, and nothing is written.
    if (fileName.empty()) return result;

    const std::vector<uint8_t> bytes = recordBytes(images);
    result.registration = images.familyCode == FamilyDS1922 ? registrationText(images.ds1922.rom)
                                                            : registrationText(images.ds1921.rom);

    const std::string savedIn = translate("Results saved in file:", "RSSavedIn ");

    // The requested name is tried first; only a failed write there leads to the numbered names.
    if (writeFileAtomically(fileName, bytes)) {
        result.outcome = SaveOutcome::Saved;
        result.writtenTo = fileName;
    } else if (numbers_) {
        // The requested name cannot be written: keep the results under a numbered name in the
        // current folder rather than lose them. A name already taken is never overwritten.
        for (int attempt = 0; attempt < FallbackAttempts; ++attempt) {
            // Each attempt takes the next number from numbers_, and a number that is not plain
            // digits stops the search.
            const std::string number = numbers_->next();
            if (!isPlainNumber(number)) break;
            const fs::path fallback = number + ".sav";
            std::error_code ec;
            // symlink_status makes any link, even a dangling one, count as taken; a taken name
            // moves on to the next number, for up to FallbackAttempts tries.
            if (fs::exists(fs::symlink_status(fallback, ec))) continue;
            // A failed write to a free name ends the search at once instead of trying further
            // numbers.
            if (!writeFileAtomically(fallback, bytes)) break;
            result.outcome = SaveOutcome::SavedToFallback;
            // The absolute path is shown where it can be made, and the relative name otherwise.
            result.writtenTo = fs::absolute(fallback, ec);
            if (ec) result.writtenTo = fallback;
            break;
        }
    }

    switch (result.outcome) {
    case SaveOutcome::Saved:
        result.message = savedIn + "\n" + fileName.string();
        result.statusLine = savedIn + fileName.string();
        result.icon = MessageIcon::Information;
        break;
    case SaveOutcome::SavedToFallback:
        // Say both that the chosen name failed and where the results went instead.
        result.message = translate("Results failed to save to file. Please check the location "
                                   "and permissions.",
                                   "RSSavedFail ") +
                         "\n" + fileName.string() + "\n\n" + savedIn + "\n" +
                         result.writtenTo.string();
        result.statusLine = savedIn + result.writtenTo.string();
        result.icon = MessageIcon::Information;
        break;
    // Every outcome not set above, including a fallback search that stopped or ran out, becomes
    // Failed here and returns without setting bytesWritten.
    default:
        result.outcome = SaveOutcome::Failed;
        result.message = translate("Failed to write to file. ", "RSFailedWriteFile") + "\n" +
                         fileName.string() + "\n\n" +
                         translate("Ensure it is a valid location and you have write access to "
                                   "it.",
                                   "RSValidLocation");
        result.icon = MessageIcon::Error;
        return result;
    }
    // bytesWritten is set only after a write succeeded, to the record's size.
    result.bytesWritten = bytes.size();
    return result;
}

} // namespace fw
