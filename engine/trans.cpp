// Transposition table: clusters of four entries holding a best move and two bounds per
// position, with generations ("dates") that steer replacement.
#include "engine/trans.h"

#include <cstring>

#include "engine/option.h"
#include "engine/util.h"
#include "engine/value.h"

namespace engine {

trans_t Trans[1];

constexpr int HASH_MIN = 4;
constexpr int HASH_MAX = 1024;
constexpr int ENTRY_BYTES = (int)sizeof(trans_entry_t);

static_assert(sizeof(trans_entry_t) == 16, "a cluster must fit one or two cache lines");

static void trans_set_date(trans_t* trans, int date);
static void trans_clear_entries(trans_t* trans);

void trans_init(trans_t* trans) {
  trans->table = nullptr;
  trans->size = 0;
  trans->mask = 0;
  trans_set_date(trans, 0);
}

void trans_alloc(trans_t* trans) {
  int size = trans_entries_for(trans_hash_megabytes());
  trans->table = (trans_entry_t*)my_malloc((size_t)size * sizeof(trans_entry_t));
  trans->size = size;
  trans->mask = (uint32_t)(size - TRANS_CLUSTER);
  trans_clear(trans);
}

void trans_free(trans_t* trans) {
  my_free(trans->table);
  trans->table = nullptr;
  trans->size = 0;
  trans->mask = 0;
}

void trans_clear(trans_t* trans) {
  trans_set_date(trans, 0);
  trans_clear_entries(trans);
}

void trans_inc_date(trans_t* trans) {
  trans_set_date(trans, (trans->date + 1) % TRANS_DATE_NB);
}

void trans_store(trans_t* trans, uint64_t key, int move, int depth, int min_value, int max_value) {
  trans->write_nb++;
  trans_entry_t* cluster = &trans->table[(uint32_t)key & trans->mask];
  uint32_t lock = (uint32_t)(key >> 32);

  for (int i = 0; i < TRANS_CLUSTER; i++) {
    trans_entry_t* entry = &cluster[i];
    if (entry->lock != lock) continue;
    trans->write_hit++;
    if (entry->date != trans->date) {
      trans->used++;
      entry->date = (uint8_t)trans->date;
    }
    if (depth > entry->depth) entry->depth = (int8_t)depth;
    if (move != 0 && depth >= entry->move_depth) {
      entry->move_depth = (int8_t)depth;
      entry->move = (uint16_t)move;
    }
    if (min_value > -VALUE_INF && depth >= entry->min_depth) {
      entry->min_depth = (int8_t)depth;
      entry->min_value = (int16_t)min_value;
    }
    if (max_value < VALUE_INF && depth >= entry->max_depth) {
      entry->max_depth = (int8_t)depth;
      entry->max_value = (int16_t)max_value;
    }
    return;
  }

  // Oldest generation first, within a generation the shallowest; the earlier entry wins ties.
  trans_entry_t* best = &cluster[0];
  int best_score = -1000000;
  for (int i = 0; i < TRANS_CLUSTER; i++) {
    trans_entry_t* entry = &cluster[i];
    int score = trans->age[entry->date] * 256 - entry->depth;
    if (score > best_score) {
      best = entry;
      best_score = score;
    }
  }
  if (best->date == trans->date) {
    trans->write_collision++;
  } else {
    trans->used++;
  }
  best->date = (uint8_t)trans->date;
  best->lock = lock;
  best->depth = (int8_t)depth;
  best->move = (uint16_t)move;
  best->move_depth = (int8_t)(move != 0 ? depth : TRANS_DEPTH_NONE);
  best->flags = 0;
  best->min_value = (int16_t)min_value;
  best->min_depth = (int8_t)(min_value > -VALUE_INF ? depth : TRANS_DEPTH_NONE);
  best->max_value = (int16_t)max_value;
  best->max_depth = (int8_t)(max_value < VALUE_INF ? depth : TRANS_DEPTH_NONE);
}

bool trans_retrieve(trans_t* trans, uint64_t key, int* move, int* min_depth, int* max_depth,
                    int* min_value, int* max_value) {
  trans->read_nb++;
  trans_entry_t* cluster = &trans->table[(uint32_t)key & trans->mask];
  uint32_t lock = (uint32_t)(key >> 32);
  for (int i = 0; i < TRANS_CLUSTER; i++) {
    trans_entry_t* entry = &cluster[i];
    if (entry->lock != lock) continue;
    trans->read_hit++;
    if (entry->date != trans->date) entry->date = (uint8_t)trans->date;
    *move = entry->move;
    *min_depth = entry->min_depth;
    *max_depth = entry->max_depth;
    *min_value = entry->min_value;
    *max_value = entry->max_value;
    return true;
  }
  return false;
}

void trans_stats(const trans_t* trans) {
  send("info hashfull %.0f", trans_hashfull(trans));
}

double trans_hashfull(const trans_t* trans) {
  if (trans->size <= 0) return 0.0;
  return (double)trans->used * 1000.0 / (double)trans->size;
}

int trans_hash_megabytes() {
  int megabytes = option_get_int("Hash");
  if (megabytes < HASH_MIN) megabytes = HASH_MIN;
  if (megabytes > HASH_MAX) megabytes = HASH_MAX;
  return megabytes;
}

int trans_entries_for(int megabytes) {
  // Computed in 64 bits: the byte count of the largest size does not fit an int.
  int64_t target = (int64_t)megabytes << 20;
  int64_t entries = 1;
  while (entries * 2 * ENTRY_BYTES <= target) entries *= 2;
  return (int)entries + TRANS_CLUSTER - 1;
}

int value_to_trans(int value, int height) {
  if (value > VALUE_EVAL_INF) return value + height;
  if (value < -VALUE_EVAL_INF) return value - height;
  return value;
}

int value_from_trans(int value, int height) {
  if (value > VALUE_EVAL_INF) return value - height;
  if (value < -VALUE_EVAL_INF) return value + height;
  return value;
}

static void trans_set_date(trans_t* trans, int date) {
  trans->date = date;
  for (int d = 0; d < TRANS_DATE_NB; d++) {
    trans->age[d] = (date - d + TRANS_DATE_NB) % TRANS_DATE_NB;
  }
  trans->used = 0;
  trans->read_nb = 0;
  trans->read_hit = 0;
  trans->write_nb = 0;
  trans->write_hit = 0;
  trans->write_collision = 0;
}

static void trans_clear_entries(trans_t* trans) {
  // One 16-byte copy per entry: far quicker than field by field on a large table.
  static constexpr trans_entry_t BLANK = {0,
                                          0,
                                          (int8_t)TRANS_DEPTH_NONE,
                                          0,
                                          (int8_t)TRANS_DEPTH_NONE,
                                          0,
                                          (int8_t)TRANS_DEPTH_NONE,
                                          (int8_t)TRANS_DEPTH_NONE,
                                          (int16_t)-VALUE_INF,
                                          (int16_t)VALUE_INF};
  trans_entry_t* table = trans->table;
  int size = trans->size;
  for (int i = 0; i < size; i++) memcpy(&table[i], &BLANK, sizeof BLANK);
}

}  // namespace engine
