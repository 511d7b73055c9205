// Windows: the system's registry, 64-bit view.
#include "ostra/registry.h"

#include "ostra/wide_text.h"

#include <cstring>
#include <vector>

#include <windows.h>

namespace Ostra {
namespace {

// A value larger than this is no setting of ours.
constexpr DWORD kMaxValueBytes = 1 << 20;

// Stored strings may carry one or more terminators inside their size; dropping them keeps them out
// of the UTF-8 text.
std::wstring withoutTrailingNuls(std::wstring text)
{
    while (!text.empty() && text.back() == L'\0')
        text.pop_back();
    return text;
}

} // namespace

// Returns a default value when the key or value does not exist, Other for a read failure or an
// unhandled type, else a DWord with its decimal text or a String.
RegistryValue Registry::read(RegistryRoot root, const std::string& keyPath, const std::string& name)
{
    RegistryValue value;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root == RegistryRoot::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE,
                      wideFromUtf8(keyPath).c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY,
                      &key) != ERROR_SUCCESS)
        return value;
    const std::wstring valueName = wideFromUtf8(name);
    DWORD type = 0;
    DWORD bytes = 0;
    std::vector<BYTE> data;
    // The first call passes no buffer and only learns the type and the size.
    LONG result = RegQueryValueExW(key, valueName.c_str(), nullptr, &type, nullptr, &bytes);
    // The value may grow between the two calls: read again with its new size.
    for (int attempt = 0; result == ERROR_SUCCESS && attempt < 3; ++attempt) {
        // An oversized value ends the read as though it kept growing, so it comes back as Other.
        if (bytes > kMaxValueBytes) {
            result = ERROR_MORE_DATA;
            break;
        }
        data.assign(bytes + sizeof(wchar_t), 0); // room for a missing terminator
        result = RegQueryValueExW(key, valueName.c_str(), nullptr, &type, data.data(), &bytes);
        if (result != ERROR_MORE_DATA)
            break;
    }
    RegCloseKey(key);
    if (result == ERROR_FILE_NOT_FOUND)
        return value;
    if (result != ERROR_SUCCESS) {
        value.type = RegistryValue::Type::Other;
        return value;
    }
    // A REG_DWORD whose stored size is not four bytes falls to Other.
    if (type == REG_DWORD && bytes == sizeof(DWORD)) {
        DWORD number = 0;
        std::memcpy(&number, data.data(), sizeof number);
        value.type = RegistryValue::Type::DWord;
        value.dword = number;
        // The decimal text lets readText return a number as well.
        value.text = std::to_string(number);
    } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
        std::wstring text = withoutTrailingNuls(
            std::wstring(reinterpret_cast<const wchar_t*>(data.data()), bytes / sizeof(wchar_t)));
        if (type == REG_EXPAND_SZ) {
            // The first call gives the length needed, terminator included; if expansion fails, the
            // unexpanded text is kept.
            const DWORD length = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
            std::wstring expanded(length, L'\0');
            if (length > 0 && ExpandEnvironmentStringsW(text.c_str(), &expanded[0], length) > 0)
                text = withoutTrailingNuls(expanded);
        }
        value.type = RegistryValue::Type::String;
        value.text = utf8FromWide(text);
    } else {
        value.type = RegistryValue::Type::Other;
    }
    return value;
}

} // namespace Ostra
