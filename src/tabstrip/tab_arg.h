#pragma once
// The loosely typed argument of the tab list's lookups: a key, a number, a
// page or an item, the kinds being told apart in that order.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace brek {

class CTabItem;
class ITabForm;

class TabArg {
 public:
  using Value = std::variant<std::monostate, std::string, double, const ITabForm*, const CTabItem*>;

  TabArg() = default;
  TabArg(int n) : m_value(static_cast<double>(n)) {}
  TabArg(std::int64_t n) : m_value(static_cast<double>(n)) {}
  TabArg(double n) : m_value(n) {}
  TabArg(const char* key) : m_value(std::string(key)) {}
  TabArg(std::string key) : m_value(std::move(key)) {}
  TabArg(std::string_view key) : m_value(std::string(key)) {}
  TabArg(const ITabForm* form) : m_value(form) {}
  TabArg(const CTabItem* item) : m_value(item) {}

  const Value& Get() const { return m_value; }
  bool IsString() const { return std::holds_alternative<std::string>(m_value); }
  bool IsNumber() const { return std::holds_alternative<double>(m_value); }

 private:
  Value m_value;
};

}  // namespace brek
