#pragma once
// Text crossing to the system: the portable code holds UTF-8, the program
// calls the ANSI functions, so text is converted to the ANSI code page.
// Conversions to a code page never use look-alikes ("best fit"): a
// full-width quotation mark or reverse solidus must not turn into '"' or
// '\' after every check on the text has passed.
#include <optional>
#include <string>
#include <string_view>

namespace brek::win32 {

std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);
// For names and addresses the system acts on (files, programs, URLs):
// nothing when a character has no exact form in the code page (0: the
// system's ANSI code page).
std::optional<std::string> Utf8ToAnsiExact(std::string_view utf8, unsigned codePage = 0);
// For text that is only shown or logged: a character without an exact form
// becomes the code page's default character.
std::string Utf8ToAnsi(std::string_view utf8, unsigned codePage = 0);
std::string AnsiToUtf8(std::string_view ansi);

// The form of a web address handed to the shell: printable ASCII only (see
// ShellAddress in app/web_address.h), its host through the system's IDNA
// conversion. Nothing when the address is no web address or has no such form.
std::optional<std::string> ShellAddressOf(std::string_view url);

}  // namespace brek::win32
