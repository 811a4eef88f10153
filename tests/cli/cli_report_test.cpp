// Duplicates and export from the command line, run as a process, over catalogues read in
// from real trees.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/util/text.h"
#include "support/temp_dir.h"

namespace sorvinex {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// A status of -1 means the program could not be started or did not exit normally, so it matches
// none of the exit codes 0, 1 and 2 that the tests expect.
struct Ran {
    int status = -1;
    std::string out, err;
};

// Inside single quotes the shell takes everything literally except the quote itself, which closes
// the string, is added escaped and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (const char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Binary, so that the byte order mark and CRLF line ends can be compared byte for byte. A file
// that can't be opened reads as empty.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A program with its arguments through the shell, stdout and stderr kept apart.
Ran shell(const std::string& command, const TempDir& scratch) {
    const std::string errFile = scratch.file("stderr.txt");
    Ran r;
    // popen pipes only stdout; stderr goes to a file that each call overwrites, so it is read back
    // below before the next call.
    std::FILE* p = ::popen((command + " 2>" + quoted(errFile)).c_str(), "r");
    if (!p)
        return r;
    char buf[65536];
    // Reads to the end of the output before pclose, so a long report can't block the program on a
    // full pipe or lose its reader.
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        r.out.append(buf, n);
    const int st = ::pclose(p);
    // pclose gives a wait status, not the exit code, which has to be unpacked first.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.err = readFile(errFile);
    return r;
}

class CliReports : public ::testing::Test {
protected:
    // Every call gets the same data directory, so catalogues read in by one process are found by
    // the next. Output files go to scratch, outside the trees being catalogued. googletest builds
    // a new fixture for each test, so nothing carries over.
    TempDir data, first, second, scratch;

    Ran cli(const std::vector<std::string>& args) {
        std::string cmd = quoted(SORVINEX_CLI) + " --daten " + quoted(data.str());
        for (const std::string& a : args)
            cmd += " " + quoted(a);
        return shell(cmd, scratch);
    }
    static void file(const TempDir& medium, const std::string& path, std::uint64_t bytes) {
        // Sets the length without writing the content, so even the 5 GiB file below is made at
        // once where the file system supports sparse files.
        fs::resize_file(medium.write(path, ""), bytes);
    }
    // ASSERT_EQ leaves only this helper; the calling test goes on after a failed read.
    void readIn(const TempDir& medium, const std::string& name) {
        const Ran r = cli({"einlesen", medium.str(), name});
        ASSERT_EQ(r.status, 0) << r.err;
    }
};

// Same name and size in one catalogue or two: a group; same name with another size, or same
// size with another name: none. Largest first; --min-groesse leaves the small ones out.
TEST_F(CliReports, DuplicatesAreGroupedByNameAndSizeLargestFirst) {
    file(first, "Filme/urlaub.mkv", 3000000);
    file(first, "Kopie/urlaub.mkv", 3000000);  // twice on one medium
    file(second, "Alt/urlaub.mkv", 3000000);   // and once more on another
    file(first, "a/bericht.pdf", 4096);
    file(second, "b/bericht.pdf", 4097);  // another size
    file(first, "a/eins.txt", 777);
    file(second, "b/zwei.txt", 777);  // another name
    file(first, "x/Kom,ma \"q\".txt", 12);
    file(second, "y/Kom,ma \"q\".txt", 12);
    readIn(first, "Erste");
    readIn(second, "Zweite");

    const std::string a = first.str() + "/", b = second.str() + "/";
    const Ran all = cli({"doppelte"});
    EXPECT_EQ(all.status, 0) << all.err;
    // The whole output is compared, so bericht.pdf, eins.txt and zwei.txt must not appear. 3000000
    // / 1048576 is 2.86, shown as 2,9 MB.
    const std::string want =
        "3 \xC3\x97 urlaub.mkv, je 2,9 MB\n"
        "[\"/:\"] " +
        a +
        "Filme/urlaub.mkv\n"
        "[\"/:\"] " +
        a +
        "Kopie/urlaub.mkv\n"
        "[\"/:\"] " +
        b +
        "Alt/urlaub.mkv\n"
        "\n"
        "2 \xC3\x97 Kom,ma \"q\".txt, je 12 Bytes\n"
        "[\"/:\"] " +
        a +
        "x/Kom,ma \"q\".txt\n"
        "[\"/:\"] " +
        b +
        "y/Kom,ma \"q\".txt\n"
        "\n";
    EXPECT_EQ(all.out, want);

    const Ran big = cli({"doppelte", "--min-groesse", "1M"});
    EXPECT_EQ(big.status, 0);
    // The first group's heading starts with 3, so the search finds the second one and the cut
    // keeps the first group with its blank line.
    EXPECT_EQ(big.out, want.substr(0, want.find("2 \xC3\x97")));
    // Nothing reaches 3G: no output and status 1, as distinct from status 2 for a size that can't
    // be read.
    const Ran none = cli({"doppelte", "--min-groesse", "3G"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");
    const Ran bad = cli({"doppelte", "--min-groesse", "viel"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("viel"), std::string::npos);
}

// The CSV a spreadsheet reads: Python's csv module gives back every entry with its fields.
TEST_F(CliReports, CsvExportReadsBackWithTheSameRowsAndIsReplacedOnlyWithJa) {
    file(first, "Bilder/strand, sonne.jpg", 1500);
    file(first, "Bilder/\"Zitat\".txt", 0);
    // 5368709120 bytes, more than 32 bits hold.
    file(first, "leer/ä ö ü.bin", 5ull << 30);
    fs::create_directories(first.path() / "ohne");
    readIn(first, "Platte");
    readIn(second, "Andere");

    const std::string csv = scratch.file("liste.csv");
    const Ran r = cli({"export", "Platte", csv});
    ASSERT_EQ(r.status, 0) << r.err;
    // Three files and the folders Bilder, leer and ohne; the root is not counted.
    EXPECT_EQ(r.out, "Exportiert: " + csv + " (6 Einträge)\n");
    const std::string bytes = readFile(csv);
    // The literal is split because the A of Archiv is a hex digit and would be taken into the
    // escape before it.
    EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF"
                          "Archiv,Laufwerk,Pfad,Art,Größe,Geändert\r\n",
                          0),
              0u);

    // Python's reader, one row per output line, fields separated by a tab.
    const std::string script =
        scratch.write("read.py",
                      "import csv, sys\n"
                      "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                      "    for row in csv.reader(f):\n"
                      "        print('\\t'.join(row))\n");
    const Ran py = shell("python3 " + quoted(script) + " " + quoted(csv), scratch);
    ASSERT_EQ(py.status, 0) << py.err;
    std::vector<std::string> want = {"Archiv\tLaufwerk\tPfad\tArt\tGröße\tGeändert"};
    const std::string root = first.str() + "/";
    // A folder's size column is expected empty, whereas an empty file shows 0; the bytes given for
    // folders are not used.
    const struct {
        const char* path;
        bool folder;
        std::uint64_t bytes;
    } entries[] = {
        {"Bilder", true, 0},
        {"Bilder/\"Zitat\".txt", false, 0},
        {"Bilder/strand, sonne.jpg", false, 1500},
        {"leer", true, 0},
        {"leer/ä ö ü.bin", false, 5ull << 30},
        {"ohne", true, 0},
    };
    for (const auto& e : entries) {
        const fs::path p = first.path() / fs::u8path(e.path);
        struct stat st;
        ASSERT_EQ(::lstat(p.c_str(), &st), 0) << e.path;
        const std::int64_t secs = st.st_mtim.tv_sec;
        want.push_back("Platte\t/:\t" + root + e.path + "\t" + (e.folder ? "Ordner" : "Datei") +
                       "\t" + (e.folder ? "" : std::to_string(e.bytes)) + "\t" +
                       germanDateTime(secs));
    }
    std::vector<std::string> got;
    // print ends each row with a newline, so find succeeds for every row.
    for (std::size_t s = 0, n; s < py.out.size(); s = n + 1) {
        n = py.out.find('\n', s);
        got.push_back(py.out.substr(s, n - s));
    }
    // Folders before their entries as the catalogue lists them; compare as sets of rows.
    std::sort(want.begin() + 1, want.end());
    // Sorting starts after the header, which must stay first in both lists.
    std::sort(got.begin() + 1, got.end());
    EXPECT_EQ(got, want);

    // Without --ja an existing target is refused and keeps its bytes.
    const Ran again = cli({"export", "Platte", csv});
    EXPECT_EQ(again.status, 2);
    EXPECT_EQ(readFile(csv), bytes);
    const Ran replaced = cli({"export", "--ja", "--format", "efu", "Andere", "Platte", csv});
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    const std::string efu = readFile(csv);
    EXPECT_EQ(efu.rfind("Filename,Size,Date Modified,Date Created,Attributes\r\n", 0), 0u);
    EXPECT_NE(efu.find("\"" + root + "Bilder/strand, sonne.jpg\",1500,"), std::string::npos);
    // The two commas in a row are the folder's empty size.
    EXPECT_NE(efu.find(root + "ohne,,"), std::string::npos);
    // No temporary file is left beside the target.
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(scratch.path()))
        files += e.path().filename().string().find(".tmp") != std::string::npos;
    EXPECT_EQ(files, 0u);
    const Ran unknown = cli({"export", "Gibtsnicht", csv});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("Gibtsnicht"), std::string::npos);
}

}  // namespace
}  // namespace sorvinex
