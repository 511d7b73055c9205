/*
 * Converts text between UTF-8 and Windows wide strings by calling each system conversion twice:
 * first to measure, then to fill. It also turns a Windows error code into readable text and quotes
 * one argument for a Windows command line. Empty input and failed conversions both give empty
 * results. The error text and the quoting both build on the conversions.
 */
#include "ostra/wide_text.h"

#include <windows.h>

namespace Ostra {

std::wstring wideFromUtf8(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    // With a null buffer the call only measures. Because the size is passed explicitly, no
    // terminator is counted, so the string holds exactly the converted characters.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring wide(std::size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), &wide[0], length);
    return wide;
}

std::string utf8FromWide(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    if (length <= 0)
        return std::string();
    std::string narrow(std::size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), &narrow[0], length, nullptr,
                        nullptr);
    return narrow;
}

std::string windowsErrorText(unsigned long code)
{
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the buffer, which is why it is
    // freed with LocalFree even when the length is zero.
    std::wstring text = length > 0 && buffer ? std::wstring(buffer, length) : std::wstring();
    if (buffer)
        LocalFree(buffer);
    // System messages end in a line break, so trailing "\r", "\n" and blanks are trimmed before "
    // (code)" is appended. With no message at all, the result is "error (code)".
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    return (text.empty() ? std::string("error") : utf8FromWide(text)) + " (" +
           std::to_string(code) + ")";
}

std::wstring commandLineArgument(const std::string& argument)
{
    const std::wstring text = wideFromUtf8(argument);
    // An argument with no blank, tab or quote passes unchanged. Every other argument, including an
    // empty one, is wrapped in quotes.
    if (!text.empty() && text.find_first_of(L" \t\"") == std::wstring::npos)
        return text;
    std::wstring result = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : text) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        result.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        result += c;
    }
    result.append(backslashes * 2, L'\\');
    return result + L"\"";
}

} // namespace Ostra
