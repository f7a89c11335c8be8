// Statement recognition: procedure headings and CALL statements found on the first
// words of each prepared line, handed to the link table with the current procedure.
#pragma once

#include "analysis/link_table.h"
#include "analysis/source_reader.h"

namespace zekra {

inline constexpr int kWordSlots = 6;

struct ScanState {
  NameField cur_proc;               // procedure that a CALL is attributed to
  NameField cur_callee;             // called name of the current line's CALL
  NameField word_slot[kWordSlots];  // first words of the current line, gaps closed
};

// Splits columns 1 to 72 of line into the word slots and closes their gaps.
void split_words(const Field<kSrcLineWidth>& line, ScanState& s);

// Moves a " CALL " found in columns 1 to 70 to the front by blanking what stands before it.
void bring_call_forward(Field<kSrcLineWidth>& line);

// Analyses the whole source: reads it line by line and fills the link table.
void scan_source(SrcReader& r, ScanState& s, LinkTbl& t, const HideTbl& hide, ByteSink& console);

}  // namespace zekra
