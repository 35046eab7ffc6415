#include "mainwindow/new_window_gate.h"

namespace brek {

NewWindowGate::NewWindowGate(Clock now) : m_now(std::move(now)) {}

NewWindowGate::TimePoint NewWindowGate::Now() const {
  return m_now ? m_now() : std::chrono::steady_clock::now();
}

NewWindowGate::Verdict NewWindowGate::Admit(bool userGesture) {
  const TimePoint now = Now();
  while (!m_opened.empty() && now - m_opened.front() >= kSpan) m_opened.pop_front();
  // A run of drops ends with an opened window or a quiet span.
  if (m_dropping && now - m_lastDrop >= kSpan) m_dropping = false;
  if (userGesture && static_cast<int>(m_opened.size()) < kPerSecond) {
    m_opened.push_back(now);
    m_dropping = false;
    return {true, false};
  }
  const bool first = !m_dropping;
  m_dropping = true;
  m_lastDrop = now;
  return {false, first};
}

}  // namespace brek
