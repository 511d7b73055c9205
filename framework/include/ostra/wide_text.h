#pragma once
// UTF-8 text (used throughout) to and from the UTF-16 text of the Windows API. Windows builds only.
#include <string>

namespace Ostra {

std::wstring wideFromUtf8(const std::string& text);
std::string utf8FromWide(const std::wstring& text);
// The system's description of an error code (GetLastError), e.g. "Access is denied. (5)".
std::string windowsErrorText(unsigned long code);
// One argument of a command line as the C runtime of the started program splits it again:
// quoted when it holds blanks or quotes (or is empty), backslashes before a quote doubled.
std::wstring commandLineArgument(const std::string& argument);

} // namespace Ostra
