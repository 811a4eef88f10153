#include "core/search/hit_list.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sorvinex {
namespace {

// What the runs of a list write out: every line followed by a line feed, in order.
std::string writtenOut(const HitList& hits) {
    std::string out;
    hits.forEachRun([&out](std::string_view run) { out += run; });
    return out;
}

std::string linesWithFeeds(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

TEST(SearchHitList, KeepsLinesInOrderAcrossBlocksAndTakesBackATail) {
    HitList hits;
    hits.appendResult("D: Urlaub", "D:\\a.jpg");
    const std::string_view first = hits[0];
    hits.append("");
    std::vector<std::string> expected{"[\"D: Urlaub\"] D:\\a.jpg", ""};
    // Enough text for several blocks, and one line longer than any block.
    for (int i = 0; i < 20000; ++i) {
        const std::string path = std::string(static_cast<std::size_t>(i % 97), 'x') +
                                 std::to_string(i) + (i == 7000 ? std::string(5 << 20, 'y') : "");
        hits.appendResult(i % 2 ? "" : "E:", path);
        expected.push_back("[\"" + std::string(i % 2 ? "" : "E:") + "\"] " + path);
    }
    EXPECT_EQ(first, expected[0]);  // still valid: stored text never moves
    EXPECT_EQ(hits.toStrings(), expected);

    hits.truncate(9000);
    expected.resize(9000);
    hits.append("neu");
    expected.push_back("neu");
    EXPECT_EQ(hits.toStrings(), expected);
    std::size_t bytes = 0;
    for (const std::string& line : expected)
        bytes += line.size();
    EXPECT_EQ(hits.textBytes(), bytes);
    EXPECT_EQ(writtenOut(hits), linesWithFeeds(expected));
}

// A line started for a path and taken back leaves no trace, also when it opened a block.
TEST(SearchHitList, ResultLineTakenBackLeavesTheListAsItWas) {
    HitList hits;
    std::vector<std::string> expected;
    for (int i = 0; i < 5000; ++i) {
        const std::string path = "E:\\" + std::to_string(i) + std::string(100, 'p');
        char* at = hits.startResult("E: A", path.size());
        path.copy(at, path.size());
        EXPECT_EQ(hits[hits.size() - 1], "[\"E: A\"] " + path);
        if (i % 3 == 0) {
            hits.dropLast();
        } else {
            expected.push_back("[\"E: A\"] " + path);
        }
    }
    EXPECT_EQ(hits.toStrings(), expected);
    EXPECT_EQ(writtenOut(hits), linesWithFeeds(expected));
    EXPECT_EQ(hits.textBytes(), linesWithFeeds(expected).size() - expected.size());
}

// Appending another list keeps every line and its order, whether its text is copied (small)
// or its blocks are moved (large), and leaves the other list empty and usable.
TEST(SearchHitList, TakeAllAppendsAnotherListAndEmptiesIt) {
    struct Case {
        int ours;    // lines already there
        int theirs;  // lines taken over
        std::size_t width;
    };
    const Case cases[] = {{0, 3, 10},    {0, 20000, 80},    {5, 3, 10}, {5, 20000, 80},
                          {3000, 2, 20}, {3000, 9000, 100}, {7, 0, 10}, {1, 1, 70 << 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ours << " + " << c.theirs << " x " << c.width);
        HitList ours;
        HitList theirs;
        std::vector<std::string> expected;
        for (int i = 0; i < c.ours + c.theirs; ++i) {
            const std::string path = std::to_string(i) + std::string(c.width, 'p');
            (i < c.ours ? ours : theirs).appendResult("E: A", path);
            expected.push_back("[\"E: A\"] " + path);
        }
        const std::size_t bytes = ours.textBytes() + theirs.textBytes();
        ours.takeAll(theirs);
        EXPECT_EQ(ours.toStrings(), expected);
        EXPECT_EQ(writtenOut(ours), linesWithFeeds(expected));
        EXPECT_EQ(ours.textBytes(), bytes);
        EXPECT_TRUE(theirs.empty());
        EXPECT_EQ(theirs.textBytes(), 0u);
        theirs.append("neu");
        ours.append("danach");
        EXPECT_EQ(theirs.toStrings(), std::vector<std::string>{"neu"});
        EXPECT_EQ(ours[ours.size() - 1], "danach");
        EXPECT_EQ(ours.size(), expected.size() + 1);
    }
}

// Details stay with their lines when lines are taken back, cut off or handed to another
// list, whichever of the two lists had details.
TEST(SearchHitList, DetailsFollowTheirLines) {
    using D = HitList::Details;
    auto detailsOf = [](const HitList& h) {
        std::vector<D> out;
        for (std::size_t i = 0; i < h.size(); ++i)
            out.push_back(h.details(i));
        return out;
    };
    const D a{10, 100}, b{20, D::kUnknownTime}, none{};
    HitList plain, detailed;
    plain.append("p0");
    plain.append("p1");
    EXPECT_FALSE(plain.hasDetails());
    detailed.append("d0");
    detailed.setLastDetails(a);
    detailed.append("d1");
    detailed.append("d2");
    detailed.setLastDetails(b);
    detailed.appendResult("E:", "weg");
    detailed.setLastDetails(a);
    detailed.dropLast();
    detailed.append("d3");  // takes nothing of the dropped line
    EXPECT_EQ(detailsOf(detailed), (std::vector<D>{a, none, b, none}));

    HitList all;
    all.takeAll(plain);
    all.takeAll(detailed);
    HitList more;
    more.append("m0");
    all.takeAll(more);
    EXPECT_EQ(all.toStrings(),
              (std::vector<std::string>{"p0", "p1", "d0", "d1", "d2", "d3", "m0"}));
    EXPECT_EQ(detailsOf(all), (std::vector<D>{none, none, a, none, b, none, none}));
    all.truncate(4);
    all.append("neu");
    EXPECT_EQ(detailsOf(all), (std::vector<D>{none, none, a, none, none}));
    all.clear();
    all.append("x");
    EXPECT_FALSE(all.hasDetails());
    EXPECT_EQ(all.details(0), none);
}

}  // namespace
}  // namespace sorvinex
