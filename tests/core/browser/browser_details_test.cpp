// Sizes and dates in the browser's tree: what the "[I] " lines give each node, the totals of
// folders and catalogues, the medium's space, and the orders by size and date.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/browser/browser_tree.h"
#include "core/catalogue/medium_line.h"

namespace sorvinex {
namespace {

constexpr std::uint64_t kUnknown = BrowserTree::kUnknownBytes;
constexpr std::int64_t kNoTime = BrowserTree::kUnknownTime;

// The only node with text `text` below the catalogue node named `catalogue`.
std::uint32_t find(const BrowserTree& t, std::string_view catalogue, std::string_view text) {
    std::uint32_t found = BrowserTree::kNone;
    for (std::uint32_t n = 0; n < t.size(); ++n) {
        if (t.text(n) != text)
            continue;
        std::uint32_t top = n;
        while (t.node(top).parent != BrowserTree::kNone)
            top = t.node(top).parent;
        if (t.text(top) == catalogue) {
            EXPECT_EQ(found, BrowserTree::kNone) << "twice: " << text;
            found = n;
        }
    }
    EXPECT_NE(found, BrowserTree::kNone) << text;
    return found;
}

std::int64_t at(std::string_view utc) {
    return parseUtcTime(utc).value();
}

const char* const kNamesOnly =
    "[Drive] E: ALT\r\n[Root] E:\\\r\n\r\n[V] A\r\n[D] A\\x.txt\r\n[D] z.dat\r\n";

const char* const kWithDetails =
    "[Drive] E: DISK\r\n[Root] E:\\Sammlung\\\r\n[K] Kommentar\r\n\r\n"
    "[V] A\r\n[I] - 2024-03-05T13:07:00Z\r\n"
    "[D] A\\x.txt\r\n[I] 100 2024-01-01T00:00:00Z\r\n"
    "[V] A\\B\r\n[I] - 2023-01-01T00:00:00Z\r\n"
    "[D] A\\B\\y.bin\r\n[I] 5000000000 2022-06-01T10:00:00Z\r\n"
    "[V] E\r\n[I] - -\r\n"
    "[D] z.dat\r\n[I] 7 -\r\n[I] 99 2020-01-01T00:00:00Z\r\n"
    "[D] ohne.txt\r\n"
    "[Medium] fs=ext4 size=64000000000 free=12000000000 files=3 bytes=5000000107\r\n";

TEST(BrowserDetails, FilesCarryTheirLineFoldersAndCataloguesTheTotalBelow) {
    BrowserTree t;
    // Names-only catalogues before and after the detailed one stay without values.
    t.addCatalogueText(kNamesOnly, "alt1");
    t.addCatalogueText(kWithDetails, "neu");
    t.addCatalogueText(kNamesOnly, "alt2");
    t.finish();

    const struct {
        const char* text;
        std::uint64_t bytes;
        std::int64_t modified;
    } cases[] = {
        {"neu", 5000000107, kNoTime},
        {"E: DISK", kUnknown, kNoTime},  // entries hang below the catalogue, not its root
        {"E:\\Sammlung\\", kUnknown, kNoTime},
        {"Kommentar", kUnknown, kNoTime},
        {"A", 5000000100, at("2024-03-05T13:07:00Z")},
        {"x.txt", 100, at("2024-01-01T00:00:00Z")},
        {"B", 5000000000, at("2023-01-01T00:00:00Z")},
        {"y.bin", 5000000000, at("2022-06-01T10:00:00Z")},
        {"E", 0, kNoTime},      // an empty folder of a catalogue with sizes holds 0 bytes
        {"z.dat", 7, kNoTime},  // only the "[I] " line right after an entry belongs to it
        {"ohne.txt", kUnknown, kNoTime},
    };
    for (const auto& c : cases) {
        const std::uint32_t n = find(t, "neu", c.text);
        EXPECT_EQ(t.bytes(n), c.bytes) << c.text;
        EXPECT_EQ(t.modified(n), c.modified) << c.text;
    }
    for (const char* old : {"alt1", "alt2"})
        for (const char* text : {old, "E: ALT", "A", "x.txt", "z.dat"}) {
            const std::uint32_t n = find(t, old, text);
            EXPECT_EQ(t.bytes(n), kUnknown) << old << ' ' << text;
            EXPECT_EQ(t.modified(n), kNoTime) << old << ' ' << text;
        }

    ASSERT_EQ(t.catalogues().size(), 3u);
    for (const BrowserTree::Catalogue& c : t.catalogues()) {
        const bool detailed = t.text(c.node) == "neu";
        EXPECT_EQ(c.details, detailed);
        EXPECT_EQ(c.mediumSize,
                  detailed ? std::optional<std::uint64_t>(64000000000) : std::nullopt);
        EXPECT_EQ(c.mediumFree,
                  detailed ? std::optional<std::uint64_t>(12000000000) : std::nullopt);
    }
}

TEST(BrowserDetails, NamesOnlyTreesKeepNoDetailArrays) {
    BrowserTree a, b;
    a.addCatalogueText(kNamesOnly, "alt");
    a.finish();
    b.addCatalogueText(kNamesOnly, "alt");
    b.addCatalogueText(kWithDetails, "neu");
    b.finish();
    // Two values per node are all the detail costs, and only when there is detail.
    const std::size_t perNode = sizeof(std::uint64_t) + sizeof(std::int64_t);
    EXPECT_LT(a.memoryBytes(), a.size() * (sizeof(BrowserTree::Node) + 8) + 200);
    EXPECT_LE(b.memoryBytes() - b.size() * perNode,
              b.size() * (sizeof(BrowserTree::Node) + 16) + 400);
}

// Every row leads to the node that says it is at that row.
void expectRowsConsistent(const BrowserTree& t) {
    for (std::uint32_t p = 0; p < t.size(); ++p)
        for (std::uint32_t r = 0; r < t.node(p).childCount; ++r) {
            const std::uint32_t c = t.child(p, r);
            EXPECT_EQ(t.node(c).parent, p);
            EXPECT_EQ(t.row(c), r);
        }
    for (std::uint32_t r = 0; r < t.topLevel().size(); ++r)
        EXPECT_EQ(t.row(t.topLevel()[r]), r);
}

std::vector<std::string> childrenOf(const BrowserTree& t, std::uint32_t p) {
    std::vector<std::string> out;
    for (std::uint32_t r = 0; r < t.node(p).childCount; ++r)
        out.emplace_back(t.text(t.child(p, r)));
    return out;
}
std::vector<std::string> topOf(const BrowserTree& t) {
    std::vector<std::string> out;
    for (std::uint32_t n : t.topLevel())
        out.emplace_back(t.text(n));
    return out;
}

TEST(BrowserDetails, EveryLevelSortsBySizeOrDateWithUnknownLastAndTheTreeOrderComesBack) {
    BrowserTree t;
    t.addCatalogueText(
        "[Drive] E: X\r\n[Root] E:\\\r\n\r\n"
        "[V] Ordner\r\n[I] - 2021-01-01T00:00:00Z\r\n"
        "[D] Ordner\\gross\r\n[I] 25 2001-01-01T00:00:00Z\r\n"
        "[D] a\r\n[I] 30 2003-01-01T00:00:00Z\r\n"
        "[D] b\r\n[I] 10 -\r\n"
        "[D] c\r\n"
        "[D] d\r\n[I] 10 2002-01-01T00:00:00Z\r\n",
        "mittel");
    t.addCatalogueText("[Drive] E: Y\r\n[Root] E:\\\r\n\r\n[D] eins\r\n[I] 1000 -\r\n", "gross");
    t.addCatalogueText("[Drive] E: Z\r\n[Root] E:\\\r\n\r\n[D] eins\r\n", "ohne");
    t.finish();
    const std::uint32_t root = find(t, "mittel", "mittel");
    using V = std::vector<std::string>;
    const V treeOrder{"E: X", "Ordner", "a", "b", "c", "d"};
    EXPECT_EQ(childrenOf(t, root), treeOrder);

    const struct {
        BrowserOrder order;
        bool descending;
        V children, top;
    } cases[] = {
        // Equal sizes (b, d) keep the tree's order in both directions.
        {BrowserOrder::Size,
         false,
         {"b", "d", "Ordner", "a", "E: X", "c"},
         {"mittel", "gross", "ohne"}},
        {BrowserOrder::Size,
         true,
         {"a", "Ordner", "b", "d", "E: X", "c"},
         {"gross", "mittel", "ohne"}},
        {BrowserOrder::Modified,
         false,
         {"d", "a", "Ordner", "E: X", "b", "c"},
         {"gross", "mittel", "ohne"}},
        {BrowserOrder::Modified,
         true,
         {"Ordner", "a", "d", "E: X", "b", "c"},
         {"gross", "mittel", "ohne"}},
        {BrowserOrder::Tree, false, treeOrder, {"gross", "mittel", "ohne"}},
    };
    for (const auto& c : cases) {
        t.sortBy(c.order, c.descending);
        EXPECT_EQ(t.order(), c.order);
        EXPECT_EQ(childrenOf(t, root), c.children) << static_cast<int>(c.order) << c.descending;
        EXPECT_EQ(topOf(t), c.top) << static_cast<int>(c.order) << c.descending;
        expectRowsConsistent(t);
        // Sorting twice in a row starts from the tree's order, not from the last order.
        t.sortBy(c.order, c.descending);
        EXPECT_EQ(childrenOf(t, root), c.children);
    }
}

}  // namespace
}  // namespace sorvinex
