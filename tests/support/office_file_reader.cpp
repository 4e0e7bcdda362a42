#include "support/office_file_reader.h"

#include "support/run_process.h"

#include <regex>
#include <vector>

namespace fw::test {

std::optional<std::string> zipEntry(const std::filesystem::path& file, const std::string& entry) {
    const ProcessResult r = runProcess({"/usr/bin/unzip", "-p", file.string(), entry});
    if (r.exitCode != 0) return std::nullopt;
    return r.out;
}

std::string zipEntryNames(const std::filesystem::path& file) {
    return runProcess({"/usr/bin/unzip", "-Z1", file.string()}).out;
}

namespace {

std::string unescape(std::string s) {
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities) {
        for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1))
            s.replace(at, std::char_traits<char>::length(from), to);
    }
    return s;
}

std::vector<std::string> sharedStrings(const std::filesystem::path& file) {
    std::vector<std::string> strings;
    const auto xml = zipEntry(file, "xl/sharedStrings.xml");
    if (!xml) return strings;
    static const std::regex si("<si>(.*?)</si>");
    static const std::regex t("<t[^>]*>([^<]*)</t>");
    for (auto it = std::sregex_iterator(xml->begin(), xml->end(), si); it != std::sregex_iterator();
         ++it) {
        std::string text;
        const std::string item = (*it)[1];
        for (auto jt = std::sregex_iterator(item.begin(), item.end(), t);
             jt != std::sregex_iterator(); ++jt)
            text += (*jt)[1];
        strings.push_back(unescape(text));
    }
    return strings;
}

// Number format code of each cell style (cellXfs order).
std::vector<std::string> styleFormats(const std::filesystem::path& file) {
    std::vector<std::string> formats;
    const auto xml = zipEntry(file, "xl/styles.xml");
    if (!xml) return formats;
    std::map<std::string, std::string> codes = {{"0", ""}, {"22", "m/d/yy h:mm"}};
    static const std::regex numFmt("<numFmt numFmtId=\"(\\d+)\" formatCode=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(xml->begin(), xml->end(), numFmt);
         it != std::sregex_iterator(); ++it)
        codes[(*it)[1]] = unescape((*it)[2]);
    const std::size_t xfs = xml->find("<cellXfs");
    const std::size_t end = xml->find("</cellXfs>");
    if (xfs == std::string::npos || end == std::string::npos) return formats;
    const std::string list = xml->substr(xfs, end - xfs);
    static const std::regex xf("<xf numFmtId=\"(\\d+)\"");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), xf); it != std::sregex_iterator();
         ++it)
        formats.push_back(codes[(*it)[1]]);
    return formats;
}

} // namespace

std::map<std::string, SheetCell> worksheetCells(const std::filesystem::path& file,
                                                const std::string& sheetEntry) {
    std::map<std::string, SheetCell> cells;
    const auto xml = zipEntry(file, sheetEntry);
    if (!xml) return cells;
    const auto strings = sharedStrings(file);
    const auto formats = styleFormats(file);
    static const std::regex cell("<c r=\"([A-Z]+\\d+)\"([^>]*?)(/>|>(.*?)</c>)");
    static const std::regex style("s=\"(\\d+)\"");
    static const std::regex type("t=\"(\\w+)\"");
    static const std::regex value("<v>([^<]*)</v>");
    static const std::regex formula("<f>([^<]*)</f>");
    for (auto it = std::sregex_iterator(xml->begin(), xml->end(), cell);
         it != std::sregex_iterator(); ++it) {
        SheetCell c;
        const std::string attributes = (*it)[2];
        const std::string body = (*it)[4];
        std::smatch m;
        if (std::regex_search(attributes, m, style)) {
            const auto index = std::stoul(m[1]);
            if (index < formats.size()) c.numberFormat = formats[index];
        }
        const std::string kind = std::regex_search(attributes, m, type) ? m[1].str() : "n";
        std::string v = std::regex_search(body, m, value) ? m[1].str() : "";
        if (std::regex_search(body, m, formula)) c.formula = unescape(m[1]);
        if (kind == "s") {
            const auto index = v.empty() ? strings.size() : std::stoul(v);
            c.text = index < strings.size() ? strings[index] : "";
        } else {
            c.isNumber = kind == "n";
            c.text = unescape(v);
        }
        cells[(*it)[1]] = c;
    }
    return cells;
}

} // namespace fw::test
