#pragma once
// Results file to text, with no window: load -> status and log decoding -> readings table ->
// text export. frostwick-cli (export, convert, info) and the desktop program's "/o FILE"
// command line all go through here, so they write the very same bytes.

#include "thermochron/details_text.h"
#include "thermochron/readings_table.h"
#include "thermochron/results_file.h"
#include "thermochron/results_state.h"
#include "thermochron/text_export.h"
#include "thermochron/thermochron_options.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace fw {

// A results file loaded and decoded as a reload does it.
class LoadedResults {
public:
    LoadedResults();
    ~LoadedResults();
    LoadedResults(LoadedResults&&) noexcept;
    LoadedResults& operator=(LoadedResults&&) noexcept;

    // True when the file was read and every decoding step ran.
    bool ok() const { return ok_; }
    // The message for a file that could not be used (translated); empty when ok().
    const std::string& message() const { return message_; }
    const LoadResult& loadResult() const { return load_; }

    ThermochronImages& images() { return *images_; }
    const ThermochronImages& images() const { return *images_; }
    // The decoded record, options, descriptions, model and offset.
    ResultsState& session() { return *session_; }
    const ResultsState& session() const { return *session_; }
    const ReadingsTable& table() const { return table_; }
    // The options the decode ran with (a decode may adjust the absolute time format).
    const ThermochronOptions& options() const { return session_->options(); }

    // The details step for the loaded file (user memory from the image).
    DetailsResult details();
    // The histogram rows when the Histogram tab would be visible, else nullptr.
    const HistogramRows* histogram() const;
    // The text export of the loaded file.
    std::string exportText() const;

private:
    friend LoadedResults loadResults(const std::filesystem::path&, const ThermochronOptions&);
    friend LoadedResults loadResultsBytes(std::span<const uint8_t>, const ThermochronOptions&);
    // `load(ResultsFile&, ThermochronImages&)` reads the file into the images.
    template <typename Load>
    void run(const ThermochronOptions& options, const std::string& name, const Load& load);
    std::unique_ptr<ThermochronImages> images_;
    std::unique_ptr<ResultsState> session_;
    ReadingsTable table_;
    HistogramRows histogram_;
    LoadResult load_;
    bool ok_ = false;
    std::string message_;
};

// Loads and decodes a results file with the given options.
LoadedResults loadResults(const std::filesystem::path& file, const ThermochronOptions& options);
// The same for the bytes of a results file (their count tells the layout).
LoadedResults loadResultsBytes(std::span<const uint8_t> bytes, const ThermochronOptions& options);

// The details and status documents of a results file as plain text; nullopt when the file
// cannot be loaded and decoded.
struct DetailsTexts {
    std::string details;
    std::string status;
};
std::optional<DetailsTexts> resultsFileDetailsText(const std::filesystem::path& file,
                                                   const ThermochronOptions& options);

struct ConversionResult {
    bool ok = false;
    std::string message; // translated; empty when ok
    std::string text;    // the export text (when ok)
};

// The text export of a results file, without writing anything.
ConversionResult resultsFileToText(const std::filesystem::path& file,
                                   const ThermochronOptions& options);

// Loads `file`, decodes it and writes its text export to `out` (atomically). Nothing is
// written when the file cannot be used or decoded.
ConversionResult convertResultsFileToText(const std::filesystem::path& file,
                                          const std::filesystem::path& out,
                                          const ThermochronOptions& options);

// The "Summary File" conversion of one file: its text export written to summaryFileName(file).
// A name without ".sav" is refused (the export would replace the file itself).
ConversionResult convertToSummaryFile(const std::filesystem::path& file,
                                      const ThermochronOptions& options);

// The desktop program's "/o FILE" command line: the words after "/o" joined by blanks are the
// file name; converts it with the options of the user settings file. Returns the exit status
// (0, or 2 with the message on standard error).
int convertCommandLineFile(const std::vector<std::string>& words);

// The export name of the "Summary File" conversion: the file name with its final ".sav"
// (any case) replaced by ".csv" ("a.sav.sav" gives "a.sav.csv"); the folder is kept as it
// is. A name that does not end in ".sav" is returned unchanged.
std::filesystem::path summaryFileName(const std::filesystem::path& file);

// The results files of a folder for the bulk conversions: every entry whose name ends in
// ".sav" (any case) and that is not a folder, sorted by name.
std::vector<std::filesystem::path> resultsFilesIn(const std::filesystem::path& folder);

// "To CSV": one entry per results file that exists and loads: CR LF, the file name, then the
// split registration text, the part number and the model name, each preceded by the
// character 0x04.
std::string bulkToCsvText(const std::vector<std::filesystem::path>& files,
                          const ThermochronOptions& options);

} // namespace fw
