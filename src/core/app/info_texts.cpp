/*
 * Turns stored dates, backup values and folder paths into display strings, using the utf8 helpers
 * so that lengths and positions count characters rather than bytes.
 */
#include "core/app/info_texts.h"

#include "core/util/utf8.h"

namespace sorvinex {

std::string updateDateDisplay(std::string_view u) {
    // Positions count from 1: "20240131" gives "31", then "01" from position 5, then "2024".
    std::string r(utf8Right(u, 2));
    r += '.';
    r += utf8Copy(u, 5, 2);
    r += '.';
    r += utf8Left(u, 4);
    return r;
}

std::string autoBackupDateDisplay(std::string_view a) {
    std::string r(utf8Right(a, 2));
    r += '.';
    // The dashes shift the month to position 6.
    r += utf8Copy(a, 6, 2);
    r += '.';
    r += utf8Left(a, 4);
    return r;
}

BackupTexts backupTexts(std::string_view manualBackup, std::string_view autoBackupDay) {
    if (manualBackup.empty() && autoBackupDay.empty())
        return {"Bislang wurde noch keine", "Datensicherung durchgeführt!", true};
    if (manualBackup.empty())
        return {"Es wurde noch kein manuelles Backup erstellt!",
                autoBackupDateDisplay(autoBackupDay), false};
    // Reached with a manual value; an empty automatic day then shows as "..".
    return {std::string(manualBackup), autoBackupDateDisplay(autoBackupDay), false};
}

std::string shownCatalogueFolder(std::string_view folder) {
    if (utf8Length(folder) > 60)
        return "..." + std::string(utf8Right(folder, 61));
    return std::string(folder);
}

std::string shownConfigFolder(std::string_view folder) {
    // A 71-character path loses its first character and shows as 74 with the prefix.
    if (utf8Length(folder) > 70)
        return "... " + std::string(utf8Right(folder, 70));
    return std::string(folder);
}

}  // namespace sorvinex
