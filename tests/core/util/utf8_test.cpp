#include "core/util/utf8.h"

#include <gtest/gtest.h>

namespace sorvinex {
namespace {

TEST(Utf8, CutsCountCharactersAndNeverSplitOne) {
    const std::string s = "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a ä € 😀 z
    EXPECT_EQ(utf8Length(s), 5u);
    EXPECT_EQ(utf8Left(s, 2), "a\xC3\xA4");
    EXPECT_EQ(utf8Right(s, 2), "\xF0\x9F\x98\x80z");
    EXPECT_EQ(utf8Right(s, 9), s);
    EXPECT_EQ(utf8Copy(s, 3, 1), "\xE2\x82\xAC");
    EXPECT_EQ(utf8Copy(s, 6, 2), "");
    EXPECT_EQ(utf8TailBytes(s, 4), "z");  // the 4-byte character does not fit
    EXPECT_EQ(utf8TailBytes(s, 6), "\xF0\x9F\x98\x80z");
    // Broken text still cuts: stray continuation bytes count as characters.
    const std::string broken = "\xA4\xA4\xA4\xA4\xA4";
    EXPECT_EQ(utf8Length(broken), 2u);
    EXPECT_EQ(utf8Length(""), 0u);
}

}  // namespace
}  // namespace sorvinex
