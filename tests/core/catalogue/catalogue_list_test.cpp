/*
 * Runs findCatalogueFiles on real temporary folders and compares the rows it returns: the path as
 * spelled on disk, the name without its extension, and whether the entry is a regular file. A
 * folder that is empty, missing or no folder at all must give no rows. The last test, left out on
 * Windows, fixes the time zone and checks the text catalogueDateText makes of a time.
 */
#include "core/catalogue/catalogue_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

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
    // A directory listing comes in no fixed order, so the rows are sorted before they are indexed.
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(std::filesystem::path(found[0].path), dir.path() / "x.SORVX");
    EXPECT_TRUE(found[0].regularFile);
    EXPECT_EQ(std::filesystem::path(found[1].path), dir.path() / "y.sorvx");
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
    // Share mode 0 refuses other opens of the file while this handle lives, so it is closed before
    // the listing.
    CloseHandle(h);
    dir.write("b.sorvx", "");
    std::vector<std::string> names;
    for (const auto& e : findCatalogueFiles(dir.str()))
        names.push_back(e.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a\xed\xa0\x80", "b"}));
}
#endif

TEST(CatalogueList, MissingOrEmptyFolderGivesNothing) {
    TempDir dir;
    EXPECT_TRUE(findCatalogueFiles(dir.str()).empty());
    EXPECT_TRUE(findCatalogueFiles(dir.file("missing")).empty());
    dir.write("file.sorvx", "");
    // This path runs through a regular file, which the system reports as a different error from a
    // missing name.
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
    // The scope of tz has ended, so the C library reads TZ again and the zone set above does not
    // linger.
    tzset();
    EXPECT_EQ(texts[0], "07.03.2026 14:05:32");
    // One second past midnight steps down to 00:00:00, and a midnight time prints the date alone.
    EXPECT_EQ(texts[1], "07.03.2026");
    EXPECT_EQ(texts[2], "07.03.2026 00:00:02");
}
#endif

}  // namespace
}  // namespace sorvinex
