// Windows: values come from the real registry (64-bit view), the current user's and the machine's.
#include "ostra/registry.h"

#include "ostra/process_info.h"

#include <gtest/gtest.h>

#include <string>

#include <windows.h>

namespace {

using Ostra::Registry;
using Ostra::RegistryRoot;
using Ostra::RegistryValue;

class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id in the key name keeps concurrent runs apart. The same subkey is created
        // under both roots and deleted from both in TearDown.
        m_key = "Software\\Arvenko\\registry_test_" + std::to_string(Ostra::currentProcessId());
    }
    void TearDown() override
    {
        // KEY_WOW64_64KEY deletes from the 64-bit view, the same view set() writes to.
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
            RegDeleteKeyExW(root, wide(m_key).c_str(), KEY_WOW64_64KEY, 0);
    }
    static std::wstring wide(const std::string& text)
    {
        // Each char becomes one wchar_t, which maps correctly only for ASCII. Every key and value
        // name passed here is ASCII.
        return std::wstring(text.begin(), text.end());
    }
    void set(HKEY root, const std::string& name, DWORD type, const void* data, DWORD bytes)
    {
        HKEY key = nullptr;
        // The key is created if missing. A failing ASSERT here returns only from this helper, not
        // from the test.
        ASSERT_EQ(RegCreateKeyExW(root, wide(m_key).c_str(), 0, nullptr, 0,
                                  KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // data is written as raw bytes, and bytes is exactly the length the caller supplied.
        RegSetValueExW(key, wide(name).c_str(), 0, type, static_cast<const BYTE*>(data), bytes);
        RegCloseKey(key);
    }
    // The size includes the terminating NUL and is counted in bytes. For example, L"42" is 3
    // wchar_t, which makes 6 bytes.
    void setText(HKEY root, const std::string& name, const std::wstring& text, DWORD type = REG_SZ)
    {
        set(root, name, type, text.c_str(), DWORD((text.size() + 1) * sizeof(wchar_t)));
    }

    std::string m_key;
};

TEST_F(RegistryTest, ReadsStringsAndDWordsOfEachRoot)
{
    // Stored as 4 raw bytes of type REG_DWORD.
    const DWORD level = 10;
    set(HKEY_CURRENT_USER, "LogLevel", REG_DWORD, &level, sizeof level);
    setText(HKEY_CURRENT_USER, "Decimal", L"42");
    setText(HKEY_CURRENT_USER, "Path", L"C:\\Program Files\\Arvenko\\Rivelle \u00e9");
    // REG_EXPAND_SZ holds an unexpanded variable. The check below expects readText to return it
    // with no '%' left.
    setText(HKEY_CURRENT_USER, "Expanded", L"%SystemRoot%\\x", REG_EXPAND_SZ);
    set(HKEY_CURRENT_USER, "Binary", REG_BINARY, "ab", 2);
    setText(HKEY_LOCAL_MACHINE, "InstallationPath", L"C:\\Rivelle");

    std::uint32_t number = 0;
    ASSERT_TRUE(Registry::readDWord(RegistryRoot::CurrentUser, m_key, "LogLevel", number));
    EXPECT_EQ(number, 10u);
    std::string text;
    ASSERT_TRUE(Registry::readText(RegistryRoot::CurrentUser, m_key, "LogLevel", text));
    EXPECT_EQ(text, "10");
    // A REG_SZ holding a decimal number is accepted by readDWord.
    ASSERT_TRUE(Registry::readDWord(RegistryRoot::CurrentUser, m_key, "Decimal", number));
    EXPECT_EQ(number, 42u);
    ASSERT_TRUE(Registry::readText(RegistryRoot::CurrentUser, m_key, "Path", text));
    // The UTF-16 é written above must come back as its two UTF-8 bytes.
    EXPECT_EQ(text, "C:\\Program Files\\Arvenko\\Rivelle \xc3\xa9"); // UTF-8
    ASSERT_TRUE(Registry::readText(RegistryRoot::CurrentUser, m_key, "Expanded", text));
    EXPECT_EQ(text.find('%'), std::string::npos) << text;
    // REG_BINARY is neither text nor a dword, so its type is Other.
    EXPECT_EQ(Registry::read(RegistryRoot::CurrentUser, m_key, "Binary").type,
              RegistryValue::Type::Other);

    // Each root is its own: the machine's value is not the user's, and the other way round.
    ASSERT_TRUE(Registry::readText(RegistryRoot::LocalMachine, m_key, "InstallationPath", text));
    EXPECT_EQ(text, "C:\\Rivelle");
    // A value set only under the machine root is not found under the user root.
    EXPECT_FALSE(Registry::read(RegistryRoot::CurrentUser, m_key, "InstallationPath").found());
    EXPECT_FALSE(Registry::read(RegistryRoot::LocalMachine, m_key, "LogLevel").found());
    // A key that does not exist yields no value rather than an error.
    EXPECT_FALSE(Registry::read(RegistryRoot::CurrentUser, m_key + "_missing", "LogLevel").found());
    // A text value that is not a number cannot be read as a dword.
    EXPECT_FALSE(
        Registry::readDWord(RegistryRoot::LocalMachine, m_key, "InstallationPath", number));
}

} // namespace
