// Tests of the link table: insertion with repeat counting and the hide list, the
// 1000-record limit and its overflow, clearing, and the lookups against a plain walk.
#include "analysis/link_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "analysis/link_records_test.h"
#include "io/memory_io_test.h"

namespace zekra {
namespace {

// Pads text with spaces to the 32 bytes that add_link and the lookups compare, and cuts a longer
// text. An empty text gives a blank field, which add_link takes as MAIN for the procedure and as a
// heading for the callee.
NameField name(std::string_view text) {
  NameField f;
  f.set(text);
  return f;
}

// The state clear_link_tbl leaves in a slot: spaces in the role and both names, zeros in the digit
// fields. Spaces in a digit field would not pass.
bool slot_is_free(const LinkSlot& s) {
  return s.link_role == ' ' && s.link_proc.blank() && s.link_callee.blank() &&
         s.link_line.holds("00000") && s.link_count.holds("00");
}

// A cleared table on the heap; value-initialised, as the program's static one is.
std::unique_ptr<LinkTbl> fresh_table() {
  // Value-initialising leaves ready false and dirty 0, so the first clear walks slots 0 to 1002
  // instead of trusting dirty.
  auto t = std::make_unique<LinkTbl>();
  clear_link_tbl(*t);
  return t;
}

// Takes at most kHideEntries names, because the index into entry is not checked. A name may run to
// 50 bytes, longer than a NameField, which lets a case build an entry that no 32-byte name can
// equal.
HideTbl hide_list(std::initializer_list<std::string_view> names) {
  HideTbl h;
  // h starts uninitialised, and is_hidden reads whole entries, so the entries without a name must
  // be spaces first.
  for (auto& e : h.entry) e.fill();
  int i = 0;
  for (std::string_view n : names) h.entry[i++].set(n);
  return h;
}

// The arguments of one add_link call; an empty callee stands for a heading and an empty proc for
// the implicit MAIN.
struct Add {
  std::string proc;
  std::string callee;
  std::uint64_t line;
};

// want lists the slots from 1 on, in the order in which each pair first appeared. A repeated pair
// adds no entry there, only a higher count.
struct AddCase {
  const char* what;
  std::vector<Add> adds;
  std::vector<Rec> want;
};

// Each case starts from an empty table, so its slot numbers begin at 1. In the last case the
// second heading of A only raises slot 1 to "01", so the call A to D takes slot 4, behind the
// record of C, and the second call of B raises slot 2.
TEST(AddLinkTest, RecordsAndRepeats) {
  const std::string n32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
  // Differs from n32 in byte 32 alone, so a comparison or hash that left out the last byte could
  // merge the two names.
  const std::string m32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234X";
  const AddCase cases[] = {
      {"heading, then a call",
       {{"A", "", 1}, {"A", "B", 2}},
       {{"A", "", "00001", "00"}, {"A", "B", "00002", "00"}}},
      {"the same call twice keeps the first line",
       {{"A", "", 1}, {"A", "B", 2}, {"A", "B", 5}},
       {{"A", "", "00001", "00"}, {"A", "B", "00002", "01"}}},
      {"the same callee from two procedures",
       {{"A", "B", 2}, {"C", "B", 3}},
       {{"A", "B", "00002", "00"}, {"C", "B", "00003", "00"}}},
      {"a heading twice", {{"A", "", 1}, {"A", "", 9}}, {{"A", "", "00001", "01"}}},
      {"letter case makes different names",
       {{"A", "", 1}, {"a", "", 2}, {"A", "SUB", 3}, {"A", "sub", 4}},
       {{"A", "", "00001", "00"},
        {"a", "", "00002", "00"},
        {"A", "SUB", "00003", "00"},
        {"A", "sub", "00004", "00"}}},
      {"a blank procedure is MAIN",
       {{"", "X", 4}, {"MAIN", "X", 6}},
       {{"MAIN", "X", "00004", "01"}}},
      {"32-byte names whole",
       {{n32, "", 7}, {n32, m32, 8}, {n32, n32, 9}},
       {{n32, "", "00007", "00"}, {n32, m32, "00008", "00"}, {n32, n32, "00009", "00"}}},
      {"line numbers keep their last five digits",
       {{"A", "", 99999}, {"B", "", 100000}, {"C", "", 123456}, {"D", "", 0}},
       {{"A", "", "99999", "00"},
        {"B", "", "00000", "00"},
        {"C", "", "23456", "00"},
        {"D", "", "00000", "00"}}},
      {"a repeated heading adds later calls behind other records",
       {{"A", "", 1}, {"A", "B", 2}, {"C", "", 3}, {"A", "", 4}, {"A", "D", 5}, {"A", "B", 6}},
       {{"A", "", "00001", "01"},
        {"A", "B", "00002", "01"},
        {"C", "", "00003", "00"},
        {"A", "D", "00005", "00"}}},
  };
  const HideTbl none = hide_list({});
  for (const AddCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto t = fresh_table();
    char src_end_sw = '0';
    MemorySink console;
    for (const Add& a : c.adds)
      add_link(*t, none, name(a.proc), name(a.callee), a.line, src_end_sw, console);
    EXPECT_EQ(records(*t), c.want);
    // Builds the four-digit form of the record count: two records give "00" + "02" written as
    // three zeros and "2", that is "0002".
    EXPECT_EQ(t->link_used.whole(), std::string(4 - std::to_string(c.want.size()).size(), '0') +
                                        std::to_string(c.want.size()));
    EXPECT_EQ(src_end_sw, '0');
    EXPECT_EQ(console.bytes, "");
    // An insertion must not touch the slot behind it, since a walk over the table ends at the
    // first slot with a blank procedure.
    EXPECT_TRUE(slot_is_free(t->slot[c.want.size() + 1]));
  }
}

// The first occurrence stores "00" and each later one adds 1, so the 100th reaches "99". Without
// the stop, the 101st would store 100 in two digits and wrap to "00".
TEST(AddLinkTest, RepeatCountStopsAt99) {
  struct Case {
    int occurrences;
    const char* count;
  };
  const Case cases[] = {{1, "00"},   {2, "01"},   {10, "09"}, {11, "10"},
                        {100, "99"}, {101, "99"}, {150, "99"}};
  const HideTbl none = hide_list({});
  for (const Case& c : cases) {
    auto t = fresh_table();
    char src_end_sw = '0';
    MemorySink console;
    // The line number grows with each call, so the expected "00010" also shows that a repeat
    // leaves the first line in place.
    for (int i = 0; i < c.occurrences; ++i)
      add_link(*t, none, name("A"), name("B"), 10 + i, src_end_sw, console);
    EXPECT_EQ(records(*t), (std::vector<Rec>{{"A", "B", "00010", c.count}})) << c.occurrences;
  }
}

// add_link checks both names before it stores or counts anything, so a hidden name drops the
// record whether it is the caller or the callee. The check on the procedure comes after a blank
// one has become MAIN, which is why hiding MAIN works on a source that begins with a CALL.
TEST(AddLinkTest, HiddenNamesLeaveNoTrace) {
  const std::string n32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
  struct Case {
    const char* what;
    HideTbl hide;
    std::vector<Add> adds;
    std::vector<Rec> want;
  };
  const Case cases[] = {
      {"heading, calls in it and calls of it",
       hide_list({"SUB9"}),
       {{"SUB9", "", 1}, {"SUB9", "X", 2}, {"A", "", 3}, {"A", "SUB9", 4}, {"A", "X", 5}},
       {{"A", "", "00003", "00"}, {"A", "X", "00005", "00"}}},
      {"any of the five entries",
       hide_list({"P1", "P2", "P3", "P4", "P5"}),
       {{"P5", "", 1}, {"P1", "", 2}, {"Q", "P3", 3}},
       {}},
      {"letter case matters",
       hide_list({"sub9"}),
       {{"SUB9", "", 1}},
       {{"SUB9", "", "00001", "00"}}},
      {"the implicit MAIN can be hidden", hide_list({"MAIN"}), {{"", "X", 1}}, {}},
      {"a 32-byte entry hides the 32-byte name", hide_list({n32}), {{n32, "", 1}}, {}},
      {"a longer entry hides nothing",
       hide_list({n32 + "6"}),
       {{n32, "", 1}},
       {{n32, "", "00001", "00"}}},
      {"a shorter entry is no prefix match",
       hide_list({"SUB"}),
       {{"SUB9", "", 1}},
       {{"SUB9", "", "00001", "00"}}},
      {"free entries hide nothing",
       hide_list({"", "", "X"}),
       {{"A", "", 1}},
       {{"A", "", "00001", "00"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto t = fresh_table();
    char src_end_sw = '0';
    MemorySink console;
    for (const Add& a : c.adds)
      add_link(*t, c.hide, name(a.proc), name(a.callee), a.line, src_end_sw, console);
    EXPECT_EQ(records(*t), c.want);
  }
}

// The entries n32 and n32 + "X" agree in their first 32 bytes; only the spaces in bytes 33 to 50
// make the former match. "AB" fails against "A" because the entry has a space in its second byte.
TEST(IsHiddenTest, EntryAgainstName) {
  const std::string n32(32, 'N');
  const HideTbl h = hide_list({"A", n32, n32 + "X"});
  EXPECT_TRUE(is_hidden(h, name("A")));
  EXPECT_TRUE(is_hidden(h, name(n32)));
  EXPECT_FALSE(is_hidden(h, name("AB")));
  EXPECT_FALSE(is_hidden(h, name("a")));
}

// Distinct numbers give distinct callees, so each one opens a new pair instead of raising a count.
std::string numbered(int i) {
  std::string s = "C" + std::to_string(i);
  return s;
}

// The heading takes slot 1 and callee C2 to C1000 take slots 2 to 1000, so a callee's number is
// also its slot and its line. The steps below share this one table and depend on their order.
TEST(AddLinkTest, FullTableAndOverflow) {
  const HideTbl none = hide_list({});
  auto t = fresh_table();
  char src_end_sw = '0';
  MemorySink console;
  add_link(*t, none, name("A"), name(""), 1, src_end_sw, console);
  for (int i = 2; i <= 1000; ++i)
    add_link(*t, none, name("A"), name(numbered(i)), i, src_end_sw, console);
  EXPECT_EQ(t->link_used.whole(), "1000");
  EXPECT_EQ(t->slot[1000].link_callee.upto_space(), "C1000");
  EXPECT_EQ(t->slot[1000].link_line.whole(), "01000");
  EXPECT_EQ(src_end_sw, '0');
  EXPECT_EQ(console.bytes, "");

  // A repeat of a pair that is already there still counts, with or without room.
  add_link(*t, none, name("A"), name("C500"), 2000, src_end_sw, console);
  add_link(*t, none, name("A"), name(""), 2001, src_end_sw, console);
  // The pair search in add_link runs before the test for a full table, so these repeats reach
  // their slots and leave the end switch alone.
  EXPECT_EQ(t->slot[500].link_count.whole(), "01");
  EXPECT_EQ(t->slot[1].link_count.whole(), "01");
  EXPECT_EQ(src_end_sw, '0');
  EXPECT_EQ(console.bytes, "");

  // The 1001st pair overflows: the message once, the end switch, nothing stored.
  add_link(*t, none, name("A"), name("NEW"), 2002, src_end_sw, console);
  // The switch also keeps the message from being shown twice: the next new pair finds it already
  // "1", so the console still holds a single line.
  EXPECT_EQ(src_end_sw, '1');
  EXPECT_EQ(console.bytes, kOverflowLine);
  EXPECT_EQ(t->link_used.whole(), "1000");
  EXPECT_TRUE(slot_is_free(t->slot[1001]));
  add_link(*t, none, name("B"), name(""), 2002, src_end_sw, console);
  EXPECT_EQ(console.bytes, kOverflowLine);
  // A refused pair must not reach the indexes either, or a lookup would name a slot that holds no
  // such record.
  EXPECT_EQ(find_declaration(*t, name("NEW")), 0);
  EXPECT_FALSE(is_called(*t, name("NEW")));

  // The end marker still has its slot.
  add_end_marker(*t);
  // add_end_marker makes no room check of its own; it relies on add_link stopping at 1000 records,
  // which keeps slot 1001 free. It writes only the two names, so line and count keep their cleared
  // zeros.
  EXPECT_EQ(t->link_used.whole(), "1001");
  EXPECT_EQ(t->slot[1001].link_proc.whole(), std::string(32, '\xFF'));
  EXPECT_EQ(t->slot[1001].link_callee.whole(), std::string(32, '\xFF'));
  EXPECT_EQ(t->slot[1001].link_line.whole(), "00000");
  EXPECT_EQ(t->slot[1001].link_count.whole(), "00");
}

TEST(ClearLinkTblTest, FreesEverySlotAndForgetsTheRecords) {
  const HideTbl none = hide_list({});
  auto t = fresh_table();
  char src_end_sw = '0';
  MemorySink console;
  // The callees all differ, so the 1000 calls fill 1000 slots while only seven procedures, P0 to
  // P6, appear. With the marker, dirty reaches 1001.
  for (int i = 1; i <= 1000; ++i)
    add_link(*t, none, name("P" + std::to_string(i % 7)), name(numbered(i)), i, src_end_sw,
             console);
  add_end_marker(*t);
  // Neither add_link nor add_end_marker writes the role, so it is set by hand to show that
  // clearing resets it too.
  t->slot[3].link_role = 'M';
  clear_link_tbl(*t);
  EXPECT_EQ(t->link_used.whole(), "0000");
  for (int n = 1; n <= kLinkSlots; ++n) ASSERT_TRUE(slot_is_free(t->slot[n])) << "slot " << n;
  // Emptying the slots is not enough: an index bucket left over would still point at a slot, so
  // the lookups are tried as well.
  EXPECT_EQ(find_declaration(*t, name("P1")), 0);
  EXPECT_FALSE(is_called(*t, name("C5")));

  // A name's first record counts, not where the earlier source had it.
  add_link(*t, none, name("Q"), name("X"), 1, src_end_sw, console);
  add_link(*t, none, name("Q"), name("Y"), 2, src_end_sw, console);
  add_link(*t, none, name("P3"), name(""), 3, src_end_sw, console);
  add_link(*t, none, name("P3"), name("C1"), 4, src_end_sw, console);
  EXPECT_EQ(find_declaration(*t, name("P3")), 3);
  EXPECT_EQ(find_declaration(*t, name("P2")), 0);
  EXPECT_TRUE(is_called(*t, name("C1")));
  EXPECT_FALSE(is_called(*t, name("C2")));
  // dirty is 4 here, so this clear frees slots 0 to 4 only, while the index is zeroed whole.
  clear_link_tbl(*t);

  // A pair of the earlier source is new again.
  add_link(*t, none, name("P5"), name("C5"), 77, src_end_sw, console);
  // P5 calling C5 was record 5 of the first fill. A pair bucket surviving from it would have
  // raised a count instead of filling slot 1.
  EXPECT_EQ(records(*t), (std::vector<Rec>{{"P5", "C5", "00077", "00"}}));
  EXPECT_EQ(find_declaration(*t, name("P5")), 1);
  EXPECT_TRUE(is_called(*t, name("C5")));
  EXPECT_FALSE(is_called(*t, name("C6")));
}

// The plain walks that the indexed lookups must agree with: from slot 1, the first match
// counts.
int walk_find_declaration(const LinkTbl& t, const NameField& n) {
  for (int s = 1; s <= kLinkSlots; ++s) {
    // Slots fill without gaps, so the first blank procedure ends the records. Testing this before
    // the comparison makes a blank name give 0, as the index does.
    if (t.slot[s].link_proc.blank()) return 0;
    if (t.slot[s].link_proc == n) return s;
  }
  return 0;
}

bool walk_is_called(const LinkTbl& t, const NameField& n) {
  // Meant for names that are not blank: a blank one would match headings and free slots, whereas
  // the callee index leaves blank callees out.
  for (int s = 1; s <= kLinkSlots; ++s)
    if (t.slot[s].link_callee == n) return true;
  return false;
}

TEST(LinkLookupTest, AgreeWithAWalkFromSlot1) {
  // Every lookup, and the declaration of every slot's callee, before and after the marker.
  // Names that share prefixes, differ in case or fill all 32 bytes, and the marker's name.
  std::vector<std::string> pool = {"A",
                                   "B",
                                   "AB",
                                   "a",
                                   "MAIN",
                                   "SUB",
                                   "SUB1",
                                   "SUB10",
                                   std::string(32, 'Z'),
                                   std::string(31, 'Z') + "z",
                                   std::string(32, '\xFF')};
  for (int i = 0; i < 60; ++i) pool.push_back("P" + std::to_string(i));
  for (int i = 0; i < 1500; ++i) pool.push_back("Q" + std::to_string(i));
  // SUB1 is hidden while SUB and SUB10 are not, so a prefix match in either direction would show.
  // The hidden names stay in the pool and must be found nowhere.
  const HideTbl hide = hide_list({"SUB1", "P7"});

  // The fixed seed repeats the same draws on each run, so a failure can be reproduced.
  std::mt19937 rng(20261222);
  // 3000 adds are enough to run into the 1000-record limit; the 7 that follow leave nearly the
  // whole table to be free again, where leftovers would show.
  const int sizes[] = {0, 1, 5, 40, 300, 1200, 3000, 7, 200};
  // One table for all, cleared before each fill as the per-file loop does, so that
  // nothing of an earlier source may show through.
  auto t = fresh_table();
  for (int adds : sizes) {
    for (bool marker : {false, true}) {
      SCOPED_TRACE("adds " + std::to_string(adds) + (marker ? " with marker" : ""));
      clear_link_tbl(*t);
      char src_end_sw = '0';
      MemorySink console;
      // A few procedures with many calls, so that pairs repeat and runs split.
      std::uniform_int_distribution<int> proc_pick(0, 70);
      std::uniform_int_distribution<std::size_t> callee_pick(0, pool.size() - 1);
      // Procedures come from the first 71 pool names, the 11 fixed ones and P0 to P59, while
      // callees come from the whole pool. About one add in five is a heading.
      for (int i = 0; i < adds; ++i) {
        const std::string& p = pool[proc_pick(rng)];
        const std::string c = rng() % 5 == 0 ? "" : pool[callee_pick(rng)];
        add_link(*t, hide, name(p), name(c), i + 1, src_end_sw, console);
      }
      // With the marker, find_callee_declaration answers from the stored decl array; without it,
      // decl_ready is false and the call searches the index. Both paths face the same walk.
      if (marker) add_end_marker(*t);
      for (const std::string& n : pool) {
        const NameField f = name(n);
        ASSERT_EQ(find_declaration(*t, f), walk_find_declaration(*t, f)) << n;
        ASSERT_EQ(is_called(*t, f), walk_is_called(*t, f)) << n;
      }
      // Runs from slot 0 to slot 1002, so the two slots that stay free are asked too; their blank
      // callees must give 0.
      for (int s = 0; s <= kLinkSlots + 1; ++s)
        ASSERT_EQ(find_callee_declaration(*t, s), walk_find_declaration(*t, t->slot[s].link_callee))
            << "slot " << s;
    }
  }
}

}  // namespace
}  // namespace zekra
