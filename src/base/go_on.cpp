#include "base/go_on.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace brek {
namespace {

void StandardError(std::string_view line) noexcept {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

std::atomic<FailureLog> g_log{StandardError};

}  // namespace

void SetFailureLog(FailureLog log) noexcept {
  g_log.store(log ? log : StandardError);
}

void LogFailure(std::string_view where, const char* what) noexcept {
  const FailureLog log = g_log.load();
  try {
    std::string line(where);
    line.append(": ").append(what && *what ? what : "unknown error");
    log(line);
  } catch (...) {
    // No memory for the line: the fixed part still says where.
    log(where);
  }
}

}  // namespace brek
