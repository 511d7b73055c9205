/*
 * Changes the environment through the C runtime's _putenv_s. Test values go to the real registry,
 * user values under HKEY_CURRENT_USER and machine values under HKEY_LOCAL_MACHINE, in the 64-bit
 * view. The folder argument is not used.
 */
#include "test_environment.h"

#include <cstdlib>
#include <string>

#include <windows.h>

namespace TestSupport {
namespace {

std::wstring wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end()); // test names are ASCII
}

} // namespace

void setEnvironment(const std::string& name, const std::string& value)
{
    _putenv_s(name.c_str(), value.c_str());
}

void unsetEnvironment(const std::string& name)
{
    _putenv_s(name.c_str(), ""); // an empty value removes the variable
}

const char* dataHomeVariable()
{
    return "LOCALAPPDATA";
}

void setUserDWord(const std::string&, const std::string& keyPath, const std::string& name,
                  unsigned long value)
{
    HKEY key = nullptr;
    // Creates the key when it does not exist yet; if that fails, nothing is written and no error
    // is reported.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, wide(keyPath).c_str(), 0, nullptr, 0,
                        KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    const DWORD data = value;
    RegSetValueExW(key, wide(name).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                   sizeof data);
    RegCloseKey(key);
}

void removeUserKey(const std::string& keyPath)
{
    // RegDeleteKeyExW removes only a key that has no subkeys.
    RegDeleteKeyExW(HKEY_CURRENT_USER, wide(keyPath).c_str(), KEY_WOW64_64KEY, 0);
}

void setMachineText(const std::string&, const std::string& keyPath, const std::string& name,
                    const std::string& value)
{
    HKEY key = nullptr;
    // Writing under HKEY_LOCAL_MACHINE needs administrator rights; without them the create fails
    // and the value is not written.
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, wide(keyPath).c_str(), 0, nullptr, 0,
                        KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    const std::wstring text = wide(value);
    RegSetValueExW(key, wide(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   DWORD((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

void removeMachineKey(const std::string& keyPath)
{
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, wide(keyPath).c_str(), KEY_WOW64_64KEY, 0);
}

} // namespace TestSupport
