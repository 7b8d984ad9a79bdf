// The transposition table: sizing, probing, bound keeping, replacement, dates and the
// mate-score form.
#include "engine/trans.h"

#include <cstdint>
#include <thread>
#include <vector>

#include "engine/option.h"
#include "engine/value.h"
#include "search_test_util.h"

using namespace engine;

namespace {

// A table of its own (4 MB), apart from the engine's.
trans_t* small_table() {
  static trans_t table[1];
  static bool allocated = false;
  search_test::init_engine();
  if (!allocated) {
    option_set("Hash", "4");
    trans_init(table);
    trans_alloc(table);
    allocated = true;
  }
  trans_clear(table);
  return table;
}

uint64_t key_of(uint32_t lock, uint32_t index) {
  return ((uint64_t)lock << 32) | index;
}

struct probe_t {
  bool found;
  int move, min_depth, max_depth, min_value, max_value;
};

probe_t probe(trans_t* table, uint64_t key) {
  probe_t p;
  p.found =
      trans_retrieve(table, key, &p.move, &p.min_depth, &p.max_depth, &p.min_value, &p.max_value);
  return p;
}

TEST(Trans, SizesFollowTheHashOption) {
  search_test::init_engine();
  struct {
    int megabytes;
    int entries;
  } cases[] = {{16, (1 << 20) + 3}, {17, (1 << 20) + 3}, {31, (1 << 20) + 3},
               {32, (1 << 21) + 3}, {4, (1 << 18) + 3},  {1024, (1 << 26) + 3}};
  for (const auto& c : cases) EXPECT_EQ(trans_entries_for(c.megabytes), c.entries) << c.megabytes;

  // The option is clamped to its declared range before the size is computed.
  const char* texts[] = {"4096", "99999999", "2", "-5", "none", "64"};
  int expected[] = {1024, 1024, 4, 4, 4, 64};
  for (int i = 0; i < 6; i++) {
    option_set("Hash", texts[i]);
    EXPECT_EQ(trans_hash_megabytes(), expected[i]) << texts[i];
  }
  option_set("Hash", "4");

  trans_t* table = small_table();
  EXPECT_EQ(table->size, (1 << 18) + 3);
  EXPECT_EQ(table->mask, (uint32_t)(1 << 18) - 1);
}

TEST(Trans, FreshTableMissesExceptForALockOfZero) {
  trans_t* table = small_table();
  EXPECT_FALSE(probe(table, key_of(0x12345678, 40)).found);
  probe_t p = probe(table, key_of(0, 40));  // empty entries carry lock 0
  EXPECT_TRUE(p.found);
  EXPECT_EQ(p.move, 0);
  EXPECT_EQ(p.min_depth, TRANS_DEPTH_NONE);
  EXPECT_EQ(p.min_value, -VALUE_INF);
  EXPECT_EQ(p.max_value, VALUE_INF);

  // The first store into a cluster takes its first slot.
  trans_store(table, key_of(0xABCD, 41), 796, 5, -VALUE_INF, 120);
  EXPECT_EQ(trans_entry_fields(&table->table[41 & table->mask]).lock, 0xABCDu);
  EXPECT_EQ(trans_entry_fields(&table->table[41 & table->mask]).move, 796);
  EXPECT_EQ(trans_entry_fields(&table->table[41 & table->mask]).min_depth, TRANS_DEPTH_NONE);
  EXPECT_EQ(trans_entry_fields(&table->table[41 & table->mask]).max_depth, 5);
}

TEST(Trans, BoundsAndMovesAreKeptByDepth) {
  trans_t* table = small_table();
  uint64_t key = key_of(0xBEEF, 1000);
  trans_store(table, key, 100, 5, 50, VALUE_INF);  // lower bound 50 at depth 5
  trans_store(table, key, 0, 3, -VALUE_INF, 80);   // upper bound 80 at depth 3
  trans_store(table, key, 0, 4, 70, VALUE_INF);    // a shallower lower bound: dropped
  probe_t p = probe(table, key);
  ASSERT_TRUE(p.found);
  EXPECT_EQ(p.min_value, 50);
  EXPECT_EQ(p.min_depth, 5);
  EXPECT_EQ(p.max_value, 80);
  EXPECT_EQ(p.max_depth, 3);
  EXPECT_EQ(p.move, 100) << "a store without a move never erases one";

  trans_store(table, key, 200, 4, -VALUE_INF, VALUE_INF);
  EXPECT_EQ(probe(table, key).move, 100) << "a shallower move is dropped";
  trans_store(table, key, 200, 6, -VALUE_INF, VALUE_INF);
  EXPECT_EQ(probe(table, key).move, 200);
  EXPECT_EQ(trans_entry_fields(&table->table[1000 & table->mask]).depth, 6);
}

TEST(Trans, ReplacementTakesTheOldestThenTheShallowest) {
  trans_t* table = small_table();
  uint32_t index = 2000;  // a cluster boundary (multiple of four)
  trans_inc_date(table);
  trans_store(table, key_of(1, index), 1, 7, -VALUE_INF, VALUE_INF);
  trans_store(table, key_of(2, index), 2, 3, -VALUE_INF, VALUE_INF);
  trans_inc_date(table);
  trans_store(table, key_of(3, index), 3, 9, -VALUE_INF, VALUE_INF);
  trans_store(table, key_of(4, index), 4, 8, -VALUE_INF, VALUE_INF);
  // Full cluster: entries 1 and 2 are one generation old; 2 is the shallower of them.
  trans_store(table, key_of(5, index), 5, 1, -VALUE_INF, VALUE_INF);
  EXPECT_FALSE(probe(table, key_of(2, index)).found);
  EXPECT_TRUE(probe(table, key_of(1, index)).found);
  // The probe of 1 made it current: now all are current and 5 (depth 1) is the shallowest.
  trans_store(table, key_of(6, index), 6, 2, -VALUE_INF, VALUE_INF);
  EXPECT_FALSE(probe(table, key_of(5, index)).found);
  trans_flush_counts(table);
  EXPECT_GT(table->counts.write_collision, 0);
  for (uint32_t lock : {1u, 3u, 4u, 6u}) EXPECT_TRUE(probe(table, key_of(lock, index)).found);
}

TEST(Trans, DatesWrapAfterSixteenSearches) {
  trans_t* table = small_table();
  int start = table->date;
  for (int i = 0; i < 16; i++) {
    trans_inc_date(table);
    if (i < 15) {
      EXPECT_NE(table->date, start);
    }
    for (int d = 0; d < TRANS_DATE_NB; d++) {
      EXPECT_EQ(table->age[d], (table->date - d + 16) % 16);
    }
  }
  EXPECT_EQ(table->date, start);
}

TEST(Trans, MateScoresAreKeptFromTheNode) {
  EXPECT_EQ(value_to_trans(VALUE_MATE - 10, 4), VALUE_MATE - 6);
  EXPECT_EQ(value_from_trans(VALUE_MATE - 6, 6), VALUE_MATE - 12);
  EXPECT_EQ(value_to_trans(-VALUE_MATE + 10, 4), -VALUE_MATE + 6);
  EXPECT_EQ(value_from_trans(-VALUE_MATE + 6, 6), -VALUE_MATE + 12);
  EXPECT_EQ(value_to_trans(VALUE_EVAL_INF, 9), VALUE_EVAL_INF);
  EXPECT_EQ(value_from_trans(-250, 9), -250);
}

TEST(Trans, HashfullIsThePermilleWrittenInThisSearch) {
  trans_t* table = small_table();
  trans_inc_date(table);
  int count = table->size / 10;
  for (int i = 0; i < count; i++) {
    trans_store(table, key_of(0x1000 + i, (uint32_t)i * 4), 0, 1, 0, VALUE_INF);
  }
  // The figure takes in what this thread has counted; the field alone may be behind.
  search_test::capture_t capture;
  search_test::capture_begin(&capture);
  trans_stats(table);
  EXPECT_EQ(search_test::capture_end(&capture), "info hashfull 100\n");
  EXPECT_EQ(table->counts.used, count);
  // A new search starts counting again.
  trans_inc_date(table);
  EXPECT_EQ(table->counts.used, 0);
}

}  // namespace

// Two threads storing into one slot at once can leave the check word of one entry beside the
// data word of another: such an entry matches neither position.
TEST(Trans, TornEntryMatchesNeitherPosition) {
  trans_t* table = small_table();
  uint32_t index = 3000;
  uint64_t a = key_of(0x1111, index), b = key_of(0x2222, index);
  trans_store(table, a, 300, 6, 40, 90);
  trans_entry_t first = table->table[index & table->mask];
  trans_clear(table);
  trans_store(table, b, 500, 2, -VALUE_INF, -30);
  trans_entry_t second = table->table[index & table->mask];
  ASSERT_TRUE(probe(table, b).found);

  table->table[index & table->mask].check = first.check;  // a's check, b's data
  EXPECT_FALSE(probe(table, a).found);
  EXPECT_FALSE(probe(table, b).found);
  table->table[index & table->mask] = {second.check, first.data};  // b's check, a's data
  EXPECT_FALSE(probe(table, a).found);
  EXPECT_FALSE(probe(table, b).found);
  // Whole entries are found again as they were stored.
  table->table[index & table->mask] = first;
  probe_t p = probe(table, a);
  ASSERT_TRUE(p.found);
  EXPECT_EQ(p.move, 300);
  EXPECT_EQ(p.min_value, 40);
  EXPECT_EQ(p.max_value, 90);
}

// Each search thread counts on its own and adds its counts when it ends: none is lost, as
// one shared counter written by all threads at once would lose them.
TEST(Trans, CountsOfEveryThreadReachTheTable) {
  trans_t* table = small_table();
  trans_inc_date(table);
  const int THREADS = 4, STORES = 5000;
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; t++) {
    threads.emplace_back([table, t] {
      for (int i = 0; i < STORES; i++) {
        uint32_t index = (uint32_t)(t * STORES + i) * TRANS_CLUSTER;
        trans_store(table, key_of(0x5000 + (uint32_t)i, index), 0, 1, 0, VALUE_INF);
      }
      trans_flush_counts(table);
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(table->counts.write_nb, THREADS * STORES);
  EXPECT_EQ(table->counts.used, THREADS * STORES);
  EXPECT_EQ(trans_hashfull(table), THREADS * STORES * 1000.0 / table->size);
}
