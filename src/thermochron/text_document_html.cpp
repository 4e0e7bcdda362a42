#include "thermochron/text_document_html.h"

#include "thermochron/table_writers.h"

namespace fw {

std::string documentToHtml(const TextDocument& document, const HtmlColours& colours) {
    // Colours of the RTF colour table: 17 normal line (50,50,50), 18 highlight (50,50,255),
    // shading (230,230,230).
    std::string out = "<html><body style=\"font-family:sans-serif;\">";
    bool inTable = false;
    auto openTable = [&] {
        if (inTable) return;
        out += "<table cellspacing=\"0\" cellpadding=\"1\" width=\"100%\">";
        inTable = true;
    };
    auto closeTable = [&] {
        if (!inTable) return;
        out += "</table>";
        inTable = false;
    };
    for (const TextDocument::Block& b : document.blocks()) {
        switch (b.kind) {
        case TextDocument::Kind::Heading:
            closeTable();
            out += "<p style=\"margin-top:6px;margin-bottom:4px;\"><b><u>" + xmlEscape(b.label) +
                   "</u></b></p>";
            break;
        case TextDocument::Kind::Line: {
            openTable();
            const std::string& colour = b.highlight ? colours.highlight : colours.text;
            out += "<tr";
            if (b.shaded) out += " style=\"background-color:" + colours.shading + ";\"";
            out += "><td width=\"38%\" style=\"padding-left:14px;color:";
            out += colour;
            out += ";\">" + xmlEscape(b.label) + "</td><td style=\"color:";
            out += colour;
            out += ";\">" + xmlEscape(b.value) + "</td></tr>";
            break;
        }
        case TextDocument::Kind::Blank:
            closeTable();
            out += "<p>&nbsp;</p>";
            break;
        }
    }
    closeTable();
    out += "</body></html>";
    return out;
}

} // namespace fw
