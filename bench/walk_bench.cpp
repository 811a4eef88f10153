// Walks a generated tree of about 300,000 files in 30,000 folders into a catalogue and
// compares the time with `find DIR -printf '%P\n' > /dev/null` on the same tree.
//   walk_bench [files] [folders] [work folder]
// Or reads in real folders of this machine (default / and /sys) and compares with
// `find DIR -xdev -printf '%P\n'` (which stays on the folder's own file system, where the
// read-in enters other mounted file systems, but not pseudo ones like proc or sysfs):
//   walk_bench --system [folder...]
// The tree is made once under the work folder (default /tmp/sorvinex-walk-bench) and kept
// for later runs with the same parameters. The catalogue is written into the work folder
// (a disk: the final fsync and rename are part of the time) and, when it exists, into
// /dev/shm (memory only). Each walk is timed names-only and with sizes and dates (the
// "[I] " lines). Peak memory is read in a child process that does one walk.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "core/catalogue/folder_walk.h"

namespace {

using sorvinex::bench::median;
using sorvinex::bench::millis;

using namespace sorvinex;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Measures how long writing a catalogue of a folder tree takes, relative to find listing the same
// tree. The normal run makes or reuses a generated tree, checks one untimed walk against the
// requested counts, then alternates timed walks and finds, and finally starts this same binary
// again with --walk-once to read the peak memory of a single walk. With --system it skips the
// generator and measures existing folders instead. The generated tree outlives the run and is tied
// to its parameters by a marker file; the catalogues are removed at the end.
constexpr int kTreeVersion = 1;
// The generator takes only raw std::mt19937 values, whose sequence the standard fixes, so the same
// seed and counts give the same tree. The seed is also part of the marker text, so changing it
// makes a new tree.
constexpr unsigned kSeed = 20240611;
// The root has depth 0 and a parent must be below this limit, so the deepest folders sit at depth
// 8.
constexpr int kMaxDepth = 8;

// Holds pairs that differ only in case and words with non-ASCII letters, which the walk has to
// sort. The marker text does not cover this list: after a change here or in the generator, raise
// kTreeVersion, or an old tree is reused.
const char* const kWords[] = {
    "Urlaub",   "urlaub",    "Fotos",     "Musik",    "MUSIK",  "Dokumente",  "Rechnungen",
    "Projekte", "Übersicht", "Größe",     "Äpfel",    "Öl",     "Straße",     "Familie",
    "Arbeit",   "Konzerte",  "Sonstiges", "backup",   "src",    "Build",      "node_modules",
    "Download", "E-Books",   "Garten",    "Hochzeit", "Kinder", "Weihnachten"};
// The last entry is empty, so about one file in 14 has no extension.
const char* const kExtensions[] = {".jpg", ".JPG", ".png", ".mp3", ".flac", ".pdf",  ".docx",
                                   ".txt", ".mkv", ".cpp", ".h",   ".zip",  ".epub", ""};

class NoopObserver final : public WalkObserver {
public:
    // A constant false keeps the walk from being stopped, so a complete result can be expected.
    bool stopRequested() override { return false; }
    void enteringFolder(const std::string&) override {}
    void stoppedBeforeFolder() override {}
};

void die(const std::string& what) {
    // Reads errno, so it has to be called directly after the system call that failed.
    std::fprintf(stderr, "walk_bench: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

std::string fileName(std::mt19937& rng, std::size_t k) {
    char buf[128];
    // Word and extension are drawn before the form is chosen, even where the form leaves the word
    // out. Reordering or dropping a draw shifts all later random values and so changes the tree.
    const char* word = kWords[rng() % std::size(kWords)];
    const char* ext = kExtensions[rng() % std::size(kExtensions)];
    switch (rng() % 4) {
        case 0:
            // Four digits are the minimum width: k = 7 gives IMG_0007, k = 12345 gives IMG_12345.
            std::snprintf(buf, sizeof buf, "IMG_%04zu%s", k, ext);
            break;
        case 1:
            std::snprintf(buf, sizeof buf, "%s %zu%s", word, k, ext);
            break;
        case 2:
            std::snprintf(buf, sizeof buf, "%zu - %s_%s%s", k, word,
                          kWords[rng() % std::size(kWords)], ext);
            break;
        default:
            std::snprintf(buf, sizeof buf, "%s-%zu (Kopie)%s", word, k, ext);
            break;
    }
    return buf;
}

std::string folderName(std::mt19937& rng, std::size_t k) {
    char buf[96];
    const char* word = kWords[rng() % std::size(kWords)];
    // About one folder in three starts with a number like a year: k = 5 gives "2005 Fotos" instead
    // of "Fotos 5".
    if (rng() % 3 == 0) {
        std::snprintf(buf, sizeof buf, "%zu %s", 2000 + k, word);
    } else {
        std::snprintf(buf, sizeof buf, "%s %zu", word, k);
    }
    return buf;
}

// Folders hang below random earlier folders (not deeper than kMaxDepth); files go into
// random folders. Every name carries its index in its folder, so names never collide.
void generate(const std::string& root, std::size_t files, std::size_t folders) {
    std::mt19937 rng(kSeed);
    // The three vectors run in parallel, one slot per folder, with the root in slot 0. children
    // counts the names already given out in a folder, subfolders and files together.
    std::vector<std::string> path{root};
    std::vector<int> depth{0};
    std::vector<std::size_t> children{0};
    // Starts at 1 because the root counts as one of the folders: 30000 means the root and 29,999
    // below it.
    for (std::size_t i = 1; i < folders; ++i) {
        std::size_t parent;
        // Half the draws take any folder, the other half one of the last 50: with 200 folders that
        // is index 150 to 199. min keeps the subtraction from going below 0 while there are fewer
        // than 50. The loop can always end, since the first kind of draw can reach the root at
        // depth 0.
        do {
            // Biased to recent folders, which gives deep and wide parts.
            parent = rng() % 2 ? rng() % path.size()
                               : path.size() - 1 - rng() % std::min<std::size_t>(path.size(), 50);
        } while (depth[parent] >= kMaxDepth);
        const std::string p = path[parent] + "/" + folderName(rng, children[parent]++);
        if (::mkdir(p.c_str(), 0755) != 0)
            die("mkdir " + p);
        path.push_back(p);
        depth.push_back(depth[parent] + 1);
        children.push_back(0);
    }
    for (std::size_t i = 0; i < files; ++i) {
        const std::size_t f = rng() % path.size();
        // The index goes on from the subfolders: in a folder with 3 of them the first file gets k
        // = 3.
        const std::string p = path[f] + "/" + fileName(rng, children[f]++);
        // O_EXCL turns an existing name into an error instead of reopening it, so the number of
        // files stays exactly the one asked for. The files stay empty, as only names matter here.
        const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            die("create " + p);
        ::close(fd);
    }
}

std::string ensureTree(const std::string& work, std::size_t files, std::size_t folders) {
    const std::string root = work + "/tree";
    const std::string marker = work + "/tree.params";
    // With the defaults this is "1 20240611 300000 30000". Any difference from the stored line
    // leads to a new tree.
    const std::string params = std::to_string(kTreeVersion) + " " + std::to_string(kSeed) + " " +
                               std::to_string(files) + " " + std::to_string(folders);
    std::string have;
    // Without a marker the stream fails to open and have stays empty, which never equals params.
    std::getline(std::ifstream(marker), have);
    if (have == params && fs::is_directory(root))
        return root;
    std::printf("generating %zu files in %zu folders under %s ...\n", files, folders, root.c_str());
    std::fflush(stdout);
    // The marker goes first and comes back only after generate has finished. If the run is
    // interrupted in between, the next one finds no marker and starts over.
    fs::remove(marker);
    fs::remove_all(root);
    fs::create_directories(root);
    generate(root, files, folders);
    std::ofstream(marker) << params << "\n";
    return root;
}

WalkOutcome walkOnce(const std::string& tree, const std::string& target, bool details = false) {
    NoopObserver observer;
    WalkRequest request{tree.back() == '/' ? tree : tree + "/", target, std::nullopt};
    request.details = details;
    return writeCatalogue(request, observer);
}

// Peak resident set of this process so far, in KiB.
long peakKb() {
    // The kernel's high-water mark does not fall when memory is freed, so an earlier walk in the
    // same process would hide the cost of a later one. That is why main reads it in a process of
    // its own.
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        // "VmHWM:" has 6 characters; strtol skips the blanks after it and stops before the unit.
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// Runs argv with stdout to /dev/null. Quietly: stderr too, and its exit status does not
// matter (a system tree has folders that cannot be read); otherwise a failure ends the run.
void runChild(const std::vector<std::string>& args, bool quietly = false) {
    // The pointers refer to the strings in args, which outlive the call, and exec needs the
    // closing null pointer.
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        die("fork");
    if (pid == 0) {
        // Redirected after the fork, so the parent's own output is untouched. No shell takes part,
        // so its start is not in the measured time.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        if (quietly)
            ::dup2(null, 2);
        ::execv(argv[0], argv.data());
        ::execvp(argv[0], argv.data());
        // Reached only when both exec calls have failed. _exit skips the exit handlers and does
        // not write out stdio buffers copied from the parent; 127 reaches the parent as a failure.
        _exit(127);
    }
    int status = 0;
    const bool ok =
        ::waitpid(pid, &status, 0) >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!ok && !quietly) {
        std::fprintf(stderr, "walk_bench: %s failed\n", args[0].c_str());
        std::exit(1);
    }
}

// Lines and bytes that `find` writes.
std::pair<std::uint64_t, std::uint64_t> findOutput(const std::vector<std::string>& args) {
    // The shell passes the quoted arguments on unchanged, so find itself expands %P and \n.
    std::string command;
    for (const auto& a : args)
        command += "'" + a + "' ";
    command += "2>/dev/null";
    std::uint64_t lines = 0, bytes = 0;
    if (std::FILE* child = ::popen(command.c_str(), "r")) {
        char buf[1 << 16];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, child)) > 0;) {
            bytes += n;
            // find prints an empty line for the starting folder, so the count is one above the
            // entries below it; a name that contains a newline adds another.
            lines += static_cast<std::uint64_t>(std::count(buf, buf + n, '\n'));
        }
        ::pclose(child);
    }
    // Both stay 0 when popen fails; systemTrees guards its division against that.
    return {lines, bytes};
}

int systemTrees(const std::vector<std::string>& folders) {
    const std::string target = fs::is_directory("/dev/shm") ? "/dev/shm/sorvinex-walk-system.sorvx"
                                                            : "/tmp/sorvinex-walk-system.sorvx";
    constexpr int kRuns = 3;
    for (const std::string& folder : folders) {
        const std::string root = folder.back() == '/' ? folder : folder + "/";
        const std::vector<std::string> find = {"find", folder, "-xdev", "-printf", "%P\\n"};
        const WalkOutcome warm = walkOnce(root, target);
        if (warm.result != WalkResult::Complete) {
            std::fprintf(stderr, "walk_bench: %s: %s\n", folder.c_str(), warm.error.c_str());
            return 1;
        }
        const double catalogueMb = static_cast<double>(fs::file_size(target)) / 1e6;
        const auto [findLines, findBytes] = findOutput(find);
        std::vector<double> walkTimes, detailTimes, findTimes;
        for (int i = 0; i < kRuns; ++i) {
            walkTimes.push_back(millis([&] { walkOnce(root, target); }));
            detailTimes.push_back(millis([&] { walkOnce(root, target, true); }));
            findTimes.push_back(millis([&] { runChild(find, true); }));
        }
        const double w = median(walkTimes), f = median(findTimes), d = median(detailTimes);
        std::printf(
            "%s: read-in %llu files, %llu folders (not entered: %llu links, %llu on pseudo "
            "file systems, %llu unreadable), catalogue %.1f MB, %.1f ms\n",
            folder.c_str(), static_cast<unsigned long long>(warm.files),
            static_cast<unsigned long long>(warm.folders),
            static_cast<unsigned long long>(warm.linksNotEntered),
            static_cast<unsigned long long>(warm.pseudoFolders),
            static_cast<unsigned long long>(warm.unreadableFolders), catalogueMb, w);
        std::printf(
            "%s: find -xdev %llu entries, %.1f MB of output, %.1f ms; read-in/find: "
            "time %.2f, size %.2f (medians of %d)\n",
            folder.c_str(), static_cast<unsigned long long>(findLines), findBytes / 1e6, f, w / f,
            catalogueMb * 1e6 / static_cast<double>(findBytes ? findBytes : 1), kRuns);
        std::printf("%s: read-in with sizes and dates %.1f ms, %.2f x the names-only read-in\n",
                    folder.c_str(), d, d / w);
        std::fflush(stdout);
    }
    fs::remove(target);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--system") == 0) {
        std::vector<std::string> folders(argv + 2, argv + argc);
        if (folders.empty())
            folders = {"/", "/sys"};
        return systemTrees(folders);
    }
    if (argc == 4 && std::strcmp(argv[1], "--walk-once") == 0) {
        const long before = peakKb();
        const bool ok = walkOnce(argv[2], argv[3]).result == WalkResult::Complete;
        std::printf("%ld %ld\n", before, peakKb());
        return ok ? 0 : 1;
    }

    const std::size_t files = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 300000;
    const std::size_t folders = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 30000;
    const std::string work = argc > 3 ? argv[3] : "/tmp/sorvinex-walk-bench";
    fs::create_directories(work);
    const std::string tree = ensureTree(work, files, folders);
    const std::string target = work + "/bench.sorvx";
    const std::vector<std::string> find = {"find", tree, "-printf", "%P\\n"};

    // Warm cache, and a check that everything was walked.
    const WalkOutcome warm = walkOnce(tree, target);
    if (warm.result != WalkResult::Complete || warm.files != files || warm.folders + 1 != folders) {
        std::fprintf(stderr, "walk_bench: walked %llu files, %llu folders: %s\n",
                     static_cast<unsigned long long>(warm.files),
                     static_cast<unsigned long long>(warm.folders), warm.error.c_str());
        return 1;
    }
    runChild(find);

    std::vector<std::string> targets{target};
    if (fs::is_directory("/dev/shm"))
        targets.push_back("/dev/shm/sorvinex-walk-bench.sorvx");
    constexpr int kRuns = 5;
    std::vector<std::vector<double>> walkTimes(targets.size()), detailTimes(targets.size());
    std::vector<double> findTimes;
    for (int i = 0; i < kRuns; ++i) {
        for (std::size_t t = 0; t < targets.size(); ++t) {
            walkTimes[t].push_back(millis([&] { walkOnce(tree, targets[t]); }));
            detailTimes[t].push_back(millis([&] { walkOnce(tree, targets[t], true); }));
        }
        findTimes.push_back(millis([&] { runChild(find); }));
    }

    const double f = median(findTimes);
    std::printf("tree: %zu files, %zu folders, catalogue %.1f MB\n", files, folders,
                fs::file_size(target) / 1e6);
    std::printf("find -printf '%%P\\n' > /dev/null: %.1f ms (median of %d)\n", f, kRuns);
    for (std::size_t t = 0; t < targets.size(); ++t) {
        const double w = median(walkTimes[t]);
        const double d = median(detailTimes[t]);
        std::printf("walk + sort + write to %s: %.1f ms, ratio to find %.2f\n", targets[t].c_str(),
                    w, w / f);
        std::printf("  with sizes and dates: %.1f ms, %.2f x the names-only walk\n", d, d / w);
    }

    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string command = "'" + self + "' --walk-once '" + tree + "' '" + target + "'";
    long before = -1, after = -1;
    if (std::FILE* child = ::popen(command.c_str(), "r")) {
        if (std::fscanf(child, "%ld %ld", &before, &after) != 2)
            before = after = -1;
        ::pclose(child);
    }
    std::printf("peak memory of a walk process: %ld KiB (%ld KiB before the walk)\n", after,
                before);
    for (const auto& t : targets)
        fs::remove(t);
    return 0;
}
