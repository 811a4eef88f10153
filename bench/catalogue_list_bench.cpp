// Times the main window's catalogue list over a folder of 10,000 catalogues, next to
// `ls -f FOLDER > /dev/null` on the same folder.
//   catalogue_list_bench [catalogues]
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "core/config/options_store.h"
#include "ui/app/main_window.h"

namespace {

using sorvinex::bench::median;

using Clock = std::chrono::steady_clock;

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    namespace fs = std::filesystem;
    const fs::path base = fs::temp_directory_path() / "sorvinex-list-bench";
    const fs::path data = base / "data";
    fs::create_directories(data);
    // The folder is kept from run to run and rebuilt only when the number of files differs from
    // `count`. The content is not compared, so after a change to the text written below the folder
    // has to be deleted by hand.
    if (static_cast<int>(std::distance(fs::directory_iterator(data), {})) != count) {
        fs::remove_all(data);
        fs::create_directories(data);
        for (int i = 0; i < count; ++i)
            std::ofstream(data / ("Archiv " + std::to_string(i) + ".sorvx"))
                << "[Drive] /: \r\n[Root] /media/x/\r\n\r\n[D] a.txt\r\n";
    }
    // Written before setProgramFolder and the window's constructor, so that the options are in
    // place when the program looks for them.
    std::ofstream(base / "options.ini")
        << "[Options]\r\nStartscreen=0\r\nDataPath=" << data.string() << "\r\n";

    // Qt picks its platform plugin while QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    sorvinex::setProgramFolder(base.string());
    sorvinex::TfrmMain window({});

    std::vector<double> listTimes, lsTimes;
    const std::string ls = "ls -f '" + data.string() + "' > /dev/null";
    // Six rounds with the first dropped leave five values, of which median() takes the third.
    for (int run = 0; run < 6; ++run) {
        auto t0 = Clock::now();
        window.LoadSORVXFiles(sorvinex::OptPfadDatenbank);
        // t1 ends the list's time and starts that of ls, which includes starting the shell.
        auto t1 = Clock::now();
        if (std::system(ls.c_str()) != 0)
            return 1;
        auto t2 = Clock::now();
        if (run == 0)
            continue;  // warm-up
        listTimes.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        lsTimes.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    std::printf("catalogues: %d (rows: %d)\n", count, window.Archive);
    std::printf("LoadSORVXFiles: %.1f ms (median of 5)\n", median(listTimes));
    std::printf("ls -f:          %.1f ms (median of 5)\n", median(lsTimes));
    std::printf("ratio:          %.2f\n", median(listTimes) / median(lsTimes));
    return 0;
}
