// The quick sorter answers items in index order (key, then record number)
// on both of its ways: the radix sort taken when items come in record
// order, and the quicksort otherwise; keys longer than eight bytes, zero
// bytes, weights and descending order included.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "ntx/ntx_collation.h"
#include "ntx/ntx_sorter_factory.h"

namespace {

struct Case {
  const char* name;
  int key_size;
  int alphabet;  // key bytes from 'a' on; small alphabets give many equal keys
  bool descend;
  bool weights;
  bool shuffled;  // records arrive out of order
  int count;
};

struct Item {
  uint32_t recno;
  std::string key;
};

std::vector<Item> MakeItems(const Case& c, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<Item> items;
  for (int i = 0; i < c.count; ++i) {
    std::string key(static_cast<size_t>(c.key_size), ' ');
    // Long keys share their first bytes often, so deeper levels are sorted.
    const int varied = std::min(c.key_size, 3) + static_cast<int>(rng() % 2) * (c.key_size - 3);
    for (int k = 0; k < std::max(varied, 1); ++k)
      key[static_cast<size_t>(k)] = static_cast<char>('a' + rng() % static_cast<unsigned>(c.alphabet));
    if (i % 17 == 0) key[static_cast<size_t>(rng() % static_cast<unsigned>(c.key_size))] = '\0';
    items.push_back({static_cast<uint32_t>(i + 1), key});
  }
  if (c.shuffled) std::shuffle(items.begin(), items.end(), rng);
  return items;
}

TEST(NtxQuickSorter, AnswersIndexOrderOnEveryPath) {
  const Case cases[] = {
      {"short_in_order", 6, 10, false, false, false, 5000},
      {"short_descending", 6, 3, true, false, false, 3000},
      {"eight_weights", 8, 4, false, true, false, 3000},
      {"long_in_order", 20, 3, false, false, false, 4000},
      {"long_descending_weights", 12, 2, true, true, false, 4000},
      {"short_shuffled", 6, 3, false, false, true, 3000},
      {"long_shuffled", 20, 2, true, false, true, 3000},
      {"below_the_radix_size", 4, 2, false, false, false, 100},
      {"all_equal", 6, 1, false, false, false, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Item> items = MakeItems(c, 7);
    qxntx::TQxSorterSettings settings;
    settings.capacity = c.count;
    settings.key_size = c.key_size;
    settings.order = qxntx::TQxSortOrder(c.key_size, c.descend,
                                         c.weights ? &qxntx::BuiltInWeights(qxntx::cltGermanCollation) : nullptr);
    auto sorter = qxntx::MakeSorter(qxntx::TQxSorterClass::Quick, settings);
    for (const Item& item : items)
      sorter->Add(0, item.recno, reinterpret_cast<const uint8_t*>(item.key.data()));
    sorter->Sort();
    std::vector<Item> expected = items;
    std::sort(expected.begin(), expected.end(), [&](const Item& a, const Item& b) {
      return settings.order.Compare(reinterpret_cast<const uint8_t*>(a.key.data()), a.recno,
                                    reinterpret_cast<const uint8_t*>(b.key.data()), b.recno) < 0;
    });
    std::vector<uint32_t> got;
    std::vector<std::string> keys;
    for (bool end = sorter->FirstSortItem(); !end; end = sorter->NextSortItem()) {
      got.push_back(sorter->CurrentRecNo());
      keys.emplace_back(reinterpret_cast<const char*>(sorter->CurrentKey()), static_cast<size_t>(c.key_size));
    }
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i], expected[i].recno) << "at " << i;
      ASSERT_EQ(keys[i], expected[i].key) << "at " << i;
    }
    // A second round after Clear takes the same way again.
    sorter->Clear();
    for (const Item& item : items)
      sorter->Add(0, item.recno, reinterpret_cast<const uint8_t*>(item.key.data()));
    sorter->Sort();
    std::vector<uint32_t> again;
    for (bool end = sorter->FirstSortItem(); !end; end = sorter->NextSortItem()) again.push_back(sorter->CurrentRecNo());
    EXPECT_EQ(again, got);
  }
}

}  // namespace
