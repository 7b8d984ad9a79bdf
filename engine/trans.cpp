// Transposition table: clusters of four entries holding a best move and two bounds per
// position, with generations ("dates") that steer replacement.
#include "engine/trans.h"

#include <atomic>
#include <cstring>

#include "engine/hot.h"
#include "engine/option.h"
#include "engine/util.h"
#include "engine/value.h"

namespace engine {

trans_t Trans[1];

constexpr int HASH_MIN = 4;
constexpr int HASH_MAX = 1024;
constexpr int ENTRY_BYTES = static_cast<int>(sizeof(trans_entry_t));

static_assert(sizeof(trans_entry_t) == 16, "a cluster must fit one or two cache lines");
static_assert(std::atomic_ref<uint64_t>::is_always_lock_free, "table words are read without locks");

static void trans_set_date(trans_t* trans, int date);
static void trans_clear_entries(trans_t* trans);

// Table words and counters are shared by the search threads: relaxed atomic accesses, plain
// loads and stores on this hardware. A counter may lose a step when two threads meet.
static inline uint64_t word_load(const uint64_t* word) {
  return std::atomic_ref<uint64_t>(*const_cast<uint64_t*>(word)).load(std::memory_order_relaxed);
}

static inline void word_store(uint64_t* word, uint64_t value) {
  std::atomic_ref<uint64_t>(*word).store(value, std::memory_order_relaxed);
}

// Each thread counts into a record of its own, added to the table's counts when a figure is
// read and when its search ends: counters shared by all threads, written at every probe,
// would keep their cache line (and the table's size and date beside them) moving between
// the cores.
static constinit thread_local trans_counts_t Counts{};

template <typename T>
static inline void count_move(T* total, T* count) {
  if (*count == 0) return;
  std::atomic_ref<T>(*total).fetch_add(*count, std::memory_order_relaxed);
  *count = 0;
}

// Every bit of the data word reaches the lock half of the check word.
static constexpr uint64_t fold(uint64_t data) {
  return data ^ (data >> 32);
}

static constexpr uint64_t pack_head(const trans_fields_t& f) {
  return static_cast<uint64_t>(f.lock) | static_cast<uint64_t>(f.move) << 32 |
         static_cast<uint64_t>(static_cast<uint8_t>(f.depth)) << 48 |
         static_cast<uint64_t>(f.date) << 56;
}

static constexpr uint64_t pack_data(const trans_fields_t& f) {
  return static_cast<uint64_t>(static_cast<uint8_t>(f.move_depth)) |
         static_cast<uint64_t>(f.flags) << 8 |
         static_cast<uint64_t>(static_cast<uint8_t>(f.min_depth)) << 16 |
         static_cast<uint64_t>(static_cast<uint8_t>(f.max_depth)) << 24 |
         static_cast<uint64_t>(static_cast<uint16_t>(f.min_value)) << 32 |
         static_cast<uint64_t>(static_cast<uint16_t>(f.max_value)) << 48;
}

static constexpr trans_entry_t pack(const trans_fields_t& f) {
  uint64_t data = pack_data(f);
  return {pack_head(f) ^ fold(data), data};
}

static inline void unpack(uint64_t head, uint64_t data, trans_fields_t* f) {
  f->lock = static_cast<uint32_t>(head);
  f->move = static_cast<uint16_t>(head >> 32);
  f->depth = static_cast<int8_t>(head >> 48);
  f->date = static_cast<uint8_t>(head >> 56);
  f->move_depth = static_cast<int8_t>(data);
  f->flags = static_cast<uint8_t>(data >> 8);
  f->min_depth = static_cast<int8_t>(data >> 16);
  f->max_depth = static_cast<int8_t>(data >> 24);
  f->min_value = static_cast<int16_t>(data >> 32);
  f->max_value = static_cast<int16_t>(data >> 48);
}

static inline void entry_write(trans_entry_t* entry, const trans_fields_t& f) {
  trans_entry_t packed = pack(f);
  word_store(&entry->data, packed.data);
  word_store(&entry->check, packed.check);
}

void trans_init(trans_t* trans) {
  trans->prefer_tighter = false;
  trans->table = nullptr;
  trans->size = 0;
  trans->mask = 0;
  trans_set_date(trans, 0);
}

void trans_alloc(trans_t* trans) {
  int size = trans_entries_for(trans_hash_megabytes());
  trans->table =
      static_cast<trans_entry_t*>(my_malloc(static_cast<size_t>(size) * sizeof(trans_entry_t)));
  trans->size = size;
  trans->mask = static_cast<uint32_t>(size - TRANS_CLUSTER);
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

ENGINE_HOT void trans_store(trans_t* trans, uint64_t key, int move, int depth, int min_value,
                            int max_value) {
  Counts.write_nb++;
  trans_entry_t* cluster = &trans->table[static_cast<uint32_t>(key) & trans->mask];
  uint32_t lock = static_cast<uint32_t>(key >> 32);

  // Only the entry of the position is unpacked whole; the others are compared by their head
  // words (lock, date, depth), kept for the choice of the entry to replace.
  uint64_t heads[TRANS_CLUSTER];
  for (int i = 0; i < TRANS_CLUSTER; i++) {
    uint64_t data = word_load(&cluster[i].data);
    uint64_t head = word_load(&cluster[i].check) ^ fold(data);
    heads[i] = head;
    if (static_cast<uint32_t>(head) != lock) continue;
    trans_fields_t fields;
    unpack(head, data, &fields);
    trans_fields_t* entry = &fields;
    Counts.write_hit++;
    if (entry->date != trans->date) {
      Counts.used++;
      entry->date = static_cast<uint8_t>(trans->date);
    }
    if (depth > entry->depth) entry->depth = static_cast<int8_t>(depth);
    if (move != 0 && depth >= entry->move_depth) {
      entry->move_depth = static_cast<int8_t>(depth);
      entry->move = static_cast<uint16_t>(move);
    }
    // A deeper bound is kept over a shallower one, unless the search prefers the tighter: a
    // thread kept from storing its own tighter bounds by the deeper ones of other threads
    // would search the same subtree again at every transposition.
    bool tighter_min = trans->prefer_tighter && min_value > entry->min_value;
    bool tighter_max = trans->prefer_tighter && max_value < entry->max_value;
    if (min_value > -VALUE_INF && (depth >= entry->min_depth || tighter_min)) {
      entry->min_depth = static_cast<int8_t>(depth);
      entry->min_value = static_cast<int16_t>(min_value);
    }
    if (max_value < VALUE_INF && (depth >= entry->max_depth || tighter_max)) {
      entry->max_depth = static_cast<int8_t>(depth);
      entry->max_value = static_cast<int16_t>(max_value);
    }
    entry_write(&cluster[i], *entry);
    return;
  }

  // Oldest generation first, within a generation the shallowest; the earlier entry wins ties.
  // (A torn entry decodes to any date: it is read within the table of ages.)
  int best = 0;
  int best_score = -1000000;
  for (int i = 0; i < TRANS_CLUSTER; i++) {
    int date = static_cast<uint8_t>(heads[i] >> 56);
    int entry_depth = static_cast<int8_t>(heads[i] >> 48);
    int score = trans->age[date % TRANS_DATE_NB] * 256 - entry_depth;
    if (score > best_score) {
      best = i;
      best_score = score;
    }
  }
  if (static_cast<uint8_t>(heads[best] >> 56) == trans->date) {
    Counts.write_collision++;
  } else {
    Counts.used++;
  }
  trans_fields_t entry;
  entry.date = static_cast<uint8_t>(trans->date);
  entry.lock = lock;
  entry.depth = static_cast<int8_t>(depth);
  entry.move = static_cast<uint16_t>(move);
  entry.move_depth = static_cast<int8_t>(move != 0 ? depth : TRANS_DEPTH_NONE);
  entry.flags = 0;
  entry.min_value = static_cast<int16_t>(min_value);
  entry.min_depth = static_cast<int8_t>(min_value > -VALUE_INF ? depth : TRANS_DEPTH_NONE);
  entry.max_value = static_cast<int16_t>(max_value);
  entry.max_depth = static_cast<int8_t>(max_value < VALUE_INF ? depth : TRANS_DEPTH_NONE);
  entry_write(&cluster[best], entry);
}

ENGINE_HOT bool trans_retrieve(trans_t* trans, uint64_t key, int* move, int* min_depth,
                               int* max_depth, int* min_value, int* max_value) {
  Counts.read_nb++;
  trans_entry_t* cluster = &trans->table[static_cast<uint32_t>(key) & trans->mask];
  uint32_t lock = static_cast<uint32_t>(key >> 32);
  for (int i = 0; i < TRANS_CLUSTER; i++) {
    trans_entry_t* entry = &cluster[i];
    uint64_t data = word_load(&entry->data);
    uint64_t head = word_load(&entry->check) ^ fold(data);
    if (static_cast<uint32_t>(head) != lock) continue;
    Counts.read_hit++;
    // The date lives in the head's top byte: a new date is written there alone.
    uint64_t date = static_cast<uint8_t>(trans->date);
    if ((head >> 56) != date) {
      head = (head & ~(uint64_t{0xFF} << 56)) | date << 56;
      word_store(&entry->check, head ^ fold(data));
    }
    // Only the fields the search reads are taken apart (see unpack for the layout).
    *move = static_cast<uint16_t>(head >> 32);
    *min_depth = static_cast<int8_t>(data >> 16);
    *max_depth = static_cast<int8_t>(data >> 24);
    *min_value = static_cast<int16_t>(data >> 32);
    *max_value = static_cast<int16_t>(data >> 48);
    return true;
  }
  return false;
}

trans_fields_t trans_entry_fields(const trans_entry_t* entry) {
  uint64_t data = word_load(&entry->data);
  trans_fields_t fields;
  unpack(word_load(&entry->check) ^ fold(data), data, &fields);
  return fields;
}

void trans_stats(trans_t* trans) {
  send("info hashfull %.0f", trans_hashfull(trans));
}

void trans_flush_counts(trans_t* trans) {
  count_move(&trans->counts.used, &Counts.used);
  count_move(&trans->counts.read_nb, &Counts.read_nb);
  count_move(&trans->counts.read_hit, &Counts.read_hit);
  count_move(&trans->counts.write_nb, &Counts.write_nb);
  count_move(&trans->counts.write_hit, &Counts.write_hit);
  count_move(&trans->counts.write_collision, &Counts.write_collision);
}

double trans_hashfull(trans_t* trans) {
  trans_flush_counts(trans);
  if (trans->size <= 0) return 0.0;
  int used = std::atomic_ref<int>(trans->counts.used).load(std::memory_order_relaxed);
  return static_cast<double>(used) * 1000.0 / static_cast<double>(trans->size);
}

int trans_hash_megabytes() {
  int megabytes = option_get_int("Hash");
  if (megabytes < HASH_MIN) megabytes = HASH_MIN;
  if (megabytes > HASH_MAX) megabytes = HASH_MAX;
  return megabytes;
}

int trans_entries_for(int megabytes) {
  // Computed in 64 bits: the byte count of the largest size does not fit an int.
  int64_t target = static_cast<int64_t>(megabytes) << 20;
  int64_t entries = 1;
  while (entries * 2 * ENTRY_BYTES <= target) entries *= 2;
  return static_cast<int>(entries) + TRANS_CLUSTER - 1;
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
  Counts = trans_counts_t{};  // what this thread counted belongs to the previous date
  trans->counts = trans_counts_t{};
}

static void trans_clear_entries(trans_t* trans) {
  // One 16-byte copy per entry: far quicker than field by field on a large table.
  static constexpr trans_entry_t BLANK =
      pack({0, 0, static_cast<int8_t>(TRANS_DEPTH_NONE), 0, static_cast<int8_t>(TRANS_DEPTH_NONE),
            0, static_cast<int8_t>(TRANS_DEPTH_NONE), static_cast<int8_t>(TRANS_DEPTH_NONE),
            static_cast<int16_t>(-VALUE_INF), static_cast<int16_t>(VALUE_INF)});
  trans_entry_t* table = trans->table;
  int size = trans->size;
  for (int i = 0; i < size; i++) memcpy(&table[i], &BLANK, sizeof BLANK);
}

}  // namespace engine
