// The command-line front end, run as a process the way scripts run it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/catalogue/medium_line.h"
#include "core/search/catalogue_search.h"
#include "core/search/type_filter.h"
#include "core/util/text.h"
#include "platform/drives.h"
#include "support/file_times.h"
#include "support/loop_medium.h"
#include "support/moved_media.h"
#include "support/temp_dir.h"

namespace sorvinex {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// One completed run. FreshCli::run fills it as a braced list, so the order status, out, err
// matters. A status of -1 can't come from a process that ended and was waited for.
struct Finished {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// Starts the program in the constructor and gathers its output in wait(). The two are separate so
// that a test can act on the running process in between, such as sending a signal through pid().
// Call wait() once per object: it closes the read ends and collects the child.
class Process {
public:
    // Takes the arguments without the program name, which is put in front here. Standard output
    // and standard error get a pipe each; standard input is inherited from the test.
    explicit Process(const std::vector<std::string>& args) {
        int outPipe[2], errPipe[2];
        if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
            throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            // Descriptors 1 and 2 become the write ends, after which the four originals are
            // surplus. If the child kept its copies of the read ends, it could not notice that the
            // reader had gone.
            dup2(outPipe[1], 1);
            dup2(errPipe[1], 2);
            close(outPipe[0]);
            close(errPipe[0]);
            close(outPipe[1]);
            close(errPipe[1]);
            std::vector<char*> argv;
            std::string exe = SORVINEX_CLI;
            argv.push_back(exe.data());
            // execv wants pointers to writable characters, so the arguments are copied. The copy
            // is complete before any pointer is taken, as a later push_back could move the strings
            // and leave argv dangling.
            std::vector<std::string> copy = args;
            for (std::string& a : copy)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
            // Reached only when execv fails. _exit skips the exit handlers and stream flushing
            // that the child inherited from the test program, which would otherwise print buffered
            // test output twice. The test then sees status 127, the shell's value for a command
            // not found.
            _exit(127);
        }
        // The parent must give up its write ends. While one stays open, the pipes do not report
        // their end after the child exits, and wait() would block in poll.
        close(outPipe[1]);
        close(errPipe[1]);
        out_ = outPipe[0];
        err_ = errPipe[0];
    }
    pid_t pid() const { return pid_; }

    // Reads both pipes side by side until each reports its end, then collects the exit status.
    // Emptying one pipe first could deadlock: the child would block on the other once that was
    // full, and the first would not end.
    Finished wait() {
        Finished r;
        pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        int open = 2;
        char buf[65536];
        while (open > 0) {
            // There is no timeout, so a program that hangs also hangs the test.
            if (poll(fds, 2, -1) < 0)
                break;
            for (int i = 0; i < 2; ++i) {
                // A pipe whose writer has closed and that holds no more data may report POLLHUP
                // without POLLIN. It has to be read then too, because the read returning 0 is what
                // closes the entry; skipping it would make the loop spin.
                if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                    continue;
                const ssize_t n = read(fds[i].fd, buf, sizeof buf);
                if (n <= 0) {
                    close(fds[i].fd);
                    // poll ignores entries with a negative descriptor, so the finished pipe stays
                    // in the array without waking the loop again.
                    fds[i].fd = -1;
                    --open;
                } else {
                    (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(n));
                }
            }
        }
        int st = 0;
        waitpid(pid_, &st, 0);
        // A normal exit gives its own code and death by a signal gives 128 plus the signal number,
        // as in a shell: SIGINT, number 2, becomes 130.
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        return r;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
};

// Runs the program to its end. The temporary Process lives until the full expression is done,
// which covers the call of wait().
Finished cli(const std::vector<std::string>& args) {
    return Process(args).wait();
}

// Splits at line feeds. A final line feed adds no empty entry, so "a\nb\n" gives two lines and
// empty text gives none, while blank lines in between are kept. Carriage returns stay in the line
// and would make a comparison fail.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // Without a closing line feed, end is npos and the length is huge; substr cuts it to the
        // rest of the text.
        out.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return out;
}

// Catalogues with Windows and Linux roots, folders, umlauts, names of every type group.
void writeCatalogues(const TempDir& data) {
    // Entries are stored relative to the root and with backslashes, even under a Linux root. The
    // results show the root's own delimiter: "Musik\live\Track_live_1.ogg" under "/media/usb/" is
    // expected as "/media/usb/Musik/live/Track_live_1.ogg".
    data.write("Urlaub.sorvx",
               "[Drive] E: FOTOS\r\n[Root] E:\\Bilder\\\r\n[K] Sommer\r\n\r\n"
               "[V] Urlaub 2020\r\n[D] Urlaub 2020\\Strand.jpg\r\n"
               "[D] Urlaub 2020\\strand-party.MP4\r\n[V] Urlaub 2020\\Ärger live\r\n"
               "[D] Urlaub 2020\\Ärger live\\song.mp3\r\n[D] notiz.txt\r\n");
    // The extension in capitals checks that catalogues are recognised without regard to its case.
    data.write("musik.SORVX",
               "[Drive] /: \r\n[Root] /media/usb/\r\n\r\n[V] Musik\r\n"
               "[D] Musik\\Live Song.flac\r\n[D] Musik\\ärger.mp3\r\n[V] Musik\\live\r\n"
               "[D] Musik\\live\\Track_live_1.ogg\r\n[D] buch.epub\r\n");
    // An empty file counts as a catalogue: it yields no hits, but it is listed, backed up and
    // restored like the others.
    data.write("leer.sorvx", "");
}

// One search and the lines it must print. Group 0 lets every type through, while other numbers
// narrow the hits: "2020" with group 2 keeps Strand.jpg and drops strand-party.MP4 from the same
// folder. The empty catalogue needs no field of its own because nothing is expected from it.
struct SearchCase {
    std::string term;
    bool whole;
    bool folders;
    int group;
    // The result lines of each catalogue, as the rules give them.
    std::vector<std::string> urlaub;
    std::vector<std::string> musik;
};

// The catalogues come in the order the folder lists them.
std::vector<std::string> inListingOrder(const TempDir& data, const SearchCase& c) {
    std::vector<std::string> out;
    // The order of a directory iteration is unspecified, so the expectation walks the same folder
    // as the program instead of fixing an order.
    for (const auto& entry : fs::directory_iterator(data.path())) {
        const std::string name = entry.path().filename().string();
        // The last branch is a temporary, so the whole expression yields a copy; binding it to a
        // const reference keeps it alive for this pass of the loop.
        const auto& lines = name == "Urlaub.sorvx"  ? c.urlaub
                            : name == "musik.SORVX" ? c.musik
                                                    : std::vector<std::string>{};
        out.insert(out.end(), lines.begin(), lines.end());
    }
    return out;
}

class CliSearch : public ::testing::TestWithParam<SearchCase> {};

// Runs one row of the table below against fresh catalogues. The rows pin down word limits as well:
// "live" as a whole word finds Track_live_1.ogg, so an underscore separates words, but "ärger" as
// a whole word misses "Musik\ärger.mp3", where a backslash and a full stop surround it.
TEST_P(CliSearch, PrintsTheResultLinesOfTheProgramInItsOrder) {
    const SearchCase& c = GetParam();
    TempDir data;
    writeCatalogues(data);
    std::vector<std::string> args = {"--daten", data.str(), "search"};
    if (c.whole)
        args.push_back("-w");
    if (c.folders)
        args.push_back("--verzeichnisse");
    args.push_back("--typ");
    args.push_back(std::to_string(c.group));
    args.push_back(c.term);
    const Finished r = cli(args);
    const auto expected = inListingOrder(data, c);
    EXPECT_EQ(lines(r.out), expected);
    // A search without hits is not an error: status 1 with nothing on standard error, the way grep
    // does it. Status 2 is kept for errors.
    EXPECT_EQ(r.status, expected.empty() ? 1 : 0);
    EXPECT_EQ(r.err, "");
}

// Without the folder option only the file name is tested and shown; lower-casing maps A to Z
// alone; the path delimiter and the full stop are no word separators.
INSTANTIATE_TEST_SUITE_P(
    Terms, CliSearch,
    ::testing::ValuesIn(std::vector<SearchCase>{
        {"strand",
         false,
         false,
         0,
         {"[\"E: FOTOS\"] Strand.jpg", "[\"E: FOTOS\"] strand-party.MP4"},
         {}},
        {"live", true, false, 0, {}, {"[\"/:\"] Live Song.flac", "[\"/:\"] Track_live_1.ogg"}},
        {"live",
         false,
         true,
         0,
         {"[\"E: FOTOS\"] E:\\Bilder\\Urlaub 2020\\Ärger live\\song.mp3"},
         {"[\"/:\"] /media/usb/Musik/Live Song.flac",
          "[\"/:\"] /media/usb/Musik/live/Track_live_1.ogg"}},
        {"Ärger", false, false, 0, {}, {}},
        {"Ärger",
         false,
         true,
         0,
         {"[\"E: FOTOS\"] E:\\Bilder\\Urlaub 2020\\Ärger live\\song.mp3"},
         {}},
        {"ärger", false, false, 5, {}, {"[\"/:\"] ärger.mp3"}},
        {"ärger", true, true, 5, {}, {}},
        {"2020", false, true, 2, {"[\"E: FOTOS\"] E:\\Bilder\\Urlaub 2020\\Strand.jpg"}, {}},
        {"t", false, false, 1, {"[\"E: FOTOS\"] notiz.txt"}, {}},
        {"qzx", false, false, 0, {}, {}},
    }));

// Complements the table with a group given by name and in lower case, and with --daten behind the
// command instead of before it. The order can be written out because only one of the catalogues
// has hits.
TEST(Cli, SearchLinesAreExactAndFilteredByGroupName) {
    TempDir data;
    writeCatalogues(data);
    const Finished r = cli({"search", "--daten", data.str(), "-t", "musik", "live"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(lines(r.out),
              (std::vector<std::string>{"[\"/:\"] Live Song.flac", "[\"/:\"] Track_live_1.ogg"}));
    // The count replaces the lines. Without -v the file name alone is tested, so song.mp3 in the
    // folder "Ärger live" is not counted and the result is 2.
    const Finished count = cli({"--daten", data.str(), "search", "--anzahl", "live"});
    EXPECT_EQ(count.out, "2\n");
    EXPECT_EQ(count.status, 0);
}

// Megabytes of hits, large and small catalogues mixed: every line once, in the order of the
// search the window runs, whether it leaves in large runs or line by line (a type group).
TEST(Cli, ManyHitsAreWrittenWholeAndInOrder) {
    TempDir data;
    // Builds a catalogue in which every file is a hit. The padding of 0 to 199 letters varies the
    // line length, so that lines fall differently on buffer limits. Every third file, starting
    // with number 0, is a .jpg and the rest are .txt, which gives the type group something to
    // remove.
    const auto catalogue = [](int hits, const std::string& root) {
        std::string text = "[Drive] E: X\r\n[Root] " + root + "\r\n\r\n[V] Ordner\r\n";
        for (int i = 0; i < hits; ++i)
            text += "[D] Ordner\\treffer " + std::to_string(i) + std::string(i % 200, 'n') +
                    (i % 3 ? ".txt" : ".jpg") + "\r\n";
        return text;
    };
    data.write("a.sorvx", catalogue(30000, "E:\\"));
    data.write("b.sorvx", catalogue(3, "/media/b/"));
    data.write("c.sorvx", catalogue(20000, "/"));
    // Group 0 keeps all 50003 hits; group 1 drops the .jpg files and leaves 20000 + 2 + 13333 =
    // 33335.
    for (const int group : {0, 1}) {
        SCOPED_TRACE(group);
        const std::atomic<bool> on{true};
        const std::atomic<bool> off{false};
        HitList hits;
        // The expectation comes from the search functions themselves, called on the same folder,
        // so it shares the program's catalogue order and needs no sorting. It shows that the
        // program agrees with the library, not that the library finds the right hits.
        searchCatalogues(enumerateCatalogues(data.str()), SearchQuery("treffer", false), {on, off},
                         hits);
        std::vector<std::string> expected;
        for (const std::size_t i :
             linesPassingFilter(hits, GetAktiverFilterWert(kFileTypeFilter, group)))
            expected.emplace_back(hits[i]);
        // Guards against a hollow success: if the search in the test found little or nothing, the
        // comparisons below would prove nothing about large output.
        ASSERT_GT(expected.size(), 20000u);
        const Finished r =
            cli({"--daten", data.str(), "search", "-v", "-t", std::to_string(group), "treffer"});
        EXPECT_EQ(r.status, 0);
        // Comparing the whole sequence reveals lost, doubled, torn and swapped lines alike.
        EXPECT_EQ(lines(r.out), expected);
        const Finished count = cli({"--daten", data.str(), "search", "-v", "--anzahl", "-t",
                                    std::to_string(group), "treffer"});
        EXPECT_EQ(count.out, std::to_string(expected.size()) + "\n");
    }
}

// The date in whole seconds rounded down to even ones, and without a time at midnight.
TEST(Cli, ListShowsEachCatalogueWithItsDate) {
    TempDir data;
    writeCatalogues(data);
    // 09:08:07 is shown as 09:08:06 and 23:59:59 as 23:59:58. One second past midnight rounds down
    // to midnight itself, so the row for "leer" ends after the date.
    test::setModified(data.path() / "Urlaub.sorvx", test::localTime(2026, 3, 4, 9, 8, 7));
    test::setModified(data.path() / "musik.SORVX", test::localTime(2025, 12, 31, 23, 59, 59));
    test::setModified(data.path() / "leer.sorvx", test::localTime(2026, 1, 2, 0, 0, 1));
    const Finished r = cli({"list", "--daten", data.str()});
    EXPECT_EQ(r.status, 0);
    auto rows = lines(r.out);
    // The listing order depends on the folder, so both sides are compared sorted. Sorting by bytes
    // puts the capital U of "Urlaub" before the small letters.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"Urlaub\t04.03.2026 09:08:06", "leer\t02.01.2026",
                                              "musik\t31.12.2025 23:59:58"}));
}

// Each call must fail with status 2, say something on standard error and leave standard output
// empty, so that a script reading the output cannot take an error for a result.
TEST(Cli, ErrorsGiveStatusTwoAndAMessage) {
    TempDir data;
    writeCatalogues(data);
    // Covers a missing data folder, a missing, empty or surplus search term, an unknown group,
    // option and command, a missing source folder and no arguments at all. The names "a/b" and
    // ".." could lead out of the data folder, and ".iso" has nothing in front of its extension.
    const std::vector<std::vector<std::string>> calls = {
        {"--daten", data.file("fehlt"), "search", "x"},
        {"--daten", data.str(), "search"},
        {"--daten", data.str(), "search", ""},
        {"--daten", data.str(), "search", "-t", "Spiele", "x"},
        {"--daten", data.str(), "search", "--gibtsnicht", "x"},
        {"--daten", data.str(), "search", "a", "b"},
        {"--daten", data.str(), "einlesen", data.file("fehlt"), "x"},
        {"--daten", data.str(), "einlesen", data.str(), "a/b"},
        {"--daten", data.str(), "einlesen", data.str(), ".."},
        {"--daten", data.str(), "einlesen", data.str(), ".iso"},
        {"loeschen"},
        {},
    };
    for (const auto& args : calls) {
        const Finished r = cli(args);
        EXPECT_EQ(r.status, 2) << ::testing::PrintToString(args);
        EXPECT_EQ(r.out, "") << ::testing::PrintToString(args);
        EXPECT_FALSE(r.err.empty()) << ::testing::PrintToString(args);
    }
    // The three catalogues are still alone in the folder: no refused call left a catalogue or a
    // temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(data.path()), fs::directory_iterator()), 3);
}

// With --nur-namen the file holds no sizes, dates or details of the medium, so its full content
// can be compared byte for byte.
TEST(Cli, ReadInWritesTheBytesOfTheReadInWindowAndRefusesToOverwrite) {
    TempDir src, data;
    src.write("Fotos/Urlaub/Strand.jpg", "x");
    src.write("Fotos/urlaub.txt", "");
    src.write("Musik/Ärger live/song.mp3", "");
    src.write("b.txt", "");
    // A folder without files must still get its [V] line.
    fs::create_directories(src.path() / "leer");

    // The name is given with an extension, which is replaced: "Neu.iso" is stored as Neu.sorvx.
    // The options stand behind the folder and the name, which has to work too.
    const Finished r = cli({"--daten", data.str(), "einlesen", src.str(), "Neu.iso", "--kommentar",
                            "  Mein Test ", "--nur-namen"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Names of one level sorted together without regard to case, each folder followed by
    // what it holds; the comment trimmed.
    const std::string written = data.read("Neu.sorvx");
    // The label belongs to whatever volume holds the temporary folder, so it is asked for instead
    // of written out. The order shows the sorting: "leer" stands before "Musik", whereas by bytes
    // the capital M would come first.
    EXPECT_EQ(written, "[Drive] /: " + platform::volumeLabel(src.str()) + "\r\n[Root] " +
                           withTrailingDelimiter(src.str()) +
                           "\r\n[K] Mein Test\r\n\r\n"
                           "[D] b.txt\r\n"
                           "[V] Fotos\r\n"
                           "[V] Fotos\\Urlaub\r\n"
                           "[D] Fotos\\Urlaub\\Strand.jpg\r\n"
                           "[D] Fotos\\urlaub.txt\r\n"
                           "[V] leer\r\n"
                           "[V] Musik\r\n"
                           "[V] Musik\\Ärger live\r\n"
                           "[D] Musik\\Ärger live\\song.mp3\r\n");

    // The tree changes before the second run, so an unwanted overwrite would show in the file, and
    // the wanted one further down can be recognised by this entry.
    src.write("neu.txt", "");
    const Finished again = cli({"--daten", data.str(), "einlesen", src.str(), "Neu"});
    EXPECT_EQ(again.status, 2);
    EXPECT_EQ(data.read("Neu.sorvx"), written);

    const Finished replace =
        cli({"--daten", data.str(), "einlesen", "--ueberschreiben", src.str(), "Neu"});
    EXPECT_EQ(replace.status, 0) << replace.err;
    EXPECT_NE(data.read("Neu.sorvx").find("[D] neu.txt\r\n"), std::string::npos);
}

// The link to usr/bin has the layout of systems where /bin points into /usr. Following it would
// list the same files twice.
TEST(Cli, ReadInSaysWhichFoldersItDidNotEnter) {
    TempDir src, data;
    src.write("usr/bin/ls", "x");
    std::error_code ec;
    fs::create_directory_symlink(fs::path("usr") / "bin", src.path() / "bin", ec);
    ASSERT_FALSE(ec);
    const Finished r = cli({"--daten", data.str(), "einlesen", src.str(), "Merged", "--nur-namen"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The link counts as one folder not entered, and the message goes to standard output because
    // the read-in itself succeeded.
    EXPECT_EQ(r.out,
              "Die Verzeichnisliste wurde erfolgreich gespeichert.\n"
              "Nicht durchsucht wurden: 1 Verknüpfung auf einen Ordner.\n");
    const std::string written = data.read("Merged.sorvx");
    // The first blank line ends the header; adding 4 skips its two line ends. The header is left
    // out because it contains the path of the temporary folder. "bin" is listed as a folder with
    // nothing below it, and "ls" appears once.
    EXPECT_EQ(written.substr(written.find("\r\n\r\n") + 4),
              "[V] bin\r\n[V] usr\r\n[V] usr\\bin\r\n[D] usr\\bin\\ls\r\n");
}

TEST(Cli, InterruptedReadInKeepsTheOldCatalogueAndLeavesNoTemporaryFile) {
    TempDir src, data;
    // 50 folders with 50 subfolders each make 2550 folders, to keep the walk going long enough for
    // the signal to arrive during it.
    for (int a = 0; a < 50; ++a)
        for (int b = 0; b < 50; ++b)
            fs::create_directories(src.path() / ("d" + std::to_string(a)) /
                                   ("e" + std::to_string(b)));
    const std::string old = "[Drive] E: ALT\r\n[Root] E:\\\r\n\r\n[D] alt.txt\r\n";
    data.write("Gross.sorvx", old);

    // Stop it as soon as its temporary file exists, i.e. in the middle of the walk.
    Process p({"--daten", data.str(), "einlesen", "--ueberschreiben", src.str(), "Gross"});
    // The limit keeps the test from waiting forever if no temporary file shows up, for example
    // because the walk ended between two looks.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool seen = false;
    while (!seen && std::chrono::steady_clock::now() < until) {
        // Any name besides the old catalogue counts as the temporary file, so the test does not
        // depend on how that file is named.
        for (const auto& e : fs::directory_iterator(data.path()))
            seen |= e.path().filename() != "Gross.sorvx";
        if (!seen)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // The process number is still valid even if the program has already ended, because the system
    // keeps it until wait() collects the child.
    kill(p.pid(), SIGINT);
    const Finished r = p.wait();
    // Status 0 means the read-in completed and the catalogue was rightly replaced, so there is no
    // interruption to judge.
    if (r.status == 0)
        GTEST_SKIP() << "the walk ended before the signal arrived";
    // 130 is 128 + 2 for SIGINT. Process reports the same number for a program killed outright, so
    // the message below is what shows that the program handled the signal itself.
    EXPECT_EQ(r.status, 130);
    EXPECT_NE(r.err.find("Das Speichern wurde abgebrochen!"), std::string::npos);
    EXPECT_EQ(data.read("Gross.sorvx"), old);
    // One entry means that the old catalogue is there and the temporary file is gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(data.path()), fs::directory_iterator()), 1);
}

TEST(Cli, AClosedPipeEndsTheOutputQuietly) {
    TempDir data;
    std::string catalogue = "[Drive] E: X\r\n[Root] E:\\\r\n\r\n";
    // 50000 hits are over a megabyte of output, far more than a pipe usually buffers, so the
    // program is still writing when head stops after two lines.
    for (int i = 0; i < 50000; ++i)
        catalogue += "[D] treffer " + std::to_string(i) + ".txt\r\n";
    data.write("viel.sorvx", catalogue);
    // With pipefail a failure of the program counts for the whole pipeline; otherwise the status
    // of head would hide it. bash is named explicitly since a plain sh may not know the option.
    // The script is placed in double quotes below, so it uses single quotes inside and relies on
    // paths without quotes.
    const std::string script = "set -o pipefail; '" + std::string(SORVINEX_CLI) + "' --daten '" +
                               data.str() + "' search treffer 2>'" + data.file("err") +
                               "' | head -n 2 >/dev/null";
    const int st = std::system(("bash -c \"" + script + "\"").c_str());
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    EXPECT_EQ(data.read("err"), "");
}

TEST(Cli, GermanCommandsWithTheirEnglishAliases) {
    TempDir data;
    writeCatalogues(data);
    const std::pair<const char*, const char*> pairs[] = {{"suchen", "search"},
                                                         {"liste", "list"},
                                                         {"einlesen", "read"},
                                                         {"sichern", "backup"},
                                                         {"wiederherstellen", "restore"}};
    // Both spellings must print identical help, and that help must name the German command, so the
    // aliases work without being advertised. The general help is checked for the same at the end.
    for (const auto& [german, english] : pairs) {
        const Finished a = cli({german, "--help"}), b = cli({english, "--help"});
        EXPECT_EQ(a.status, 0) << german;
        EXPECT_EQ(a.out, b.out) << german;
        EXPECT_NE(a.out.find(std::string("sorvinex-cli ") + german), std::string::npos) << a.out;
    }
    const Finished hits = cli({"--daten", data.str(), "suchen", "live"});
    EXPECT_EQ(hits.status, 0);
    EXPECT_EQ(hits.out, cli({"--daten", data.str(), "search", "live"}).out);
    // Two empty outputs would be equal as well, so the number of hits is checked separately.
    EXPECT_EQ(lines(hits.out).size(), 2u) << hits.out;

    const std::string help = cli({"--help"}).out;
    for (const char* line : {"  suchen BEGRIFF ", "  liste  ", "  einlesen ORDNER NAME ",
                             "  sichern DATEI ", "  wiederherstellen DATEI "})
        EXPECT_NE(help.find(line), std::string::npos) << line;
    EXPECT_EQ(help.find("  search BEGRIFF"), std::string::npos);
}

// A copy of the command line in a folder of its own: a portable program whose standard
// catalogue folder ("data" beside it) does not exist yet, as after a fresh install.
class FreshCli : public testing::Test {
protected:
    // Runs before each test. Every test gets new temporary folders, so a data folder made by one
    // is not there for the next.
    void SetUp() override {
        fs::copy_file(SORVINEX_CLI, exe());
        src_.write("Fotos/Strand.jpg", "x");
    }
    std::string exe() const { return program_.file("sorvinex-cli"); }
    // Runs the copied program through the shell, with its output sent to files beside it that each
    // run overwrites. Arguments are put in single quotes, which allows spaces but no single quote
    // in them. The status is -1 when the shell did not exit normally.
    Finished run(std::vector<std::string> args) const {
        args.insert(args.begin(), exe());
        std::string command;
        for (const std::string& a : args)
            command += "'" + a + "' ";
        const std::string outFile = program_.file("out"), errFile = program_.file("err");
        const int st = std::system((command + ">'" + outFile + "' 2>'" + errFile + "'").c_str());
        return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, program_.read("out"), program_.read("err")};
    }
    TempDir program_, src_;
};

// No --daten is given, so the standard folder applies. Its absence gives status 1 and a message,
// not status 2, and the count still prints 0 so that a script gets a number.
TEST_F(FreshCli, NoCataloguesYetIsNotAnErrorAndReadingInMakesTheFolder) {
    const Finished listed = run({"liste"});
    EXPECT_EQ(listed.status, 1);
    EXPECT_EQ(listed.out, "");
    EXPECT_EQ(listed.err, "sorvinex-cli: Keine Archive vorhanden!\n");
    const Finished searched = run({"suchen", "--anzahl", "strand"});
    EXPECT_EQ(searched.status, 1);
    EXPECT_EQ(searched.out, "0\n");
    EXPECT_EQ(searched.err, "sorvinex-cli: Keine Archive zum Durchsuchen vorhanden!\n");
    // Listing and searching must not create the folder; reading in does, as the next step shows.
    EXPECT_FALSE(fs::exists(program_.path() / "data"));

    const Finished read = run({"einlesen", src_.str(), "Erstes"});
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_TRUE(fs::is_regular_file(program_.path() / "data" / "Erstes.sorvx"));
    EXPECT_EQ(run({"suchen", "strand"}).out, "[\"/:\"] Strand.jpg\n");
}

// A catalogue folder that the options name and that is missing (an unmounted medium) stays
// an error: it must not look like a folder without catalogues.
TEST_F(FreshCli, AMissingChosenFolderIsStillAnError) {
    const std::string chosen = src_.file("weg");
    // The options file beside the program replaces the standard folder. The path under "weg" is
    // not created anywhere in the test.
    program_.write("options.ini", "[Options]\r\nDataPath=" + chosen + "\r\n");
    for (const char* command : {"liste", "suchen"}) {
        std::vector<std::string> args = {command};
        // suchen needs a term. Without one the status would be 2 for the missing argument, and the
        // missing folder would go untested.
        if (std::string(command) == "suchen")
            args.push_back("x");
        const Finished r = run(args);
        EXPECT_EQ(r.status, 2) << command;
        EXPECT_EQ(r.err, "sorvinex-cli: Der Archivordner wurde nicht gefunden: " + chosen + "\n");
    }
}

// A stick read in at one mount point and then mounted at another, as under another user's
// /media folder.
TEST(Cli, ListWithPlacesFollowsAMediumToWhereItIsMountedNow) {
    TempDir media, data;
    test::LoopMedium medium(media, "SVXCLI");
    // Mounting may be impossible where the tests run, so the test is skipped then instead of
    // failing.
    if (!medium.mountAt(media.file("alice/SVXCLI")))
        GTEST_SKIP() << test::LoopMedium::kSkipReason;
    fs::create_directories(media.path() / "alice/SVXCLI/Urlaub/Tag1");
    std::ofstream(media.path() / "alice/SVXCLI/Urlaub/Tag1/Strand.jpg") << "x";
    // A folder below the root of the medium is read in. The place therefore has to combine the
    // present mount point with the path inside the medium.
    ASSERT_EQ(cli({"--daten", data.str(), "einlesen", media.file("alice/SVXCLI/Urlaub"), "Urlaub"})
                  .status,
              0);
    // The label is read from the device when no label links exist.
    EXPECT_EQ(data.read("Urlaub.sorvx").substr(0, 19), "[Drive] /: SVXCLI\r\n");
    // The counterpart: a root that does not exist and no label to find a medium by. It has to stay
    // unavailable in all three listings, whatever happens to the other medium.
    data.write("Stick.sorvx", "[Drive] /: \r\n[Root] " + media.file("weg") + "/\r\n\r\n");

    // Runs the listing anew at each call and reduces a row to its first and last field, joined by
    // a space, because the date in between varies. The result is sorted, as the listing order
    // depends on the folder.
    const auto places = [&] {
        std::vector<std::string> rows;
        for (const std::string& row : lines(cli({"--daten", data.str(), "liste", "--ort"}).out))
            rows.push_back(row.substr(0, row.find('\t')) + " " + row.substr(row.rfind('\t') + 1));
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    EXPECT_EQ(places(), (std::vector<std::string>{"Stick nicht verfügbar",
                                                  "Urlaub " + media.file("alice/SVXCLI/Urlaub/")}));
    // The catalogue is not touched from here on. Only the mount changes, so a different place can
    // come from nothing but a new look at the mounted media.
    medium.unmount();
    EXPECT_EQ(places(),
              (std::vector<std::string>{"Stick nicht verfügbar", "Urlaub nicht verfügbar"}));
    // The catalogue still names the folder under "alice" as its root, yet the place must now be
    // the one under "bob".
    ASSERT_TRUE(medium.mountAt(media.file("bob/SVXCLI")));
    EXPECT_EQ(places(), (std::vector<std::string>{"Stick nicht verfügbar",
                                                  "Urlaub " + media.file("bob/SVXCLI/Urlaub/")}));
}

// The medium's place names the right folder or none: never the medium's root for a folder
// below it, never another medium of the same label, and the medium found again when an
// empty folder stays behind at its old mount point.
class CliMovedMedia : public testing::TestWithParam<test::MovedMediaParam> {};

// Each parameter sets up one situation, and m supplies both the catalogue text and the answer to
// expect. Without an expected root the listing must say that the place is not available; a wrong
// folder would be worse than none.
TEST_P(CliMovedMedia, ListePlaceNamesTheRightFolderOrNone) {
    test::MovedMedia m(GetParam().which, GetParam().fs, 'C');
    if (!m.ready)
        GTEST_SKIP() << test::LoopMedium::kSkipReason;
    TempDir data;
    data.write("Archiv.sorvx", m.catalogue);
    const Finished r = cli({"--daten", data.str(), "liste", "--ort"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> rows = lines(r.out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].substr(rows[0].rfind('\t') + 1), m.expectedRoot.value_or("nicht verfügbar"));
}

// The generator gives each case a readable name in the test output instead of an index.
INSTANTIATE_TEST_SUITE_P(Cases, CliMovedMedia, testing::ValuesIn(test::movedMediaParams()),
                         [](const auto& info) { return test::movedMediaParamName(info.param); });

TEST(Cli, BackupAndRestoreAnswerTheirQuestionsOnlyThroughJa) {
    TempDir from, to, files;
    writeCatalogues(from);
    const std::string file = files.file("s.svbak");
    const Finished made = cli({"--daten", from.str(), "sichern", file});
    ASSERT_EQ(made.status, 0) << made.err;
    // Kept to show that the refused second backup leaves the existing file unchanged to the byte.
    const std::string bytes = files.read("s.svbak");

    // An existing backup is replaced only with --ja.
    EXPECT_EQ(cli({"--daten", from.str(), "sichern", file}).status, 2);
    EXPECT_EQ(files.read("s.svbak"), bytes);
    EXPECT_EQ(cli({"--daten", from.str(), "sichern", "--ja", file}).status, 0);

    // The restore asks; without --ja nothing is written.
    to.write("Urlaub.sorvx", "alt");
    // The question goes to standard error and the call ends with status 2. The catalogue with the
    // content "alt" shows whether anything was replaced in spite of that.
    const Finished asked = cli({"--daten", to.str(), "wiederherstellen", file});
    EXPECT_EQ(asked.status, 2);
    EXPECT_NE(asked.err.find("wiederherstellen?"), std::string::npos);
    EXPECT_EQ(to.read("Urlaub.sorvx"), "alt");

    const Finished restored = cli({"--daten", to.str(), "wiederherstellen", "--ja", file});
    ASSERT_EQ(restored.status, 0) << restored.err;
    // Covers a replaced catalogue, one whose extension in capitals must survive, and an empty one.
    for (const char* name : {"Urlaub.sorvx", "musik.SORVX", "leer.sorvx"})
        EXPECT_EQ(to.read(name), from.read(name)) << name;
    // --ja answers questions but does not excuse a missing backup file.
    EXPECT_EQ(
        cli({"--daten", to.str(), "wiederherstellen", "--ja", files.file("fehlt.svbak")}).status,
        2);
}

TEST(Cli, ABackupThatCannotHoldEveryCatalogueWritesNothing) {
    TempDir from, files;
    writeCatalogues(from);
    // A catalogue whose medium is gone: a link into nothing.
    std::filesystem::create_symlink(from.path() / "weg", from.path() / "Extern.sorvx");
    const Finished failed = cli({"--daten", from.str(), "sichern", files.file("s.svbak")});
    EXPECT_EQ(failed.status, 2);
    // The message must name the catalogue that could not be read, so the user knows which one
    // blocks the backup.
    EXPECT_NE(failed.err.find(from.file("Extern.sorvx")), std::string::npos) << failed.err;
    EXPECT_NE(failed.err.find("Es wurde keine Sicherung erstellt."), std::string::npos);
    // The target folder stays empty: neither a backup lacking one catalogue nor a temporary file
    // may be left, since a partial backup could pass for a full one.
    EXPECT_TRUE(std::filesystem::is_empty(files.path()));
}

}  // namespace
}  // namespace sorvinex

namespace sorvinex {
namespace {

// Splits a row at its tabs. Unlike lines(), it keeps an empty last field, so n tabs give n + 1
// fields and a missing value at the end of a row still shows in the count.
std::vector<std::string> fields(const std::string& row) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t tab; (tab = row.find('\t', start)) != std::string::npos; start = tab + 1)
        out.push_back(row.substr(start, tab - start));
    out.push_back(row.substr(start));
    return out;
}

// A tree read in with sizes and dates, and a names-only catalogue beside it.
struct DetailsFixture {
    TempDir src, data;
    DetailsFixture() {
        // The search term occurs in file names, in the folder name and in the other catalogue. The
        // sizes 1234, 0 and 3 add up to the 1237 bytes expected in the listing.
        src.write("Konzert/Bühne konzert.mp3", std::string(1234, 'x'));
        src.write("Konzert/Plakat.pdf", "");
        src.write("konzert.txt", "abc");
        test::setModified(src.path() / "Konzert" / test::utf8Path("Bühne konzert.mp3"),
                          1'700'000'000);
        test::setModified(src.path() / "konzert.txt", 951'782'400);
        // The folder's date is set after its files are written, because creating a file in a
        // folder changes the folder's own date.
        test::setModified(src.path() / "Konzert", 1'600'000'000);
        data.write("alt.sorvx",
                   "[Drive] E: ALT\r\n[Root] E:\\\r\n\r\n[V] Alte Konzert 2\r\n"
                   "[D] Alte Konzert 2\\konzert.ogg\r\n");
    }
    // Kept out of the constructor so that each test can assert its success. Without --nur-namen,
    // sizes and dates are stored as well.
    bool readIn() { return cli({"--daten", data.str(), "einlesen", src.str(), "Neu"}).status == 0; }
};

TEST(Cli, SearchWithDetailsAddsSizeAndDateToEachHit) {
    DetailsFixture f;
    ASSERT_TRUE(f.readIn());
    const std::string root = withTrailingDelimiter(f.src.str());
    for (const bool folders : {false, true}) {
        SCOPED_TRACE(folders);
        std::vector<std::string> args = {"--daten", f.data.str(), "suchen", "konzert"};
        if (folders)
            args.push_back("-v");
        // The same search without details is the yardstick: --details may add columns but must not
        // change the hits or their order.
        const Finished plain = cli(args);
        args.push_back("--details");
        const Finished detailed = cli(args);
        ASSERT_EQ(detailed.status, 0) << detailed.err;
        std::vector<std::string> hits;
        // Looked up by the hit's text below. A hit that is missing yields a pair of empty strings,
        // which matches none of the expected values, so it fails the test too.
        std::map<std::string, std::pair<std::string, std::string>> details;
        for (const std::string& row : lines(detailed.out)) {
            const auto f3 = fields(row);
            ASSERT_EQ(f3.size(), 3u) << row;
            hits.push_back(f3[0]);
            details[f3[0]] = {f3[1], f3[2]};
        }
        EXPECT_EQ(hits, lines(plain.out));
        // With -v a hit shows its full path, otherwise just the name, so the keys depend on the
        // pass. The fixture's times 1700000000 and 951782400 must appear as the UTC dates expected
        // below, the second being a leap day.
        const std::string mp3 = folders ? root + "Konzert/Bühne konzert.mp3" : "Bühne konzert.mp3";
        const std::string txt = folders ? root + "konzert.txt" : "konzert.txt";
        EXPECT_EQ(details["[\"/:\"] " + mp3],
                  (std::pair<std::string, std::string>{"1234", "2023-11-14T22:13:20Z"}));
        EXPECT_EQ(details["[\"/:\"] " + txt],
                  (std::pair<std::string, std::string>{"3", "2000-02-29T00:00:00Z"}));
        // The names-only catalogue knows neither.
        EXPECT_EQ(details["[\"E: ALT\"] " +
                          std::string(folders ? "E:\\Alte Konzert 2\\konzert.ogg" : "konzert.ogg")],
                  (std::pair<std::string, std::string>{"-", "-"}));
        // A folder can be a hit of its own only when paths are searched. Its line ends with the
        // delimiter.
        if (folders) {
            EXPECT_EQ(details["[\"E: ALT\"] E:\\Alte Konzert 2\\"],
                      (std::pair<std::string, std::string>{"-", "-"}));
        }
    }
    // The type filter and the count apply as without --details.
    const Finished music =
        cli({"--daten", f.data.str(), "suchen", "konzert", "--typ", "Musik", "--details"});
    // The .mp3 and the .ogg remain; konzert.txt is dropped by the type.
    EXPECT_EQ(lines(music.out).size(), 2u) << music.out;
    EXPECT_EQ(cli({"--daten", f.data.str(), "suchen", "konzert", "--anzahl", "--details"}).out,
              cli({"--daten", f.data.str(), "suchen", "konzert", "--anzahl"}).out);
}

TEST(Cli, ListWithDetailsGivesCountsAndTheMedium) {
    DetailsFixture f;
    ASSERT_TRUE(f.readIn());
    // Written by hand so that every column has a fixed value: three entries, two of them files,
    // with sizes 5 and 7 that match the 12 bytes given for the medium. An [I] line belongs to the
    // entry above it, and "-" marks an unknown value.
    f.data.write("mit.sorvx",
                 "[Drive] /: X\r\n[Root] /x/\r\n\r\n[D] a\r\n[I] 5 -\r\n[V] b\r\n"
                 "[I] - -\r\n[D] b\\c\r\n[I] 7 2020-01-01T00:00:00Z\r\n"
                 "[Medium] id=1A2B-3C4D fs=vfat size=8000 free=100 path= files=2 "
                 "bytes=12 read=2021-02-03T04:05:06Z\r\n[K] Kommentar\r\n");
    const Finished r = cli({"--daten", f.data.str(), "liste", "--details"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::map<std::string, std::vector<std::string>> rows;
    for (const std::string& row : lines(r.out)) {
        auto all = fields(row);
        ASSERT_EQ(all.size(), 9u) << row;
        // Rows are keyed by catalogue name. The second column is dropped too, so the remaining
        // seven start with the number of entries.
        rows[all[0]] = std::vector<std::string>(all.begin() + 2, all.end());
    }
    // A names-only catalogue still gives its entries and files, here one folder and one file, but
    // has nothing to say about sizes or the medium.
    EXPECT_EQ(rows["alt"], (std::vector<std::string>{"2", "1", "-", "-", "-", "-", "-"}));
    EXPECT_EQ(rows["mit"], (std::vector<std::string>{"3", "2", "12", "8000", "100", "1A2B-3C4D",
                                                     "2021-02-03T04:05:06Z"}));
    const std::vector<std::string>& neu = rows["Neu"];
    // A missing row would be an empty vector here, so the size is asserted before elements are
    // accessed by position.
    ASSERT_EQ(neu.size(), 7u);
    // Four entries, three files and 1234 + 0 + 3 bytes. The size, free space and identifier of the
    // medium depend on the machine and are not compared; the time of reading in is checked just
    // for its form.
    EXPECT_EQ(std::vector<std::string>(neu.begin(), neu.begin() + 3),
              (std::vector<std::string>{"4", "3", "1237"}));
    EXPECT_TRUE(parseUtcTime(neu[6])) << neu[6];
}

}  // namespace
}  // namespace sorvinex
