/*
 * Typed reads on top of the platform's Registry::read: text accepts both string and number values,
 * and numbers also accept decimal strings.
 */
#include "ostra/registry.h"

#include <cstdlib>

namespace Ostra {

bool Registry::readText(RegistryRoot root, const std::string& keyPath, const std::string& name,
                        std::string& text)
{
    const RegistryValue value = read(root, keyPath, name);
    if (value.type != RegistryValue::Type::String && value.type != RegistryValue::Type::DWord)
        return false;
    text = value.text;
    return true;
}

bool Registry::readDWord(RegistryRoot root, const std::string& keyPath, const std::string& name,
                         std::uint32_t& result)
{
    const RegistryValue value = read(root, keyPath, name);
    if (value.type == RegistryValue::Type::DWord) {
        result = value.dword;
        return true;
    }
    // Ten characters is enough for 4294967295, the largest 32-bit value, so longer strings are
    // refused.
    if (value.type != RegistryValue::Type::String || value.text.empty() || value.text.size() > 10)
        return false;
    char* end = nullptr;
    const unsigned long long number = std::strtoull(value.text.c_str(), &end, 10);
    // Rejects trailing text such as "12abc", and any sign, since strtoull would turn "-1" into a
    // huge value; "4294967296" passes the length test but fails the range test.
    if (*end != '\0' || value.text[0] == '-' || value.text[0] == '+' || number > 0xFFFFFFFFull)
        return false;
    result = static_cast<std::uint32_t>(number);
    return true;
}

} // namespace Ostra
