// Reading every entry with its details, CSV fields, and what a cancelled duplicate search or
// export leaves behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/catalogue/catalogue_entries.h"
#include "core/catalogue/catalogue_export.h"
#include "core/catalogue/duplicates.h"
#include "support/temp_dir.h"

namespace sorvinex {
namespace {

using test::TempDir;

// Each pair is a raw value and the field it must become. Comma, double quote, CR, LF and a blank
// at either end force quotes, and a quote inside is doubled. An inner blank or an umlaut alone
// forces none, so "ä ö.txt" stays bare, and so does the empty value.
TEST(CatalogueReport, CsvFieldsAreQuotedWhereASpreadsheetNeedsIt) {
    const struct {
        const char* value;
        const char* field;
    } cases[] = {
        {"", ""},
        {"plain.txt", "plain.txt"},
        {"ä ö.txt", "ä ö.txt"},
        {"a,b", "\"a,b\""},
        {"sagt \"hallo\"", "\"sagt \"\"hallo\"\"\""},
        {"zwei\nZeilen", "\"zwei\nZeilen\""},
        {"cr\rhier", "\"cr\rhier\""},
        {" vorn", "\" vorn\""},
        {"hinten ", "\"hinten \""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(csvField(c.value), c.field) << c.value;
    // A Windows file time counts steps of 100 ns from 1601, so Unix time 0 gives the bare offset
    // and each second adds 10,000,000: 1709647620 s add 17096476200000000.
    EXPECT_EQ(windowsFileTime(0), 116444736000000000u);
    EXPECT_EQ(windowsFileTime(1709647620), 116444736000000000u + 17096476200000000u);
}

TEST(CatalogueReport, EntriesCarryTheDetailLineRightAfterThem) {
    TempDir dir;
    // The text mixes the cases on purpose: a folder with a date but no size, a file with a size
    // but no date, a file whose detail line is cut off by an empty line, and a second drive whose
    // header must replace the first for the entries after it.
    const std::string path =
        dir.write("a.sorvx",
                  "[Drive] E: EINS\r\n[Root] E:\\\r\n\r\n[V] A\r\n[I] - 2020-01-01T00:00:00Z\r\n"
                  "[D] A\\b.txt\r\n[I] 5 -\r\n[D] c.txt\r\n\r\n[I] 9 -\r\n[Drive] F: ZWEI\r\n"
                  "[Root] F:\\x\\\r\n[D] d.txt\r\n[I] 7 2021-01-01T00:00:00Z");
    struct Seen {
        std::string drive, root, path;
        bool folder;
        EntryDetails details;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    ASSERT_TRUE(readCatalogueEntries(path, [&](const CatalogueEntryView& e) {
        // The view's texts are copied into strings because they are compared after the read has
        // ended.
        seen.push_back({std::string(e.drive), std::string(e.root), std::string(e.relativePath),
                        e.folder, e.details});
        return true;
    }));
    const std::vector<Seen> want = {
        {"E: EINS", "E:\\", "A", true, {std::nullopt, 1577836800}},
        {"E: EINS", "E:\\", "A\\b.txt", false, {5, std::nullopt}},
        {"E: EINS", "E:\\", "c.txt", false, {}},  // the "[I] " line after an empty line is none
        {"F: ZWEI", "F:\\x\\", "d.txt", false, {7, 1609459200}},
    };
    EXPECT_EQ(seen, want);

    // The callback returns false on its second call, so two of the four entries are seen. Such a
    // stop still counts as a successful read; a file that cannot be opened does not.
    std::size_t calls = 0;
    EXPECT_TRUE(readCatalogueEntries(path, [&](const CatalogueEntryView&) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2u);
    EXPECT_FALSE(readCatalogueEntries(dir.file("fehlt.sorvx"), [](const auto&) { return true; }));
}

TEST(CatalogueReport, ACancelledExportLeavesTheOldFileAndNoTemporary) {
    TempDir dir;
    // The catalogues must be long enough for progress to be reported at least twice, since the
    // cancel below comes with the second report.
    std::string text = "[Drive] E: X\r\n[Root] E:\\\r\n\r\n";
    for (int i = 0; i < 60000; ++i)
        text += "[D] datei_" + std::to_string(i) + ".txt\r\n[I] 1000 -\r\n";
    const std::vector<NamedCatalogue> cats = {{"A", dir.write("a.sorvx", text)},
                                              {"B", dir.write("b.sorvx", text)}};
    const std::string target = dir.write("out.csv", "alt");
    int calls = 0;
    const ExportReport r =
        exportCatalogues(cats, target, ExportFormat::Csv, [&](int) { return ++calls < 2; });
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(dir.read("out.csv"), "alt");
    // Three regular files are a.sorvx, b.sorvx and out.csv; a fourth would be a temporary left by
    // the export.
    std::size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        files += e.is_regular_file();
    EXPECT_EQ(files, 3u);

    // Every file is the same size and name in both: one group each, and a cancel returns none.
    int permille = -1;
    // Starting at -1 lets a first report of 0 pass. After that progress may stand still but not go
    // back, and it must end at 1000.
    const DuplicateReport all = findDuplicates(cats, 0, [&](int p) {
        EXPECT_GE(p, permille);
        permille = p;
        return true;
    });
    EXPECT_EQ(all.groups.size(), 60000u);
    EXPECT_EQ(permille, 1000);
    EXPECT_EQ(all.groups.front().count, 2u);
    // The counter is shared with the export above, so it has to start again at 0 for the second
    // report to be the one that cancels.
    calls = 0;
    const DuplicateReport stopped = findDuplicates(cats, 0, [&](int) { return ++calls < 2; });
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_TRUE(stopped.groups.empty());
}

}  // namespace
}  // namespace sorvinex
