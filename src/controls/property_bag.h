#pragma once
// The persisted properties of a user control, as a window's design stores
// them: named values written in order, a value equal to its default not
// stored at all, and a missing value read back as the default.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace brek::plat {

using PropertyValue = std::variant<bool, std::int32_t, double, std::string>;

class PropertyBag {
 public:
  // Stores value under name unless it equals defaultValue (a stored value
  // of that name is then removed). Names compare without regard to case.
  void WriteProperty(std::string_view name, const PropertyValue& value, const PropertyValue& defaultValue);
  // The stored value, or defaultValue when none is stored.
  PropertyValue ReadProperty(std::string_view name, const PropertyValue& defaultValue) const;

  bool Contains(std::string_view name) const;
  // The stored entries in the order they were first written.
  const std::vector<std::pair<std::string, PropertyValue>>& Entries() const { return m_entries; }
  // Names in the order ReadProperty asked for them (to check read orders).
  const std::vector<std::string>& ReadLog() const { return m_reads; }

 private:
  std::vector<std::pair<std::string, PropertyValue>> m_entries;
  mutable std::vector<std::string> m_reads;
};

}  // namespace brek::plat
