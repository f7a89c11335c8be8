// Tests of the name table: spellings and folded names for every byte value at every place of
// the words a lookup compares, and names that differ only past the first sixteen bytes.
#include "program/names.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace zekra::program {
namespace {

TEST(NameTable, FoldsEveryByteAtEveryPlace) {
  NameTable names;
  std::vector<std::string> texts;  // kept alive: the table holds views of them
  texts.reserve(std::size_t{256} * 20);
  for (int b = 0; b < 256; ++b) {
    for (std::size_t len = 1; len <= 20; ++len) {
      std::string s(len, 'q');
      s[(static_cast<std::size_t>(b) * 7) % len] = static_cast<char>(b);
      texts.push_back(s);
    }
  }
  for (const std::string& s : texts) {
    const std::uint32_t id = names.intern(s);
    EXPECT_EQ(names.spelling(id), s);
    EXPECT_EQ(names.folded_text(names.folded_of(id)), fold(s)) << "byte in " << s.size();
    EXPECT_EQ(names.intern(s), id);
  }
}

TEST(NameTable, SpellingsApartFoldedTogether) {
  struct Case {
    const char* a;  // one spelling
    const char* b;  // another
    bool same_folded;
  };
  const Case cases[] = {
      {"call", "CALL", true},
      {"Call", "cALL", true},
      {"abcdefgh", "ABCDEFGH", true},                  // a whole first word
      {"abcdefghijklmnop", "abcdefghijklmnoP", true},  // two whole words
      {"a_very_long_name_of_this_program", "A_VERY_LONG_NAME_OF_THIS_PROGRAM", true},
      {"a_very_long_name_of_this_programx", "a_very_long_name_of_this_programy", false},
      {"abcdefghijklmnopq", "abcdefghijklmnopr", false},  // apart only past 16 bytes
      {"abcdefgh", "abcdefgh_", false},
      {"`", "@", false},  // 0x60 is no lower-case letter
      {"{", "[", false},
  };
  for (const Case& c : cases) {
    NameTable names;
    const std::uint32_t a = names.intern(c.a);
    const std::uint32_t b = names.intern(c.b);
    EXPECT_NE(a, b) << c.a << " " << c.b;
    EXPECT_EQ(names.folded_of(a) == names.folded_of(b), c.same_folded) << c.a << " " << c.b;
    EXPECT_EQ(names.intern(c.a), a);
    EXPECT_EQ(names.intern(c.b), b);
  }
}

// Past the first sixteen bytes names are compared and hashed a word at a time, the last
// word read as the name's last eight bytes: a name apart from another in one byte at any
// place, or only in the case of a letter there, must be told apart (or folded together)
// at every length.
TEST(NameTable, NamesApartInOneByteAtEveryPlaceAndLength) {
  NameTable names;
  std::vector<std::string> texts;  // kept alive: the table holds views of them
  texts.reserve(std::size_t{40} * 41 * 3);
  for (std::size_t len = 1; len <= 40; ++len) {
    std::string base(len, 'x');
    for (std::size_t i = 0; i < len; ++i) base[i] = "aBcDeFgH_1"[(i * 3 + len) % 10];
    texts.push_back(base);
    for (std::size_t at = 0; at < len; ++at) {
      std::string other = base;
      other[at] = other[at] == '_' ? '2' : '_';
      texts.push_back(other);
      const char c = static_cast<char>(base[at] | 0x20);
      if (c >= 'a' && c <= 'z') {
        std::string cased = base;
        cased[at] ^= 0x20;
        texts.push_back(cased);
      }
    }
  }
  std::vector<std::uint32_t> ids;
  ids.reserve(texts.size());
  for (const std::string& s : texts) {
    ids.push_back(names.intern(s));
    EXPECT_EQ(names.spelling(ids.back()), s);
    EXPECT_EQ(names.folded_text(names.folded_of(ids.back())), fold(s)) << s;
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(names.intern(texts[i]), ids[i]) << texts[i];
    for (std::size_t j = i + 1; j < texts.size() && j < i + 90; ++j) {
      EXPECT_NE(ids[i], ids[j]) << texts[i] << " " << texts[j];
      EXPECT_EQ(names.folded_of(ids[i]) == names.folded_of(ids[j]),
                fold(texts[i]) == fold(texts[j]))
          << texts[i] << " " << texts[j];
    }
  }
}

// A spelling slot holds a name's first eight bytes and its length; names longer than that
// with the same first eight bytes (or, over sixteen, the same first sixteen, which start
// their lookup at one slot) and the same length must not be taken for one another.
TEST(NameTable, LongNamesOfOneHeadAndLength) {
  for (const char* head : {"shared_h", "common_prefix_of_"}) {
    NameTable names;
    std::vector<std::string> texts;  // kept alive: the table holds views of them
    for (int i = 0; i < 4000; ++i) {
      std::string digits = std::to_string(i);
      texts.push_back(head + std::string(4 - digits.size(), '0') + digits);
    }
    for (std::size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(names.intern(texts[i]), i) << texts[i];
    for (std::size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(names.intern(texts[i]), i) << texts[i];
  }
}

TEST(NameTable, KeywordsAtTheirNumbersAndManyNamesAfterGrowth) {
  NameTable names;
  EXPECT_EQ(names.folded_of(names.intern("proc")), kwProc);
  EXPECT_EQ(names.folded_of(names.intern("Declare")), kwDeclare);
  std::vector<std::string> texts;
  texts.reserve(5000);
  for (int i = 0; i < 5000; ++i) texts.push_back("N" + std::to_string(i * 7919));
  std::vector<std::uint32_t> ids;
  ids.reserve(texts.size());
  for (const std::string& t : texts) ids.push_back(names.intern(t));
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(names.intern(texts[i]), ids[i]);
    EXPECT_EQ(names.spelling(ids[i]), texts[i]);
  }
  EXPECT_EQ(names.folded_of(names.intern("PROC")), kwProc);
}

// A thread's tables one after another take over the memory of the one before: each must
// still start with no spellings and only the keywords, whatever size the one before grew to
// and however full it was (a slot left over would give a number of the old table).
TEST(NameTable, EachTableOfAThreadStartsEmpty) {
  const struct {
    std::size_t size;  // new names
    bool again;        // then every name of the table before, again
  } rounds[] = {{5000, false}, {700, false},   {10, true}, {0, true},
                {3, false},    {40000, false}, {1, true}};
  std::vector<std::string> last;  // the names of the table before, in order
  for (std::size_t round = 0; round < std::size(rounds); ++round) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < rounds[round].size; ++i)
      texts.push_back("r" + std::to_string(round) + "_" + std::to_string(i * 7919));
    if (rounds[round].again) texts.insert(texts.end(), last.begin(), last.end());
    NameTable names;
    EXPECT_EQ(names.spelling_count(), 0u) << round;
    EXPECT_EQ(names.folded_count(), std::size_t{kKeywordCount}) << round;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      ASSERT_EQ(names.intern(texts[i]), i) << round << " " << texts[i];
      EXPECT_EQ(names.spelling(static_cast<std::uint32_t>(i)), texts[i]);
    }
    EXPECT_EQ(names.folded_count(), kKeywordCount + texts.size()) << round;
    EXPECT_EQ(names.folded_of(names.intern("Begin")), kwBegin) << round;
    EXPECT_EQ(names.folded_text(kwProcess), "PROCESS") << round;
    last = std::move(texts);
  }
  // Two tables alive at once, each ending in turn.
  for (int round = 0; round < 2; ++round) {
    auto first = std::make_unique<NameTable>();
    NameTable second;
    EXPECT_EQ(first->intern("a"), 0u);
    EXPECT_EQ(second.intern("b"), 0u);
    EXPECT_EQ(second.intern("a"), 1u);
    first.reset();
    NameTable third;
    EXPECT_EQ(third.intern("b"), 0u);
    EXPECT_EQ(third.folded_of(third.intern("else")), kwElse);
  }
}

}  // namespace
}  // namespace zekra::program
