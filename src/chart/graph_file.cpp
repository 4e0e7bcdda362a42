/*
 * Makes the log graph into a file without a display. renderGraphFile ensures an application runs
 * on the offscreen platform, draws the request's data, limits and point colours on a LogChart of
 * the requested size, and saves it in the format the file's extension names.
 */
#include "chart/graph_file.h"

#include "chart/log_chart.h"

#include <QApplication>

#include <clocale>
#include <cstdio>
#include <memory>

namespace fw::chart {

std::unique_ptr<QApplication> offscreenApplication() {
    // An application that is already running is left as it is, and nothing is owned here, so the
    // result is nullptr.
    if (QApplication::instance()) return nullptr;
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            fprintf(stderr, "frostwick-cli: %s\n", qPrintable(text));
    });
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps argc and argv, so they are static and outlive it.
    static int argc = 1;
    static char name[] = "frostwick-cli";
    static char* argv[] = {name, nullptr};
    auto app = std::make_unique<QApplication>(argc, argv);
    std::setlocale(LC_NUMERIC, "C"); // Qt took the system's; numbers are written with a '.'
    return app;
}

bool renderGraphFile(const GraphRequest& request, std::string& error) {
    // Held until return; declared before the chart, so it is destroyed after it.
    const auto app = offscreenApplication();
    LogChart chart;
    chart.resize(request.width, request.height);
    chart.setGraph(*request.data, request.lowLimit, request.highLimit, request.lowC, request.highC);
    chart.setPointColours(request.colours);
    return chart.saveGraph(request.out, request.width, request.height, error);
}

} // namespace fw::chart
