/*
 * Converts text between UTF-8, UTF-16 and code pages, with UTF-16 as the middle step wherever both
 * ends are byte strings. Each converter asks the system for the length first, then fills a string
 * of that size. The public functions combine the local helpers, and ShellAddressOf passes
 * HostToAscii along as the callback for the host.
 */
#include "backend/win32/text.h"

#include "backend/win32/win.h"

#include <winnls.h>

#include "app/web_address.h"

namespace brek::win32 {
namespace {

std::wstring ToWide(UINT codePage, std::string_view s) {
  if (s.empty()) return {};
  // The explicit length keeps a terminator out of the count: the two UTF-8 bytes of "é" give n =
  // 1.
  const int n = MultiByteToWideChar(codePage, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(codePage, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

std::string ToUtf8(std::wstring_view w) {
  // The system call treats a length of 0 as an error, so empty text returns early.
  if (w.empty()) return {};
  // With CP_UTF8 the last two arguments must be null, or the system refuses the call.
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// To a code page without best fit; exact says whether every character had
// its own form there (the others became the default character).
std::string ToCodePage(UINT codePage, std::wstring_view w, bool& exact) {
  exact = true;
  if (w.empty()) return {};
  BOOL usedDefault = FALSE;
  const int n = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, w.data(), static_cast<int>(w.size()),
                                    nullptr, 0, nullptr, &usedDefault);
  // A failed conversion must count as inexact, or Utf8ToAnsiExact would pass an empty string off
  // as the text.
  if (n <= 0) {
    exact = false;
    return {};
  }
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, w.data(), static_cast<int>(w.size()), out.data(), n,
                      nullptr, &usedDefault);
  exact = !usedDefault;
  return out;
}

std::optional<std::string> HostToAscii(std::string_view host) {
  const std::wstring wide = Utf8ToWide(host);
  if (wide.empty()) return std::nullopt;
  wchar_t out[256];
  // "bücher.de" becomes "xn--bcher-kva.de", n = 16; a result too long for the buffer fails and
  // gives nothing.
  const int n = IdnToAscii(0, wide.data(), static_cast<int>(wide.size()), out, 256);
  if (n <= 0) return std::nullopt;
  return WideToUtf8(std::wstring_view(out, static_cast<std::size_t>(n)));
}

}  // namespace

std::wstring Utf8ToWide(std::string_view utf8) {
  return ToWide(CP_UTF8, utf8);
}
std::string WideToUtf8(std::wstring_view wide) {
  return ToUtf8(wide);
}
// Empty input yields an empty string, not nothing; WinApp::ShellOpen relies on this when there are
// no parameters.
std::optional<std::string> Utf8ToAnsiExact(std::string_view utf8, unsigned codePage) {
  bool exact = false;
  std::string out = ToCodePage(codePage, ToWide(CP_UTF8, utf8), exact);
  if (!exact) return std::nullopt;
  return out;
}
std::string Utf8ToAnsi(std::string_view utf8, unsigned codePage) {
  bool exact = false;
  return ToCodePage(codePage, ToWide(CP_UTF8, utf8), exact);
}
std::string AnsiToUtf8(std::string_view ansi) {
  return ToUtf8(ToWide(CP_ACP, ansi));
}

std::optional<std::string> ShellAddressOf(std::string_view url) {
  return ShellAddress(url, &HostToAscii);
}

}  // namespace brek::win32
