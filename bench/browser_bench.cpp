// Opening the catalogue browser over 100 catalogues of 10,000 entries each, against the
// same nodes put into a QTreeWidget (read line by line, sorted by the widget) in the same
// run; then expanding one folder of 100,000 and one of 1,000,000 children.
//   browser_bench [catalogues] [entries per catalogue] [browser: leave out the QTreeWidget]
// Prints times (ms), their ratio and the peak memory growth per entry. Run under Xvfb or
// with QT_QPA_PLATFORM=offscreen. BENCH_DETAILS=1 writes the catalogues with an "[I] " line
// after every entry and a "[Medium] " line, as a read-in with sizes and dates does.
#include <QApplication>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "core/browser/browser_tree.h"
#include "core/catalogue/catalogue_format.h"
#include "core/config/options_store.h"
#include "ui/browser/browser_tree_model.h"
#include "ui/browser/browser_window.h"

namespace fs = std::filesystem;
using namespace sorvinex;

namespace {

// Returns a field of the process status as a number, such as 12345 for "VmRSS:   12345 kB": stol
// skips the blanks and stops before the unit. The colon is part of the search key, so a longer
// field name that begins the same does not match. The result is 0 when there is no such field.
long procStatusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string k = std::string(key) + ":";
    while (std::getline(in, line))
        if (line.rfind(k, 0) == 0)
            return std::stol(line.substr(k.size()));
    return 0;
}
// Processor time of the whole process in ms: on a busy machine the wall time mostly
// measures the other processes.
double cpuMillis() {
    // This clock adds up the time of all threads of the process, so the result can exceed the wall
    // time when work runs in parallel.
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}
template <class F>
std::pair<double, double> wallAndCpu(F&& f) {
    // The processor clock is read outside the wall timing, so the wall figure does not include the
    // cost of reading it.
    const double c0 = cpuMillis();
    const double wall = bench::millis(f);
    return {wall, cpuMillis() - c0};
}

// Starts a new peak: the peak becomes the current resident size.
void resetPeak() {
    // Writing 5 makes the kernel set VmHWM back to the current VmRSS. The temporary stream is
    // closed at the end of the statement, so the reset is done before the caller goes on.
    std::ofstream("/proc/self/clear_refs") << "5";
}

const char* const kWords[] = {
    "Urlaub",       "Dokumente", "Bilder",  "Musik",  "Projekt", "Rechnung", "Bericht",
    "Sommer",       "Winter",    "Familie", "Arbeit", "Backup",  "Archiv",   "Entwurf",
    "Vertrag",      "Steuer",    "Kinder",  "Garten", "Reise",   "Notizen",  "Übersicht",
    "Präsentation", "Straße",    "Größe",   "daten",  "export",  "tmp",      "src"};
const char* const kExtensions[] = {".jpg",  ".png", ".pdf", ".docx", ".txt", ".mp3",
                                   ".xlsx", ".cpp", ".h",   ".zip",  ".mov", ".odt"};

// Makes the catalogue text in memory. The seed is fixed and one generator runs through all
// catalogues, so they differ from each other but come out the same on the next run of the program.
// With details on, info() draws extra numbers, so the names differ from those of a run without
// details.
struct Gen {
    std::mt19937 rng{42};
    // Entries still to be written for the current catalogue; shared by all levels of the recursion
    // in folder().
    int left = 0;
    std::string out;
    bool details = false;

    void info(bool folder) {
        if (!details)
            return;
        // The text takes 20 characters and the terminator. Days stop at 28 so that the date exists
        // in any month.
        char t[32];
        std::snprintf(t, sizeof t, "%04u-%02u-%02uT%02u:%02u:%02uZ", 1995 + rng() % 30,
                      1 + rng() % 12, 1 + rng() % 28, rng() % 24, rng() % 60, rng() % 60);
        // A folder has a dash in place of the size, a file a size from 0 to 49,999,999.
        out += folder ? std::string("[I] - ") : "[I] " + std::to_string(rng() % 50000000) + " ";
        out += t;
        out += "\r\n";
    }

    std::string word() { return kWords[rng() % std::size(kWords)]; }
    std::string fileName() {
        switch (rng() % 4) {
            case 0:
                return "IMG_2019" + std::to_string(1000 + rng() % 9000) + "_" +
                       std::to_string(100000 + rng() % 900000) + ".jpg";
            case 1:
                return word() + "_" + std::to_string(2000 + rng() % 25) + "-" +
                       std::to_string(1 + rng() % 12) + kExtensions[rng() % std::size(kExtensions)];
            case 2:
                return word() + " " + word() + kExtensions[rng() % std::size(kExtensions)];
            default:
                return word() + std::to_string(rng() % 1000) +
                       kExtensions[rng() % std::size(kExtensions)];
        }
    }
    // One folder's entries in catalogue order, recursing into folders.
    void folder(const std::string& rel, int depth) {
        struct E {
            std::string name;
            bool folder;
        };
        std::vector<E> entries;
        // 3 to 27 files, and 0 to 7 folders on the two upper levels, then 0 to 3. No folders are
        // made at depth 9, which ends the recursion. Since there is at least one file, a call made
        // with `left` above zero uses up some of it, and the loop in catalogue() relies on that to
        // end.
        const int files = 3 + static_cast<int>(rng() % 25);
        const int folders = depth < 9 ? static_cast<int>(rng() % (depth < 2 ? 8 : 4)) : 0;
        for (int i = 0; i < files; ++i)
            entries.push_back({fileName(), false});
        for (int i = 0; i < folders; ++i)
            entries.push_back(
                {word() + (rng() % 2 ? " " + std::to_string(rng() % 100) : ""), true});
        std::sort(entries.begin(), entries.end(),
                  [](const E& a, const E& b) { return entryNameLess(a.name, b.name); });
        // Random names can repeat. std::unique drops only neighbours, so this has to follow the
        // sort; it also comes before the counting, so dropped names do not use up `left`.
        entries.erase(std::unique(entries.begin(), entries.end(),
                                  [](const E& a, const E& b) { return a.name == b.name; }),
                      entries.end());
        // The budget is tested before each entry because a nested call may have used it up; the
        // outer levels then return as well.
        for (const E& e : entries) {
            if (left <= 0)
                return;
            --left;
            const std::string path = rel.empty() ? e.name : rel + "\\" + e.name;
            out += (e.folder ? "[V] " : "[D] ") + path + "\r\n";
            info(e.folder);
            // Going down right after the folder's own line puts its contents directly behind it,
            // the order openTreeWidget() needs to find the parent.
            if (e.folder)
                folder(path, depth + 1);
        }
    }
    // Builds one catalogue with exactly `entries` file and folder lines; header, detail and medium
    // lines are not counted.
    std::string catalogue(int index, int entries) {
        out = "[Drive] E: DISK" + std::to_string(index) + "\r\n[Root] E:\\Sammlung" +
              std::to_string(index) + "\\\r\n[K] Katalog " + std::to_string(index) + "\r\n\r\n";
        left = entries;
        // One call seldom fills a large catalogue, so further top folders follow. Their names
        // carry the remaining count, which falls with each pass, so two passes cannot produce the
        // same path.
        while (left > 0)
            folder("Teil" + std::to_string(left), 0), out += "";
        if (details)
            out +=
                "[Medium] fs=ext4 size=64000000000 free=12000000000 read=2024-03-05T13:07:00Z\r\n";
        return out;
    }
};

// Binary mode keeps the "\r\n" line ends as they are. The file is closed when the statement ends,
// so it can be read right after the call.
void write(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// The browser window over `folder`: built, shown and painted once.
std::pair<double, double> openBrowser(const std::string& folder,
                                      std::unique_ptr<TfrmArchivBrowser>& w) {
    OptPfadDatenbank = folder;
    return wallAndCpu([&] {
        // The caller owns the window, so its destruction is not part of the time. processEvents()
        // handles what show() has queued, and repaint() paints at once instead of leaving it to a
        // later event.
        w = std::make_unique<TfrmArchivBrowser>(nullptr, folder);
        w->show();
        QApplication::processEvents();
        w->repaint();
    });
}

// What a widget-per-node tree does: every line read, one item per node, then sorted.
std::pair<double, double> openTreeWidget(const std::string& folder,
                                         std::unique_ptr<QTreeWidget>& w) {
    return wallAndCpu([&] {
        w = std::make_unique<QTreeWidget>();
        w->setHeaderHidden(true);
        w->setUniformRowHeights(true);
        // The items are built without a widget and handed over together at the end; from then on
        // the widget owns them and deletes them.
        QList<QTreeWidgetItem*> top;
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(folder))
            files.push_back(e.path());
        for (const fs::path& f : files) {
            auto* cat = new QTreeWidgetItem(QStringList(QString::fromStdString(f.stem().string())));
            top.push_back(cat);
            // The latest item on each level: 0 the catalogue, 1 the drive, 2 the root, d + 1 a
            // folder of depth d. It starts afresh for each file, so no item ends up under another
            // catalogue.
            std::vector<QTreeWidgetItem*> stack(20, nullptr);
            stack[0] = cat;
            QTreeWidgetItem* root = nullptr;
            LineReader lines;
            lines.openFile(f.string());
            std::string_view line;
            while (lines.next(line)) {
                const ClassifiedLine c = classifyForBrowserTree(line);
                auto text = [&](std::string_view s) {
                    return QStringList(
                        QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())));
                };
                switch (c.kind) {
                    case LineKind::Drive:
                        stack[1] = new QTreeWidgetItem(stack[0], text(c.value));
                        break;
                    case LineKind::Root:
                        // A root line without a drive before it is left out, and so are comments
                        // as long as there is no root.
                        if (stack[1])
                            stack[2] = root = new QTreeWidgetItem(stack[1], text(c.value));
                        break;
                    case LineKind::Comment:
                        if (root)
                            new QTreeWidgetItem(root, text(c.value));
                        break;
                    case LineKind::Folder:
                    case LineKind::File: {
                        const std::size_t d = entryDepth(c.value);
                        // Slot d + 1 must exist for the write below. With 20 slots and d = 19 the
                        // test 20 <= 20 holds, and the vector grows to 29.
                        if (stack.size() <= d + 1)
                            stack.resize(d + 10, nullptr);
                        // The parent is the last folder entered one level up, so a folder's line
                        // must come before its contents. When that slot is still empty, the entry
                        // goes directly under the catalogue.
                        QTreeWidgetItem* parent = stack[d] ? stack[d] : cat;
                        auto* item = new QTreeWidgetItem(parent, text(lastPathComponent(c.value)));
                        if (c.kind == LineKind::Folder)
                            stack[d + 1] = item;
                        break;
                    }
                    default:
                        break;
                }
            }
        }
        w->addTopLevelItems(top);
        // Sorts the items already in the widget, children included, so it has to follow
        // addTopLevelItems().
        w->sortItems(0, Qt::AscendingOrder);
        w->resize(520, 660);
        w->show();
        QApplication::processEvents();
        w->repaint();
    });
}

}  // namespace

// Writes all test data first, then does a warm-up, three alternating rounds over "many", and the
// two single large folders. The per-entry figures divide by the product of the first two
// arguments, so they mean something only when both are above zero.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int catalogues = argc > 1 ? std::atoi(argv[1]) : 100;
    const int perCatalogue = argc > 2 ? std::atoi(argv[2]) : 10000;
    // "browser": leave out the QTreeWidget (for profiling).
    const bool widgetToo = argc <= 3 || std::string(argv[3]) != "browser";
    // Widened before the multiplication, so the product is not computed in int.
    const long entries = static_cast<long>(catalogues) * perCatalogue;

    const fs::path base = fs::temp_directory_path() / "sorvinex-browser-bench";
    // The folder name is fixed, so the remains of an interrupted run are cleared first.
    fs::remove_all(base);
    fs::create_directories(base / "many");
    fs::create_directories(base / "wide");
    fs::create_directories(base / "widest");
    Gen gen;
    // Only the presence of the variable counts: BENCH_DETAILS=0 turns the details on too.
    gen.details = std::getenv("BENCH_DETAILS") != nullptr;
    std::uintmax_t bytes = 0;
    for (int i = 0; i < catalogues; ++i) {
        const std::string cat = gen.catalogue(i, perCatalogue);
        bytes += cat.size();
        write(base / "many" / ("Sammlung " + std::to_string(i) + ".sorvx"), cat);
    }
    for (auto [folder, count] :
         {std::pair<const char*, int>{"wide", 100000}, {"widest", 1000000}}) {
        std::string cat = "[Drive] E: X\r\n[Root] E:\\\r\n[V] gross\r\n";
        for (int i = 0; i < count; ++i) {
            // The running number after the extension keeps the names distinct. Unlike the folders
            // made by Gen, these lines are not in name order.
            cat += "[D] gross\\" + gen.fileName() + std::to_string(i) + "\r\n";
            // Sizes grow with the running number, up to 6,999,993, so sorting by size in
            // descending order has to reverse the order of the file.
            if (gen.details)
                cat += "[I] " + std::to_string(i * 7) + " 2020-01-01T00:00:00Z\r\n";
        }
        write(base / folder / "breit.sorvx", cat);
    }
    std::printf("data: %d catalogues x %d entries = %ld entries, %.1f MB%s\n", catalogues,
                perCatalogue, entries, static_cast<double>(bytes) / 1e6,
                gen.details ? ", with sizes and dates" : "");

    // Warm the file cache and the style once.
    {
        // The times are discarded, and the block closes the window before the measured rounds
        // begin.
        std::unique_ptr<TfrmArchivBrowser> w;
        openBrowser((base / "wide").string(), w);
    }

    std::vector<double> ours, widget, oursCpu, widgetCpu;
    long oursPeakKb = 0, widgetPeakKb = 0;
    // Browser and widget take turns, so a change in the machine's load tends to affect both. The
    // blocks destroy one window before the other is measured.
    for (int round = 0; round < 3; ++round) {
        {
            const long before = procStatusKb("VmRSS");
            resetPeak();
            std::unique_ptr<TfrmArchivBrowser> w;
            const auto [wall, cpu] = openBrowser((base / "many").string(), w);
            ours.push_back(wall);
            oursCpu.push_back(cpu);
            // Growth is the peak since resetPeak() less the resident size before opening. Memory
            // the allocator kept from earlier rounds is already in `before`, which can make later
            // growth look smaller; the largest value of the rounds is kept.
            oursPeakKb = std::max(oursPeakKb, procStatusKb("VmHWM") - before);
            if (round == 0)
                std::printf("tree arrays: %.1f bytes per entry\n",
                            static_cast<double>(w->model()->tree().memoryBytes()) /
                                static_cast<double>(entries));
        }
        if (widgetToo) {
            const long before = procStatusKb("VmRSS");
            resetPeak();
            std::unique_ptr<QTreeWidget> w;
            const auto [wall, cpu] = openTreeWidget((base / "many").string(), w);
            widget.push_back(wall);
            widgetCpu.push_back(cpu);
            widgetPeakKb = std::max(widgetPeakKb, procStatusKb("VmHWM") - before);
        }
    }
    // Wall and processor time get separate medians, which may come from different rounds.
    const double o = bench::median(ours), oc = bench::median(oursCpu);
    std::printf(
        "open browser (tree built, model set, first paint): %.0f ms wall, %.0f ms cpu "
        "(median of 3; goal <= 600 ms)\n",
        o, oc);
    // Without the widget runs these vectors are empty, and median() needs at least one value.
    if (widgetToo) {
        const double t = bench::median(widget), tc = bench::median(widgetCpu);
        std::printf("QTreeWidget with the same nodes:                  %.0f ms wall, %.0f ms cpu\n",
                    t, tc);
        // Below 1 the browser is faster: 150 ms against 600 ms gives 0.25.
        std::printf("ratio browser / QTreeWidget: %.3f wall, %.3f cpu (goal <= 0.25)\n", o / t,
                    oc / tc);
    }
    // From KB to bytes per entry: 50,000 KB over 1,000,000 entries is 51.2. With the widget left
    // out its figure is 0.
    std::printf("peak memory growth: browser %.1f bytes/entry (goal <= 100), QTreeWidget %.1f\n",
                static_cast<double>(oursPeakKb) * 1024.0 / static_cast<double>(entries),
                static_cast<double>(widgetPeakKb) * 1024.0 / static_cast<double>(entries));

    for (auto [folder, count] :
         {std::pair<const char*, int>{"wide", 100000}, {"widest", 1000000}}) {
        std::unique_ptr<TfrmArchivBrowser> w;
        const auto [open, openCpu] = openBrowser((base / folder).string(), w);
        QTreeView* v = w->TreeView;
        const QModelIndex cat = w->model()->index(0, 0);
        // The catalogue is expanded outside the timings, so that the next step measures the large
        // folder alone.
        v->expand(cat);
        QApplication::processEvents();
        QModelIndex big;
        // Finds the large folder by its number of children, among the direct children of the
        // catalogue. The search is not timed.
        for (int r = 0; r < w->model()->rowCount(cat); ++r)
            if (w->model()->rowCount(w->model()->index(r, 0, cat)) == count)
                big = w->model()->index(r, 0, cat);
        // The view may put off its layout, so event handling and painting belong to the measured
        // step, here and in the two steps below.
        const auto [expand, expandCpu] = wallAndCpu([&] {
            v->expand(big);
            QApplication::processEvents();
            w->repaint();
        });
        const auto [scroll, scrollCpu] = wallAndCpu([&] {
            v->scrollToBottom();
            QApplication::processEvents();
            w->repaint();
        });
        // A click on the size header: every level sorted, the view laid out and painted.
        const auto [sorted, sortedCpu] = wallAndCpu([&] {
            // The large folder is still expanded here, so the new layout covers all its rows.
            v->sortByColumn(BrowserTreeModel::SizeColumn, Qt::DescendingOrder);
            QApplication::processEvents();
            w->repaint();
        });
        std::printf(
            "folder of %d children (ms wall/cpu): open %.0f/%.0f, expand + paint "
            "%.0f/%.0f, scroll to end + paint %.0f/%.0f, sort by size + paint %.0f/%.0f\n",
            count, open, openCpu, expand, expandCpu, scroll, scrollCpu, sorted, sortedCpu);
    }
    fs::remove_all(base);
    return 0;
}
