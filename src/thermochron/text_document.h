#pragma once
// The documents of the Details tab (details, status, calibration certificate) as a small
// model of paragraphs - headings, label/value lines, blank lines - rendered either as the RTF
// the rich-text panes show or as plain text for the command line and reports. Both renderings
// come from the same model, so they always say the same.
//
// RTF building blocks (each appended after a CR LF):
//   heading  "\b\f0\fs16\cf1\fi0\ul " title "\b0\ul0 \par \par"
//   line     " \pard\fi300\tx1680" ("\cf18" highlighted | "\cf17") [" \shading500 "] label
//            "\tab " value " \par "
//   blank    "\cf1  \par"
//   end      "\par }"
// Texts are UTF-8 in the model. In RTF, "\", "{" and "}" are escaped, a tab becomes
// "\tab ", other control characters and non-ASCII characters are written as \'hh in code page
// 1252 (characters outside it as \uN?), so no text from a logger can change the document.

#include <string>
#include <string_view>
#include <vector>

namespace fw {

// The alternation of shaded lines: one toggle shared by every line written to any of the
// documents of one details step.
class LineShading {
public:
    explicit LineShading(bool enabled = true) : enabled_(enabled) {}
    // Whether the next line is shaded; flips the toggle.
    bool next() {
        toggle_ = !toggle_;
        return enabled_ && !toggle_;
    }
    bool enabled() const { return enabled_; }

private:
    bool enabled_;
    bool toggle_ = false;
};

class TextDocument {
public:
    enum class Kind { Heading, Line, Blank };
    struct Block {
        Kind kind = Kind::Line;
        std::string label; // heading: the title
        std::string value;
        bool highlight = false;
        bool shaded = false;
        friend bool operator==(const Block&, const Block&) = default;
    };

    void heading(std::string_view title);
    void line(std::string_view label, std::string_view value, bool highlight, LineShading& shading);
    void blank();

    const std::vector<Block>& blocks() const { return blocks_; }
    bool empty() const { return blocks_.empty(); }
    void clear() { blocks_.clear(); }

    // The whole RTF document: start block (font and colour tables), the blocks, end block.
    std::string toRtf() const;
    // Plain text, LF line ends: a heading is its title and an empty line, a line is
    // label TAB value, a blank is an empty line.
    std::string toPlainText() const;

    // The start block of every document (fonts and the colour table).
    static std::string_view rtfStart();

    friend bool operator==(const TextDocument&, const TextDocument&) = default;

private:
    std::vector<Block> blocks_;
};

// Text escaped for an RTF document (see above).
std::string rtfEscape(std::string_view utf8);

} // namespace fw
