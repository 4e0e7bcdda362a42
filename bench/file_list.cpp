// The Home tab's file list over a data folder of 5,000 results files:
//   BM_FileListUpdate   the folder read, filtered by date and shown (updateFileList)
//   BM_FileListResort   the shown list sorted again by name, Z to A
// Target: a listing within 2 s and a re-sort within 1 s on the two-core reference machine.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include "app/file_list_model.h"
#include "app/file_list_widget.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kFiles = 5000;
const QDateTime kFirst(QDate(2024, 1, 1), QTime(0, 0));

QApplication& app() {
    static int argc = 1;
    static char name[] = "bench_file_list";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication instance(argc, argv);
    return instance;
}

// A data folder of kFiles results files, one a minute, made once for the whole run.
const fw::test::TempDir& folder() {
    static const auto dir = [] {
        auto d = std::make_unique<fw::test::TempDir>();
        for (int i = 0; i < kFiles; ++i) {
            QFile f(QString::fromStdString(d->file(QString("%1 Logger %2.sav")
                                                       .arg(i, 4, 10, QChar('0'))
                                                       .arg(i % 37)
                                                       .toStdString())
                                               .string()));
            if (!f.open(QIODevice::WriteOnly)) std::abort();
            f.write("x");
            f.flush();
            f.setFileTime(kFirst.addSecs(i * 60), QFileDevice::FileModificationTime);
        }
        return d;
    }();
    return *dir;
}

std::unique_ptr<fw::app::FileListWidget> shownList() {
    app();
    auto widget = std::make_unique<fw::app::FileListWidget>(
        QString::fromStdString(folder().path().string()), nullptr);
    widget->dateFrom->setDateTime(kFirst.addDays(-1));
    widget->dateTo->setDateTime(kFirst.addDays(30));
    widget->show();
    return widget;
}

void BM_FileListUpdate(benchmark::State& state) {
    auto widget = shownList();
    for (auto _ : state) {
        widget->updateFileList();
        if (widget->entries().size() != std::size_t(kFiles)) state.SkipWithError("files missing");
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_FileListUpdate)->Unit(benchmark::kMillisecond);

void BM_FileListResort(benchmark::State& state) {
    auto widget = shownList();
    widget->updateFileList();
    bool zToA = false;
    for (auto _ : state) {
        zToA = !zToA;
        widget->setSortOrder(zToA ? fw::app::FileSortOrder::NameZA
                                  : fw::app::FileSortOrder::NameAZ);
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_FileListResort)->Unit(benchmark::kMillisecond);

} // namespace
