// Every place that lists the catalogues of a folder, against the one table of what a
// catalogue is.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/backup/backup_container.h"
#include "core/browser/browser_tree.h"
#include "core/catalogue/catalogue_list.h"
#include "core/search/catalogue_search.h"
#include "core/search/hit_list.h"
#include "core/util/fs_path.h"
#include "support/catalogue_kinds.h"
#include "support/temp_dir.h"

namespace sorvinex {
namespace {

namespace fs = std::filesystem;
using test::BackedUp;
using test::CatalogueKindCase;
using test::Searched;
using test::TempDir;

// GoogleTest builds a new fixture for every pairing of test and table row, so no test sees files
// left by another.
class CatalogueKinds : public ::testing::TestWithParam<CatalogueKindCase> {
protected:
    TempDir folder;
    // Receives the backup, which keeps the output out of the folder being read. The set-up helper
    // gets it as well.
    TempDir elsewhere;

    void SetUp() override { test::makeCatalogueKind(GetParam(), folder, elsewhere); }

    // Reduces the case's name to its last path component, the form the backup tests expect in the
    // report and in the entry header. Search compares the full path instead.
    std::string fileName() const {
        return test::utf8Text(test::utf8Path(GetParam().name).filename());
    }
};

TEST_P(CatalogueKinds, CatalogueList) {
    const CatalogueKindCase& c = GetParam();
    std::vector<std::string> rows;
    for (const CatalogueFileEntry& e : findCatalogueFiles(folder.str()))
        rows.push_back(e.name);
    // A null row means the list must leave the entry out; testing it first also avoids building a
    // string from null.
    EXPECT_EQ(rows, c.row ? std::vector<std::string>{c.row} : std::vector<std::string>{});
}

TEST_P(CatalogueKinds, Search) {
    const CatalogueKindCase& c = GetParam();
    const std::vector<std::string> paths = enumerateCatalogues(folder.str());
    if (c.searched == Searched::No) {
        // The streamed message is evaluated only on failure, so front() is never called on an
        // empty vector.
        EXPECT_TRUE(paths.empty()) << paths.front();
        return;
    }
    // Fatal on mismatch, since the counts below assume exactly one path.
    ASSERT_EQ(paths, std::vector<std::string>{folder.file(c.name)});
    const std::atomic<bool> off{false};
    HitList hits;
    const SearchSummary s =
        searchCatalogues(paths, SearchQuery("treffer", false), {off, off}, hits);
    // A catalogue that is listed but not read must still be counted: searched 0, skipped 1, no
    // hits.
    const bool read = c.searched == Searched::Read;
    EXPECT_EQ(s.searched, read ? 1u : 0u);
    EXPECT_EQ(s.skipped, read ? 0u : 1u);
    EXPECT_EQ(hits.toStrings(),
              read ? std::vector<std::string>{"[\"E:\"] treffer.txt"} : std::vector<std::string>{});
}

TEST_P(CatalogueKinds, BrowserTree) {
    const CatalogueKindCase& c = GetParam();
    BrowserTree t;
    t.loadFolder(folder.str());
    std::vector<std::string> catalogues;
    for (const std::uint32_t n : t.topLevel())
        catalogues.emplace_back(t.text(n));
    // A table row with inTree set needs a non-null row, because the string is built from it
    // unchecked.
    EXPECT_EQ(catalogues, c.inTree ? std::vector<std::string>{c.row} : std::vector<std::string>{});
}

TEST_P(CatalogueKinds, BackupWriter) {
    const CatalogueKindCase& c = GetParam();
    const BackupReport r = writeCombinedBackup(folder.str(), elsewhere.file("b.svbak"));
    EXPECT_EQ(r.ok, c.backedUp != BackedUp::Refused) << r.problem;
    const std::vector<std::string> none;
    const std::vector<std::string> one{fileName()};
    // A refused case expects both lists to be empty, as well as ok being false.
    EXPECT_EQ(r.written, c.backedUp == BackedUp::Stored ? one : none);
    EXPECT_EQ(r.notRegular, c.backedUp == BackedUp::LeftOut ? one : none);
    // A left-out entry still gives a successful backup, but one of zero bytes. A stored one is its
    // header, carrying name and byte length, followed directly by the text.
    if (r.ok) {
        const std::string stored =
            c.backedUp == BackedUp::Stored
                ? encodeEntryHeader(fileName(),
                                    static_cast<std::int64_t>(std::strlen(test::kKindCatalogue))) +
                      test::kKindCatalogue
                : "";
        EXPECT_EQ(elsewhere.read("b.svbak"), stored);
    }
}

// Labels become part of the test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Entries, CatalogueKinds, ::testing::ValuesIn(test::catalogueKindTable()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace sorvinex
