#include "core/app/program_info.h"

#include <filesystem>
#include <fstream>

#include "core/util/fs_path.h"
#include "core/util/text.h"
#include "platform/local_time.h"
#include "platform/user_folders.h"

namespace sorvinex {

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
