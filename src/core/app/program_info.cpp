#include "core/app/program_info.h"

#include <filesystem>
#include <fstream>

#include "core/app/build_settings.h"  // generated in the build folder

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

bool canCreateAndDelete(const std::string& file) {
    const auto p = toPath(file);
    {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.close();
        if (out.fail())
            return false;
    }
    std::error_code ec;
    return std::filesystem::remove(p, ec) && !ec;
}

bool HatSchreibrechte(const std::string& pfad) {
    return canCreateAndDelete(withTrailingDelimiter(pfad) + "test.tmp");
}

std::string GetKompilierDatum() {
    auto t = platform::fileModificationTime(platform::programFile());
    if (!t)
        return {};
    return formatDateTime(platform::localTimeOf(*t), "dd.mm.yyyy");
}

}  // namespace sorvinex
