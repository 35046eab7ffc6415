#pragma once
// Which of the pages' requests for a new window reach the system's browser.
// A page may ask for windows from a script with no click at all (on load, on
// a timer) or hundreds at once; each one would start the system's browser.
// Only requests that come from the player's own click or key pass, and at
// most kPerSecond of them in any second. One log line tells of a run of
// dropped requests, not one line each.
#include <chrono>
#include <deque>
#include <functional>

namespace brek {

class NewWindowGate {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  using Clock = std::function<TimePoint()>;
  static constexpr int kPerSecond = 3;
  static constexpr std::chrono::milliseconds kSpan{1000};

  struct Verdict {
    bool open = false;     // hand the address to the system's browser
    bool logDrop = false;  // the first drop of a run: log one line
  };

  // Without a clock the system's steady clock counts.
  explicit NewWindowGate(Clock now = {});

  // Decides on one request and counts it when it may open.
  Verdict Admit(bool userGesture);
  void SetClock(Clock now) { m_now = std::move(now); }

 private:
  TimePoint Now() const;

  Clock m_now;
  std::deque<TimePoint> m_opened;  // within the last span
  bool m_dropping = false;         // a run of drops has been logged
  TimePoint m_lastDrop{};
};

}  // namespace brek
