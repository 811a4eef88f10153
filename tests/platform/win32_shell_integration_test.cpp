// The registry integration in a sandbox key under HKEY_CURRENT_USER, so it runs unelevated.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/shell_integration.h"
#include "platform/win32/wide_text.h"

namespace sorvinex::platform {
namespace {

// Both tests delete the parent key Software\SorvinexTest by its literal name when they finish, so
// a new path here has to be changed there as well.
const std::string kSandbox = "Software\\SorvinexTest\\Classes";

// Every failure to open counts as absent, a denied read included. The access test therefore looks
// at the status of RegOpenKeyExW itself where it has to tell the two apart.
bool keyExists(const std::wstring& key) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

// A null name reads the key's default value. The size goes in as bytes, not characters, and text
// too long for the buffer yields the same "<missing>" as an absent value.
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
    // The second round writes over the keys of the first and must read back exactly the same
    // values.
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
    // RegCreateKeyExW also creates the missing keys on the way, so Sorvinex.Data now has subkeys
    // and can only go if the removal deletes whole trees.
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
    // By now nothing is left to remove. The list is checked after both calls, so a key that is
    // already absent must not be reported as a failure.
    removeExplorerIntegration(target, record);
    EXPECT_TRUE(failed.empty());
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\SorvinexTest");
}

// Replaces the key's access list: nothing allowed, or only deleting it. Its owner may
// still change the list, which `allowAll` does for the cleanup.
bool setAccess(const std::wstring& key, DWORD allowed) {
    HKEY h = nullptr;
    // WRITE_DAC is the one right asked for, because Windows grants it to the owner even when the
    // list allows nothing. With KEY_WRITE a locked key could not be opened again to unlock it.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, WRITE_DAC, &h) != ERROR_SUCCESS)
        return false;
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
    // An ACL has to start on a DWORD boundary, which a plain byte array does not guarantee.
    alignas(DWORD) BYTE buffer[256];
    auto* acl = reinterpret_cast<ACL*>(buffer);
    InitializeAcl(acl, sizeof buffer, ACL_REVISION);
    // With 0 the list stays empty, and an empty list denies everyone.
    if (allowed != 0)
        AddAccessAllowedAce(acl, ACL_REVISION, allowed, everyone);
    SECURITY_DESCRIPTOR sd;
    InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
    // A null list is the opposite of an empty one: it grants everyone full access. KEY_ALL_ACCESS
    // takes that way, while DELETE passes the list with its single entry. The descriptor only
    // points to the list, so the buffer must live until RegSetKeySecurity has returned.
    SetSecurityDescriptorDacl(&sd, TRUE, allowed == KEY_ALL_ACCESS ? nullptr : acl, FALSE);
    const bool ok = RegSetKeySecurity(h, DACL_SECURITY_INFORMATION, &sd) == ERROR_SUCCESS;
    FreeSid(everyone);
    RegCloseKey(h);
    return ok;
}
void allowAll(const std::wstring& key) {
    setAccess(key, KEY_ALL_ACCESS);
}

// A key that denies reading is there all the same: it is deleted when the rights allow,
// and reported when it stays (its subkeys, which cannot be listed, keep it).
TEST(RegistryIntegration, AKeyThatCannotBeReadIsDeletedOrReported) {
    const IntegrationTarget target{true, kSandbox};
    const struct {
        const char* name;
        DWORD allowed;
        bool subkey;
        bool stays;
    } cases[] = {{"nothing allowed, with a subkey", 0, true, true},
                 {"only deleting allowed", DELETE, false, false}};
    for (const auto& c : cases) {
        std::string error;
        ASSERT_TRUE(addExplorerIntegration(target, "C:\\Sorvinex\\Sorvinex.exe", error));
        const std::wstring locked = sandboxed(L".svbak");
        // The subkey has to be made before the access list is replaced, since afterwards nothing
        // could be created below the key.
        if (c.subkey) {
            HKEY sub = nullptr;
            ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (locked + L"\\OpenWithProgids").c_str(), 0,
                                      nullptr, 0, KEY_WRITE, nullptr, &sub, nullptr),
                      ERROR_SUCCESS);
            RegCloseKey(sub);
        }
        ASSERT_TRUE(setAccess(locked, c.allowed)) << c.name;
        HKEY h = nullptr;
        // Shows that the lock works before the removal runs; with a readable key the case would
        // prove nothing.
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, locked.c_str(), 0, KEY_READ, &h),
                  ERROR_ACCESS_DENIED)
            << c.name;

        std::vector<std::string> failed;
        removeExplorerIntegration(target, [&](const std::string& k) { failed.push_back(k); });
        // The status separates a deleted key (ERROR_FILE_NOT_FOUND) from one that is still there
        // but denied, which keyExists would both call absent.
        const LSTATUS after = RegOpenKeyExW(HKEY_CURRENT_USER, locked.c_str(), 0, KEY_READ, &h);
        EXPECT_EQ(after == ERROR_FILE_NOT_FOUND, !c.stays) << c.name;
        // The report names the key without its hive, here Software\SorvinexTest\Classes\.svbak,
        // and exactly once.
        EXPECT_EQ(failed, c.stays ? std::vector<std::string>{kSandbox + "\\.svbak"}
                                  : std::vector<std::string>{})
            << c.name;
        // The keys after it went all the same.
        EXPECT_FALSE(keyExists(sandboxed(L"Sorvinex.Backup"))) << c.name;
        EXPECT_FALSE(keyExists(sandboxed(L"Drive\\shell\\Sorvinex"))) << c.name;
        // The tree below cannot be deleted while this key denies access, and the next case or run
        // would then meet a locked key.
        if (c.stays)
            allowAll(locked);
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\SorvinexTest");
    }
}

TEST(RegistryIntegration, ElevationCheckAndEnvironmentAnswer) {
    (void)isRunningAsAdmin();  // must not fail either way
    // The umlaut lies outside ASCII, so the answer only matches if the UTF-16 value is converted
    // to UTF-8. Setting the variable to null further down removes it, and an unset variable must
    // read as empty.
    SetEnvironmentVariableW(L"SORVINEX_TEST_VAR", L"Wert ä");
    EXPECT_EQ(getEnvVarValue("SORVINEX_TEST_VAR"), "Wert ä");
    SetEnvironmentVariableW(L"SORVINEX_TEST_VAR", nullptr);
    EXPECT_EQ(getEnvVarValue("SORVINEX_TEST_VAR"), "");
}

}  // namespace
}  // namespace sorvinex::platform
