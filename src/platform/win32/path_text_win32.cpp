#include <windows.h>

#include "platform/path_text.h"

namespace sorvinex::platform {

namespace {

bool startsWith(const std::wstring& s, const wchar_t* prefix) {
    return s.rfind(prefix, 0) == 0;
}

// Below this length every call takes a path as it is: CreateDirectoryW stops 12 characters
// short of MAX_PATH, the other calls at MAX_PATH.
constexpr std::size_t kShortPathLimit = MAX_PATH - 12;

// "C:\x" -> "\\?\C:\x", "\\srv\share\x" -> "\\?\UNC\srv\share\x"; relative paths and "."
// and ".." parts resolved first, since the system leaves a "\\?\" path as it is.
std::wstring longForm(const std::wstring& path) {
    if (path.size() < kShortPathLimit || startsWith(path, L"\\\\?\\") ||
        startsWith(path, L"\\\\.\\"))
        return path;
    const DWORD need = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (need == 0)
        return path;
    std::wstring full(need, L'\0');
    const DWORD got = GetFullPathNameW(path.c_str(), need, full.data(), nullptr);
    if (got == 0 || got >= need)
        return path;
    full.resize(got);
    if (startsWith(full, L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

}  // namespace

std::optional<NativePath> nativePath(std::string_view text) {
    if (text.find('\0') != std::string_view::npos)
        return std::nullopt;
    const std::optional<std::u16string> wide = wtf8ToUtf16(text);
    if (!wide)
        return std::nullopt;
    return longForm(std::wstring(wide->begin(), wide->end()));
}

std::string pathText(const NativePath& native) {
    std::wstring_view p = native;
    std::wstring unc;
    if (p.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        unc = L"\\\\" + native.substr(8);
        p = unc;
    } else if (p.size() >= 6 && p.rfind(L"\\\\?\\", 0) == 0 && p[5] == L':') {
        p.remove_prefix(4);
    }
    return utf16ToWtf8(std::u16string_view(reinterpret_cast<const char16_t*>(p.data()), p.size()));
}

}  // namespace sorvinex::platform
