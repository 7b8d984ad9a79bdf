// Transposition table: clusters of four entries holding a best move and two bounds per
// position, with generations ("dates") that steer replacement.
#pragma once

#include <cstdint>

namespace engine {

constexpr int TRANS_CLUSTER = 4;
constexpr int TRANS_DATE_NB = 16;
constexpr int TRANS_DEPTH_NONE = -128;
constexpr int TRANS_DEPTH_PV = -127;  // move-only entries written back from the root's PV

// The fields of one entry.
struct trans_fields_t {
  uint32_t lock;
  uint16_t move;
  int8_t depth;
  uint8_t date;
  int8_t move_depth;
  uint8_t flags;
  int8_t min_depth;
  int8_t max_depth;
  int16_t min_value;
  int16_t max_value;
};

// One entry as stored: two words, read and written with relaxed atomics so that several
// search threads share the table without locks. The first word holds the lock, move, depth
// and date xor-ed with a fold of the second (the bounds), so an entry torn by two threads
// storing at once fails its lock check and is never taken for a match.
struct trans_entry_t {
  uint64_t check;
  uint64_t data;
};

// What the probes and stores of one search have done.
struct trans_counts_t {
  int used;  // entries written or refreshed in this search (the "hashfull" figure)
  int64_t read_nb;
  int64_t read_hit;
  int64_t write_nb;
  int64_t write_hit;
  int64_t write_collision;
};

struct trans_t {
  trans_entry_t* table;
  int size;
  uint32_t mask;
  int date;
  int age[TRANS_DATE_NB];
  trans_counts_t counts;  // of every thread, each behind by what it has not yet added
  // A bound tighter than the stored one replaces it even when the stored one is deeper.
  bool prefer_tighter;
};

extern trans_t Trans[1];

void trans_init(trans_t* trans);
void trans_alloc(trans_t* trans);
void trans_free(trans_t* trans);
void trans_clear(trans_t* trans);
void trans_inc_date(trans_t* trans);
void trans_store(trans_t* trans, uint64_t key, int move, int depth, int min_value, int max_value);
bool trans_retrieve(trans_t* trans, uint64_t key, int* move, int* min_depth, int* max_depth,
                    int* min_value, int* max_value);
void trans_stats(trans_t* trans);
// Adds what the calling thread has counted (probes, stores, entries used) to the table's
// counters, which are otherwise behind by that much; the figures below do it themselves.
void trans_flush_counts(trans_t* trans);
// The fields of a stored entry, as a probe sees them.
trans_fields_t trans_entry_fields(const trans_entry_t* entry);

// Starts loading the cluster of `key` into the cache, so that the probe of the next node
// does not wait for memory. Its four entries may span two cache lines: both are asked for.
inline void trans_prefetch(const trans_t* trans, uint64_t key) {
  if (trans->table == nullptr) return;
  const trans_entry_t* cluster = &trans->table[(uint32_t)key & trans->mask];
  __builtin_prefetch(cluster);
  __builtin_prefetch(cluster + TRANS_CLUSTER - 1);
}
// Entries used in this search, per thousand.
double trans_hashfull(trans_t* trans);

// The "Hash" option in megabytes, clamped to its declared range.
int trans_hash_megabytes();
// Entries of the table for a size in megabytes (power of two plus the three of the last cluster).
int trans_entries_for(int megabytes);

// Mate scores are kept relative to the node, not to the root.
int value_to_trans(int value, int height);
int value_from_trans(int value, int height);

}  // namespace engine
