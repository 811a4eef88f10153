#include "core/util/atomic_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "core/util/fs_path.h"
#include "platform/file_io.h"

namespace sorvinex {

namespace fs = std::filesystem;

namespace {

// Written in full, flushed, so that a crash after the rename cannot leave an empty file, and
// renamed while it is still open and locked.
bool writeAndReplace(const std::string& tmp, const std::string& path, std::string_view bytes,
                     std::string& why) {
    platform::File file;
    platform::IoResult r = file.createNew(tmp, {.locked = true});
    if (r.ok())
        r = file.writeAll(bytes.data(), bytes.size());
    if (r.ok())
        r = file.flushToDisk();
    if (r.ok())
        r = file.replaceWhileOpen(tmp, path);
    // Closing reports nothing the flush has not: the content is on the disk.
    (void)file.close();
    if (!r.ok())
        why = r.systemText;
    return r.ok();
}

std::function<void(const std::string&)>& folderSyncObserver() {
    static std::function<void(const std::string&)> observer;
    return observer;
}

constexpr std::string_view kTemporaryEnd = ".tmp";
constexpr std::size_t kRandomDigits = 16;
// 1 + 16 + 4 = 21 bytes, so a target name of up to 234 bytes can take the suffix and stay within
// 255.
constexpr std::size_t kTemporarySuffixBytes = 1 + kRandomDigits + 4;  // ".<hex>.tmp"
// One file name of the common file systems: 255 bytes (ext4 and others) or 255 UTF-16 units
// (NTFS), which UTF-8 never needs fewer bytes for.
constexpr std::size_t kMaxFileNameBytes = 255;
constexpr const char* kShortTemporaryStem = "sorvinex";
constexpr std::size_t kMaxShortExtensionBytes = 32;

bool isLowerHex(char c) noexcept {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// Bytes outside A-Z must match exactly, so an umlaut in an extension is not folded.
bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

}  // namespace

void setFolderSyncObserver(std::function<void(const std::string& folder)> observer) {
    folderSyncObserver() = std::move(observer);
}

void syncFolderOf(const std::string& path) {
    fs::path folder = toPath(path).parent_path();
    // A bare file name such as "a.txt" has no parent part; its folder is the current one.
    if (folder.empty())
        folder = ".";
    // The result is not looked at, and the observer is called either way.
    platform::flushFolder(fromPath(folder));
    if (auto& observer = folderSyncObserver())
        observer(fromPath(folder));
}

// Checks from the end: for "Urlaub.sorvx.0123456789abcdef.tmp" and ".sorvx" the last 21 bytes are
// the suffix, the stem is "Urlaub.sorvx", and its last 6 bytes are compared with the extension.
// The size check up front keeps both substr offsets from wrapping below zero.
bool isTemporaryNameFor(std::string_view fileName, std::string_view extension) {
    const std::size_t tail = 1 + kRandomDigits + kTemporaryEnd.size();  // ".<hex>.tmp"
    if (extension.empty() || fileName.size() < extension.size() + tail)
        return false;
    const std::string_view end = fileName.substr(fileName.size() - tail);
    if (end[0] != '.' || end.substr(1 + kRandomDigits) != kTemporaryEnd)
        return false;
    for (char c : end.substr(1, kRandomDigits)) {
        if (!isLowerHex(c))
            return false;
    }
    const std::string_view stem = fileName.substr(0, fileName.size() - tail);
    return equalsIgnoreAsciiCase(stem.substr(stem.size() - extension.size()), extension);
}

std::size_t removeStaleTemporaries(const std::string& folder, std::string_view extension) {
    std::vector<fs::path> stale;
    std::error_code ec;
    for (fs::directory_iterator it(toPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
        if (isTemporaryNameFor(fromPath(it->path().filename()), extension))
            stale.push_back(it->path());
    }
    std::size_t removed = 0;
    for (const fs::path& p : stale) {
        std::error_code typeError;
        if (fs::symlink_status(p, typeError).type() == fs::file_type::regular &&
            platform::removeUnlessLocked(fromPath(p)))
            ++removed;
    }
    return removed;
}

std::string temporaryNameBeside(const std::string& path) {
    static std::mt19937_64 rng{std::random_device{}()};
    // The suffix takes 21 characters and the closing zero; %016llx pads with zeros, since
    // isTemporaryNameFor insists on 16 digits.
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(rng()));
    const fs::path target = toPath(path);
    const std::size_t nameBytes = fromPath(target.filename()).size();
    // A target beyond the limit cannot be made either: its temporary fails as early.
    if (nameBytes + kTemporarySuffixBytes <= kMaxFileNameBytes || nameBytes > kMaxFileNameBytes)
        return path + suffix;
    // No room left for the suffix: a short name beside the target, still ending in its
    // extension, so that the cleaners of its kind know it.
    std::string extension = fromPath(target.extension());
    // Caps the short name at 8 + 32 + 21 = 61 bytes; with a longer extension dropped, the cleaner
    // no longer recognises the name.
    if (extension.size() > kMaxShortExtensionBytes)
        extension.clear();
    // Cutting the name's bytes off the text keeps the folder spelt as the caller gave it,
    // separator included.
    return path.substr(0, path.size() - nameBytes) + kShortTemporaryStem + extension + suffix;
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error) {
    std::string why;
    const fs::path target = toPath(path);
    // What a stopped, killed or crashed writer left beside files of this kind goes first.
    const std::string extension = fromPath(target.extension());
    if (!extension.empty())
        removeStaleTemporaries(
            target.parent_path().empty() ? std::string(".") : fromPath(target.parent_path()),
            extension);
    const std::string tmp = temporaryNameBeside(path);
    if (writeAndReplace(tmp, path, bytes, why)) {
        syncFolderOf(path);
        return true;
    }
    std::error_code ignored;
    fs::remove(toPath(tmp), ignored);
    if (error)
        *error = why;
    return false;
}

bool createNewFile(const std::string& path) {
    platform::File file;
    return file.createNew(path, {.access = platform::NewFileAccess::OwnerOnly}).ok() &&
           file.close().ok();
}

bool readWholeFile(const std::string& path, std::string& out, std::size_t maxBytes) {
    std::ifstream in(toPath(path), std::ios::binary);
    if (!in)
        return false;
    std::error_code ec;
    auto size = fs::file_size(toPath(path), ec);
    // The limit is checked before the buffer is allocated; up to here a failure leaves `out` as it
    // was.
    if (ec || size > maxBytes)
        return false;
    out.assign(static_cast<size_t>(size), '\0');
    in.read(out.data(), static_cast<std::streamsize>(size));
    // A file that shrank from 100 to 60 bytes since its size was asked gives 60 bytes and true:
    // reaching the end early sets eof and fail, but not bad. Bytes appended meanwhile are not
    // read.
    out.resize(static_cast<size_t>(in.gcount()));
    return !in.bad();
}

}  // namespace sorvinex
