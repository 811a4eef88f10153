/*
 * Checks the text helpers that reduce a web address to its host, append a path to a base address,
 * word the German question asked before a page is opened and form the caption, using literal
 * inputs or the program's own base address.
 */
#include "core/app/website.h"

#include <gtest/gtest.h>

#include "core/app/program_info.h"

namespace sorvinex {
namespace {

TEST(Website, HostNameWithOrWithoutTrailingSlash) {
    const std::pair<std::string, std::string> cases[] = {
        {"https://sorvinex.example", "sorvinex.example"},
        {"https://sorvinex.example/", "sorvinex.example"},
        {"https://www.sorvinex.example:8443", "www.sorvinex.example"},
        {"https://www.sorvinex.example:8443/", "www.sorvinex.example"},
        {"sorvinex.example", "sorvinex.example"},
        {"", ""},
    };
    for (const auto& [base, host] : cases)
        EXPECT_EQ(websiteHost(base), host) << base;
}

TEST(Website, EndpointsAreTheBaseFollowedByTheirPath) {
    // A base ending in a slash and a path starting with one must meet in a single slash.
    EXPECT_EQ(websiteAddress("https://h.example/", "/help/Online-Hilfe.html"),
              "https://h.example/help/Online-Hilfe.html");
    const std::string base = websiteBaseAddress();
    // rfind from position 0 can match only at the start, so this is a prefix test; it also proves
    // base non-empty before back() is read.
    ASSERT_EQ(base.rfind("https://", 0), 0u) << base;
    ASSERT_NE(base.back(), '/');
    EXPECT_EQ(startPageAddress(), base);
    EXPECT_EQ(onlineHelpAddress(), base + "/help/Online-Hilfe.html");
}

TEST(Website, QuestionsNameTheHostOrTheFullAddress) {
    EXPECT_EQ(websiteMenuQuestion("sorvinex.example"),
              "Soll die Internetseite \"sorvinex.example\" aufgerufen werden?");
    EXPECT_EQ(websiteLinkQuestion("https://sorvinex.example"),
              "Soll die Internetseite \"https://sorvinex.example\"\r\naufgerufen werden?");
}

TEST(ProgramInfo, CaptionCarriesTheProjectVersion) {
    EXPECT_EQ(mainCaption(), "Sorvinex " + programVersion());
    EXPECT_FALSE(programVersion().empty());
}

}  // namespace
}  // namespace sorvinex
