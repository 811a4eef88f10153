#pragma once
// A fresh folder per test, removed afterwards.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

namespace sorvinex::test {

// UTF-8 text <-> path, for the tests of every layer (the platform's tests link no core).
inline std::filesystem::path utf8Path(std::string_view utf8) {
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}
inline std::string utf8Text(const std::filesystem::path& p) {
    const std::u8string s = p.u8string();
    return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

// The separator the program joins a folder and a name with.
#ifdef _WIN32
inline constexpr const char* kSep = "\\";
#else
inline constexpr const char* kSep = "/";
#endif

// `path` written with the platform's separators.
inline std::string nativeSeparators(std::string path) {
#ifdef _WIN32
    for (char& c : path)
        if (c == '/')
            c = '\\';
#endif
    return path;
}

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("sorvinex-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        // The overloads with an error code do not throw, which a destructor must not do.
        std::error_code ec;
        // Gives the owner back the rights a test may have taken away; without them the contents
        // could not be removed.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would delete the same folder a second time.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return utf8Text(path_); }
    // Path of `name` inside the folder, as UTF-8, with the platform's separators (the program
    // joins paths with "\\" on Windows, so "a/b" is written as the program writes it).
    std::string file(const std::string& name) const {
        return utf8Text((path_ / utf8Path(name)).make_preferred());
    }
    // Writes `bytes` exactly as given.
    std::string write(const std::string& name, const std::string& bytes) const {
        const auto p = (path_ / utf8Path(name)).make_preferred();
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return utf8Text(p);
    }
    std::string read(const std::string& name) const {
        std::ifstream in(path_ / utf8Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path path_;
};

}  // namespace sorvinex::test
