#include "core/search/hit_list.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sorvinex {
namespace {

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
}

}  // namespace
}  // namespace sorvinex
