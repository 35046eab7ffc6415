#pragma once
// A subscription: something that goes on for its holder (a watched key or
// size, a hooked window, a served topic) until the holder ends it, by
// destroying the subscription, by Reset, or by moving another one into it.
// The party that grants it gives the step that ends it; that step must not
// throw and must still be safe when the grantor has gone first (grantors
// check a LifeWatch).
#include <functional>
#include <memory>
#include <utility>

namespace brek {

class Subscription {
 public:
  // Holds nothing: what a grantor returns when it granted nothing.
  Subscription() noexcept = default;
  explicit Subscription(std::function<void()> end) noexcept : m_end(std::move(end)) {}
  // Ends by letting go of `held`, an object whose destructor undoes what
  // it set up (a connected handler, a registered service).
  template <typename T>
  static Subscription Holding(std::shared_ptr<T> held) {
    if (!held) return {};
    return Subscription([held = std::move(held)]() mutable { held.reset(); });
  }
  ~Subscription() { Reset(); }

  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  Subscription(Subscription&& other) noexcept : m_end(std::exchange(other.m_end, nullptr)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      Reset();
      m_end = std::exchange(other.m_end, nullptr);
    }
    return *this;
  }

  // True while it holds something to end.
  explicit operator bool() const noexcept { return static_cast<bool>(m_end); }
  // Ends it now; nothing happens the second time.
  void Reset() noexcept {
    if (auto end = std::exchange(m_end, nullptr)) end();
  }

 private:
  std::function<void()> m_end;
};

}  // namespace brek
