// The browser's size and date columns over a catalogue read in from a real tree: the cells
// equal what the system says of every entry, folders and catalogues show their totals,
// catalogues without sizes show empty cells, and a click on a header sorts every level.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <QHeaderView>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "core/catalogue/folder_walk.h"
#include "core/catalogue/medium_line.h"
#include "core/config/options_store.h"
#include "core/util/text.h"
#include "support/quiet_walk.h"
#include "support/sandbox.h"
#include "ui/browser/browser_tree_model.h"
#include "ui/browser/browser_window.h"
#include "ui/kit/qt_text.h"

namespace sorvinex {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

using Quiet = test::QuietWalk;

// Sets access and modification time alike. A failed ASSERT here leaves only this helper, not its
// caller; when SetUp calls it, the fatal failure still keeps googletest from running the test
// body.
void setTime(const std::string& path, std::int64_t seconds) {
    const timespec t[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), t, AT_SYMLINK_NOFOLLOW), 0) << path;
}

struct StatOf {
    // A file's own length, or for a folder the sum that statTree() adds up, not the size lstat
    // gives for the directory itself.
    std::uint64_t bytes = 0;  // a folder: all files below it
    // Whole seconds since the epoch; the nanoseconds are dropped. A folder has its own time here,
    // not the newest time found below it.
    std::int64_t modified = 0;
};

class BrowserColumnsTest : public test::SandboxTest {
protected:
    // The catalogues lie outside the medium. Written into it, they would turn up as entries in the
    // tree being read in and would change the folder times set by SetUp.
    TempDir catalogueDir, medium;

    // The constructor runs before SetUp, which copies this path into the option.
    BrowserColumnsTest() { catalogues = catalogueDir.str(); }

    void SetUp() override {
        OptPfadDatenbank = catalogues;
        // Sizes that show as bytes, KB, MB and GB (sparse), times years apart.
        const struct {
            const char* path;
            std::uint64_t bytes;
            std::int64_t time;
        } files[] = {
            {"Bilder/a.jpg", 1500, 1556706000},
            {"Bilder/Urlaub/b.png", 3 * 1024 * 1024 + 77, 1262304000},
            {"Bilder/Urlaub/c.raw", 5ull << 30, 1700000000},
            {"notiz.txt", 10, 946684800},
            {"zahlen, quartal.csv", 0, 1709647620},
        };
        // The time is set after the size because changing a file's length also changes its
        // modification time.
        for (const auto& f : files) {
            const std::string p = medium.write(f.path, "");
            fs::resize_file(p, f.bytes);
            setTime(p, f.time);
        }
        fs::create_directories(medium.path() / "leer");
        // Folder times come after everything is created: adding an entry to a folder updates that
        // folder's modification time. Setting a child's time does not touch the parent, so these
        // three calls can stand in any order.
        setTime(medium.file("leer"), 1000000000);
        setTime(medium.file("Bilder/Urlaub"), 1100000000);
        setTime(medium.file("Bilder"), 1200000000);

        // The same medium is read in twice, once with details and once without, so both catalogues
        // hold the same entries and differ in what their cells can show. The first element spells
        // out std::pair because the loop takes its element type from it.
        for (const auto& [name, details] : {std::pair{"Platte", true}, {"Namen", false}}) {
            Quiet quiet;
            WalkRequest request{medium.str() + "/", catalogueDir.file(std::string(name) + ".sorvx"),
                                std::nullopt};
            request.details = details;
            WalkProbe probe;
            // Fixed figures in place of those of the disk the test runs on, so the tooltip checks
            // have known numbers.
            probe.mediumOf = [](const std::string&) {
                MediumInfo m;
                m.size = 64000000000;
                m.free = 12000000000;
                return m;
            };
            ASSERT_EQ(writeCatalogue(request, quiet, probe).result, WalkResult::Complete) << name;
        }
    }

    // What `stat` says of every entry below the medium, by its path there.
    std::map<std::string, StatOf> statTree() const {
        std::map<std::string, StatOf> out;
        for (const auto& e : fs::recursive_directory_iterator(medium.path())) {
            struct stat st;
            EXPECT_EQ(::lstat(e.path().c_str(), &st), 0);
            const std::string rel = fs::relative(e.path(), medium.path()).generic_string();
            out[rel].modified = st.st_mtim.tv_sec;
            // Only regular files count towards the totals; a directory's own st_size would spoil
            // the sums.
            if (S_ISREG(st.st_mode)) {
                out[rel].bytes = static_cast<std::uint64_t>(st.st_size);
                // Adds the file to each folder above it. c.raw adds its 5368709120 bytes to
                // Bilder/Urlaub and then to Bilder. The path is relative, so the climb ends at the
                // empty path and the medium itself gets no entry. The order of the walk does not
                // matter: a folder not yet visited is created with zero, and its time is filled in
                // separately.
                for (fs::path up = fs::path(rel).parent_path(); !up.empty(); up = up.parent_path())
                    out[up.generic_string()].bytes += static_cast<std::uint64_t>(st.st_size);
            }
        }
        return out;
    }

    std::unique_ptr<TfrmArchivBrowser> open() {
        auto b = std::make_unique<TfrmArchivBrowser>(nullptr, programDir.file("data"));
        b->show();
        return b;
    }
    // Looks a catalogue up by name because sorting moves the rows. If there is none, the test is
    // marked as failed and an invalid index comes back, while the caller runs on.
    static QModelIndex top(const BrowserTreeModel& m, const char* name) {
        for (int r = 0; r < m.rowCount(); ++r)
            if (m.index(r, 0).data().toString() == toQ(name))
                return m.index(r, 0);
        ADD_FAILURE() << name;
        return {};
    }
    static QString cell(const QModelIndex& i, int column) {
        return i.siblingAtColumn(column).data().toString();
    }
    // The names of a node's children in the rows the view shows.
    static std::vector<std::string> rows(const BrowserTreeModel& m, const QModelIndex& parent) {
        std::vector<std::string> out;
        for (int r = 0; r < m.rowCount(parent); ++r)
            out.push_back(fromQ(m.index(r, 0, parent).data().toString()));
        return out;
    }
    static void clickHeader(QTreeView* view, int section) {
        QHeaderView* h = view->header();
        // The middle of the section, away from the edges where a press would start resizing a
        // column. The coordinates are those of the header's viewport, which is also the widget
        // that gets the click.
        const QPoint at(h->sectionViewportPosition(section) + h->sectionSize(section) / 2,
                        h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
    }
};

// Walks the model below `parent`, with the entries' paths on the medium.
void eachEntry(const BrowserTreeModel& m, const QModelIndex& parent, const std::string& path,
               const std::function<void(const QModelIndex&, const std::string&)>& f) {
    for (int r = 0; r < m.rowCount(parent); ++r) {
        const QModelIndex i = m.index(r, 0, parent);
        // Other kinds of node are skipped together with all that lies below them, since the
        // recursion comes after this check.
        const BrowserNodeKind kind = m.tree().node(m.nodeOf(i)).kind;
        if (kind != BrowserNodeKind::Folder && kind != BrowserNodeKind::File)
            continue;
        // Builds the same form of path as statTree(): "Bilder" at the first level, then
        // "Bilder/Urlaub", with no leading slash.
        const std::string p = (path.empty() ? "" : path + "/") + fromQ(i.data().toString());
        f(i, p);
        eachEntry(m, i, p, f);
    }
}

TEST_F(BrowserColumnsTest, CellsEqualWhatTheSystemSaysAndNamesOnlyCataloguesStayEmpty) {
    auto b = open();
    const BrowserTreeModel& m = *b->model();
    EXPECT_FALSE(b->TreeView->isHeaderHidden());
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), toQ("Größe"));
    EXPECT_EQ(m.headerData(2, Qt::Horizontal).toString(), toQ("Geändert"));
    // Masked because the value may also carry a vertical alignment.
    EXPECT_EQ(m.headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() &
                  Qt::AlignRight,
              Qt::AlignRight);

    const std::map<std::string, StatOf> want = statTree();
    std::size_t seen = 0;
    const QModelIndex platte = top(m, "Platte");
    eachEntry(m, platte, "", [&](const QModelIndex& i, const std::string& path) {
        // Leaves only the lambda for this entry, before at() would throw for an unknown path.
        ASSERT_TRUE(want.count(path)) << path;
        ++seen;
        EXPECT_EQ(cell(i, 1), toQ(germanSize(want.at(path).bytes))) << path;
        EXPECT_EQ(cell(i, 2), toQ(germanDateTime(want.at(path).modified))) << path;
        EXPECT_EQ(i.siblingAtColumn(1).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
                      Qt::AlignRight,
                  Qt::AlignRight);
    });
    // Together with the lookup above, this shows that no entry is missing. Without the count, a
    // model with no rows would pass.
    EXPECT_EQ(seen, want.size());
    // Spot checks of the German forms themselves.
    EXPECT_EQ(cell(platte, 1), toQ("5,0 GB"));
    // Only paths without a slash are added, because a folder's figure already holds everything
    // below it: 5371856425 for Bilder and 10 for notiz.txt, the rest being zero.
    std::uint64_t total = 0;
    for (const auto& [path, s] : want)
        if (path.find('/') == std::string::npos)
            total += s.bytes;
    EXPECT_EQ(cell(platte, 1), toQ(germanSize(total)));
    EXPECT_EQ(cell(platte, 2), QString());

    const MediumInfo mi = readMediumInfo(catalogueDir.file("Platte.sorvx")).value();
    EXPECT_EQ(mi.size, 64000000000u);
    const QString tip = platte.data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.startsWith(toQ("Platte\n")));
    EXPECT_TRUE(tip.contains(toQ("Größe der Dateien: " + germanSize(total)))) << fromQ(tip);
    // Both values are optional, so they are checked before being dereferenced below.
    ASSERT_TRUE(mi.size && mi.free);
    EXPECT_TRUE(tip.contains(toQ("Datenträger: " + germanSize(*mi.size)))) << fromQ(tip);
    EXPECT_TRUE(tip.contains(toQ("Frei: " + germanSize(*mi.free)))) << fromQ(tip);

    const QModelIndex namen = top(m, "Namen");
    std::size_t empty = 0;
    eachEntry(m, namen, "", [&](const QModelIndex& i, const std::string& path) {
        EXPECT_EQ(cell(i, 1), QString()) << path;
        EXPECT_EQ(cell(i, 2), QString()) << path;
        ++empty;
    });
    // The entries themselves must all be there; otherwise the empty cells would prove nothing.
    EXPECT_EQ(empty, want.size());
    EXPECT_EQ(cell(namen, 1), QString());
    // Compared as a whole, so any added line about sizes would fail.
    EXPECT_EQ(namen.data(Qt::ToolTipRole).toString(), toQ("Namen"));
}

TEST_F(BrowserColumnsTest, HeaderClicksSortEveryLevelAndTheNameColumnBringsTheTreeOrderBack) {
    auto b = open();
    const BrowserTreeModel& m = *b->model();
    QTreeView* v = b->TreeView;
    const QModelIndex platte = top(m, "Platte");
    v->expand(platte);
    // The selection and the expanded folder follow their nodes.
    QModelIndex bilder;
    for (int r = 0; r < m.rowCount(platte); ++r)
        if (m.index(r, 0, platte).data().toString() == toQ("Bilder"))
            bilder = m.index(r, 0, platte);
    ASSERT_TRUE(bilder.isValid());
    v->expand(bilder);
    v->setCurrentIndex(bilder);

    using V = std::vector<std::string>;
    // Taken before the first click, as the order that the click on the name column must bring
    // back.
    const V treeOrder = rows(m, platte);
    // Drive and root nodes have neither size nor date: last, in the tree's order.
    V others;
    for (const std::string& r : treeOrder)
        if (r != "Bilder" && r != "leer" && r != "notiz.txt" && r != "zahlen, quartal.csv")
            others.push_back(r);
    // Makes sure the four names were all found, so that the rest really are the other nodes.
    ASSERT_EQ(treeOrder.size(), 4 + others.size());
    auto then = [&](V entries) {
        entries.insert(entries.end(), others.begin(), others.end());
        return entries;
    };
    // A first click on size or date puts the largest or newest first, a second turns the
    // order round; unknown values stay last either way.
    const struct {
        // The column to click: 1 is size, 2 is date, 0 is name. The steps build on each other, as
        // the second click on 1 turns round the order left by the first.
        int section;
        // Expected rows at three levels: the catalogues, below Platte and below Bilder. "leer" and
        // "zahlen, quartal.csv" both have zero bytes and keep their tree order in both directions.
        // By date, Bilder (1200000000) comes before leer (1000000000), while neither catalogue has
        // a date, so the two fall back to Namen, Platte.
        V top, platte, bilder;
    } clicks[] = {
        {1,
         {"Platte", "Namen"},
         then({"Bilder", "notiz.txt", "leer", "zahlen, quartal.csv"}),
         {"Urlaub", "a.jpg"}},
        {1,
         {"Platte", "Namen"},
         then({"leer", "zahlen, quartal.csv", "notiz.txt", "Bilder"}),
         {"a.jpg", "Urlaub"}},
        {2,
         {"Namen", "Platte"},
         then({"zahlen, quartal.csv", "Bilder", "leer", "notiz.txt"}),
         {"a.jpg", "Urlaub"}},
        {0, {"Namen", "Platte"}, treeOrder, {"Urlaub", "a.jpg"}},
    };
    for (const auto& c : clicks) {
        clickHeader(v, c.section);
        QApplication::processEvents();
        // Fetched anew after each click, since the index taken before sorting may no longer point
        // at this row.
        const QModelIndex p = top(m, "Platte");
        EXPECT_EQ(rows(m, {}), c.top) << c.section;
        EXPECT_EQ(rows(m, p), c.platte) << c.section;
        ASSERT_TRUE(v->currentIndex().isValid());
        EXPECT_EQ(v->currentIndex().data().toString(), toQ("Bilder")) << c.section;
        EXPECT_TRUE(v->isExpanded(v->currentIndex()));
        EXPECT_TRUE(v->isExpanded(p));
        EXPECT_EQ(rows(m, v->currentIndex()), c.bilder) << c.section;
        // The name column stands for the tree's own order, so no sort arrow is shown for it.
        EXPECT_EQ(v->header()->isSortIndicatorShown(), c.section != 0);
    }
}

// A click on a size cell, then the asterisk: the whole catalogue opens as from its name.
TEST_F(BrowserColumnsTest, KeysActOnTheRowOfAClickedSizeCell) {
    auto b = open();
    QTreeView* v = b->TreeView;
    const BrowserTreeModel& m = *b->model();
    const QModelIndex platte = top(m, "Platte");
    const QRect cellRect = v->visualRect(platte.siblingAtColumn(BrowserTreeModel::SizeColumn));
    ASSERT_TRUE(cellRect.isValid());
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, cellRect.center());
    // Index equality includes the column, so the current cell must be the one in the name column
    // although the size cell was clicked.
    EXPECT_EQ(v->currentIndex(), platte);
    QTest::keyClick(v, Qt::Key_Asterisk);
    EXPECT_TRUE(v->isExpanded(platte));
    for (int r = 0; r < m.rowCount(platte); ++r) {
        const QModelIndex i = m.index(r, 0, platte);
        // Rows without children have nothing to expand and are left out. The check covers the
        // level directly below the catalogue.
        if (m.rowCount(i) > 0) {
            EXPECT_TRUE(v->isExpanded(i)) << fromQ(i.data().toString());
        }
    }
}

}  // namespace
}  // namespace sorvinex
