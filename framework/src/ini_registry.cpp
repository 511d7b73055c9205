/*
 * Finds one value in the text of an INI file: each line is trimmed, blank and comment lines are
 * skipped, a bracketed header decides whether the following lines count, and the first line in a
 * matching section whose name matches is parsed. Section and name compare without regard to ASCII
 * case.
 */
#include "ini_registry.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

namespace Ostra {
namespace __Ostra_Private {
namespace {

std::string trimmed(const std::string& text)
{
    // A line of only whitespace gives an empty string.
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool equalIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

RegistryValue parseValue(std::string text)
{
    RegistryValue value;
    // Quotes come off first, so "dword:1f" in quotes still reads as a number.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    static const std::string DWordPrefix = "dword:";
    // The strict greater-than needs at least one digit: a bare "dword:" stays a string.
    if (text.size() > DWordPrefix.size() &&
        equalIgnoringCase(text.substr(0, DWordPrefix.size()), DWordPrefix)) {
        const std::string digits = text.substr(DWordPrefix.size());
        char* end = nullptr;
        const unsigned long long number = std::strtoull(digits.c_str(), &end, 16);
        // strtoull accepts leading spaces and a sign, so those are refused here; at most eight hex
        // digits keep the value within 32 bits.
        if (digits.size() > 8 || !end || *end != '\0' ||
            digits.find_first_of("+- ") != std::string::npos) {
            value.type = RegistryValue::Type::Other;
            return value;
        }
        value.type = RegistryValue::Type::DWord;
        value.dword = static_cast<std::uint32_t>(number);
        // The text holds the decimal form: dword:ff gives 255.
        value.text = std::to_string(value.dword);
        return value;
    }
    value.type = RegistryValue::Type::String;
    value.text = text;
    return value;
}

} // namespace

RegistryValue parseIniRegistryValue(const std::string& text, const std::string& keyPath,
                                    const std::string& name)
{
    std::istringstream file(text);
    std::string line;
    bool inSection = false;
    while (std::getline(file, line)) {
        line = trimmed(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            // Any later header switches the match off again, and a repeat of the same section
            // switches it back on.
            inSection = equalIgnoringCase(trimmed(line.substr(1, line.size() - 2)), keyPath);
            continue;
        }
        const auto equals = line.find('=');
        if (!inSection || equals == std::string::npos)
            continue;
        // The first match returns, so later duplicates are ignored.
        if (equalIgnoringCase(trimmed(line.substr(0, equals)), name))
            return parseValue(trimmed(line.substr(equals + 1)));
    }
    return RegistryValue();
}

} // namespace __Ostra_Private
} // namespace Ostra
