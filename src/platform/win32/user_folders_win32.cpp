#include <windows.h>

#include <string>

#include "platform/user_folders.h"
#include "platform/win32/wide_text.h"

namespace sorvinex::platform {
namespace {

std::wstring envVariable(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
        return {};
    // The size includes the terminator, while a successful second call returns the length without
    // it: 5, then 4 for "C:\T".
    std::wstring buf(size, L'\0');
    const DWORD got = GetEnvironmentVariableW(name, buf.data(), size);
    // Zero or a larger size: unset or changed between the two calls.
    if (got == 0 || got >= size)
        return {};
    buf.resize(got);
    return buf;
}

// "C:\Temp\" becomes "C:\Temp", and a drive root "C:\" becomes "C:".
std::string withoutTrailingSeparators(std::string s) {
    while (!s.empty() && (s.back() == '\\' || s.back() == '/'))
        s.pop_back();
    return s;
}

}  // namespace

std::string appDataFolder() {
    return withoutTrailingSeparators(win32::toUtf8(envVariable(L"APPDATA")));
}

std::string tempFolder() {
    std::wstring temp = envVariable(L"TEMP");
    if (temp.empty()) {
        wchar_t buf[MAX_PATH + 2] = {};
        const DWORD n = GetTempPathW(MAX_PATH + 2, buf);
        // A result of the buffer size or more means the path did not fit; temp then stays empty.
        if (n > 0 && n < MAX_PATH + 2)
            temp.assign(buf, n);
    }
    return withoutTrailingSeparators(win32::toUtf8(temp));
}

namespace {

std::string moduleFileName() {
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0)
            return {};
        // A full buffer means the name was cut off.
        if (n < buf.size()) {
            buf.resize(n);
            return win32::toUtf8(buf);
        }
        if (buf.size() >= 32768)
            return {};
        buf.resize(buf.size() * 2);
    }
}

}  // namespace

std::string programFile() {
    static const std::string file = moduleFileName();
    return file;
}

std::string programImage() {
    return programFile();
}

std::string programFolder() {
    const std::string file = programFile();
    // Searching bytes is enough: in UTF-8 neither separator can occur inside a longer character.
    const std::size_t sep = file.find_last_of("\\/");
    if (sep == std::string::npos)
        return {};
    return file.substr(0, sep);
}

}  // namespace sorvinex::platform
