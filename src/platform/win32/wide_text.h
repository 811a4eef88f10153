#pragma once
// UTF-8 (WTF-8 for names with an unpaired surrogate) <-> UTF-16 at the Win32 call boundary.
#include <windows.h>

#include <string>

#include "platform/path_text.h"

namespace sorvinex::platform::win32 {

inline std::string toUtf8(const std::wstring& w) {
    return utf16ToWtf8(std::u16string_view(reinterpret_cast<const char16_t*>(w.data()), w.size()));
}

inline void utf16ToWtf8(const wchar_t* w, int length, std::string& out) {
    platform::utf16ToWtf8(
        std::u16string_view(reinterpret_cast<const char16_t*>(w), static_cast<std::size_t>(length)),
        out);
}

// Empty for text that is not WTF-8.
inline std::wstring toUtf16(const std::string& s) {
    const std::optional<std::u16string> w = wtf8ToUtf16(s);
    return w ? std::wstring(w->begin(), w->end()) : std::wstring();
}

// A path for a Win32 call: long ones in the "\\?\" form. Empty, which every call refuses,
// for text that can name no file.
inline std::wstring systemPath(const std::string& path) {
    std::optional<std::wstring> p = nativePath(path);
    return p ? std::move(*p) : std::wstring();
}

}  // namespace sorvinex::platform::win32
