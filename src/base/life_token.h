#pragma once
// A life token lets work that may outlive its owner (a posted task, a
// handler that can destroy the object it runs on, a callback the system
// keeps) find out whether the owner is still there before touching it.
// The owner holds a LifeToken; the work keeps a LifeWatch taken from it:
//
//   post([this, life = m_life.Watch()] { if (life.Alive()) Go(); });
//
// Owner and work run on one thread.
#include <memory>

namespace brek {

class LifeWatch {
 public:
  // Watches nothing: never alive.
  LifeWatch() noexcept = default;
  bool Alive() const noexcept { return !m_life.expired(); }

 private:
  friend class LifeToken;
  explicit LifeWatch(std::weak_ptr<const char> life) noexcept : m_life(std::move(life)) {}
  std::weak_ptr<const char> m_life;
};

class LifeToken {
 public:
  LifeToken() : m_life(std::make_shared<const char>()) {}
  ~LifeToken() = default;
  // Neither copied nor moved: a watch speaks of the owner at its address.
  LifeToken(const LifeToken&) = delete;
  LifeToken& operator=(const LifeToken&) = delete;

  LifeWatch Watch() const noexcept { return LifeWatch(m_life); }
  // Every watch sees the owner gone from now on (an owner whose teardown
  // runs code that must already count it as gone calls this first).
  void End() noexcept { m_life.reset(); }

 private:
  std::shared_ptr<const char> m_life;
};

}  // namespace brek
