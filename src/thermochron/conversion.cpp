#include "thermochron/conversion.h"

#include "core/registration.h"
#include "core/translate.h"
#include "thermochron/models.h"
#include "thermochron/status_decoding.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

namespace fw {

namespace {

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool endsWithSav(const std::string& name) {
    if (name.size() < 4) return false;
    const std::string_view tail = std::string_view(name).substr(name.size() - 4);
    return tail[0] == '.' && upper(tail[1]) == 'S' && upper(tail[2]) == 'A' &&
           upper(tail[3]) == 'V';
}

} // namespace

LoadedResults::LoadedResults() : images_(std::make_unique<ThermochronImages>()) {
    session_ = std::make_unique<ResultsState>(*images_);
}
LoadedResults::~LoadedResults() = default;
LoadedResults::LoadedResults(LoadedResults&&) noexcept = default;
LoadedResults& LoadedResults::operator=(LoadedResults&&) noexcept = default;

template <typename Load>
void LoadedResults::run(const ThermochronOptions& options, const std::string& name,
                        const Load& load) {
    session_->options() = options;
    // A structure string that does not parse leaves the default structure in place.
    session_->descriptions().stringToSlots(options.memoryStructure);

    ResultsFile resultsFile;
    resultsFile.setRegisterDecoder([](ThermochronImages& images) { decodeRegisters(images); });
    load_ = load(resultsFile, *images_);
    bool processed = false;
    switch (load_.outcome) {
    case LoadOutcome::Loaded: {
        // The calibration-table warning is shown by a window but does not stop a reload.
        const std::optional<std::string> failed = session_->decodeLoadedFile(load_.largeImage());
        processed = !failed;
        if (!processed)
            message_ = !failed->empty()
                           ? *failed
                           : translate("Failed to process stored results. \r\nEnsure that the "
                                       "file was a saved data file.",
                                       "RSFailedProcessRecord");
        break;
    }
    case LoadOutcome::Missing:
        message_ = openFailedMessage(name);
        break;
    case LoadOutcome::EscortFile:
    case LoadOutcome::OtherExtension:
        message_ = translate("Not a results file (.sav)", "RSNotResultsFile") + ":" + name;
        break;
    default:
        message_ = load_.message.empty() ? translate("Failed to read record.", "RSFailedReadRecord")
                                         : load_.message;
        break;
    }
    if (!processed) return;
    table_.build(session_->results(), session_->options());
    if (session_->options().showHistogram)
        histogram_ = histogramTableRows(session_->results(), session_->options());
    ok_ = true;
}

LoadedResults loadResults(const std::filesystem::path& file, const ThermochronOptions& options) {
    LoadedResults r;
    r.run(options, file.string(),
          [&file](ResultsFile& rf, ThermochronImages& images) { return rf.load(file, images); });
    return r;
}

LoadedResults loadResultsBytes(std::span<const uint8_t> bytes, const ThermochronOptions& options) {
    LoadedResults r;
    r.run(options, "", [bytes](ResultsFile& rf, ThermochronImages& images) {
        return rf.loadBytes(bytes, images);
    });
    return r;
}

DetailsResult LoadedResults::details() {
    DetailsInput input;
    input.images = images_.get();
    const bool large = images_->familyCode == FamilyDS1922;
    const std::span<const uint8_t> ram = large ? std::span<const uint8_t>(images_->ds1922.ramPages)
                                               : std::span<const uint8_t>(images_->ds1921.ramPages);
    input.userMemory = ram.first(DescriptionSlots::UserMemoryLimit);
    input.tcOffset = session_->tcOffset;
    input.options = &session_->options();
    return buildDetails(input, session_->descriptions());
}

const HistogramRows* LoadedResults::histogram() const {
    return session_->options().showHistogram ? &histogram_ : nullptr;
}

std::optional<DetailsTexts> resultsFileDetailsText(const std::filesystem::path& file,
                                                   const ThermochronOptions& options) {
    LoadedResults loaded = loadResults(file, options);
    if (!loaded.ok()) return std::nullopt;
    const DetailsResult d = loaded.details();
    return DetailsTexts{d.details.toPlainText(), d.status.toPlainText()};
}

std::string LoadedResults::exportText() const {
    return fw::exportText(table_, histogram(), histogramHeading(session_->results()));
}

ConversionResult resultsFileToText(const std::filesystem::path& file,
                                   const ThermochronOptions& options) {
    ConversionResult result;
    LoadedResults loaded = loadResults(file, options);
    if (!loaded.ok()) {
        result.message = loaded.message();
        return result;
    }
    result.text = loaded.exportText();
    result.ok = true;
    return result;
}

ConversionResult convertResultsFileToText(const std::filesystem::path& file,
                                          const std::filesystem::path& out,
                                          const ThermochronOptions& options) {
    ConversionResult result = resultsFileToText(file, options);
    if (!result.ok) return result;
    const ExportResult written = writeExportText(out, result.text);
    if (!written.ok) {
        result.ok = false;
        result.message = written.message + " (" + written.reason + ")";
        result.text.clear();
    }
    return result;
}

ConversionResult convertToSummaryFile(const std::filesystem::path& file,
                                      const ThermochronOptions& options) {
    const std::filesystem::path target = summaryFileName(file);
    if (target == file) {
        ConversionResult refused;
        refused.message =
            translate("Not a results file (.sav)", "RSNotResultsFile") + ":" + file.string();
        return refused;
    }
    return convertResultsFileToText(file, target, options);
}

int convertCommandLineFile(const std::vector<std::string>& words) {
    std::string name;
    for (const std::string& word : words) {
        if (!name.empty()) name += ' ';
        name += word;
    }
    const ConversionResult result = convertToSummaryFile(name, loadUserOptions());
    if (result.ok) return 0;
    std::fprintf(stderr, "frostwick: %s\n", result.message.c_str());
    return 2;
}

std::filesystem::path summaryFileName(const std::filesystem::path& file) {
    std::string name = file.filename().string();
    if (!endsWithSav(name)) return file;
    name.replace(name.size() - 4, 4, ".csv");
    return file.parent_path() / name;
}

std::vector<std::filesystem::path> resultsFilesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return files;
    for (const auto& entry : it) {
        std::error_code typeError;
        if (entry.is_directory(typeError)) continue;
        if (endsWithSav(entry.path().filename().string())) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string bulkToCsvText(const std::vector<std::filesystem::path>& files,
                          const ThermochronOptions& options) {
    std::string text;
    for (const auto& file : files) {
        LoadedResults loaded = loadResults(file, options);
        // A file that does not load adds nothing (rather than the previous file's logger).
        if (!loaded.ok()) continue;
        const int code = loaded.session().modelCode;
        text += "\r\n";
        text += file.string();
        text += '\x04';
        text += splitRegistration(loaded.loadResult().registration);
        text += '\x04';
        text += partNumber(code);
        text += '\x04';
        text += modelName(code);
    }
    return text;
}

} // namespace fw
