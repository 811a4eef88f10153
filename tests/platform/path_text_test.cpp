/*
 * Checks conversion between the program's byte text for paths and UTF-16, then the forms
 * nativePath and pathText give. One table of pairs is run in both directions and a second lists
 * bytes that must be refused. Where Windows and other systems differ, each has its own
 * expectations. The tests share no state.
 */
#include "platform/path_text.h"

#include <gtest/gtest.h>

#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace sorvinex::platform {
namespace {

TEST(PathText, Wtf8AndUtf16AreOneAnothersInverse) {
    const struct {
        const char* label;
        // A lone surrogate takes the three bytes its number would get in UTF-8: 0xD800 is ed a0
        // 80.
        std::string text;
        std::u16string wide;
    } cases[] = {
        {"ascii", "Urlaub\\a.jpg", u"Urlaub\\a.jpg"},
        {"two bytes", "Fr\xc3\xbchling", u"Fr\u00fchling"},
        {"three bytes", "\xe2\x82\xac", u"\u20ac"},
        {"pair", "\xf0\x9f\x93\xb7.jpg", u"\U0001F4F7.jpg"},
        {"lone high surrogate", "a\xed\xa0\x80z", std::u16string{u'a', 0xD800, u'z'}},
        {"lone low surrogate", "\xed\xbf\xbf", std::u16string{0xDFFF}},
        {"low before high", "\xed\xb0\x80\xed\xa0\x80", std::u16string{0xDC00, 0xD800}},
        {"high at the end", "x\xed\xaf\xbf", std::u16string{u'x', 0xDBFF}},
        {"empty", "", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(wtf8ToUtf16(c.text), c.wide);
        EXPECT_EQ(utf16ToWtf8(c.wide), c.text);
    }
}

// The last entry would decode to D83D DCF7, which is also what f0 9f 93 b7 gives. Accepting both
// would break the round trip.
TEST(PathText, OtherBytesAreNoText) {
    for (const std::string& bad : {
             std::string("caf\xe9.txt"),               // Latin-1
             std::string("\xff"),                      // never in UTF-8
             std::string("\xc0\xaf"),                  // overlong "/"
             std::string("\xe0\x80\xaf"),              // overlong "/"
             std::string("\xf4\x90\x80\x80"),          // beyond U+10FFFF
             std::string("\xe2\x82"),                  // cut short
             std::string("\x80"),                      // continuation alone
             std::string("\xed\xa0\xbd\xed\xb3\xb7"),  // a pair as two lone surrogates
         })
        EXPECT_EQ(wtf8ToUtf16(bad), std::nullopt) << testing::PrintToString(bad);
}

TEST(PathText, TextThatNamesNoFileHasNoNativePath) {
    // The length is passed because a bare literal would end at the NUL and arrive as "a".
    EXPECT_EQ(nativePath(std::string("a\0b", 3)), std::nullopt);
#ifdef _WIN32
    EXPECT_EQ(nativePath("caf\xe9.txt"), std::nullopt);
    EXPECT_EQ(nativePath("C:\\x\\a\xed\xa0\x80"),
              (std::wstring{L'C', L':', L'\\', L'x', L'\\', L'a', 0xD800}));
#else
    EXPECT_EQ(nativePath("caf\xe9.txt"), "caf\xe9.txt");
#endif
}

#ifdef _WIN32
TEST(PathText, LongPathsTakeTheFormBeyondMaxPath) {
    // The text has 307 characters but only 153 once ".." is folded. The prefix is expected all the
    // same, with ".." resolved first, since Windows doesn't resolve it behind \\?\.
    const std::string deep = "C:\\" + std::string(150, 'a') + "\\..\\" + std::string(150, 'b');
    EXPECT_EQ(nativePath(deep), L"\\\\?\\C:\\" + std::wstring(150, L'b'));
    EXPECT_EQ(nativePath("\\\\srv\\share\\" + std::string(300, 'c')),
              L"\\\\?\\UNC\\srv\\share\\" + std::wstring(300, L'c'));
    EXPECT_EQ(nativePath("C:\\kurz"), L"C:\\kurz");

    EXPECT_EQ(pathText(L"\\\\?\\C:\\" + std::wstring(300, L'b')), "C:\\" + std::string(300, 'b'));
    EXPECT_EQ(pathText(L"\\\\?\\UNC\\srv\\share\\x"), "\\\\srv\\share\\x");
    // Without its prefix this would read as a relative path, so it stays.
    EXPECT_EQ(pathText(L"\\\\?\\Volume{1}\\x"), "\\\\?\\Volume{1}\\x");
}
#endif

}  // namespace
}  // namespace sorvinex::platform
