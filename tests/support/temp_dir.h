#pragma once
// A fresh folder per test, removed afterwards.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/util/fs_path.h"

namespace sorvinex::test {

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("sorvinex-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return fromPath(path_); }
    // Path of `name` inside the folder, as UTF-8.
    std::string file(const std::string& name) const { return fromPath(path_ / toPath(name)); }
    // Writes `bytes` exactly as given.
    std::string write(const std::string& name, const std::string& bytes) const {
        const auto p = path_ / toPath(name);
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return fromPath(p);
    }
    std::string read(const std::string& name) const {
        std::ifstream in(path_ / toPath(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path path_;
};

}  // namespace sorvinex::test
