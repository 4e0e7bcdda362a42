// The word-processor document's content: the heading, the bold states of the readings, the
// histogram, and the template's placeholders.
#include "report/word_document.h"

#include <gtest/gtest.h>

namespace fw {
namespace {

// The document's readings as lines, bold ones marked with '*'.
std::vector<std::string> markedLines(const std::vector<WordRun>& runs) {
    // Each newline in a run starts a new line, marked '*' when that run is bold, and the text up
    // to the next newline is appended to the latest line. So {"\nt1\t4", normal} then {"\nt2\t8",
    // bold} give {"t1\t4", "*t2\t8"}. The mark comes from the run holding the newline, not from
    // the text after it.
    std::vector<std::string> lines;
    for (const WordRun& run : runs) {
        std::string_view rest = run.text;
        while (!rest.empty()) {
            if (rest.front() == '\n') {
                lines.emplace_back(run.bold ? "*" : "");
                rest.remove_prefix(1);
                continue;
            }
            const std::size_t end = rest.find('\n');
            lines.back() += rest.substr(0, end);
            // Stopping at the newline rather than past it lets the next pass open the new line;
            // with no newline left, the rest of the run is consumed.
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
        }
    }
    return lines;
}

TEST(WordDocument, BoldAtAndBeyondTheLimits) {
    ReadingsTable table;
    // With limits 0 and 8, a reading equal to a limit is bold, as is one beyond it, while the
    // empty cell has no number and stays normal.
    table.assign({"When", "Reading"}, {{"t1", "4"},
                                       {"t2", "8"},    // at the high limit
                                       {"t3", "8.5"},  // above
                                       {"t4", "7.99"}, // within
                                       {"t5", "0"},    // at the low limit
                                       {"t6", "-1"},   // below
                                       {"t7", ""}});   // not a number: normal weight
    HistogramRows histogram = {{"4.0", "12"}};
    ReportSource source;
    source.table = &table;
    source.highLimit = 8;
    source.lowLimit = 0;
    source.registration = "5E00000012345621";
    source.descriptions = {{"Description", "Fridge 7"}, {"Site", "Depot"}};
    source.histogram = &histogram;
    const WordDocument doc = buildWordDocument(source);
    ASSERT_EQ(doc.heading.size(), 1U);
    // The heading is one run of newline-joined lines: the registration, each description as
    // "Name:Value", the "Log Values" title and the column header.
    EXPECT_EQ(doc.heading[0].text,
              "5E00000012345621\nDescription:Fridge 7\nSite:Depot\nLog Values\nReading\tValues");
    EXPECT_EQ(markedLines(doc.readings),
              (std::vector<std::string>{"t1\t4", "*t2\t8", "*t3\t8.5", "t4\t7.99", "*t5\t0",
                                        "*t6\t-1", "t7\t"}));
    // Bold stays on after the readings: the histogram is bold.
    ASSERT_EQ(doc.histogram.size(), 1U);
    EXPECT_TRUE(doc.histogram[0].bold);
    // Three newlines come before the title and header, then one "range\tcount" line follows per
    // histogram row.
    EXPECT_EQ(doc.histogram[0].text, "\n\n\nHistogram values\nReading\tValues\n4.0\t12");
}

TEST(WordDocument, HumidityIsTheThirdCellAndHasNoHistogram) {
    ReadingsTable table;
    table.assign({"When", "Reading", "%RH"}, {{"t1",
                                               "4\xC2\xB0"
                                               "C",
                                               "55.5"}});
    HistogramRows histogram = {{"4.0", "12"}};
    ReportSource source;
    source.table = &table;
    source.options.showUnits = 1;
    // 4°C with its unit stripped equals the high limit of 4, so the reading is bold.
    source.highLimit = 4; // the unit text is removed before comparing
    source.histogram = &histogram;
    const WordDocument doc = buildWordDocument(source);
    EXPECT_EQ(markedLines(doc.readings), std::vector<std::string>{"*t1\t4\xC2\xB0"
                                                                  "C\t55.5"});
    // A histogram was supplied, yet a table with a humidity column yields none.
    EXPECT_TRUE(doc.histogram.empty());
}

TEST(WordDocument, HtmlParagraphsAndTemplate) {
    WordDocument doc;
    doc.heading = {{"Head <1>", false}};
    doc.readings = {{"\nr1", false}, {"\nr2", true}};
    const std::string para = "<p style=\"white-space: pre-wrap; margin: 0\">";
    // Each run becomes its own pre-wrap paragraph without its leading newline, bold runs go inside
    // <b>, and text is escaped. Each placeholder is replaced where the template puts it, and the
    // rest of the template is kept. An empty template gives a bare html body with the heading
    // before the readings.
    EXPECT_EQ(wordDocumentHtml(doc, "<h1>Site</h1>{{readings}}<hr/>{{heading}}"),
              "<h1>Site</h1>" + para + "r1</p>" + para + "<b>r2</b></p><hr/>" + para +
                  "Head &lt;1&gt;</p>");
    EXPECT_EQ(wordDocumentHtml(doc, ""), "<html><body>" + para + "Head &lt;1&gt;</p>" + para +
                                             "r1</p>" + para + "<b>r2</b></p></body></html>");
}

// Logger text is text: a description that reads like a placeholder or markup is written as it
// is, and every placeholder is filled once, from the template only.
TEST(WordDocument, DescriptionsNeverActAsPlaceholders) {
    ReadingsTable table;
    table.assign({"When", "Reading"}, {{"t1", "4"}});
    HistogramRows histogram = {{"4.0", "1"}};
    ReportSource source;
    source.table = &table;
    source.highLimit = 8;
    source.registration = "5E00000012345621";
    source.histogram = &histogram;
    // Each pair is a description and how it must be written: '<', '>' and '&' are escaped and
    // every '{' becomes &#123;, so no "{{" is left to be read as a placeholder.
    const std::pair<std::string, std::string> cases[] = {
        {"{{readings}}{{readings}}", "&#123;&#123;readings}}&#123;&#123;readings}}"},
        {"{{heading}}", "&#123;&#123;heading}}"},
        {"<b>x</b> & {{histogram}}", "&lt;b&gt;x&lt;/b&gt; &amp; &#123;&#123;histogram}}"},
        {"{{{readings}}}", "&#123;&#123;&#123;readings}}}"},
    };
    // Both the built-in layout and a template using all three placeholders.
    for (const char* layout : {"", "<h1>Site</h1>{{heading}}<hr/>{{readings}}{{histogram}}"}) {
        for (const auto& [description, written] : cases) {
            source.descriptions = {{"Description", description}};
            const std::string html = wordDocumentHtml(buildWordDocument(source), layout);
            EXPECT_NE(html.find(">Description:" + written + "</p>"), std::string::npos)
                << description << "\n"
                << html;
            // Exactly one occurrence of the reading shows the readings went in once; a description
            // expanded as a placeholder would add another.
            std::size_t readings = 0;
            for (auto at = html.find("t1\t4"); at != std::string::npos;
                 at = html.find("t1\t4", at + 1))
                ++readings;
            EXPECT_EQ(readings, 1u) << description;
            // find equal to rfind allows the histogram title at most once.
            EXPECT_EQ(html.find("Histogram values"), html.rfind("Histogram values")) << description;
        }
    }
    // A placeholder may follow a lone brace of the template's.
    WordDocument doc;
    doc.readings = {{"\nr1", false}};
    // The first brace is not part of the placeholder, so it and the trailing brace stay as literal
    // text around the readings.
    EXPECT_EQ(wordDocumentHtml(doc, "{{{readings}}}"),
              "{<p style=\"white-space: pre-wrap; margin: 0\">r1</p>}");
}

} // namespace
} // namespace fw
