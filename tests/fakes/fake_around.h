#pragma once
// Fakes of the notification area, hot keys, message hooks, link topics and
// the URL cache: each records what the program asks and lets a test play
// the system's part.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/subscription.h"
#include "platform/hot_key.h"
#include "platform/link_topic.h"
#include "platform/tray.h"
#include "platform/url_cache.h"
#include "platform/window_hook.h"

namespace brek::test {

class FakeNotifyArea : public plat::NotifyArea {
 public:
  struct Call {
    plat::NotifyIconOp op;
    plat::NotifyIconData data;
  };
  std::vector<Call> calls;
  bool answer = true;
  bool NotifyIcon(plat::NotifyIconOp op, const plat::NotifyIconData& data) override {
    calls.push_back({op, data});
    return answer;
  }
};

class FakeHotKeys : public plat::HotKeys {
 public:
  std::vector<std::string> journal;
  bool heldElsewhere = false;                    // another program holds every key
  std::map<int, std::function<void()>> watched;  // window-local keys by key

  bool RegisterHotKey(WindowHandle, int id, unsigned modifiers, int vk) override {
    journal.push_back("register " + std::to_string(id) + " " + std::to_string(modifiers) + " " +
                      std::to_string(vk));
    return !heldElsewhere;
  }
  bool UnregisterHotKey(WindowHandle, int id) override {
    journal.push_back("unregister " + std::to_string(id));
    return true;
  }
  Subscription WatchKey(WindowHandle, int vk, std::function<void()> onKey) override {
    watched[vk] = std::move(onKey);
    return Subscription([this, vk] { watched.erase(vk); });
  }
  std::map<std::pair<unsigned, int>, std::function<void()>> chords;  // by modifiers and key
  std::function<void(int)> wheel;
  Subscription WatchKeyChord(WindowHandle, unsigned modifiers, int vk, std::function<void()> onKey) override {
    chords[{modifiers, vk}] = std::move(onKey);
    return Subscription([this, modifiers, vk] { chords.erase({modifiers, vk}); });
  }
  Subscription WatchControlWheel(WindowHandle, std::function<void(int)> onWheel) override {
    wheel = std::move(onWheel);
    return Subscription([this] { wheel = nullptr; });
  }
  std::function<bool(unsigned, int)> keys;  // every key of the window
  Subscription WatchKeys(WindowHandle, std::function<bool(unsigned, int)> onKey) override {
    keys = std::move(onKey);
    return Subscription([this] { keys = nullptr; });
  }
  // The player presses a key the window offers to every-key watches:
  // false when none watches or none took it.
  bool PressKey(unsigned modifiers, int vk) { return keys && keys(modifiers, vk); }
  // The player presses a key with modifiers.
  bool PressChord(unsigned modifiers, int vk) {
    auto it = chords.find({modifiers, vk});
    if (it == chords.end()) return false;
    it->second();
    return true;
  }
  // The player turns the wheel with Ctrl held.
  bool TurnWheel(int notches) {
    if (!wheel) return false;
    wheel(notches);
    return true;
  }
  // The player presses a window-local key.
  bool Press(int vk) {
    auto it = watched.find(vk);
    if (it == watched.end()) return false;
    it->second();
    return true;
  }
};

class FakeMessageHooks : public plat::MessageHooks {
 public:
  std::map<WindowHandle, std::function<void(const plat::HookedMessage&)>> hooks;
  int installed = 0;
  Subscription HookWindow(WindowHandle w, std::function<void(const plat::HookedMessage&)> on) override {
    ++installed;
    hooks[w] = std::move(on);
    return Subscription([this, w] { hooks.erase(w); });
  }
  // The system delivers a message to the window; false when nothing hooks it.
  bool Deliver(WindowHandle w, const plat::HookedMessage& m) {
    auto it = hooks.find(w);
    if (it == hooks.end()) return false;
    auto handler = it->second;  // the handler may unhook
    handler(m);
    return true;
  }
  bool HotKey(WindowHandle w, int id, int vk) {
    plat::HookedMessage m;
    m.kind = plat::HookedMessage::Kind::HotKey;
    m.id = id;
    m.virtualKey = vk;
    return Deliver(w, m);
  }
  bool Icon(WindowHandle w, int callback, int mouse, std::optional<Point> at = std::nullopt) {
    plat::HookedMessage m;
    m.kind = plat::HookedMessage::Kind::Callback;
    m.id = callback;
    m.mouseMessage = mouse;
    m.at = at;
    return Deliver(w, m);
  }
};

class FakeLinkTopics : public plat::LinkTopics {
 public:
  std::map<std::string, std::function<bool(std::string_view)>> served;
  Subscription ServeLinkTopic(std::string_view topic, std::function<bool(std::string_view)> on) override {
    const std::string name(topic);
    served[name] = std::move(on);
    return Subscription([this, name] { served.erase(name); });
  }
  // Another program sends an execute command; nullopt when nobody serves the topic.
  std::optional<bool> Execute(const std::string& topic, std::string_view command) {
    auto it = served.find(topic);
    if (it == served.end()) return std::nullopt;
    return it->second(command);
  }
};

// A URL cache of groups and entries in enumeration order. Entry records
// need 80 bytes plus their address; scripted failures play a system's odd
// answers.
class FakeUrlCache : public plat::UrlCache {
 public:
  struct Entry {
    std::string url;
    std::uint32_t type = 0;
    bool inUse = false;
  };
  bool hasGroups = true;
  std::vector<std::int64_t> groups;
  std::vector<Entry> entries;
  // FindFirstGroup gives no handle with this last error (instead of
  // enumerating) when set.
  std::optional<std::uint32_t> groupEnumError;
  std::optional<std::uint32_t> groupDeleteError;
  // FindNextEntry fails with this error instead of giving the entry of this address.
  std::optional<std::pair<std::string, std::uint32_t>> nextEntryError;
  // Whether an insufficient buffer moves the enumeration past the entry.
  bool skipOnShortBuffer = false;

  std::vector<std::string> journal;
  int openFinds = 0;

  static std::uint32_t Needed(const Entry& e) { return 80 + static_cast<std::uint32_t>(e.url.size()) + 1; }

  bool HasGroups() const override { return hasGroups; }
  FindHandle FindFirstGroup(std::int64_t& group) override {
    journal.push_back("first group");
    if (groupEnumError) return Fail(*groupEnumError), 0;
    if (groups.empty()) return Fail(plat::kErrFileNotFound), 0;
    m_group = 0;
    group = groups[0];
    ++openFinds;
    return kGroupFind;
  }
  bool DeleteGroup(std::int64_t group) override {
    journal.push_back("delete group " + std::to_string(group));
    if (groupDeleteError) return Fail(*groupDeleteError);
    for (auto it = groups.begin(); it != groups.end(); ++it)
      if (*it == group) {
        groups.erase(it);
        --m_group;
        return Ok();
      }
    return Fail(plat::kErrFileNotFound);
  }
  bool FindNextGroup(FindHandle, std::int64_t& group) override {
    ++m_group;
    if (m_group < 0 || static_cast<std::size_t>(m_group) >= groups.size())
      return Fail(plat::kErrFileNotFound);
    group = groups[static_cast<std::size_t>(m_group)];
    return Ok();
  }
  FindHandle FindFirstEntry(const std::string& pattern, plat::UrlCacheEntry& entry,
                            std::uint32_t& size) override {
    journal.push_back("first entry " + pattern + " " + std::to_string(size));
    m_pos = 0;
    m_short = m_currentGone = false;
    if (!Fetch(entry, size)) return 0;
    ++openFinds;
    return kEntryFind;
  }
  bool FindNextEntry(FindHandle, plat::UrlCacheEntry& entry, std::uint32_t& size) override {
    if (!m_short && !m_currentGone) ++m_pos;
    m_short = m_currentGone = false;
    if (nextEntryError && m_pos < entries.size() && entries[m_pos].url == nextEntryError->first)
      return Fail(nextEntryError->second);
    return Fetch(entry, size);
  }
  bool DeleteEntry(const std::string& url) override {
    journal.push_back("delete " + url);
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (entries[i].url == url && !entries[i].inUse) {
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
        // The enumeration goes on with the entry that followed.
        if (i < m_pos) --m_pos;
        if (i == m_pos) m_currentGone = true;
        return Ok();
      }
    return Fail(32);  // in use
  }
  void FindClose(FindHandle h) override {
    journal.push_back(h == kGroupFind ? "close groups" : "close entries");
    --openFinds;
  }
  std::uint32_t LastError() const override { return m_error; }

  std::vector<std::string> Urls() const {
    std::vector<std::string> out;
    for (const Entry& e : entries) out.push_back(e.url);
    return out;
  }

 private:
  static constexpr FindHandle kGroupFind = 1, kEntryFind = 2;
  bool Fail(std::uint32_t e) {
    m_error = e;
    return false;
  }
  bool Ok() {
    m_error = 0;
    return true;
  }
  bool Fetch(plat::UrlCacheEntry& entry, std::uint32_t& size) {
    if (m_pos >= entries.size()) return Fail(plat::kErrNoMoreItems);
    const Entry& e = entries[m_pos];
    if (Needed(e) > size) {
      size = Needed(e);
      m_short = !skipOnShortBuffer;
      return Fail(plat::kErrInsufficientBuffer);
    }
    entry.sourceUrl = e.url;
    entry.type = e.type;
    return Ok();
  }

  std::uint32_t m_error = 0;
  std::ptrdiff_t m_group = 0;
  std::size_t m_pos = 0;
  bool m_short = false;
  bool m_currentGone = false;
};

}  // namespace brek::test
