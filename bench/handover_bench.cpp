// Times the hand-over of a search's raw hits into the main window's results view (the
// worker's UpdateResults on the main thread, 200 lines between passes of event processing),
// and the longest stretch in which the window could not answer input.
//   handover_bench [hits...]     (default: 100000 1000000)
// BENCH_ACCESSIBLE=1 times it with assistive technology listening (accessibility active and
// the results view's accessible object made), BENCH_HIDDEN=1 with the window hidden,
// BENCH_DETAILS=1 with a size and date for every hit.
#include <QAccessible>
#include <QApplication>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/config/options_store.h"
#include "ui/app/main_window.h"
#include "ui/search/search_thread.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void fillHits(sorvinex::HitList& hits, std::size_t n) {
    hits.clear();
    const bool details = std::getenv("BENCH_DETAILS") != nullptr;
    char name[64];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(name, sizeof name, "E:\\Bilder\\Italien %zu\\strand_%07zu.jpg", i % 97, i);
        hits.appendResult("E: Urlaub", name);
        if (details)
            hits.setLastDetails({i * 4099 % 50000000, 1600000000 + static_cast<std::int64_t>(i)});
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(static_cast<std::size_t>(std::strtoull(argv[i], nullptr, 10)));
    if (sizes.empty())
        sizes = {100000, 1000000};

    namespace fs = std::filesystem;
    const fs::path base = fs::temp_directory_path() / "sorvinex-handover-bench";
    const fs::path data = base / "data";
    fs::create_directories(data);
    std::ofstream(data / "Urlaub.sorvx") << "[Drive] E: Urlaub\r\n[Root] E:\\\r\n";
    std::ofstream(base / "options.ini")
        << "[Options]\r\nStartscreen=0\r\nDataPath=" << data.string() << "\r\n";

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    sorvinex::setProgramFolder(base.string());
    sorvinex::TfrmMain window({});
    if (!std::getenv("BENCH_HIDDEN"))
        window.show();
    window.memSearchResults->show();
    window.lvDatabases->hide();
    if (std::getenv("BENCH_ACCESSIBLE")) {
        QAccessible::setActive(true);
        QAccessible::queryAccessibleInterface(window.memSearchResults);
    }
    QApplication::processEvents();

    // A zero timer fires at every pass of event processing: the gaps between its shots are
    // the stretches in which input would wait.
    std::vector<Clock::time_point> shots;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] { shots.push_back(Clock::now()); });

    std::printf("%10s %12s %14s %14s %14s\n", "hits", "hand-over ms", "max gap ms", "lines shown",
                "size sort ms");
    for (const std::size_t n : sizes) {
        fillHits(window.slRohTreffer, n);
        window.searchResultsModel->clear();
        sorvinex::TSearchThread worker(window, "strand", data.string(), window.slRohTreffer, false,
                                       "*.*");
        shots.clear();
        probe.start();
        const auto t0 = Clock::now();
        shots.push_back(t0);
        worker.UpdateResults();
        const auto t1 = Clock::now();
        probe.stop();
        shots.push_back(t1);
        double gap = 0;
        for (std::size_t i = 1; i < shots.size(); ++i)
            gap = std::max(gap, ms(shots[i] - shots[i - 1]));
        // Paint the full view once, as the user would see it.
        QApplication::processEvents();
        // A click on the size header: the rows sorted and painted.
        const auto s0 = Clock::now();
        window.searchResultsModel->sortRows(sorvinex::SearchResultsModel::SizeColumn, true);
        window.memSearchResults->repaint();
        const auto s1 = Clock::now();
        std::printf("%10zu %12.1f %14.2f %14d %14.1f\n", n, ms(t1 - t0), gap,
                    window.searchResultsModel->rowCount(), ms(s1 - s0));
    }
    return 0;
}
