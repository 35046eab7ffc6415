#pragma once
// "Go on and say what failed": a step that may throw runs through GoOn; a
// failure becomes one line "<where>: <what>" in the failure log and the
// caller carries on with its next step. The backends' barriers are built on
// it, and so is the core wherever one failed step must not stop the others.
#include <exception>
#include <string_view>
#include <type_traits>
#include <utility>

namespace brek {

// Where the lines go: standard error (the Linux client's log) unless a
// backend points it elsewhere (the Windows application object sends them to
// its event log while it exists).
using FailureLog = void (*)(std::string_view line) noexcept;
void SetFailureLog(FailureLog log) noexcept;

// Writes "<where>: <what>" to the failure log; what may be null ("unknown
// error"). Never throws.
void LogFailure(std::string_view where, const char* what) noexcept;

// Runs body; false when it threw (and the failure was logged).
template <typename Body>
bool GoOn(std::string_view where, Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
    return true;
  } catch (const std::exception& e) {
    LogFailure(where, e.what());
  } catch (...) {
    LogFailure(where, nullptr);
  }
  return false;
}

// Runs body for its answer; `otherwise` when it threw (and was logged).
template <typename Body, typename R = std::invoke_result_t<Body>>
R GoOn(std::string_view where, std::type_identity_t<R> otherwise, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (const std::exception& e) {
    LogFailure(where, e.what());
  } catch (...) {
    LogFailure(where, nullptr);
  }
  return otherwise;
}

}  // namespace brek
