#pragma once
// The word-processor export's writer: the document's HTML laid out by Qt's rich text and
// written as an OpenDocument text file (.odt), with no display needed.

#include <filesystem>
#include <string>

namespace fw::chart {

// Writes `html` as an .odt document; false with `error` set when it cannot.
bool writeOdtFile(const std::filesystem::path& file, const std::string& html, std::string& error);

} // namespace fw::chart
