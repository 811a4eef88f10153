#include "core/app/program_info.h"

#include <filesystem>

#include "core/app/build_settings.h"  // generated in the build folder
#include "core/util/atomic_file.h"
#include "core/util/fs_path.h"
#include "core/util/text.h"
#include "platform/local_time.h"
#include "platform/user_folders.h"

namespace sorvinex {

const std::string& programVersion() {
    static const std::string v = SORVINEX_VERSION;
    return v;
}
const std::string& mainCaption() {
    static const std::string c = std::string(kProgramName) + " " + programVersion();
    return c;
}
const std::string& websiteBaseAddress() {
    static const std::string a = SORVINEX_WEBSITE_URL;
    return a;
}
const std::string& donationAddress() {
    static const std::string a = SORVINEX_DONATION_URL;
    return a;
}

// Deletion has to work as well: a folder that accepts new files but refuses to remove them yields
// false.
bool canCreateAndDelete(const std::string& prefix) {
    // A name that exists already (however unlikely) is passed over for another one.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string probe = temporaryNameBeside(prefix);
        if (!createNewFile(probe)) {
            std::error_code ec;
            // Nothing at that path means the folder itself refused the file, so further names are
            // pointless. A dangling link counts as existing because links are not followed.
            if (std::filesystem::symlink_status(toPath(probe), ec).type() !=
                std::filesystem::file_type::not_found)
                continue;
            return false;
        }
        std::error_code ec;
        return std::filesystem::remove(toPath(probe), ec) && !ec;
    }
    return false;
}

bool HatSchreibrechte(const std::string& pfad) {
    // The delimiter puts the probe inside the folder; without it C:\Data would test a name
    // beginning C:\Datatest, beside it.
    return canCreateAndDelete(withTrailingDelimiter(pfad) + "test");
}

std::string GetKompilierDatum() {
    // The date of the file this process runs, taken once: the file at the installed path
    // may be a newer version by now.
    static const std::string date = versionDateOf(platform::programImage());
    return date;
}

void takeProgramIdentity() {
    platform::programFile();
    GetKompilierDatum();
}

std::string versionDateOf(const std::string& file) {
    auto t = platform::fileModificationTime(file);
    if (!t)
        return {};
    // versionFromProgramDate picks day, month and year by position, so this pattern and that
    // function belong together.
    return formatDateTime(platform::localTimeOf(*t), "dd.mm.yyyy");
}

}  // namespace sorvinex
