#pragma once
// Whether the Windows tests run under Wine, for the few things Wine does not do as Windows does
// (each test that asks names what).
#ifdef _WIN32
#include <windows.h>
#endif

namespace sorvinex::test {

inline bool underWine() {
#ifdef _WIN32
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

}  // namespace sorvinex::test
