#include "thermochron/readings_table.h"

#include "core/date_time.h"
#include "core/translate.h"
#include "thermochron/log_decoding.h"
#include "thermochron/models.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>

namespace fw {

namespace {

void appendInt(std::string& out, long long value) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

// Counts whose text is worth caching: every 8-, 11- and 12-bit sample.
constexpr int kCachedCounts = 4096;

} // namespace

bool appendAbsoluteTime(std::string& out, DeviceDateTime loggerTime, const DateTimePattern& pattern,
                        const ThermochronOptions& options) {
    if (options.timeBasis == TimeBasis::Logger) return pattern.appendTo(out, loggerTime);
    const DeviceDateTime utc = loggerTime - options.clockOffsetMinutes / 1440.0;
    if (options.timeBasis == TimeBasis::Utc) return appendIsoDateTime(out, utc);
    const std::optional<int> offset = zoneOffsetAtUtc(utc);
    return offset && appendIsoDateTime(out, utc + *offset / 1440.0, offset);
}

std::optional<DeviceDateTime> timeOnBasis(DeviceDateTime loggerTime,
                                          const ThermochronOptions& options) {
    if (options.timeBasis == TimeBasis::Logger) return loggerTime;
    const DeviceDateTime utc = loggerTime - options.clockOffsetMinutes / 1440.0;
    if (options.timeBasis == TimeBasis::Utc) return utc;
    const std::optional<int> offset = zoneOffsetAtUtc(utc);
    if (!offset) return std::nullopt;
    return utc + *offset / 1440.0;
}

void appendNumber3(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += formatNumber3(value);
        return;
    }
    const double scaled = value * 1000;
    const double magnitude = std::fabs(scaled);
    // Near a half the exact rounding rule of formatNumber3 decides; elsewhere rounding the
    // thousandths directly gives the same digits.
    if (magnitude >= 1e12 || std::fabs(magnitude - std::floor(magnitude) - 0.5) < 1e-6) {
        out += formatNumber3(value);
        return;
    }
    const long long thousandths = std::llround(scaled);
    if (thousandths == 0) {
        out += '0';
        return;
    }
    unsigned long long mag =
        static_cast<unsigned long long>(thousandths < 0 ? -thousandths : thousandths);
    if (thousandths < 0) out += '-';
    appendInt(out, static_cast<long long>(mag / 1000));
    unsigned frac = static_cast<unsigned>(mag % 1000);
    if (frac != 0) {
        char digits[4] = {'.', static_cast<char>('0' + frac / 100),
                          static_cast<char>('0' + frac / 10 % 10),
                          static_cast<char>('0' + frac % 10)};
        int n = 4;
        while (digits[n - 1] == '0')
            --n;
        out.append(digits, static_cast<std::size_t>(n));
    }
}

void ReadingsTable::clear() {
    columns_ = 0;
    text_.clear();
    cells_.clear();
    headers_.clear();
}

void ReadingsTable::assign(std::vector<std::string> headers,
                           const std::vector<std::vector<std::string>>& rows) {
    clear();
    headers_ = std::move(headers);
    columns_ = static_cast<int>(headers_.size());
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < headers_.size(); ++c) {
            const std::string_view cell = c < row.size() ? std::string_view(row[c]) : "";
            cells_.push_back(
                CellRef{static_cast<uint32_t>(text_.size()), static_cast<uint32_t>(cell.size())});
            text_ += cell;
        }
    }
}

void ReadingsTable::build(const ResultsRecord& record, const ThermochronOptions& options) {
    clear();
    const bool humidityColumn = record.modelCode == model::DS1923;
    columns_ = humidityColumn ? 3 : 2;
    headers_.push_back(translate("When", "RSWhen"));
    headers_.push_back(translate("Reading", "RSReading"));
    if (humidityColumn) headers_.push_back("%RH");

    const auto rows = record.rows();
    text_.reserve(rows.size() * (options.absoluteTimeFormat.size() + 24));
    cells_.reserve(rows.size() * static_cast<std::size_t>(columns_));

    // The reading text depends on the count alone for one decode: make each text once.
    const TempDisplay display = options.display();
    auto countText = [&](int count) {
        return tcCountToString(count, record.modelCode, record.tcOffset, record.tempC, record.tempB,
                               record.tempA, record.tcHighRes, display);
    };
    // Rows with the same count share one text: the cell of the count's first row.
    constexpr uint32_t notYet = UINT32_MAX;
    std::vector<CellRef> countCells(kCachedCounts, CellRef{notYet, 0});

    auto push = [&](std::size_t start) {
        cells_.push_back(
            CellRef{static_cast<uint32_t>(start), static_cast<uint32_t>(text_.size() - start)});
    };

    const DateTimePattern pattern(options.absoluteTimeFormat);
    const long long sampleRate = record.mission.sampleRate;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Reading& reading = rows[i];
        std::size_t start = text_.size();
        switch (options.timeFormat) {
        case TimeFormat::Absolute:
            appendAbsoluteTime(text_, reading.time, pattern, options);
            break;
        case TimeFormat::Relative:
            appendInt(text_, sampleRate * reading.sampleNumber);
            break;
        case TimeFormat::Offset:
            appendInt(text_, reading.sampleNumber);
            break;
        }
        push(start);

        start = text_.size();
        if (record.temperatureLogged && static_cast<int>(i) < record.entries) {
            const int count = reading.count;
            if (count >= 0 && count < kCachedCounts) {
                CellRef& shared = countCells[static_cast<std::size_t>(count)];
                if (shared.offset == notYet) {
                    text_ += countText(count);
                    push(start);
                    shared = cells_.back();
                } else {
                    cells_.push_back(shared);
                }
            } else {
                text_ += countText(count);
                push(start);
            }
        } else {
            push(start);
        }

        if (humidityColumn) {
            start = text_.size();
            if (record.hasHumidity && static_cast<int>(i) < record.humidityEntries)
                appendNumber3(text_, reading.humidity);
            push(start);
        }
    }
}

std::string_view ReadingsTable::headerText(int column) const {
    if (column < 0 || column >= static_cast<int>(headers_.size())) return {};
    return headers_[static_cast<std::size_t>(column)];
}

std::string_view ReadingsTable::cell(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columns_) return {};
    return view(cells_[static_cast<std::size_t>(row) * columns_ + column]);
}

std::string_view ReadingsTable::gridCell(int gridRow, int column) const {
    return gridRow == 0 ? headerText(column) : cell(gridRow - 1, column);
}

std::string ReadingsTable::copyText(int gridRow1, int column1, int gridRow2, int column2) const {
    int top = std::max(0, std::min(gridRow1, gridRow2));
    int bottom = std::min(gridRowCount() - 1, std::max(gridRow1, gridRow2));
    int left = std::max(0, std::min(column1, column2));
    int right = std::min(columns_ - 1, std::max(column1, column2));
    std::string out;
    if (top > bottom || left > right) return out;
    for (int r = top; r <= bottom; ++r) {
        if (r > top) out += "\r\n";
        for (int c = left; c <= right; ++c) {
            if (c > left) out += '\t';
            out += gridCell(r, c);
        }
    }
    return out;
}

std::string ReadingsTable::copyAllText() const {
    return copyText(0, 0, gridRowCount() - 1, columns_ - 1);
}

bool ReadingsTable::deleteBefore(int gridRow) {
    if (gridRow < 1 || gridRow > rowCount()) return false;
    const auto first = static_cast<std::size_t>(gridRow - 1) * columns_;
    cells_.erase(cells_.begin(), cells_.begin() + static_cast<std::ptrdiff_t>(first));
    return true;
}

bool ReadingsTable::deleteAfter(int gridRow) {
    if (gridRow < 1 || gridRow >= rowCount()) return false;
    cells_.resize(static_cast<std::size_t>(gridRow) * columns_);
    return true;
}

std::size_t ReadingsTable::csvSize() const {
    std::size_t size = 0;
    for (const CellRef& ref : cells_)
        size += ref.length + 1; // the cell and its comma or the line's CR
    return size + static_cast<std::size_t>(rowCount());
}

void ReadingsTable::appendRowsCsv(std::string& out) const {
    const int rows = rowCount();
    const std::size_t start = out.size();
    out.resize(start + csvSize());
    char* w = out.data() + start;
    std::size_t k = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns_; ++c, ++k) {
            if (c > 0) *w++ = ',';
            const CellRef& ref = cells_[k];
            std::memcpy(w, text_.data() + ref.offset, ref.length);
            w += ref.length;
        }
        *w++ = '\r';
        *w++ = '\n';
    }
    out.resize(static_cast<std::size_t>(w - out.data()));
}

namespace {

// A logger that keeps no histogram of its own: the readings counted into the DS1921's bins.
// A DS1921 bin is 4 counts of 0.5 °C, so 2 °C wide with its lower edge on an even degree.
constexpr double ReadingsBinC = 2.0;

double readingCelsius(const ResultsRecord& record, const Reading& r) {
    switch (record.format) {
    case TempFormat::Fahrenheit:
        return (r.value - 32) * 5 / 9;
    case TempFormat::Raw:
        return tcCountToFloat(r.count, record.modelCode, 0, 0, 0, 0, record.tcHighRes,
                              TempFormat::Celsius);
    case TempFormat::Celsius:
        break;
    }
    return r.value;
}

std::vector<std::pair<std::string, std::string>>
readingsHistogramRows(const ResultsRecord& record, const ThermochronOptions& options) {
    std::vector<std::pair<std::string, std::string>> rows;
    if (!record.temperatureLogged) return rows;
    std::map<int64_t, int32_t> bins; // lower edge / 2 °C -> readings
    int32_t total = 0;
    for (const Reading& r : record.rows()) {
        // Rounded to a millionth first, so that a reading shown as 4 in °F falls in the 4 °C bin.
        const double c = std::round(readingCelsius(record, r) * 1e6) / 1e6;
        if (!std::isfinite(c)) continue;
        ++bins[int64_t(std::floor(c / ReadingsBinC))];
        ++total;
    }
    const TempDisplay display = options.display();
    for (const auto& [bin, count] : bins) {
        const double edgeC = double(bin) * ReadingsBinC;
        std::string label =
            formatNumber3(display.format == TempFormat::Fahrenheit ? edgeC * 9 / 5 + 32 : edgeC);
        if (display.showUnits == 1) label += display.unitText;
        const HistogramBin counted{count, 0};
        // The duration is in minutes, whatever unit the sample rate counts.
        const int64_t value =
            options.histogramFormat == HistogramFormat::Duration && record.mission.sampleRateSeconds
                ? int64_t(count) * record.mission.sampleRate / 60
                : histogramValue(counted, options.histogramFormat, record.mission.sampleRate,
                                 total);
        rows.emplace_back(std::move(label), std::to_string(value));
    }
    return rows;
}

} // namespace

std::string histogramHeading(const ResultsRecord& record) {
    std::string heading = translate("Histogram values", "RSHistogramValues");
    if (!record.hasHistogram) {
        heading += ' ';
        heading += translate("(counted from the readings, in bins of 2 °C as a DS1921 keeps them)",
                             "RSHistogramFromReadings");
    }
    return heading;
}

std::vector<std::pair<std::string, std::string>>
histogramTableRows(const ResultsRecord& record, const ThermochronOptions& options) {
    if (!record.hasHistogram) return readingsHistogramRows(record, options);
    std::vector<std::pair<std::string, std::string>> rows;
    const TempDisplay display = options.display();
    for (const HistogramBin& bin : record.histogram) {
        if (bin.count == 0) continue;
        rows.emplace_back(
            histogramLabel(bin, record.modelCode, record.tcHighRes, display),
            std::to_string(histogramValue(bin, options.histogramFormat, record.mission.sampleRate,
                                          record.mission.missionCount)));
    }
    return rows;
}

std::string isFloat(std::string_view theString) {
    std::string gathered;
    bool seenPoint = false;
    for (std::size_t i = 0; i < theString.size(); ++i) {
        const char c = theString[i];
        if (c >= '0' && c <= '9') {
            gathered += c;
        } else if (c == '.') {
            if (seenPoint) return {};
            seenPoint = true;
            gathered += c;
        } else if (c == '+' || (c == '-' && i == 0)) {
            gathered.assign(1, c);
        } else {
            break;
        }
    }
    return gathered;
}

std::string readingsToText(const TextTable& readings, int format, bool isHumidity) {
    std::string out;
    std::size_t rows = 0;
    for (const auto& column : readings)
        rows = std::max(rows, column.size());
    auto cellAt = [&](std::size_t column, std::size_t row) -> std::string_view {
        if (column >= readings.size() || row >= readings[column].size()) return {};
        return readings[column][row];
    };
    for (std::size_t row = 0; row < rows; ++row) {
        std::vector<std::size_t> order;
        if (format == 1) {
            for (std::size_t c = 0; c < readings.size(); ++c)
                order.push_back(c);
        } else if (format == 2 || format == 3) {
            order = {0, 3, 1};
            if (isHumidity) {
                order.push_back(2);
                order.push_back(4);
            }
        }
        for (std::size_t k = 0; k < order.size(); ++k) {
            if (k > 0) out += '\t';
            out += cellAt(order[k], row);
        }
        out += "\r\n";
    }
    return out;
}

} // namespace fw
