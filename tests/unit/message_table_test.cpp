/*
 * Checks how a message table adds, frees and looks up message numbers in a list of limited size.
 * Words are counted from 1, and deleting a single message leaves its word in place as a gap for a
 * later add, so the count does not shrink. ALL_MESSAGES is a mode rather than an entry: adding it
 * makes the table list everything, and deleting it empties the table.
 */
#include "controls/message_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace brek {
namespace {

using Result = MessageTable::AddResult;

// The words 1..Count() as a list, a freed word written as -2.
std::vector<std::int32_t> Words(const MessageTable& t) {
  std::vector<std::int32_t> out;
  // WordInUse is asked first, so Word is not called for a freed word. Freed words stay visible in
  // the result, which lets a test check positions as well as contents.
  for (std::int32_t i = 1; i <= t.Count(); ++i) out.push_back(t.WordInUse(i) ? t.Word(i) : -2);
  return out;
}

TEST(MessageTable, NewTableListsNothing) {
  MessageTable t;
  EXPECT_EQ(t.Count(), 0);
  for (std::int32_t m : {0, 1, 5, 0x200, ALL_MESSAGES}) EXPECT_FALSE(t.Contains(m)) << m;
}

TEST(MessageTable, AddKeepsOneEntryPerMessage) {
  MessageTable t;
  EXPECT_EQ(t.Add(5), Result::Added);
  EXPECT_EQ(t.Add(0x200), Result::Added);
  EXPECT_EQ(t.Add(5), Result::AlreadyPresent);
  EXPECT_EQ(Words(t), (std::vector<std::int32_t>{5, 0x200}));
  EXPECT_TRUE(t.Contains(5));
  EXPECT_TRUE(t.Contains(0x200));
  EXPECT_FALSE(t.Contains(6));
}

TEST(MessageTable, ThirtyThirdDistinctMessageOverflows) {
  MessageTable t;
  // Message 100 + m lands in word m, so 110 sits in word 10 and 999 must turn up there once 110 is
  // deleted. ASSERT stops at the first failed add, because the later checks rely on a full table.
  for (std::int32_t m = 1; m <= MSG_ENTRIES; ++m) ASSERT_EQ(t.Add(100 + m), Result::Added) << m;
  EXPECT_EQ(t.Count(), MSG_ENTRIES);
  EXPECT_EQ(t.Add(999), Result::Overflow);
  EXPECT_FALSE(t.Contains(999));
  EXPECT_EQ(t.Count(), MSG_ENTRIES);
  // A message already listed is still accepted in a full table.
  EXPECT_EQ(t.Add(101), Result::AlreadyPresent);
  // A freed word makes room again, without raising the count.
  t.Delete(110);
  EXPECT_FALSE(t.Contains(110));
  EXPECT_EQ(t.Add(999), Result::Added);
  EXPECT_EQ(t.Count(), MSG_ENTRIES);
  EXPECT_EQ(t.Word(10), 999);
}

TEST(MessageTable, DeleteFreesTheWordAndTheNextAddReusesIt) {
  MessageTable t;
  for (std::int32_t m : {1, 2, 3}) t.Add(m);
  t.Delete(2);
  // The gap stays where it was: 3 remains in the third word and the count remains 3.
  EXPECT_EQ(Words(t), (std::vector<std::int32_t>{1, -2, 3}));
  EXPECT_FALSE(t.Contains(2));
  t.Delete(42);  // not listed: nothing changes
  EXPECT_EQ(Words(t), (std::vector<std::int32_t>{1, -2, 3}));
  t.Add(7);
  EXPECT_EQ(Words(t), (std::vector<std::int32_t>{1, 7, 3}));
}

TEST(MessageTable, ReaddingAfterAFreedWordDoesNotListTwice) {
  // [1, freed, 3] + 3 must not fill the freed word with a second 3, or
  // deleting 3 once would leave it listed.
  MessageTable t;
  for (std::int32_t m : {1, 2, 3}) t.Add(m);
  t.Delete(2);
  EXPECT_EQ(t.Add(3), Result::AlreadyPresent);
  t.Delete(3);
  EXPECT_FALSE(t.Contains(3));
}

TEST(MessageTable, FreedWordIsNotMessageZero) {
  MessageTable t;
  t.Add(5);
  t.Delete(5);
  EXPECT_FALSE(t.Contains(0));  // WM_NULL is not listed by a freed word
  EXPECT_EQ(t.Add(0), Result::Added);
  EXPECT_TRUE(t.Contains(0));
}

TEST(MessageTable, AllMessagesModeRules) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> adds;     // before the check
    std::vector<std::int32_t> deletes;  // after the adds
    std::int32_t count;
    std::vector<std::int32_t> listed;
    std::vector<std::int32_t> unlisted;
  };
  // Adding a specific message in all mode leaves that mode and starts a new list: 1, 2, 3,
  // ALL_MESSAGES, 9 ends with 9 alone and a count of 1. In all mode Count() returns ALL_MESSAGES
  // itself rather than a number of words.
  const Case cases[] = {
      {"all lists every message", {ALL_MESSAGES}, {}, ALL_MESSAGES, {0, 1, 5, 0xFFFF}, {}},
      {"specific after all narrows", {ALL_MESSAGES, 5}, {}, 1, {5}, {0, 6, 0x200}},
      {"narrowing drops earlier words", {1, 2, 3, ALL_MESSAGES, 9}, {}, 1, {9}, {1, 2, 3}},
      {"specific delete from all changes nothing", {ALL_MESSAGES}, {5}, ALL_MESSAGES, {5, 6}, {}},
      {"delete all empties", {1, 2}, {ALL_MESSAGES}, 0, {}, {1, 2}},
      {"delete all empties all mode", {ALL_MESSAGES}, {ALL_MESSAGES}, 0, {}, {1}},
      {"add after delete all starts over", {1, 2, ALL_MESSAGES}, {ALL_MESSAGES}, 0, {}, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageTable t;
    for (auto m : c.adds) t.Add(m);
    for (auto m : c.deletes) t.Delete(m);
    EXPECT_EQ(t.Count(), c.count);
    for (auto m : c.listed) EXPECT_TRUE(t.Contains(m)) << m;
    for (auto m : c.unlisted) EXPECT_FALSE(t.Contains(m)) << m;
  }
}

TEST(MessageTable, EmptiedTableFillsFromTheStart) {
  MessageTable t;
  for (std::int32_t m : {1, 2, 3}) t.Add(m);
  t.Delete(ALL_MESSAGES);
  t.Add(8);
  // Clearing the table sets the count back to 0, so 8 takes the first word and the old 2 and 3 are
  // not counted again.
  EXPECT_EQ(Words(t), (std::vector<std::int32_t>{8}));
  EXPECT_FALSE(t.Contains(2));
}

}  // namespace
}  // namespace brek
