#pragma once
// Collects the lines of the failure log while it exists (one at a time).
#include <string>
#include <string_view>
#include <vector>

#include "base/go_on.h"

namespace brek::test {

class RecordedFailures {
 public:
  RecordedFailures() {
    Lines().clear();
    SetFailureLog(Record);
  }
  ~RecordedFailures() { SetFailureLog(nullptr); }
  RecordedFailures(const RecordedFailures&) = delete;
  RecordedFailures& operator=(const RecordedFailures&) = delete;

  const std::vector<std::string>& lines() const { return Lines(); }

 private:
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  static void Record(std::string_view line) noexcept { Lines().emplace_back(line); }
};

}  // namespace brek::test
