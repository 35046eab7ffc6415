/*
 * Turns the engine's report of a failed load into a page the player can read. ClassifyFailure
 * reduces the report's domain and code to a LoadFailure; ShowErrorPage takes that value, finds the
 * markup, has ErrorPageHtml fill it in and hands the result to the browser. LoadFailure::None
 * means "show nothing", so the classification alone can keep the page from appearing. No state is
 * kept between calls.
 */
#include "mainwindow/error_page.h"

#include <cstdint>
#include <utility>

namespace brek {
namespace {

// The control's status codes (urlmon's INET_E_*).
constexpr std::uint32_t kInetCannotConnect = 0x800C0004;
constexpr std::uint32_t kInetResourceNotFound = 0x800C0005;
constexpr std::uint32_t kInetConnectionTimeout = 0x800C000B;
constexpr std::uint32_t kAbort = 0x80004004;

// GIO's codes (GIOErrorEnum, GResolverError) and WebKit's own.
constexpr std::int32_t kGioCancelled = 19;
constexpr std::int32_t kGioTimedOut = 24;
constexpr std::int32_t kGioHostNotFound = 28;
constexpr std::int32_t kGioHostUnreachable = 37;
constexpr std::int32_t kGioNetworkUnreachable = 38;
constexpr std::int32_t kGioConnectionRefused = 39;
constexpr std::int32_t kResolverNotFound = 0;
constexpr std::int32_t kResolverTemporaryFailure = 1;
constexpr std::int32_t kWebKitCancelled = 302;
constexpr std::int32_t kFirstServerFailure = 500;

// The codes are compared as unsigned because the status constants have the top bit set: 0x800C0005
// arrives as -2146697211 and matches only after the cast.
LoadFailure FromInet(std::int32_t code) {
  const auto status = static_cast<std::uint32_t>(code);
  // Positive codes are the server's HTTP answers: the server's own page shows.
  if (code >= 0 || status == kAbort) return LoadFailure::None;
  switch (status) {
    case kInetCannotConnect:
      return LoadFailure::Refused;
    case kInetResourceNotFound:
      return LoadFailure::HostUnknown;
    case kInetConnectionTimeout:
      return LoadFailure::TimedOut;
    default:
      return LoadFailure::Other;
  }
}

// Only a cancelled request is silent here; a code without wording of its own still shows the page,
// as Other.
LoadFailure FromGio(std::int32_t code) {
  switch (code) {
    case kGioCancelled:
      return LoadFailure::None;
    case kGioTimedOut:
      return LoadFailure::TimedOut;
    case kGioHostNotFound:
      return LoadFailure::HostUnknown;
    case kGioHostUnreachable:
    case kGioNetworkUnreachable:
      return LoadFailure::Unreachable;
    case kGioConnectionRefused:
      return LoadFailure::Refused;
    default:
      return LoadFailure::Other;
  }
}

}  // namespace

// The domain is tested before the code because the same number means different things in different
// domains: 24 is a timeout only under g-io-error-quark. For "http", 404 gives None, 503 with a
// body gives None, and 503 with an empty body gives ServerError. An unknown domain ends as Other,
// so its failure is shown.
LoadFailure ClassifyFailure(const plat::NavigateFailure& f) {
  // A page the server sent is the server's to show, even for a failure.
  if (f.domain == "http")
    return f.code >= kFirstServerFailure && f.emptyBody ? LoadFailure::ServerError : LoadFailure::None;
  if (f.domain == "inet") return FromInet(f.code);
  if (f.domain == "g-io-error-quark") return FromGio(f.code);
  if (f.domain == "g-resolver-error-quark")
    return f.code == kResolverNotFound || f.code == kResolverTemporaryFailure ? LoadFailure::HostUnknown
                                                                              : LoadFailure::Other;
  // A navigation the client stopped, or a download handed on, is no failure.
  if (f.domain == "WebKitPolicyError" || f.domain == "WebKitPluginError" || f.domain == "WebKitDownloadError")
    return LoadFailure::None;
  // In this domain only the cancel code is silent; its other codes fall through to Other.
  if (f.domain == "WebKitNetworkError" && f.code == kWebKitCancelled) return LoadFailure::None;
  return LoadFailure::Other;
}

// Other and None share the general sentence after the switch, so the result is never empty.
std::string FailureWords(LoadFailure failure) {
  switch (failure) {
    case LoadFailure::Refused:
      return "服务器拒绝了连接：游戏服务器可能没有开启，或者正在维护。";
    case LoadFailure::HostUnknown:
      return "找不到服务器：请检查网络连接和服务器地址。";
    case LoadFailure::TimedOut:
      return "连接服务器超时：网络可能不稳定，或者服务器太忙。";
    case LoadFailure::Unreachable:
      return "无法连接到网络或服务器：请检查网络连接。";
    case LoadFailure::ServerError:
      return "服务器出了故障，没有送回页面：请稍后重试。";
    case LoadFailure::Other:
    case LoadFailure::None:
      break;
  }
  return "页面无法加载：连接服务器时出了问题。";
}

// Each input character is looked at once, so the ampersands put in here are not escaped again:
// a&b< becomes a&amp;b&lt;. The bytes of multi-byte UTF-8 characters match no case and pass
// unchanged.
std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Copies the markup from left to right, replacing known fields. The address and the reason are
// escaped; the other values are constants and go in as they are.
std::string ErrorPageHtml(std::string_view markup, std::string_view url, LoadFailure failure) {
  const std::pair<std::string_view, std::string> fields[] = {
      {"{{TITLE}}", "无法打开游戏页面"},
      {"{{ADDRESS}}", HtmlEscape(url)},
      {"{{REASON}}", HtmlEscape(FailureWords(failure))},
      {"{{RETRY}}", "重试"},
      {"{{RETRY_URL}}", kRetryAddress},
  };
  std::string out;
  // Only an estimate to save reallocations; the string still grows if the values need more.
  out.reserve(markup.size() + url.size() * 2);
  std::size_t at = 0;
  while (at < markup.size()) {
    const std::size_t open = markup.find("{{", at);
    if (open == std::string_view::npos) break;
    out.append(markup.substr(at, open - at));
    bool matched = false;
    for (const auto& [name, value] : fields) {
      // The closing braces belong to the name, so {{RETRY}} cannot match the start of
      // {{RETRY_URL}}. Near the end of the markup substr returns a shorter piece, which simply
      // compares unequal.
      if (markup.substr(open, name.size()) == name) {
        out += value;
        at = open + name.size();
        matched = true;
        break;
      }
    }
    // Unknown braces stay as text. Stepping past them is also what keeps the loop moving, since
    // the next search would otherwise find the same pair.
    if (!matched) {
      out += "{{";
      at = open + 2;
    }
  }
  // Appends what follows the last field, or the whole markup if it has none.
  out.append(markup.substr(at));
  return out;
}

}  // namespace brek

namespace brek {

bool ShowErrorPage(plat::App& app, plat::Browser& browser, std::string_view url, LoadFailure failure,
                   std::string_view who) {
  if (failure == LoadFailure::None) return false;
  const auto markup = app.FindResource(kErrorPageType, kErrorPageId);
  if (!markup) {
    app.LogEvent(std::string(who) + ": the error page is missing; the browser's own stays");
    return false;
  }
  const std::string_view text(reinterpret_cast<const char*>(markup->data()), markup->size());
  // The address goes in twice: escaped inside the page, and unescaped as the browser's own
  // argument.
  browser.ShowHtml(ErrorPageHtml(text, url, failure), url);
  return true;
}

}  // namespace brek
