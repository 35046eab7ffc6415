#pragma once
// Text crossing to the system: the portable code holds UTF-8, the program
// calls the ANSI functions, so text is converted to the ANSI code page.
#include <string>
#include <string_view>

namespace brek::win32 {

std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);
std::string Utf8ToAnsi(std::string_view utf8);
std::string AnsiToUtf8(std::string_view ansi);

}  // namespace brek::win32
