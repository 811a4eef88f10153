/*
 * Checks how catalogue files are found in a folder and how a row's date, tooltip and entry count
 * are formed. The listing tests put real files in a temporary folder and compare what
 * findCatalogueFiles returns, while the text tests feed fixed values to formatting calls. The
 * tests share no objects, but the date test changes the time zone of the whole process and has to
 * put it back.
 */
#include "core/catalogue/catalogue_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "core/catalogue/medium_line.h"
#include "core/util/text.h"
#include "support/env_var.h"
#include "support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace sorvinex {
namespace {

using test::TempDir;

TEST(CatalogueList, EachRowKeepsItsRealFileAndKind) {
    TempDir dir;
    dir.write("x.SORVX", "");
    std::filesystem::create_directory(dir.path() / "y.sorvx");
    auto found = findCatalogueFiles(dir.str());
    // Sorting by name keeps the indexes below independent of the order in which the directory is
    // read.
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(std::filesystem::path(found[0].path), dir.path() / "x.SORVX");
    EXPECT_TRUE(found[0].regularFile);
    EXPECT_EQ(std::filesystem::path(found[1].path), dir.path() / "y.sorvx");
    // A folder with the extension is listed too; regularFile is what tells callers that it is no
    // catalogue.
    EXPECT_FALSE(found[1].regularFile);
    for (const auto& e : found)
        EXPECT_TRUE(e.modified.has_value()) << e.name;
}

#ifdef _WIN32
// NTFS takes a name with an unpaired surrogate: the list shows it (as WTF-8) instead of
// ending the program.
TEST(CatalogueList, NameWithAnUnpairedSurrogateIsListed) {
    TempDir dir;
    const std::wstring name = std::wstring{L'a', 0xD800} + L".sorvx";
    const HANDLE h = CreateFileW((dir.path().wstring() + L"\\" + name).c_str(), GENERIC_WRITE, 0,
                                 nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        GTEST_SKIP() << "this file system takes no such name";
    CloseHandle(h);
    dir.write("b.sorvx", "");
    std::vector<std::string> names;
    for (const auto& e : findCatalogueFiles(dir.str()))
        names.push_back(e.name);
    std::sort(names.begin(), names.end());
    // U+D800 encoded as if it were a normal code point gives the bytes ED A0 80. The names come
    // without ".sorvx".
    EXPECT_EQ(names, (std::vector<std::string>{"a\xed\xa0\x80", "b"}));
}
#endif

TEST(CatalogueList, MissingOrEmptyFolderGivesNothing) {
    TempDir dir;
    EXPECT_TRUE(findCatalogueFiles(dir.str()).empty());
    EXPECT_TRUE(findCatalogueFiles(dir.file("missing")).empty());
    dir.write("file.sorvx", "");
    // Here the parent of the path is a regular file, so reading it fails in another way than for a
    // missing folder.
    EXPECT_TRUE(findCatalogueFiles(dir.file("file.sorvx/inner")).empty());
}

#ifndef _WIN32
TEST(CatalogueList, DateTextHasTwoSecondStepsAndDropsMidnight) {
    std::string texts[3];
    {
        test::EnvVar tz("TZ", "UTC0");
        tzset();
        // 2026-03-07 14:05:33 UTC, 00:00:01 UTC and 00:00:02 UTC
        const std::time_t times[] = {1772892333, 1772841601, 1772841602};
        for (int i = 0; i < 3; ++i)
            texts[i] = catalogueDateText(times[i]);
    }
    // The block has ended the override of TZ; tzset() makes the C library read the variable again
    // for later tests.
    tzset();
    // Odd seconds go down to the even one: 33 becomes 32. 00:00:01 becomes 00:00:00 and loses its
    // time, 00:00:02 keeps it.
    EXPECT_EQ(texts[0], "07.03.2026 14:05:32");
    EXPECT_EQ(texts[1], "07.03.2026");
    EXPECT_EQ(texts[2], "07.03.2026 00:00:02");
}
#endif

TEST(CatalogueRowTip, LeavesOutWhatIsUnknown) {
    MediumInfo full;
    full.files = 1234;
    // 1288490189 / 1024^3 is just over 1.2, shown as "1,2 GB"; 64000000000 gives 59.6 in the same
    // way.
    full.bytes = 1288490189;
    full.size = 64000000000;
    full.free = 12000000000;
    full.read = "2024-03-05T13:07:00Z";
    const std::string read = germanDateTime(parseUtcTime(full.read).value());
    MediumInfo freeOnly;
    freeOnly.free = 2048;
    // A time that cannot be parsed drops its line from the tip.
    freeOnly.read = "kaputt";
    MediumInfo filesOnly;
    // Zero files is a known value and is shown, unlike an unset one.
    filesOnly.files = 0;
    const struct {
        std::optional<std::uint64_t> entries;
        const MediumInfo* medium;
        std::string tip;
    } cases[] = {
        {1500, &full,
         "Einträge: 1.500|Dateien: 1.234, zusammen 1,2 GB|Datenträger: 59,6 GB, davon frei: "
         "11,2 GB|Zuletzt eingelesen: " +
             read},
        {std::nullopt, &full,
         "Dateien: 1.234, zusammen 1,2 GB|Datenträger: 59,6 GB, davon frei: 11,2 GB|Zuletzt "
         "eingelesen: " +
             read},
        {7, &freeOnly, "Einträge: 7|Frei auf dem Datenträger: 2,0 KB"},
        {7, &filesOnly, "Einträge: 7|Dateien: 0"},
        {7, nullptr, "Einträge: 7"},
        {std::nullopt, nullptr, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(catalogueRowTip(c.entries, c.medium, "|"), c.tip);
}

TEST(CatalogueRowTip, EntriesAreTheFolderAndFileLinesOnly) {
    TempDir dir;
    const std::string path =
        dir.write("a.sorvx",
                  "[Drive] E: X\r\n[Root] E:\\\r\n[K] [D] kein Eintrag\r\n\r\n[V] A\r\n[I] - -\r\n"
                  "[D] A\\b\r\n[I] 5 -\r\n[D] c\n[d] klein\r\n[Medium] files=2\r\n");
    // Counted are "[V] A", "[D] A\b" and "[D] c", the last one ending in a bare line feed. The
    // "[D]" inside the comment and the lower-case "[d]" do not count.
    EXPECT_EQ(countCatalogueEntries(path), 3u);
    EXPECT_EQ(countCatalogueEntries(dir.file("fehlt.sorvx")), std::nullopt);
}

}  // namespace
}  // namespace sorvinex
