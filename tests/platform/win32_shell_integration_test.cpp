// The registry integration in a sandbox key under HKEY_CURRENT_USER, so it runs unelevated.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/shell_integration.h"
#include "platform/win32/wide_text.h"

namespace sorvinex::platform {
namespace {

const std::string kSandbox = "Software\\SorvinexTest\\Classes";

bool keyExists(const std::wstring& key) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

std::wstring value(const std::wstring& key, const wchar_t* name) {
    wchar_t buf[1024];
    DWORD size = sizeof buf;
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, buf, &size) !=
        ERROR_SUCCESS)
        return L"<missing>";
    return buf;
}

std::wstring sandboxed(const wchar_t* key) {
    return win32::toUtf16(kSandbox) + L"\\" + key;
}

TEST(RegistryIntegration, WritesTheKeysAgainWithoutAccumulatingAndRemovesThemSilently) {
    const IntegrationTarget target{true, kSandbox};
    const std::string program = "C:\\Program Files\\Sorvinex\\Sorvinex.exe";
    const std::wstring command = L"\"C:\\Program Files\\Sorvinex\\Sorvinex.exe\" \"%1\"";
    for (int round = 0; round < 2; ++round) {
        std::string error;
        ASSERT_TRUE(addExplorerIntegration(target, program, error)) << error;
        EXPECT_EQ(value(sandboxed(L"Directory\\shell\\Sorvinex"), nullptr),
                  L"Mit Sorvinex einlesen");
        EXPECT_EQ(value(sandboxed(L"Directory\\shell\\Sorvinex"), L"Icon"),
                  win32::toUtf16(program));
        EXPECT_EQ(value(sandboxed(L"Directory\\shell\\Sorvinex\\command"), nullptr), command);
        EXPECT_EQ(value(sandboxed(L"Drive\\shell\\Sorvinex\\command"), nullptr), command);
        EXPECT_EQ(value(sandboxed(L".svbak"), nullptr), L"Sorvinex.Backup");
        EXPECT_EQ(value(sandboxed(L"Sorvinex.Backup"), nullptr), L"Sorvinex Backup-Datei");
        EXPECT_EQ(value(sandboxed(L"Sorvinex.Backup\\DefaultIcon"), nullptr),
                  win32::toUtf16(program) + L",0");
        EXPECT_EQ(value(sandboxed(L"Sorvinex.Backup\\shell\\open\\command"), nullptr), command);
    }
    // An installer's catalogue type goes with the rest.
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, sandboxed(L"Sorvinex.Data\\shell\\open").c_str(),
                              0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(h);

    std::vector<std::string> failed;
    const auto record = [&](const std::string& k) { failed.push_back(k); };
    removeExplorerIntegration(target, record);
    for (const wchar_t* key : {L".sorvx", L"Sorvinex.Data", L".svbak", L"Sorvinex.Backup",
                               L"Directory\\shell\\Sorvinex", L"Drive\\shell\\Sorvinex"})
        EXPECT_FALSE(keyExists(sandboxed(key))) << win32::toUtf8(key);
    removeExplorerIntegration(target, record);
    EXPECT_TRUE(failed.empty());
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\SorvinexTest");
}

TEST(RegistryIntegration, ElevationCheckAndEnvironmentAnswer) {
    (void)isRunningAsAdmin();  // must not fail either way
    SetEnvironmentVariableW(L"SORVINEX_TEST_VAR", L"Wert ä");
    EXPECT_EQ(getEnvVarValue("SORVINEX_TEST_VAR"), "Wert ä");
    SetEnvironmentVariableW(L"SORVINEX_TEST_VAR", nullptr);
    EXPECT_EQ(getEnvVarValue("SORVINEX_TEST_VAR"), "");
}

}  // namespace
}  // namespace sorvinex::platform
