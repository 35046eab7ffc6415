#pragma once
// Errors the tab list and the strip raise to their callers, carrying the
// numbers callers test for, and the integer rules of the strip's arithmetic.
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "controls/twips.h"

namespace brek {

class TabError : public std::runtime_error {
 public:
  // The numbers raised by the tab list and the strip.
  static constexpr int kInvalidArgument = 5;  // also: a key that is not in the list
  static constexpr int kOverflow = 6;         // 32-bit arithmetic overflowed
  static constexpr int kOutOfRange = 9;       // index out of range
  static constexpr int kTypeMismatch = 13;    // a value that cannot be taken as a number
  static constexpr int kNoObject = 91;        // a call on an empty reference
  static constexpr int kDuplicateKey = 457;   // the key is already in the list

  TabError(int number, const std::string& description) : std::runtime_error(description), m_number(number) {}
  int Number() const noexcept { return m_number; }

 private:
  int m_number;
};

// Rounds to the nearest integer, halves to the even neighbour (2.5 -> 2,
// 3.5 -> 4); throws overflow when the result is not a 32-bit integer.
inline std::int32_t RoundHalfEven(double value) {
  if (!std::isfinite(value)) throw TabError(TabError::kOverflow, "Overflow");
  const double r = twips::NearestEven(value);
  if (r < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
      r > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    throw TabError(TabError::kOverflow, "Overflow");
  return static_cast<std::int32_t>(r);
}

// A 64-bit intermediate taken back to 32 bits, or the overflow error.
inline std::int32_t Checked32(std::int64_t value) {
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
    throw TabError(TabError::kOverflow, "Overflow");
  return static_cast<std::int32_t>(value);
}

}  // namespace brek
