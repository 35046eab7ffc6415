#pragma once
// One move-only owner for every native handle. A traits type names the
// handle, its empty value and how to free it:
//   struct Traits { using Handle = HBITMAP; static Handle Invalid(); static void Close(Handle); };
// Traits that also name the system's last error (`static unsigned long
// LastError();`) let an owner keep the error of the call that made its
// handle, read right after it: why the call failed, or what a success
// reported (a named object that already existed).
//   auto mutex = UniqueMutex::Made(CreateMutexW(...));
//   if (!mutex || mutex.LastError() == ERROR_ALREADY_EXISTS) ...
#include <concepts>
#include <utility>

namespace brek {

template <typename Traits>
concept KeepsLastError = requires {
  { Traits::LastError() } -> std::convertible_to<unsigned long>;
};

namespace unique_handle_detail {
// Where the last error is kept: in an empty base for traits without one,
// so that such an owner stays the size of its handle.
template <bool Keeps>
struct ErrorSlot {
  unsigned long m_error = 0;
};
template <>
struct ErrorSlot<false> {};
}  // namespace unique_handle_detail

template <typename Traits>
class UniqueHandle : private unique_handle_detail::ErrorSlot<KeepsLastError<Traits>> {
 public:
  using Handle = typename Traits::Handle;

  UniqueHandle() noexcept = default;
  explicit UniqueHandle(Handle h) noexcept : m_handle(h) {}
  ~UniqueHandle() { Reset(); }

  // Takes the handle a call has just returned, with that call's last error.
  static UniqueHandle Made(Handle h) noexcept requires KeepsLastError<Traits> {
    UniqueHandle owner(h);
    owner.SetError(Traits::LastError());
    return owner;
  }

  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& other) noexcept { TakeFrom(other); }
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      TakeFrom(other);
    }
    return *this;
  }

  Handle Get() const noexcept { return m_handle; }
  explicit operator bool() const noexcept { return m_handle != Traits::Invalid(); }
  // The last error kept by Made (0 for a handle given any other way).
  unsigned long LastError() const noexcept requires KeepsLastError<Traits> { return this->m_error; }

  // Hands the handle over to the caller, who must free it or give it on.
  [[nodiscard]] Handle Release() noexcept {
    SetError(0);
    return std::exchange(m_handle, Traits::Invalid());
  }
  // Lets go of the handle without freeing it: it is freed elsewhere (a
  // source that ended itself, a window the system destroys) or was never
  // one (what a failed call left in an out-parameter).
  void Forget() noexcept {
    SetError(0);
    m_handle = Traits::Invalid();
  }
  void Reset(Handle h = Traits::Invalid()) noexcept {
    SetError(0);
    Handle old = std::exchange(m_handle, h);
    if (old != Traits::Invalid()) Traits::Close(old);
  }
  // Frees the handle held and lends the empty slot to a function that
  // returns a new one through an out-parameter:
  //   getter(owner.Put());
  Handle* Put() noexcept {
    Reset();
    return &m_handle;
  }

 private:
  void SetError(unsigned long error) noexcept {
    if constexpr (KeepsLastError<Traits>) this->m_error = error;
  }
  void TakeFrom(UniqueHandle& other) noexcept {
    if constexpr (KeepsLastError<Traits>) this->m_error = std::exchange(other.m_error, 0);
    m_handle = std::exchange(other.m_handle, Traits::Invalid());
  }

  Handle m_handle = Traits::Invalid();
};

}  // namespace brek
