#pragma once
// The messages of the file-manager integration. Windows keeps them in the registry and
// needs administrator rights; a Linux desktop keeps per-user files and needs neither, so
// its messages speak of files and the user's folder.
#include <string>

namespace sorvinex {

// The integration could not be written; `error` says what failed.
std::string integrationWriteErrorText(const std::string& error);
// An entry of the integration (a registry key, a file) exists but could not be removed.
std::string integrationRemoveErrorText(const std::string& entry);

}  // namespace sorvinex
