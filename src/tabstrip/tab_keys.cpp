/*
 * Turns a key press into the position of the tab it selects, from one constant table and without
 * keeping any state. Both public functions look the press up through Find, so they agree on which
 * combinations are tab keys. TabSelectedByKey then works out the row's target from the caller's
 * selection and tab count.
 */
#include "tabstrip/tab_keys.h"

#include "platform/hot_key.h"

namespace brek {
namespace {

enum class Move { Step, Index, Last };

struct TabKey {
  unsigned modifiers;
  int virtualKey;
  Move move;
  std::int32_t value;  // the step (+1, -1) or the tab's index
};

constexpr unsigned kCtrl = plat::kModControl, kCtrlShift = plat::kModControl | plat::kModShift;

constexpr TabKey kTabKeys[] = {
    {kCtrl, plat::kVkTab, Move::Step, 1},
    {kCtrlShift, plat::kVkTab, Move::Step, -1},
    {kCtrl, plat::kVkPageDown, Move::Step, 1},
    {kCtrl, plat::kVkPageUp, Move::Step, -1},
    {kCtrl, '1', Move::Index, 0},
    {kCtrl, '2', Move::Index, 1},
    {kCtrl, '3', Move::Index, 2},
    {kCtrl, '4', Move::Index, 3},
    {kCtrl, '5', Move::Index, 4},
    {kCtrl, '6', Move::Index, 5},
    {kCtrl, '7', Move::Index, 6},
    {kCtrl, '8', Move::Index, 7},
    {kCtrl, '9', Move::Last, 0},
};

const TabKey* Find(unsigned modifiers, int virtualKey) {
  // Other modifier bits are dropped, but Alt stays in the comparison, so Ctrl+Alt+1 matches no
  // row.
  const unsigned held = modifiers & (plat::kModAlt | plat::kModControl | plat::kModShift);
  for (const TabKey& k : kTabKeys)
    if (k.modifiers == held && k.virtualKey == virtualKey) return &k;
  return nullptr;
}

}  // namespace

bool IsTabKey(unsigned modifiers, int virtualKey) {
  return Find(modifiers, virtualKey) != nullptr;
}

std::optional<std::int32_t> TabSelectedByKey(unsigned modifiers, int virtualKey, std::int32_t selected,
                                             std::int32_t count) {
  const TabKey* k = Find(modifiers, virtualKey);
  if (!k || count <= 0) return std::nullopt;
  switch (k->move) {
    case Move::Step:
      if (selected < 0 || selected >= count) return k->value > 0 ? 0 : count - 1;
      // Adding count keeps the sum from going negative before the remainder: with 3 tabs, tab 0
      // and step -1, (0 - 1 + 3) % 3 = 2.
      return (selected + k->value + count) % count;
    case Move::Index:
      if (k->value >= count) return std::nullopt;
      return k->value;
    case Move::Last:
      return count - 1;
  }
  return std::nullopt;
}

}  // namespace brek
