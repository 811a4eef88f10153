// Size and date beside the results of a search over catalogues read in from a real tree:
// they equal what the system says, folder hits and catalogues without sizes show none, a
// header click sorts the shown rows and brings the search's order back, and copying and the
// screen reader still give the result lines alone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <QAccessible>
#include <QClipboard>
#include <QHeaderView>
#include <QTest>

#include "core/catalogue/folder_walk.h"
#include "core/util/text.h"
#include "support/quiet_walk.h"
#include "support/search_window.h"
#include "support/temp_dir.h"

namespace sorvinex {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

using test::QuietWalk;

// Builds two temporary trees holding the same five files, catalogues one with sizes and dates and
// the other without, and searches both at once in the window. This helper stamps a file's times so
// that sorting by date has known keys; the fixture's set-up then runs the walks, opens the window
// and leaves the hits for "bericht" in the list. One test compares each row with what lstat
// reports for the path in it, the other clicks the header and checks how the same rows move. Five
// of the ten hits come from the catalogue without details, so both tests also meet rows with
// unknown values.
void setTime(const std::string& path, std::int64_t seconds) {
    const timespec t[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), t, AT_SYMLINK_NOFOLLOW), 0) << path;
}

class ResultsDetails : public test::SearchWindowTest {
protected:
    TempDir withSizes, namesOnly;

    void SetUp() override {
        SearchWindowTest::SetUp();
        // Sizes and times differ among the matching files, so each sort has one possible first
        // row. 7ull << 30 is 7516192768 bytes, more than 32 bits hold, and the empty file has a
        // known size of 0, which must not count as unknown.
        const struct {
            const char* path;
            std::uint64_t bytes;
            std::int64_t time;
        } files[] = {
            {"bericht_klein.txt", 10, 946684800},
            {"alte bericht sachen/bericht_gross.pdf", 7ull << 30, 1262304000},
            {"alte bericht sachen/bericht_mittel.txt", 4096, 1709647620},
            {"bericht_leer.txt", 0, 1500000000},
            {"anderes.txt", 5, 1500000000},
        };
        // The time is set last because resizing a file changes its modification time.
        for (TempDir* medium : {&withSizes, &namesOnly}) {
            for (const auto& f : files) {
                const std::string p = medium->write(f.path, "");
                fs::resize_file(p, f.bytes);
                setTime(p, f.time);
            }
        }
        // Only the flag differs between the two walks: details is true for withSizes and false for
        // namesOnly. A walk that does not end as Complete stops the set-up.
        for (const auto& [medium, details] :
             {std::pair{&withSizes, true}, std::pair{&namesOnly, false}}) {
            QuietWalk quiet;
            WalkRequest request{medium->str() + "/",
                                catalogues + (details ? "/Platte.sorvx" : "/Namen.sorvx"),
                                std::nullopt};
            request.details = details;
            ASSERT_EQ(writeCatalogue(request, quiet).result, WalkResult::Complete);
        }
        open();
        window->show();
        // Folder hits must be switched on before the search, since the tests count on one folder
        // line from each catalogue.
        window->cbSearchFolders->setChecked(true);
        searchFor("bericht");
    }

    const SearchResultsModel& model() const { return *window->searchResultsModel; }
    // The path of a result line: what follows the drive in brackets.
    static std::string pathOf(const std::string& line) {
        // The three characters skipped are the quote, the bracket and the space. In ["E: A"] /m/f
        // the match is at 6, so the path starts at 9. A line without them gives an empty string.
        const std::size_t at = line.find("\"] ");
        return at == std::string::npos ? std::string() : line.substr(at + 3);
    }
    void clickHeader(int section) {
        QHeaderView* h = window->memSearchResults->header();
        // The middle of the section is used because a press near its edge could grab the resize
        // handle instead of sorting. The position is in viewport coordinates, where the event is
        // sent.
        const QPoint at(h->sectionViewportPosition(section) + h->sectionSize(section) / 2,
                        h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
    }
};

TEST_F(ResultsDetails, SizeAndDateEqualTheSystemsForFilesOfCataloguesWithSizesOnly) {
    const std::vector<std::string> lines = shownLines();
    ASSERT_EQ(lines.size(), 2u * 4u + 2u);  // four files and one folder of each catalogue
    std::size_t filesWithSizes = 0;
    for (int r = 0; r < model().rowCount(); ++r) {
        const std::string path = pathOf(lines[static_cast<std::size_t>(r)]);
        const bool folder = path.back() == '/';
        // rfind with start 0 can only match at the beginning, so this is a prefix test. The added
        // slash keeps a folder whose name merely begins the same from matching.
        const bool sized = path.rfind(withSizes.str() + "/", 0) == 0;
        if (folder || !sized) {
            EXPECT_EQ(model().sizeText(r), QString()) << path;
            EXPECT_EQ(model().modifiedText(r), QString()) << path;
            continue;
        }
        struct stat st;
        ASSERT_EQ(::lstat(path.c_str(), &st), 0) << path;
        // The expected text comes from lstat, not from the table in the set-up, so the row is held
        // against the file system itself.
        EXPECT_EQ(model().sizeText(r), toQ(germanSize(static_cast<std::uint64_t>(st.st_size))))
            << path;
        EXPECT_EQ(model().modifiedText(r), toQ(germanDateTime(st.st_mtim.tv_sec))) << path;
        ++filesWithSizes;
    }
    // Without this count the loop could pass by treating every row as a folder or as unsized.
    EXPECT_EQ(filesWithSizes, 4u);
    // The same tree without sizes gives the same result lines.
    std::vector<std::string> sized, plain;
    // Cutting off each tree's root leaves comparable rests such as /bericht_leer.txt, and sorting
    // removes the order in which the two catalogues were searched.
    for (const std::string& l : lines) {
        const std::string p = pathOf(l);
        if (p.rfind(withSizes.str(), 0) == 0)
            sized.push_back(p.substr(withSizes.str().size()));
        else
            plain.push_back(p.substr(namesOnly.str().size()));
    }
    std::sort(sized.begin(), sized.end());
    std::sort(plain.begin(), plain.end());
    EXPECT_EQ(sized, plain);

    const QHeaderView* h = window->memSearchResults->header();
    EXPECT_TRUE(h->isVisible());
    EXPECT_EQ(h->model()->headerData(1, Qt::Horizontal).toString(), toQ("Größe"));
    EXPECT_EQ(h->model()->headerData(2, Qt::Horizontal).toString(), toQ("Geändert"));
    // The columns stand at the right edge of the rows.
    EXPECT_EQ(h->sectionViewportPosition(2) + h->sectionSize(2),
              window->memSearchResults->viewport()->width());
}

TEST_F(ResultsDetails, HeaderClicksSortTheRowsAndTheFirstColumnBringsTheSearchOrderBack) {
    const std::vector<std::string> searchOrder = shownLines();
    using D = HitList::Details;
    // Keys of the shown rows; unknown ones must all come last.
    auto expectSorted = [&](bool bySize, bool descending) {
        bool unknownSeen = false;
        std::optional<std::int64_t> last;
        for (int r = 0; r < model().rowCount(); ++r) {
            const D d = model().details(r);
            const bool unknown =
                bySize ? d.bytes == D::kUnknownBytes : d.modified == D::kUnknownTime;
            if (unknown) {
                unknownSeen = true;
                continue;
            }
            EXPECT_FALSE(unknownSeen) << "a known value after an unknown one, row " << r;
            // Sizes are cast to the signed type of the times so that one variable can hold either
            // key. The largest size here fits easily.
            const std::int64_t key = bySize ? static_cast<std::int64_t>(d.bytes) : d.modified;
            if (last) {
                EXPECT_TRUE(descending ? key <= *last : key >= *last) << "row " << r;
            }
            last = key;
        }
        // Comparing sorted copies ignores positions but still notices a lost, doubled or changed
        // row.
        std::vector<std::string> now = shownLines(), before = searchOrder;
        std::sort(now.begin(), now.end());
        std::sort(before.begin(), before.end());
        EXPECT_EQ(now, before);  // the same rows, only moved
    };
    EXPECT_FALSE(window->memSearchResults->header()->isSortIndicatorShown());
    // The first click on a column sorts downwards, so the 7 GiB file leads; the second click turns
    // the order round.
    clickHeader(1);
    expectSorted(true, true);
    EXPECT_TRUE(window->memSearchResults->header()->isSortIndicatorShown());
    EXPECT_EQ(pathOf(shownLines().front()),
              withSizes.str() + "/alte bericht sachen/bericht_gross.pdf");
    EXPECT_EQ(window->memSearchResults->header()->sortIndicatorSection(), 1);
    clickHeader(1);
    expectSorted(true, false);
    // The file of 0 bytes leads the ascending order, while rows of unknown size stay at the end in
    // this direction too.
    EXPECT_EQ(pathOf(shownLines().front()), withSizes.str() + "/bericht_leer.txt");
    // Another column starts downwards again instead of keeping the ascending order, so the latest
    // time, 1709647620, comes first.
    clickHeader(2);
    expectSorted(false, true);
    EXPECT_EQ(pathOf(shownLines().front()),
              withSizes.str() + "/alte bericht sachen/bericht_mittel.txt");
    EXPECT_EQ(window->statusText(0), "Gefundene Dateien: " + std::to_string(searchOrder.size()));

    // Copy and the screen reader give the result lines of the shown order, nothing more.
    window->memSearchResults->setFocus();
    // Copying happens while the list is sorted by date, so text taken in the search's order would
    // differ from the expected lines.
    window->memSearchResults->selectAll();
    window->memSearchResults->copySelection();
    std::string joined;
    for (const std::string& l : shownLines())
        joined += (joined.empty() ? "" : "\n") + l;
    EXPECT_EQ(fromQ(QApplication::clipboard()->text()), joined);
    QAccessible::setActive(true);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(window->memSearchResults);
    ASSERT_NE(list, nullptr);
    // One child for each row, although the header has three columns: size and date are no children
    // of their own.
    ASSERT_EQ(list->childCount(), model().rowCount());
    for (int r = 0; r < list->childCount(); ++r)
        EXPECT_EQ(fromQ(list->child(r)->text(QAccessible::Name)),
                  shownLines()[static_cast<std::size_t>(r)]);
    QAccessible::setActive(false);

    clickHeader(0);
    // Compared unsorted this time, because the exact order of the search has to return.
    EXPECT_EQ(shownLines(), searchOrder);
    EXPECT_EQ(window->memSearchResults->header()->sortIndicatorSection(), 0);
    EXPECT_FALSE(window->memSearchResults->header()->isSortIndicatorShown());

    // A new search starts in its own order.
    clickHeader(1);
    searchFor("bericht");
    EXPECT_EQ(shownLines(), searchOrder);
    EXPECT_EQ(window->memSearchResults->header()->sortIndicatorSection(), 0);
}

}  // namespace
}  // namespace sorvinex
