/*
 * Checks that the catalogue folder option is accepted only as an absolute path.
 */
#include "core/app/runtime_rules.h"

#include <gtest/gtest.h>

namespace sorvinex {
namespace {

TEST(RuntimeRules, CatalogueFolderMustBeAbsolute) {
    EXPECT_FALSE(catalogueFolderOptionValid(""));
    EXPECT_FALSE(catalogueFolderOptionValid("data"));
    EXPECT_FALSE(catalogueFolderOptionValid("./data"));
#ifdef _WIN32
    EXPECT_TRUE(catalogueFolderOptionValid("D:\\Archive"));
    EXPECT_TRUE(catalogueFolderOptionValid("\\\\server\\share"));
    // Without a backslash after the colon the path depends on the current folder of drive D:.
    EXPECT_FALSE(catalogueFolderOptionValid("D:Archive"));
#else
    EXPECT_TRUE(catalogueFolderOptionValid("/home/u/data"));
#endif
}

}  // namespace
}  // namespace sorvinex
