/*
 * Pins the texts that show dates, backups and folders to the user. Dates are cut out by character
 * position without being checked, so damaged values still give some text. The backup texts build
 * on that, and long folders are shortened from the front by characters.
 */
#include "core/app/info_texts.h"

#include <gtest/gtest.h>

namespace sorvinex {
namespace {

// The day is the last two characters and the year the first four; the month is characters 5 and 6,
// or 6 and 7 in the form with dashes. So "2026" gives day "26", no month and year "2026".
TEST(InfoTexts, DateDisplaysNeverFailOnOddValues) {
    const std::pair<std::string, std::string> update[] = {
        {"20260307", "07.03.2026"}, {"", ".."}, {"2026", "26..2026"}, {"7", "7..7"},
        {"2026ä307", "07.ä3.2026"},
    };
    for (const auto& [stored, shown] : update)
        EXPECT_EQ(updateDateDisplay(stored), shown) << stored;
    const std::pair<std::string, std::string> automatic[] = {
        {"2026-03-07", "07.03.2026"}, {"", ".."}, {"2026-0", "-0.0.2026"}, {"x", "x..x"}};
    for (const auto& [stored, shown] : automatic)
        EXPECT_EQ(autoBackupDateDisplay(stored), shown) << stored;
}

struct BackupCase {
    std::string manual;
    std::string automatic;
    BackupTexts expected;
};

class InfoBackupTexts : public ::testing::TestWithParam<BackupCase> {};

// Red is set only when both backups are missing; the two texts then form one sentence. A missing
// automatic date alone shows as "..", like an empty date above.
TEST_P(InfoBackupTexts, FollowWhichBackupsExist) {
    const BackupTexts t = backupTexts(GetParam().manual, GetParam().automatic);
    EXPECT_EQ(t.manual, GetParam().expected.manual);
    EXPECT_EQ(t.automatic, GetParam().expected.automatic);
    EXPECT_EQ(t.red, GetParam().expected.red);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InfoBackupTexts,
    ::testing::ValuesIn(std::vector<BackupCase>{
        {"", "", {"Bislang wurde noch keine", "Datensicherung durchgeführt!", true}},
        {"", "2026-03-07", {"Es wurde noch kein manuelles Backup erstellt!", "07.03.2026", false}},
        {"05.03.2026 14:07 Uhr", "", {"05.03.2026 14:07 Uhr", "..", false}},
        {"05.03.2026 14:07 Uhr", "2026-03-07", {"05.03.2026 14:07 Uhr", "07.03.2026", false}},
    }));

TEST(InfoTexts, LongFoldersAreShownByTheirEndOnACharacter) {
    // 100 characters: the last 61 stay behind the dots.
    const std::string hundred = "/" + std::string(99, 'a');
    EXPECT_EQ(shownCatalogueFolder(hundred), "..." + std::string(61, 'a'));
    const std::string sixty(60, 'b');
    EXPECT_EQ(shownCatalogueFolder(sixty), sixty);
    // Characters, not bytes: 61 umlauts stay whole.
    std::string umlauts;
    for (int i = 0; i < 70; ++i)
        umlauts += "\xC3\xA4";
    std::string last61;
    for (int i = 0; i < 61; ++i)
        last61 += "\xC3\xA4";
    EXPECT_EQ(shownCatalogueFolder(umlauts), "..." + last61);

    const std::string seventyOne = "/" + std::string(70, 'c');
    // This folder has its own limit and a blank after the dots: 71 characters are cut to the last
    // 70, while 70 fit unchanged.
    EXPECT_EQ(shownConfigFolder(seventyOne), "... " + std::string(70, 'c'));
    EXPECT_EQ(shownConfigFolder(std::string(70, 'c')), std::string(70, 'c'));
}

}  // namespace
}  // namespace sorvinex
