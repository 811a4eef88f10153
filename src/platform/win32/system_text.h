/*
 * Builds a message for an error code, with a numbered fallback when the system has none.
 */
#pragma once
// The system's own description of a Win32 error code, as UTF-8.
#include <windows.h>

#include <string>

#include "platform/win32/wide_text.h"

namespace sorvinex::platform::win32 {

inline std::string systemText(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = n && buffer ? std::wstring(buffer, n) : std::wstring();
    if (buffer)
        LocalFree(buffer);
    // System messages usually end in a line break, which would disturb text placed around them.
    // Trimming comes before the empty test so that a blank message also gets the fallback.
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.pop_back();
    if (text.empty())
        return "Windows-Fehler " + std::to_string(code);
    return toUtf8(text);
}

}  // namespace sorvinex::platform::win32
