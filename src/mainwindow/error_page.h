#pragma once
// The page a tab shows when its game page cannot be loaded: what went wrong
// in plain words, the address and a retry button. The markup is carried as
// a resource with fields that are filled in here.
#include <optional>
#include <string>
#include <string_view>

#include "platform/app.h"
#include "platform/browser.h"

namespace brek {

// The resource holding the page's markup.
inline constexpr char kErrorPageType[] = "HTML";
inline constexpr int kErrorPageId = 301;
// The page's retry button leads here; the tab takes it and loads its game
// address again.
inline constexpr char kRetryAddress[] = "app://retry";

enum class LoadFailure {
  None,         // not a failure to show: cancelled, stopped by the client, handed elsewhere
  Refused,      // the server's machine answered, nothing listens
  HostUnknown,  // the name was not found
  TimedOut,
  Unreachable,  // no route to the machine or the network
  ServerError,  // the server failed (a status of 500 or more) and sent no page
  Other,
};

// What the engine's report means. An answer of the server is its own page
// (None), unless it is a failure of the server that came without a body.
LoadFailure ClassifyFailure(const plat::NavigateFailure& failure);
// The reason in plain words, in the client's language.
std::string FailureWords(LoadFailure failure);
// Text made safe to stand inside markup and attribute values.
std::string HtmlEscape(std::string_view text);
// The page for the address and failure from the markup's fields
// ({{TITLE}}, {{ADDRESS}}, {{REASON}}, {{RETRY}}, {{RETRY_URL}}); text put
// in is not read again for fields.
std::string ErrorPageHtml(std::string_view markup, std::string_view url, LoadFailure failure);
// Shows the page for a failure in the browser, in place of what the browser
// would show. False for a failure that is not one to show (None) and when
// the page's markup is missing (logged as `who`).
bool ShowErrorPage(plat::App& app, plat::Browser& browser, std::string_view url, LoadFailure failure,
                   std::string_view who);

}  // namespace brek
