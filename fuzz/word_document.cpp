// The word-processor template is a file the user edits, and the text placed in it comes from
// loggers: any bytes in both. Filling is one pass: the text put in never adds a placeholder,
// and the number of "{{" in the result is never more than the template holds.
//
// Input: byte 0 picks which runs are bold; then pieces separated by 0x00: the template, the
// heading, the readings and the histogram text.

#include "report/word_document.h"

#include "fuzz_pieces.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

std::size_t openings(const std::string& text) {
    std::size_t n = 0;
    for (std::size_t at = text.find("{{"); at != std::string::npos; at = text.find("{{", at + 1))
        ++n;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const uint8_t bold = data[0];
    const std::vector<std::string> pieces = fw::fuzz::pieces(data + 1, size - 1, 4);
    fw::WordDocument doc;
    doc.heading = {{pieces[1], (bold & 1) != 0}};
    doc.readings = {{pieces[2], (bold & 2) != 0}, {pieces[1], (bold & 4) != 0}};
    doc.histogram = {{pieces[3], (bold & 8) != 0}};
    const std::string html = fw::wordDocumentHtml(doc, pieces[0]);
    if (openings(html) > openings(pieces[0].empty() ? std::string("{{}}{{}}{{}}") : pieces[0]))
        __builtin_trap();
    return 0;
}
