/*
 * Judges a folder path by its leading characters alone, under Windows or POSIX rules; the disk is
 * not asked, so a missing folder passes too.
 */
#include "core/app/runtime_rules.h"

namespace sorvinex {

bool catalogueFolderOptionValid(std::string_view path) {
#ifdef _WIN32
    if (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/'))
        return true;
    return path.size() > 2 && path[0] == '\\' && path[1] == '\\';
#else
    return !path.empty() && path.front() == '/';
#endif
}

}  // namespace sorvinex
