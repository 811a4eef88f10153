#pragma once
// Splitting a fuzzer's bytes into the parameters of a call, and scratch files in memory.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace sorvinex::fuzz {

// A broken promise of the code under test: libFuzzer records the input that led here.
inline void check(bool ok) {
    if (!ok)
        std::abort();
}

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size)
        : rest_(reinterpret_cast<const char*>(data), size) {}

    std::uint8_t byte() {
        if (rest_.empty())
            return 0;
        const auto b = static_cast<std::uint8_t>(rest_.front());
        rest_.remove_prefix(1);
        return b;
    }
    // Bytes up to the next NUL (or the end), the NUL dropped.
    std::string_view field() {
        const std::size_t k = rest_.find('\0');
        const std::string_view f = rest_.substr(0, k);
        rest_.remove_prefix(k == std::string_view::npos ? rest_.size() : k + 1);
        return f;
    }
    std::string_view rest() const { return rest_; }

private:
    std::string_view rest_;
};

// A folder of this process in memory (tmpfs when there is one), made on first use and
// removed when the fuzzer ends.
inline const std::filesystem::path& scratchFolder() {
    struct Folder {
        Folder() {
            const std::filesystem::path base = std::filesystem::exists("/dev/shm")
                                                   ? std::filesystem::path("/dev/shm")
                                                   : std::filesystem::temp_directory_path();
            path = base / ("sorvinex-fuzz-" + std::to_string(::getpid()));
            std::filesystem::create_directories(path);
        }
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
        std::filesystem::path path;
    };
    static const Folder folder;
    return folder.path;
}

inline std::string writeScratch(const std::string& name, std::string_view bytes) {
    const auto p = scratchFolder() / name;
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p.string();
}

}  // namespace sorvinex::fuzz
