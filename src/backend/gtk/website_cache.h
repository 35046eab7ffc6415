#pragma once
// Cache clearing on Linux: the browser's website data manager drops what
// corresponds to the URL cache (the memory and disk caches and the offline
// application cache) and keeps cookies, local and session storage and
// IndexedDB, so the player stays logged in. Every space's manager clears
// (webkit_spaces.h): further accounts' pages are fetched anew too.
namespace brek::gtk {

// Blocks (running the main loop) until the manager reports the work done,
// or at most timeoutMs. Returns whether it reported success.
bool ClearWebsiteCache(int timeoutMs = 10000);

}  // namespace brek::gtk
