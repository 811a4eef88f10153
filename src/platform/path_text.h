#pragma once
// A path as the program's text (UTF-8) and as the system takes it, converted both ways
// without an exception and without loss. POSIX paths are bytes and stay as they are.
// Windows paths are UTF-16, where NTFS allows a name with an unpaired surrogate: the text of
// such a name is WTF-8 (the surrogate in UTF-8's three-byte form), so that it names the same
// file again.
#include <optional>
#include <string>
#include <string_view>

namespace sorvinex::platform {

#ifdef _WIN32
using NativePath = std::wstring;
#else
using NativePath = std::string;
#endif

// The system's form of the path `text`; nullopt when no file of this system can have it
// (a NUL byte; on Windows text that is not WTF-8). A long Windows path comes in the "\\?\"
// form, which the system does not cut at MAX_PATH.
std::optional<NativePath> nativePath(std::string_view text);

// The text of a path the system gave; a "\\?\" form comes back without its prefix.
std::string pathText(const NativePath& native);

// UTF-8 with unpaired surrogates allowed (WTF-8) <-> UTF-16. nullopt for any other byte
// sequence, a surrogate pair written as two three-byte sequences included (the same name
// must have one text only).
std::optional<std::u16string> wtf8ToUtf16(std::string_view text);
std::string utf16ToWtf8(std::u16string_view text);
// The same into `out`, reusing what it holds.
void utf16ToWtf8(std::u16string_view text, std::string& out);

}  // namespace sorvinex::platform
