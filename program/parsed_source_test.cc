// Tests of the encoders of a parsed source: the batch writer of a name's uses, and its path
// for a few, against the writer that takes them one by one, over edge cases and random uses.
#include "program/parsed_source.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace zekra::program {
namespace {

struct Use {
  std::uint32_t order;  // its place among the source's uses
  int line;             // its line
};

// The bytes NameUseWriter writes for the uses, one by one.
std::string one_by_one(const std::vector<Use>& uses) {
  NameUseWriter writer;
  std::string bytes;
  char buf[NameUseWriter::kMaxBytes];
  for (const Use& u : uses) bytes.append(buf, writer.add(buf, u.order, u.line));
  return bytes;
}

// The bytes NameUseBatch writes for the uses, put in batches of the given sizes (the last
// one repeated until every use is in).
std::string in_batches(NameUseBatch& batch, const std::vector<Use>& uses,
                       const std::vector<std::size_t>& sizes) {
  std::string bytes;
  std::vector<char> room(NameUseBatch::kMaxBytes);
  batch.restart();
  std::size_t at = 0;
  for (std::size_t k = 0; at < uses.size(); ++k) {
    const std::size_t n = std::min(sizes[std::min(k, sizes.size() - 1)], uses.size() - at);
    for (std::size_t i = 0; i < n; ++i) {
      batch.pairs()[2 * i] = uses[at + i].order;
      batch.pairs()[2 * i + 1] = static_cast<std::uint32_t>(uses[at + i].line);
    }
    const char* const end = batch.put(room.data(), n);
    bytes.append(room.data(), static_cast<std::size_t>(end - room.data()));
    at += n;
  }
  return bytes;
}

constexpr std::uint32_t kMaxOrder = std::numeric_limits<std::uint32_t>::max();
constexpr int kMaxLine = std::numeric_limits<int>::max();
constexpr int kMinLine = std::numeric_limits<int>::min();

TEST(NameUseBatch, WritesAsOneByOne) {
  struct Case {
    const char* what;
    std::vector<Use> uses;
    std::vector<std::size_t> sizes;  // batch sizes
  };
  const std::vector<Case> cases = {
      {"one use", {{5, 1}}, {1}},
      {"one and two bytes", {{63, 1}, {127, 65}, {128, 65}, {191, 129}}, {4}},
      {"the largest fast difference and the next",
       {{0x1FFF, 0x1FFF}, {0x3FFE, 0x3FFE}, {0x5FFE, 0x3FFF}, {0x5FFF, 0x5FFF}},
       {1, 3}},
      {"three bytes and more", {{1, 1}, {0x100000, 2}, {0x100001, 0x40000}}, {3}},
      {"references back", {{900, 40}, {20, 3}, {21, 3}, {5000, 2}}, {4}},
      {"orders and lines at the ends of their types",
       {{kMaxOrder, kMaxLine},
        {0, kMinLine},
        {kMaxOrder, -1},
        {3, 2},
        {0x7FFFFFFF, 0},
        {0x80000000u, 1}},
       {2, 1, 3}},
      // Only the line wraps, from the largest int to the smallest: as unsigned, one more.
      {"a line that wraps",
       {{1, kMaxLine - 1}, {2, kMaxLine}, {3, kMinLine}, {4, kMinLine}},
       {1, 3}},
      // A use of 2^31 or more comes before small differences in the next batch: taken as
      // unsigned, the difference to it looks small.
      {"a large use before a batch", {{0xFFFFFFFFu, -1}, {5, 4}, {6, 5}}, {1, 2}},
      {"batches of every size", std::vector<Use>(600, Use{7, 7}), {1, 2, 3, NameUseBatch::kBatch}},
  };
  NameUseBatch batch;
  for (const Case& c : cases)
    EXPECT_EQ(in_batches(batch, c.uses, c.sizes), one_by_one(c.uses)) << c.what;
}

TEST(NameUseBatch, RandomUses) {
  std::mt19937 random(11);
  NameUseBatch batch;
  for (int round = 0; round < 400; ++round) {
    std::vector<Use> uses(1 + random() % 700);
    std::uint32_t order = random() % 3 == 0 ? random() : 0;
    std::uint32_t line = random() % 100;  // the bits of the line, which wraps as an int would
    for (Use& u : uses) {
      // Mostly the steps of one name through a source, sometimes a jump either way.
      switch (random() % 16) {
        case 0:
          order = static_cast<std::uint32_t>(random());
          break;
        case 1:
          line = static_cast<std::uint32_t>(random());
          break;
        case 2:
          order -= random() % 5000;
          line -= random() % 300;
          break;
        default:
          order += random() % (round % 2 == 0 ? 70 : 9000);
          line += random() % 40;
      }
      u = {order, static_cast<int>(line)};
    }
    std::vector<std::size_t> sizes;
    for (int k = 0; k < 8; ++k) sizes.push_back(1 + random() % NameUseBatch::kBatch);
    ASSERT_EQ(in_batches(batch, uses, sizes), one_by_one(uses)) << "round " << round;
    std::string each(uses.size() * NameUseWriter::kMaxBytes + 2, '\0');
    each.resize(static_cast<std::size_t>(
        NameUseBatch::put_each(each.data(), uses.data(), uses.size()) - each.data()));
    ASSERT_EQ(each, one_by_one(uses)) << "round " << round;
  }
}

}  // namespace
}  // namespace zekra::program
