#pragma once
// The message tables of the subclassing service: which message numbers a hook
// wants to see in one phase (before or after the window's own procedure).
// Portable so that the add and delete rules are tested natively.
#include <array>
#include <cstdint>
#include <string_view>

namespace brek {

// A table that stands for every message.
inline constexpr std::int32_t ALL_MESSAGES = -1;
// Capacity of a table in specific messages.
inline constexpr std::int32_t MSG_ENTRIES = 32;
// Logged (under the routine "zAddMsg") when a table has no room left.
inline constexpr std::string_view kMessageTableOverflow =
    "Message table overflow. Either increase the value of Const MSG_ENTRIES or use ALL_MESSAGES instead "
    "of specific message values";

class MessageTable {
 public:
  enum class AddResult { Added, AlreadyPresent, Overflow };

  // ALL_MESSAGES turns the table into the all-messages table. A specific
  // message fills the first free word or is appended; added to an
  // all-messages table it narrows the table to that one message.
  AddResult Add(std::int32_t uMsg);
  // ALL_MESSAGES empties the table; a specific message frees its word and
  // leaves the count as it was (the next add reuses the word). Deleting a
  // specific message from an all-messages table changes nothing.
  void Delete(std::int32_t uMsg);
  void Clear() { m_count = 0; }

  // Whether a message passing the window is listed (the dispatch test).
  bool Contains(std::int32_t uMsg) const {
    if (m_count == ALL_MESSAGES) return true;
    for (std::int32_t i = 0; i < m_count; ++i)
      if (m_words[i] == uMsg && m_used[i]) return true;
    return false;
  }

  // 0 = empty, ALL_MESSAGES, or 1..MSG_ENTRIES words in use (freed words included).
  std::int32_t Count() const { return m_count; }
  // Word 1..Count(): the message held there, or nothing for a freed word.
  bool WordInUse(std::int32_t i) const { return i >= 1 && i <= m_count && m_used[i - 1]; }
  std::int32_t Word(std::int32_t i) const { return WordInUse(i) ? m_words[i - 1] : 0; }

 private:
  std::int32_t m_count = 0;
  std::array<std::int32_t, MSG_ENTRIES> m_words{};
  // A freed word is told apart from message 0 (WM_NULL), which a table may list.
  std::array<bool, MSG_ENTRIES> m_used{};
};

}  // namespace brek
