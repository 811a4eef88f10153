#pragma once
// Rules of the main window's run time that need no window.
#include <string_view>

namespace sorvinex {

// Whether the catalogue folder option holds a usable absolute folder: on Windows a drive
// path such as D:\Archive or a network path \\server\share, elsewhere a path from /.
// The 5-second timer reloads the options when this fails.
bool catalogueFolderOptionValid(std::string_view path);

}  // namespace sorvinex
