/*
 * Builds everything the log graph draws from one results record: x values in the chosen time
 * format, y in the record's unit, humidity, colours, thresholds and axis titles. The HACCP points
 * hold each reading's time and °C, whatever the display unit. applyHaccpTest and haccpColours
 * paint the storage or cooling test over a copy of the initial colours, so one GraphData serves
 * both tests.
 */
#include "analysis/graph_data.h"

#include "core/translate.h"

namespace fw {

GraphData makeGraphData(const ResultsRecord& record, const ThermochronOptions& options) {
    GraphData d;
    d.timeFormat = options.timeFormat;
    d.unit = record.format;
    d.modelCode = record.modelCode;
    d.lowCode = record.mission.lowThreshold;
    d.highCode = record.mission.highThreshold;
    d.title = translate("Temperature log", "RSTemperatureLog");
    // A humidity-only mission gets no points, and x, y, haccp, colours and humidity all end up
    // empty.
    const int n = record.temperatureLogged ? record.entries : 0;
    // Relative x is in minutes: with a 30 s rate, sample 4 lies at 4 × 0.5 = 2 minutes.
    const double minutesPerSample = record.mission.sampleRateSeconds
                                        ? record.mission.sampleRate / 60.0
                                        : record.mission.sampleRate;
    d.x.reserve(static_cast<std::size_t>(n));
    d.y.reserve(static_cast<std::size_t>(n));
    d.haccp.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const Reading& r = record.readings[static_cast<std::size_t>(i)];
        switch (options.timeFormat) {
        case TimeFormat::Absolute:
            d.x.push_back(r.time);
            break;
        case TimeFormat::Relative:
            d.x.push_back(r.sampleNumber * minutesPerSample);
            break;
        case TimeFormat::Offset:
            d.x.push_back(r.sampleNumber);
            break;
        }
        d.y.push_back(r.value);
        double celsius = r.value;
        // The haccp points are always in °C, for the HACCP tests.
        if (record.format == TempFormat::Fahrenheit)
            celsius = (r.value - 32) / 1.8;
        else if (record.format == TempFormat::Raw)
            celsius = countToC(r.count, record.modelCode, record.tcOffset, record.tempC,
                               record.tempB, record.tempA, record.tcHighRes);
        d.haccp.push_back(HaccpPoint{r.time, celsius});
    }
    d.colours = initialColours(record);
    // Resized to n so that there is one colour per point, which applyHaccpTest's span relies on.
    d.colours.resize(static_cast<std::size_t>(n));
    if (record.hasHumidity) {
        d.humidity.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            d.humidity.push_back(record.readings[i].humidity);
        d.humidityTitle = translate("Humidity (%)", "RSHumidity");
    }
    // The x title follows the same switch as the x values above.
    switch (options.timeFormat) {
    case TimeFormat::Absolute:
        d.xTitle = translate("Date/time", "RSDateTime");
        break;
    case TimeFormat::Relative:
        d.xTitle = translate("Sample (minutes)", "RSSampleMinutes");
        break;
    case TimeFormat::Offset:
        d.xTitle = translate("Sample (count)", "RSSampleCount");
        break;
    }
    if (record.format == TempFormat::Raw) {
        d.yTitle = translate("Sample value", "RSSampleValue");
    } else {
        d.yTitle = translate("Temperature", "RSTemperature");
        d.yTitle += " ( ";
        d.yTitle += options.unitText;
        d.yTitle += ")";
    }
    return d;
}

void applyHaccpTest(const GraphData& data, HaccpTest test, std::span<PointColour> colours) {
    if (test == HaccpTest::Storage)
        storageTest(data.haccp, colours);
    else
        coolingTest(data.haccp, colours);
}

std::vector<PointColour> haccpColours(const GraphData& data, HaccpTest test) {
    // Copies so the graph's initial colours stay untouched for the other test.
    std::vector<PointColour> colours = data.colours;
    applyHaccpTest(data, test, colours);
    return colours;
}

} // namespace fw
