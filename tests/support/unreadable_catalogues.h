#pragma once
// Catalogues that are listed but cannot be read: a pipe (opening it plainly would block)
// and a link whose file has gone. Neither can be made on Windows.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace sorvinex::test {

// Adds them to `folder`; returns how many were made.
inline std::size_t addUnreadableCatalogues(const std::filesystem::path& folder) {
#ifdef _WIN32
    (void)folder;
    return 0;
#else
    EXPECT_EQ(::mkfifo((folder / "Rohr.sorvx").c_str(), 0600), 0);
    std::filesystem::create_symlink(folder / "fehlt", folder / "Weg.sorvx");
    return 2;
#endif
}

}  // namespace sorvinex::test
