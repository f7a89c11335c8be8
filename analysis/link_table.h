// The link table: every procedure heading and CALL of one source, in source order.
// The chief shared header: names, the hide list and the table that the report and tree read.
#pragma once

#include <cstdint>

#include "analysis/field.h"
#include "io/byte_io.h"

namespace zekra {

inline constexpr std::size_t kNameWidth = 32;       // procedure and callee names
inline constexpr std::size_t kHideEntryWidth = 50;  // one hide-list entry
inline constexpr int kHideEntries = 5;
inline constexpr int kLinkRecords = 1000;   // slots that insertions may fill
inline constexpr int kLinkSlots = 1001;     // the records and the end marker's slot
inline constexpr int kIndexBuckets = 4096;  // open-addressing index, a power of two

using NameField = Field<kNameWidth>;

// The procedures left out of the analysis, from option /H:.
struct HideTbl {
  Field<kHideEntryWidth> entry[kHideEntries];  // one name each; all spaces when free
};

// One record of the link table; 72 bytes.
struct LinkSlot {
  char link_role;         // " " after clearing, "M" for a root's record, "S" otherwise
  NameField link_proc;    // declared or calling procedure; spaces in a free slot
  NameField link_callee;  // called name; spaces in a declaration record
  Field<5> link_line;     // source line of the statement, last five digits
  Field<2> link_count;    // further occurrences of the same pair, "00" to "99"
};
static_assert(sizeof(LinkSlot) == 72);

// Lookups beside the slots; each answers exactly what a walk from slot 1 would.
struct LinkIndex {
  std::uint16_t pair[kIndexBuckets];    // slot of each (procedure, callee) pair
  std::uint16_t proc[kIndexBuckets];    // first slot of each procedure name
  std::uint16_t callee[kIndexBuckets];  // a slot of each non-blank callee name
  std::uint16_t decl[kLinkSlots + 2];   // declaration slot of each slot's callee, 0 for none
  bool decl_ready;                      // decl holds the answers for the closed table
};

struct LinkTbl {
  // Slots 1 to 1001 hold the table. Slot 0 and slot 1002 stay free for ever, so that
  // "the slot after the last one" reads as a record of no procedure.
  LinkSlot slot[kLinkSlots + 2];
  Field<4> link_used;       // used slots, four digits; the end marker counts once added
  LinkIndex index;          // the lookups, kept in step with the slots
  std::uint16_t dirty = 0;  // highest slot written since the last clear
  bool ready = false;       // false until the first clear has freed every slot
};

// The implicit main procedure of a source whose first statement is a CALL.
NameField main_name();

// True when name (not blank) equals an entry of the hide list as space-padded text.
bool is_hidden(const HideTbl& hide, const NameField& name);

// Puts every slot into the free state and sets link_used to "0000".
void clear_link_tbl(LinkTbl& t);

// Records one heading (callee blank) or call; on overflow shows the message once
// and sets src_end_sw to "1".
void add_link(LinkTbl& t, const HideTbl& hide, const NameField& proc, const NameField& callee,
              std::uint64_t line, char& src_end_sw, ByteSink& console);

// Closes the records with the end marker in slot link_used + 1, counted in link_used.
void add_end_marker(LinkTbl& t);

// The first slot whose procedure is name, searching up to the first free slot; 0 if none.
int find_declaration(const LinkTbl& t, const NameField& name);

// find_declaration for the callee of the record in slot s (0 to 1002): once the end marker
// has closed the table, answered from the answers made then.
int find_callee_declaration(const LinkTbl& t, int s);

// True when some slot calls name.
bool is_called(const LinkTbl& t, const NameField& name);

inline int link_used_value(const LinkTbl& t) {
  return static_cast<int>(digits_value(t.link_used));
}

}  // namespace zekra
