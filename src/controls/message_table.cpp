#include "controls/message_table.h"

namespace brek {

MessageTable::AddResult MessageTable::Add(std::int32_t uMsg) {
  if (uMsg == ALL_MESSAGES) {
    m_count = ALL_MESSAGES;
    return AddResult::Added;
  }
  // A listed message stays listed once. Looking for it before reusing a freed
  // word keeps it from being listed twice (a later delete would then leave
  // it in the table). An all-messages table has no words to look at.
  std::int32_t freed = -1;
  for (std::int32_t i = 0; i < m_count; ++i) {
    if (!m_used[i]) {
      if (freed < 0) freed = i;
    } else if (m_words[i] == uMsg) {
      return AddResult::AlreadyPresent;
    }
  }
  if (freed >= 0) {
    m_words[freed] = uMsg;
    m_used[freed] = true;
    return AddResult::Added;
  }
  // Append; after all-messages mode this narrows the table to this message.
  const std::int32_t next = m_count == ALL_MESSAGES ? 0 : m_count;
  if (next >= MSG_ENTRIES) return AddResult::Overflow;
  m_words[next] = uMsg;
  m_used[next] = true;
  m_count = next + 1;
  return AddResult::Added;
}

void MessageTable::Delete(std::int32_t uMsg) {
  if (uMsg == ALL_MESSAGES) {
    m_count = 0;
    return;
  }
  for (std::int32_t i = 0; i < m_count; ++i) {
    if (m_used[i] && m_words[i] == uMsg) {
      m_used[i] = false;
      return;
    }
  }
}

}  // namespace brek
