/*
 * Keeps named values in a list that reads and writes search from the front, matching names without
 * regard to case. Overwriting keeps an entry's position and the spelling of its first write.
 */
#include "controls/property_bag.h"

#include <algorithm>
#include <cctype>

namespace brek::plat {
namespace {

// The casts matter because tolower is undefined for negative char values other than EOF.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

void PropertyBag::WriteProperty(std::string_view name, const PropertyValue& value,
                                const PropertyValue& defaultValue) {
  auto it = std::find_if(m_entries.begin(), m_entries.end(),
                         [&](const auto& e) { return SameName(e.first, name); });
  // Variants are equal only if they hold the same type, so an int 0 is stored when the default is
  // false.
  if (value == defaultValue) {
    if (it != m_entries.end()) m_entries.erase(it);
    return;
  }
  if (it != m_entries.end())
    it->second = value;
  else
    m_entries.emplace_back(std::string(name), value);
}

PropertyValue PropertyBag::ReadProperty(std::string_view name, const PropertyValue& defaultValue) const {
  // Logged before the search, so names that are not stored appear too.
  m_reads.emplace_back(name);
  auto it = std::find_if(m_entries.begin(), m_entries.end(),
                         [&](const auto& e) { return SameName(e.first, name); });
  return it == m_entries.end() ? defaultValue : it->second;
}

bool PropertyBag::Contains(std::string_view name) const {
  return std::any_of(m_entries.begin(), m_entries.end(),
                     [&](const auto& e) { return SameName(e.first, name); });
}

}  // namespace brek::plat
