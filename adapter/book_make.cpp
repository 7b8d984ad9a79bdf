// Book maker, one pipeline: the games are read from the PGN file (read), their moves checked
// and made on a board (replay), every (position, move) pair counted in a growing hash table
// in the order of the file (count); a table that may not grow any more goes to a sorted run
// on disk and the runs are merged at the end (spill/merge); the pairs kept are sorted by key
// and saved through a temporary file renamed over the book (save).
//
// Threads: book-0 reads the games in batches, book-1 .. book-N replay whole batches, and the
// calling thread counts the batches in the order of the file, so the table, its runs and its
// halving see the same sequence with any number of replay threads: the book is the same.
#include "adapter/book_make.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <queue>
#include <string>
#include <thread>
#include <vector>

#include "adapter/attack.h"
#include "adapter/board.h"
#include "adapter/book.h"
#include "adapter/colour.h"
#include "adapter/fen.h"
#include "adapter/move.h"
#include "adapter/move_do.h"
#include "adapter/move_legal.h"
#include "adapter/pgn.h"
#include "adapter/piece.h"
#include "adapter/san.h"
#include "adapter/util.h"

namespace adapter {

// The fixed settings of every build.
static constexpr int MaxPly = 1024;
static constexpr int MinGame = 3;
static constexpr double MinScore = 0.0;
static constexpr bool RemoveWhite = false;
static constexpr bool RemoveBlack = false;
static constexpr bool Uniform = false;

static constexpr int COUNT_LIMIT = 16383;  // above it the counters of a position are halved
static constexpr int GAME_REPORT = 10000;  // games between two progress lines
static constexpr size_t MIB = 1 << 20;
static constexpr int ALLOC_MAX = 1 << 29;  // keeps the slot count within an int
static constexpr int MOVE_STRING_SIZE = 256;
static constexpr int LINE_SIZE = 1024;
static constexpr int ENTRY_BYTES = ENTRY_SIZE;
static constexpr int SAVE_BATCH = 4096;  // entries encoded per write of the book
static constexpr int REHASH_AHEAD = 16;  // slots asked for in advance while rehashing

// Bounded memory: once the table may not grow any more, its entries go to a sorted run in a
// temporary file and the table starts afresh; the runs are merged at the end.
static constexpr size_t MEMORY_DEFAULT = static_cast<size_t>(1024) * MIB;
static constexpr size_t TABLE_BYTES = sizeof(int) * 2 + 16;  // per entry: record and 2 slots
static constexpr int ALLOC_MIN = 64;
static constexpr int MAX_RUNS = 64;           // open runs; more are merged into one first
static constexpr int SOURCE_BATCH = 1024;     // entries read at a time from each run
static constexpr int GAMES_PER_BATCH = 64;    // games handed to a replay thread at a time
static constexpr int BATCHES_PER_THREAD = 4;  // batches read ahead, per replay thread
static constexpr int THREADS_MAX = 64;
static constexpr int PIN_SHARE = 4;  // at most 1/4 of the table stays across runs

// Flags beside the colour (bits 0-1) of an entry.
static constexpr uint16_t COLOUR_MASK = 3;
static constexpr uint16_t PINNED = 0x100;     // position kept in the table across runs
static constexpr uint16_t HALVED = 0x200;     // its counters were halved within this run
static constexpr uint16_t AMBIGUOUS = 0x400;  // counters of a merged run not exact

namespace {

struct book_entry_t {
  uint64_t key;
  uint16_t move;
  uint16_t n;
  uint16_t sum;
  uint16_t colour;
};

// The counting table: entries in the order they were met, and open-addressing slots (twice
// as many) holding entry indices, -1 for a free slot.
struct book_t {
  int size;
  int alloc;
  int mask;
  book_entry_t* entry;
  int* hash;
};

struct maker_t {
  book_print_t print;
  book_make_info_t* info;
  const char* book_name;
  int alloc_max;                         // the table grows no further, it spills
  bool pinned;                           // the positions kept across runs are chosen
  std::vector<FILE*> runs;               // sorted runs, oldest first, already unlinked
  const std::vector<uint64_t>* recount;  // when set, only these positions are counted
  int threads;                           // replay threads
};

// A game as read from the file, then replayed into its pairs.
struct game_work_t {
  int line;  // of its first token
  bool set_up;
  int result;                  // +1, 0 or -1 for White
  std::string texts;           // the move texts used, each ended by a zero byte
  std::vector<int> positions;  // line and column of each
  std::vector<uint64_t> keys;  // the replay: key, move and side to move of each ply
  std::vector<uint16_t> moves;
  std::vector<uint8_t> colours;
  int illegal;  // index of the first illegal move text, -1 when none
};

// Games read together. A batch that ends in a read error holds the game the error broke
// off, with the moves read before it: they count, as far as they are legal, before the
// error is reported.
struct batch_t {
  long number;
  std::vector<game_work_t> games;
  bool last;
  bool broken;        // its last game was cut off by the error
  std::string error;  // the reader's error after these games, empty when none
};

// One (position, move) pair while runs are merged: counters beyond 16 bits are possible.
struct tally_t {
  uint16_t move;
  uint16_t colour;
  uint32_t n;
  uint32_t sum;
};

// A sorted run, or the table itself, read in order during a merge.
struct source_t {
  FILE* file;
  const book_entry_t* table;
  size_t table_size;
  book_entry_t buffer[SOURCE_BATCH];
  size_t at;
  size_t count;
};

// A temporary file beside the book: closed and removed when the holder goes, unless
// book_finish has renamed it over the book.
struct temp_book_t {
  FILE* file = nullptr;
  std::string name;
  temp_book_t() = default;
  temp_book_t(const temp_book_t&) = delete;
  temp_book_t& operator=(const temp_book_t&) = delete;
  ~temp_book_t() { discard(); }
  void discard() {
    if (file != nullptr) fclose(file);
    file = nullptr;
    if (!name.empty()) unlink(name.c_str());
    name.clear();
  }
  void swap(temp_book_t& other) {
    std::swap(file, other.file);
    std::swap(name, other.name);
  }
};

// An open PGN file, closed when the holder goes.
struct pgn_file_t {
  pgn_t pgn[1];
  bool open = false;
  pgn_file_t() = default;
  pgn_file_t(const pgn_file_t&) = delete;
  pgn_file_t& operator=(const pgn_file_t&) = delete;
  ~pgn_file_t() {
    if (open) pgn_close(pgn);
  }
};

// The batches between the reader, the replay threads and the counting thread.
struct pipeline_t {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::unique_ptr<batch_t>> todo;      // read, not yet replayed
  std::map<long, std::unique_ptr<batch_t>> done;  // replayed, by number
  long read = 0;                                  // batches read
  long taken = 0;                                 // batches taken for counting
  long in_flight = 0;                             // batches read but not yet counted, at most
  bool all_read = false;
  bool stop = false;  // the count failed: everyone ends
};

}  // namespace

static book_t Book;
static maker_t Maker;
static unsigned TempSerial = 0;  // names of temporary files, unique within the process

static bool book_build(const char file_name[], const char book_name[]);
static bool book_insert(const char file_name[]);
static bool threads_setting(int* threads);
static bool book_save(const char file_name[]);
static bool key_compare(const book_entry_t& entry_1, const book_entry_t& entry_2);
static bool book_add(uint64_t key, int move, int result, int colour);
static bool move_is_legal_fast(int move, const board_t* board);
static void book_prefetch(uint64_t key);
static int find_free_slot(uint64_t key);
static void halve_stats(uint64_t key);
static bool resize();
static void rehash();
static bool memory_setting(size_t* memory);
static int alloc_within(size_t memory);
static bool table_init();
static bool entry_is_kept(int n, int sum, int colour);
static bool run_spill();
static FILE* run_create();
static bool run_failed();
static void pin_hot_keys();
static int position_top(int first, int* end);
static bool runs_merge_oldest();
static void runs_close();
static bool book_make_merged(const char file_name[], const char book_name[]);
static bool pair_less(const book_entry_t& entry_1, const book_entry_t& entry_2);
static void entry_encode(unsigned char* p, uint64_t key, int move, int weight);
static bool book_temp_open(const char file_name[], temp_book_t* temp);
static bool book_finish(temp_book_t* temp, const char file_name[], bool ok);
namespace {
struct merge_out_t;
}  // namespace
static bool book_recount(const char file_name[], const std::vector<uint64_t>& keys,
                         temp_book_t* book, merge_out_t* out);
static void book_free();
static void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
static bool fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
static void print_stdout(const char* line);
static bool start_position(const char fen[]);

namespace {

// The table and the runs of one build, freed whichever way the build ends.
struct build_holder_t {
  build_holder_t() = default;
  build_holder_t(const build_holder_t&) = delete;
  build_holder_t& operator=(const build_holder_t&) = delete;
  ~build_holder_t() {
    runs_close();
    book_free();
  }
};

}  // namespace

bool book_make(const char file_name[], const char book_name[], book_print_t print,
               book_make_info_t* info) {
  return book_make(file_name, book_name, print, info, 0);
}

bool book_make(const char file_name[], const char book_name[], book_print_t print,
               book_make_info_t* info, size_t memory) {
  book_make_info_t unused;
  Maker.print = print != nullptr ? print : print_stdout;
  Maker.info = info != nullptr ? info : &unused;
  memset(Maker.info, 0, sizeof *Maker.info);
  Maker.book_name = book_name;
  Maker.pinned = false;
  Maker.runs.clear();
  Maker.recount = nullptr;

  // The new book replaces a regular file only: a FIFO, device or directory of its name stays
  // as it is, and is found out before the build rather than after it.
  if (const char* special = my_file_special(book_name)) {
    return fail("book_save(): can't open file \"%s\" for writing: %s", book_name, special);
  }
  if (memory == 0 && !memory_setting(&memory)) return false;
  if (!threads_setting(&Maker.threads)) return false;
  Maker.alloc_max = alloc_within(memory);

  build_holder_t build;
  if (!table_init()) return false;
  bool built = book_build(file_name, book_name);
  Maker.info = nullptr;  // `unused` ends here
  return built;
}

// The pipeline once the settings are known: insert, then either merge the runs into the
// book, or filter, sort and save the table.
static bool book_build(const char file_name[], const char book_name[]) {
  say("inserting games ...");
  if (!book_insert(file_name)) return false;
  if (!Maker.runs.empty()) {
    bool built = book_make_merged(file_name, book_name);
    if (built) say("all done!");
    return built;
  }
  Maker.info->pairs = Book.size;

  // The slots are no longer needed; their memory is better given back before sorting.
  free(Book.hash);
  Book.hash = nullptr;

  say("filtering entries ...");
  int kept = 0;
  for (int i = 0; i < Book.size; i++) {
    if (entry_is_kept(Book.entry[i].n, Book.entry[i].sum, Book.entry[i].colour)) {
      Book.entry[kept++] = Book.entry[i];
    }
  }
  Book.size = kept;
  say("%d entries.", kept);

  say("sorting entries ...");
  std::sort(Book.entry, Book.entry + Book.size, key_compare);

  // An empty book could not even be opened; an earlier book is worth more than none.
  if (Book.size == 0) {
    return fail("book_make(): no entry is frequent enough, \"%s\" not written", book_name);
  }

  say("saving entries ...");
  if (!book_save(book_name)) return false;
  Maker.info->entries = Book.size;
  say("all done!");
  return true;
}

// ---------------------------------------------------------------------------------------
// Settings.

// A whole number from 1 to `max` in the environment variable `name`; `*value` is left as it
// is when the variable is unset or empty. False for any other text.
static bool env_number(const char name[], unsigned long long max, unsigned long long* value) {
  const char* text = getenv(name);
  if (text == nullptr || text[0] == '\0') return true;
  char* end = nullptr;
  errno = 0;
  unsigned long long number = strtoull(text, &end, 10);
  // strtoull takes "-1" for a huge number: a sign of minus is refused outright.
  if (errno != 0 || *end != '\0' || strchr(text, '-') != nullptr || number < 1 || number > max) {
    return false;
  }
  *value = number;
  return true;
}

// The memory budget of the build from the environment, in megabytes, else the default.
static bool memory_setting(size_t* memory) {
  unsigned long long megabytes = MEMORY_DEFAULT / MIB;
  if (!env_number(BookMakeMemoryVariable, SIZE_MAX / MIB, &megabytes)) {
    return fail("book_make(): %s must be a number of megabytes, at least 1, not \"%s\"",
                BookMakeMemoryVariable, getenv(BookMakeMemoryVariable));
  }
  *memory = static_cast<size_t>(megabytes) * MIB;
  return true;
}

// The number of replay threads from the environment, else 1.
static bool threads_setting(int* threads) {
  unsigned long long count = 1;
  if (!env_number(BookMakeThreadsVariable, THREADS_MAX, &count)) {
    return fail("book_make(): %s must be a number of threads from 1 to %d, not \"%s\"",
                BookMakeThreadsVariable, THREADS_MAX, getenv(BookMakeThreadsVariable));
  }
  *threads = static_cast<int>(count);
  return true;
}

// The largest table the budget holds at the peak of its last growth, when the old and the
// new entries are both allocated; the read buffers of the merge are kept aside.
static int alloc_within(size_t memory) {
  size_t reserve = static_cast<size_t>(MAX_RUNS + 1) * sizeof(source_t);
  if (memory > 2 * reserve) memory -= reserve;
  int alloc = ALLOC_MIN;
  while (alloc < ALLOC_MAX && static_cast<size_t>(alloc) * 2 * TABLE_BYTES <= memory) alloc *= 2;
  return alloc;
}

// ---------------------------------------------------------------------------------------
// Read and replay: the reader thread and the replay threads.

// Reads up to GAMES_PER_BATCH games into the batch; sets `last` at the end of the file or at
// a read error.
static void batch_read(pgn_t* pgn, batch_t* batch) {
  char string[MOVE_STRING_SIZE];
  batch->last = false;
  batch->broken = false;
  while (static_cast<int>(batch->games.size()) < GAMES_PER_BATCH) {
    if (!pgn_next_game(pgn)) {
      batch->last = true;
      break;
    }
    batch->games.emplace_back();
    game_work_t* game = &batch->games.back();
    game->line = pgn->game_line;
    game->set_up = pgn->fen[0] != '\0' && !start_position(pgn->fen);
    game->result = strcmp(pgn->result, "1-0") == 0 ? +1 : strcmp(pgn->result, "0-1") == 0 ? -1 : 0;
    int ply = 0;
    while (pgn_next_move(pgn, string, sizeof string)) {
      if (game->set_up || ply++ >= MaxPly) continue;
      game->texts.append(string, strlen(string) + 1);
      game->positions.push_back(pgn->move_line);
      game->positions.push_back(pgn->move_column);
    }
    if (pgn->error) {
      batch->broken = true;
      batch->last = true;
      break;
    }
  }
  if (pgn->error) batch->error = pgn->error_string;
}

// The reader: batches in the order of the file, never more than `in_flight` ahead of the
// count.
static void reader_loop(pipeline_t* line, pgn_t* pgn) {
  pthread_setname_np(pthread_self(), "book-0");
  for (long number = 0;; number++) {
    auto batch = std::make_unique<batch_t>();
    batch->number = number;
    batch_read(pgn, batch.get());
    bool last = batch->last;
    std::unique_lock<std::mutex> lock(line->mutex);
    line->changed.wait(lock,
                       [line] { return line->stop || line->read - line->taken < line->in_flight; });
    if (line->stop) break;
    line->todo.push_back(std::move(batch));
    line->read++;
    if (last) line->all_read = true;
    line->changed.notify_all();
    if (last) break;
  }
}

// Replays one game: its pairs, or the first illegal move text.
static void game_replay(game_work_t* game) {
  game->illegal = -1;
  if (game->set_up) return;
  board_t board[1];
  board_start(board);
  const char* text = game->texts.c_str();
  size_t count = game->positions.size() / 2;
  for (size_t i = 0; i < count; i++, text += strlen(text) + 1) {
    int move = move_from_san(text, board);
    if (move == MoveNone || !move_is_legal_fast(move, board)) {
      game->illegal = static_cast<int>(i);
      return;
    }
    game->keys.push_back(board->key);
    game->moves.push_back(static_cast<uint16_t>(move));
    game->colours.push_back(static_cast<uint8_t>(board->turn));
    move_do(board, move);
  }
}

// A replay thread: takes whole batches, in any order; the count puts them back in order.
static void replay_loop(pipeline_t* line, int number) {
  char name[16];
  snprintf(name, sizeof name, "book-%d", number);
  pthread_setname_np(pthread_self(), name);
  for (;;) {
    std::unique_lock<std::mutex> lock(line->mutex);
    line->changed.wait(lock,
                       [line] { return line->stop || !line->todo.empty() || line->all_read; });
    if (line->stop || line->todo.empty()) break;
    std::unique_ptr<batch_t> batch = std::move(line->todo.front());
    line->todo.pop_front();
    lock.unlock();
    for (game_work_t& game : batch->games) game_replay(&game);
    lock.lock();
    line->done[batch->number] = std::move(batch);
    line->changed.notify_all();
  }
}

namespace {

// The reader and the replay threads, stopped and joined when the holder goes.
struct pipeline_threads_t {
  pipeline_t* line;
  std::thread reader;
  std::vector<std::thread> replayers;
  pipeline_threads_t(pipeline_t* pipeline, pgn_t* pgn, int threads) : line(pipeline) {
    reader = std::thread(reader_loop, line, pgn);
    for (int t = 1; t <= threads; t++) replayers.emplace_back(replay_loop, line, t);
  }
  pipeline_threads_t(const pipeline_threads_t&) = delete;
  pipeline_threads_t& operator=(const pipeline_threads_t&) = delete;
  ~pipeline_threads_t() {
    {
      std::lock_guard<std::mutex> lock(line->mutex);
      line->stop = true;
      line->changed.notify_all();
    }
    reader.join();
    for (std::thread& replayer : replayers) replayer.join();
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Count: the batches in the order of the file, on the calling thread.

namespace {

struct count_state_t {
  bool report;  // progress and notices: not during a recount, which has told everything
  int games;
  int skipped;
};

}  // namespace

// Counts the pairs of one replayed batch; false, with the reason reported, at an illegal
// move, a read error or a failure of the table.
static bool batch_count(const batch_t* batch, count_state_t* state) {
  for (size_t g = 0; g < batch->games.size(); g++) {
    const game_work_t* game = &batch->games[g];
    bool cut_off = batch->broken && g + 1 == batch->games.size();
    if (game->set_up) {
      if (state->report) {
        say("book_insert(): game at line %d skipped: it starts from a set-up position (FEN tag)",
            game->line);
      }
      if (cut_off) break;
      state->skipped++;
      continue;
    }
    int result = game->result;
    for (size_t i = 0; i < game->keys.size(); i++) {
      if (!book_add(game->keys[i], game->moves[i], result, game->colours[i])) return false;
      result = -result;
    }
    if (game->illegal >= 0) {
      const char* text = game->texts.c_str();
      for (int i = 0; i < game->illegal; i++) text += strlen(text) + 1;
      return fail("book_insert(): illegal move \"%s\" at line %d, column %d", text,
                  game->positions[2 * game->illegal], game->positions[2 * game->illegal + 1]);
    }
    if (cut_off) break;
    state->games++;
    if (state->report && state->games % GAME_REPORT == 0) say("%d games ...", state->games);
  }
  if (!batch->error.empty()) return fail("%s", batch->error.c_str());
  return true;
}

// Waits for the batch of this number to be replayed and takes it.
static std::unique_ptr<batch_t> batch_take(pipeline_t* line, long number) {
  std::unique_lock<std::mutex> lock(line->mutex);
  line->changed.wait(lock, [line, number] { return line->done.count(number) > 0; });
  std::unique_ptr<batch_t> batch = std::move(line->done[number]);
  line->done.erase(number);
  line->taken++;
  line->changed.notify_all();
  return batch;
}

// Reads every game of the PGN file into the table.
static bool book_insert(const char file_name[]) {
  pgn_file_t file;
  if (!pgn_open(file.pgn, file_name)) return fail("%s", file.pgn->error_string);
  file.open = true;

  count_state_t state = {Maker.recount == nullptr, 0, 0};
  bool ok = true;
  {
    pipeline_t line;
    line.in_flight = static_cast<long>(BATCHES_PER_THREAD) * Maker.threads;
    pipeline_threads_t threads(&line, file.pgn, Maker.threads);
    for (long number = 0; ok; number++) {
      std::unique_ptr<batch_t> batch = batch_take(&line, number);
      ok = batch_count(batch.get(), &state);
      if (batch->last) break;
    }
  }
  if (!ok || !state.report) return ok;

  Maker.info->games = state.games;
  Maker.info->skipped = state.skipped;
  say("%d game%s.", state.games, state.games > 1 ? "s" : "");
  if (state.skipped > 0) {
    say("%d game%s skipped (set-up position).", state.skipped, state.skipped > 1 ? "s" : "");
  }
  // With runs on disk the number of distinct pairs is known only once they are merged.
  if (Maker.runs.empty()) say("%d entries.", Book.size);
  return true;
}

// ---------------------------------------------------------------------------------------
// The table.

// One entry allocated, two hash slots, both free.
static bool table_init() {
  Book.size = 0;
  Book.alloc = 1;
  Book.mask = 1;
  Book.entry = static_cast<book_entry_t*>(malloc(sizeof(book_entry_t)));
  Book.hash = static_cast<int*>(malloc(2 * sizeof(int)));
  if (Book.entry == nullptr || Book.hash == nullptr) {
    book_free();
    return fail("book_make(): out of memory");
  }
  Book.hash[0] = Book.hash[1] = -1;
  return true;
}

static void book_free() {
  free(Book.entry);
  free(Book.hash);
  Book.entry = nullptr;
  Book.hash = nullptr;
  Book.size = Book.alloc = 0;
  Book.mask = 0;
}

// Whether a counted pair goes into the book.
static bool entry_is_kept(int n, int sum, int colour) {
  if (n < MinGame) return false;
  if (sum == 0) return false;
  if (static_cast<double>(sum) / static_cast<double>(n) * 0.5 < MinScore) return false;
  if (RemoveWhite && colour_is_white(colour & COLOUR_MASK)) return false;
  if (RemoveBlack && colour_is_black(colour & COLOUR_MASK)) return false;
  return true;
}

// Counts one (position, move) pair; result is +1, 0 or -1 for the side to move.
static bool book_add(uint64_t key, int move, int result, int colour) {
  if (Maker.recount != nullptr &&
      !std::binary_search(Maker.recount->begin(), Maker.recount->end(), key)) {
    return true;
  }
  int slot = static_cast<int>(key & static_cast<uint64_t>(Book.mask));
  uint16_t pinned = 0;  // a new move of a position kept across runs is kept too
  for (;;) {
    int index = Book.hash[slot];
    if (index < 0) break;
    book_entry_t* entry = &Book.entry[index];
    if (entry->key == key) {
      if (entry->move == move) {
        entry->n++;
        entry->sum = static_cast<uint16_t>(entry->sum + result + 1);
        if (entry->n > COUNT_LIMIT) halve_stats(key);
        return true;
      }
      pinned |= entry->colour & PINNED;
    }
    slot = (slot + 1) & Book.mask;
  }

  if (Book.size == Book.alloc) {
    if (Book.alloc < Maker.alloc_max) {
      if (!resize()) return false;
    } else {
      if (!run_spill()) return false;
    }
    slot = find_free_slot(key);
  }

  int index = Book.size++;
  book_entry_t* entry = &Book.entry[index];
  entry->key = key;
  entry->move = static_cast<uint16_t>(move);
  entry->n = 1;
  entry->sum = static_cast<uint16_t>(result + 1);
  entry->colour = static_cast<uint16_t>(colour | pinned);
  Book.hash[slot] = index;
  return true;
}

// The same answer as move_is_legal. Knight and slider moves, the majority, are checked
// directly, which spares generating every move of the position; pawns and kings, with their
// special moves, take the general test.
static bool move_is_legal_fast(int move, const board_t* board) {
  int from = move_from(move);
  int to = move_to(move);
  int piece = board->square[from];
  if (!colour_equal(piece, board->turn)) return false;
  if (piece_is_pawn(piece) || piece_is_king(piece)) return move_is_legal(move, board);
  if (move_is_promote(move)) return false;
  int target = board->square[to];
  if (target != PieceNone && !colour_equal(target, colour_opp(board->turn))) return false;
  if (!piece_attack(board, piece, from, to)) return false;
  return pseudo_is_legal(move, board);
}

// The table outgrows the caches; asking for a home slot early hides the memory latency.
static void book_prefetch(uint64_t key) {
#if defined(__GNUC__)
  __builtin_prefetch(&Book.hash[key & static_cast<uint64_t>(Book.mask)]);
#else
  (void)key;
#endif
}

static int find_free_slot(uint64_t key) {
  int slot = static_cast<int>(key & static_cast<uint64_t>(Book.mask));
  while (Book.hash[slot] >= 0) slot = (slot + 1) & Book.mask;
  return slot;
}

// All moves of a position sit between its home slot and the next free slot, since slots are
// never freed; halving them together keeps their ratios.
static void halve_stats(uint64_t key) {
  int slot = static_cast<int>(key & static_cast<uint64_t>(Book.mask));
  for (int index; (index = Book.hash[slot]) >= 0; slot = (slot + 1) & Book.mask) {
    book_entry_t* entry = &Book.entry[index];
    if (entry->key != key) continue;
    entry->n = static_cast<uint16_t>((entry->n + 1) / 2);
    entry->sum = static_cast<uint16_t>((entry->sum + 1) / 2);
    if (!(entry->colour & PINNED)) entry->colour |= HALVED;
  }
}

// Doubles the entries and rebuilds the slots, twice as many as entries.
static bool resize() {
  if (Book.alloc >= ALLOC_MAX) return fail("book_insert(): too many entries (%d)", Book.size);
  int alloc = Book.alloc * 2;
  size_t entries = static_cast<size_t>(alloc);
  size_t bytes = entries * sizeof(book_entry_t) + entries * 2 * sizeof(int);
  double megabytes = static_cast<double>(bytes) / static_cast<double>(MIB);
  if (bytes >= MIB) say("allocating %gMB ...", megabytes);

  free(Book.hash);
  Book.hash = nullptr;
  auto* entry = static_cast<book_entry_t*>(realloc(Book.entry, entries * sizeof(book_entry_t)));
  if (entry != nullptr) Book.entry = entry;
  int* hash = entry != nullptr ? static_cast<int*>(malloc(entries * 2 * sizeof(int))) : nullptr;
  if (hash == nullptr) return fail("book_insert(): out of memory (%gMB)", megabytes);

  Book.alloc = alloc;
  Book.mask = alloc * 2 - 1;
  Book.hash = hash;
  rehash();
  return true;
}

// Every slot free, then every entry re-inserted in index order.
static void rehash() {
  // Every byte 0xFF: every slot -1, free.
  memset(Book.hash, 0xFF, static_cast<size_t>(Book.mask + 1) * sizeof(int));
  for (int index = 0; index < Book.size; index++) {
    if (index + REHASH_AHEAD < Book.size) book_prefetch(Book.entry[index + REHASH_AHEAD].key);
    Book.hash[find_free_slot(Book.entry[index].key)] = index;
  }
}

// ---------------------------------------------------------------------------------------
// Spill and merge.

// The table is full and may not grow: its entries go to a sorted run in a temporary file,
// except those of the positions kept across runs, and the table starts afresh with those.
static bool run_spill() {
  std::sort(Book.entry, Book.entry + Book.size, pair_less);
  int pinned = 0;
  for (int i = 0; i < Book.size; i++) pinned += (Book.entry[i].colour & PINNED) != 0;
  if (!Maker.pinned || pinned > Book.alloc / 2) pin_hot_keys();
  FILE* file = run_create();
  if (file == nullptr) return false;
  int kept = 0;
  int written = 0;
  bool ok = true;
  for (int i = 0; i < Book.size; i++) {
    const book_entry_t entry = Book.entry[i];
    if (entry.colour & PINNED) {
      Book.entry[kept++] = entry;
    } else {
      ok = ok && fwrite(&entry, sizeof entry, 1, file) == 1;
      written++;
    }
  }
  if (!ok || fflush(file) != 0) return run_failed();
  Maker.info->runs++;
  say("%d entries in run %d.", written, Maker.info->runs);
  Book.size = kept;
  rehash();
  if (static_cast<int>(Maker.runs.size()) >= MAX_RUNS) return runs_merge_oldest();
  return true;
}

// Creates a file of a name no other file has, beside `target`: exclusive creation, and never
// through a symbolic link planted there. Returns the descriptor, or -1 with errno set.
static int temp_create(const char target[], const char kind[], std::string* name) {
  for (int attempt = 0; attempt < 100; attempt++) {
    *name = std::string(target) + "." + kind + "." + std::to_string(static_cast<long>(getpid())) +
            "." + std::to_string(TempSerial++) + ".tmp";
    int fd = open(name->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// A run file of its own beside the book, unlinked at once: it vanishes with its descriptor,
// whatever ends the build. It is closed with the other runs.
static FILE* run_create() {
  std::string name;
  int fd = temp_create(Maker.book_name, "run", &name);
  if (fd < 0) {
    fail("book_make(): can't create a temporary file beside \"%s\": %s", Maker.book_name,
         strerror(errno));
    return nullptr;
  }
  unlink(name.c_str());
  FILE* file = fdopen(fd, "w+b");
  if (file == nullptr) {
    close(fd);
    fail("book_make(): can't create a temporary file beside \"%s\": %s", Maker.book_name,
         strerror(errno));
    return nullptr;
  }
  Maker.runs.push_back(file);
  return file;
}

static bool run_failed() {
  return fail("book_make(): can't write a temporary file beside \"%s\": %s", Maker.book_name,
              strerror(errno));
}

static void runs_close() {
  for (FILE* run : Maker.runs) fclose(run);
  Maker.runs.clear();
}

// The largest n among the moves of the position whose entries start at `first`, and the
// index after them. The entries are sorted by key.
static int position_top(int first, int* end) {
  int top = 0;
  int i = first;
  for (; i < Book.size && Book.entry[i].key == Book.entry[first].key; i++)
    top = std::max(top, static_cast<int>(Book.entry[i].n));
  *end = i;
  return top;
}

// At the first spill, the table holds every game so far: positions met often there stay in
// the table for the whole build, so that their counters, and their halving, stay exact
// whatever order the later games come in. The most frequent go first, up to a share of the
// table. Later, when the kept positions have gained so many moves that they fill half the
// table, the choice is made again among them: the others go to the run, which is sound, as a
// position's first run holds its exact counters. The entries are sorted by key.
static void pin_hot_keys() {
  bool among_pinned = Maker.pinned;
  std::vector<int> entries_at(COUNT_LIMIT + 1, 0);  // entries of the positions by their top n
  for (int i = 0, end; i < Book.size; i = end) {
    int top = position_top(i, &end);
    if (!among_pinned || (Book.entry[i].colour & PINNED)) entries_at[top] += end - i;
  }
  int limit = Book.alloc / PIN_SHARE;
  int lowest = COUNT_LIMIT + 1;
  int total = 0;
  for (int top = COUNT_LIMIT; top >= 2 && total + entries_at[top] <= limit; top--) {
    total += entries_at[top];
    lowest = top;
  }
  for (int i = 0, end; i < Book.size; i = end) {
    int top = position_top(i, &end);
    bool candidate = !among_pinned || (Book.entry[i].colour & PINNED);
    for (int k = i; k < end; k++) {
      Book.entry[k].colour &= static_cast<uint16_t>(~PINNED);
      if (candidate && top >= lowest) Book.entry[k].colour |= PINNED;
    }
  }
  Maker.pinned = true;
}

namespace {

// Where a merge sends each position: to a run, or to the book.
struct merge_out_t {
  FILE* run;
  FILE* book;
  std::vector<uint64_t>* ambiguous;  // positions to count again, for the book
  int pairs;
  int kept;
  std::vector<book_entry_t> scratch;  // the kept moves of one position
};

}  // namespace

static const book_entry_t* source_peek(source_t* source, bool* error) {
  if (source->file == nullptr) {
    return source->at < source->table_size ? &source->table[source->at] : nullptr;
  }
  if (source->at == source->count) {
    source->at = 0;
    source->count = fread(source->buffer, sizeof(book_entry_t), SOURCE_BATCH, source->file);
    if (source->count == 0) {
      if (ferror(source->file)) *error = true;
      return nullptr;
    }
  }
  return &source->buffer[source->at];
}

// Every run from its start, oldest first, and the table last when asked.
static std::vector<source_t> sources_open(bool table) {
  std::vector<source_t> sources(Maker.runs.size() + (table ? 1 : 0));
  for (size_t i = 0; i < sources.size(); i++) {
    source_t* source = &sources[i];
    source->at = source->count = 0;
    source->table = nullptr;
    source->table_size = 0;
    source->file = i < Maker.runs.size() ? Maker.runs[i] : nullptr;
    if (source->file != nullptr) {
      rewind(source->file);
    } else {
      source->table = Book.entry;
      source->table_size = static_cast<size_t>(Book.size);
    }
  }
  return sources;
}

// Sends one position's merged counters on.
static bool merge_emit(uint64_t key, const std::vector<tally_t>& tally, bool ambiguous,
                       merge_out_t* out) {
  if (out->run != nullptr) {
    for (const tally_t& t : tally) {
      book_entry_t entry = {key, t.move, static_cast<uint16_t>(std::min(t.n, 0xFFFFu)),
                            static_cast<uint16_t>(std::min(t.sum, 0xFFFFu)),
                            static_cast<uint16_t>(t.colour | (ambiguous ? AMBIGUOUS : 0))};
      if (fwrite(&entry, sizeof entry, 1, out->run) != 1) return run_failed();
    }
    return true;
  }
  out->pairs += static_cast<int>(tally.size());
  if (ambiguous) {
    out->ambiguous->push_back(key);
    return true;
  }
  std::vector<book_entry_t>& kept = out->scratch;
  kept.clear();
  for (const tally_t& t : tally) {
    if (entry_is_kept(static_cast<int>(t.n), static_cast<int>(t.sum), t.colour)) {
      kept.push_back(
          {key, t.move, static_cast<uint16_t>(t.n), static_cast<uint16_t>(t.sum), t.colour});
    }
  }
  std::sort(kept.begin(), kept.end(), key_compare);
  for (const book_entry_t& entry : kept) {
    unsigned char bytes[ENTRY_BYTES];
    entry_encode(bytes, key, entry.move, Uniform ? 1 : entry.sum);
    if (fwrite(bytes, ENTRY_BYTES, 1, out->book) != 1) {
      return fail("book_save(): can't write file \"%s\": %s", Maker.book_name, strerror(errno));
    }
  }
  out->kept += static_cast<int>(kept.size());
  return true;
}

// Takes the moves of `key` from one source, in move order, and tells whether they were
// halved or marked within it.
static void source_take(source_t* source, uint64_t key, std::vector<tally_t>* next, bool* halved,
                        bool* ambiguous, bool* error) {
  next->clear();
  *halved = false;
  const book_entry_t* entry;
  for (; (entry = source_peek(source, error)) != nullptr && entry->key == key; source->at++) {
    next->push_back(
        {entry->move, static_cast<uint16_t>(entry->colour & COLOUR_MASK), entry->n, entry->sum});
    *halved = *halved || (entry->colour & HALVED) != 0;
    *ambiguous = *ambiguous || (entry->colour & AMBIGUOUS) != 0;
  }
}

// Adds two lists of one position's moves, both in move order, into `sum`.
static void tally_add(const std::vector<tally_t>& tally, const std::vector<tally_t>& next,
                      std::vector<tally_t>* sum) {
  sum->clear();
  size_t a = 0, b = 0;
  while (a < tally.size() || b < next.size()) {
    if (b == next.size() || (a < tally.size() && tally[a].move < next[b].move)) {
      sum->push_back(tally[a++]);
    } else if (a == tally.size() || next[b].move < tally[a].move) {
      sum->push_back(next[b++]);
    } else {
      tally_t t = tally[a++];
      t.n += next[b].n;
      t.sum += next[b++].sum;
      sum->push_back(t);
    }
  }
}

// Merges the sources position by position. Each source, oldest first, counted its pairs from
// zero. A position first met in one source has there its exact counters, whatever halving
// they went through; the later sources add to them exactly as long as no counter passes the
// halving limit and none was halved within its source. Otherwise the order of the games
// within the sources would be needed: the position is marked for counting again.
static bool merge(std::vector<source_t>& sources, merge_out_t* out) {
  typedef std::pair<uint64_t, size_t> head_t;  // a source's next key, and the source
  std::priority_queue<head_t, std::vector<head_t>, std::greater<head_t>> heap;
  bool error = false;
  for (size_t i = 0; i < sources.size(); i++) {
    const book_entry_t* entry = source_peek(&sources[i], &error);
    if (entry != nullptr) heap.push({entry->key, i});
  }
  std::vector<size_t> group;
  std::vector<tally_t> tally, next, sum;
  while (!heap.empty()) {
    uint64_t key = heap.top().first;
    group.clear();
    for (; !heap.empty() && heap.top().first == key; heap.pop()) group.push_back(heap.top().second);

    bool seen = false;
    bool ambiguous = false;
    for (size_t i : group) {
      bool halved;
      source_take(&sources[i], key, &next, &halved, &ambiguous, &error);
      const book_entry_t* entry = source_peek(&sources[i], &error);
      if (entry != nullptr) heap.push({entry->key, i});
      if (!seen) {
        tally.swap(next);
        seen = true;
        continue;
      }
      if (halved) ambiguous = true;
      tally_add(tally, next, &sum);
      tally.swap(sum);
    }
    for (const tally_t& t : tally)
      ambiguous = ambiguous || t.n > static_cast<uint32_t>(COUNT_LIMIT);
    if (!merge_emit(key, tally, ambiguous, out)) return false;
  }
  if (error) {
    return fail("book_make(): can't read a temporary file beside \"%s\": %s", Maker.book_name,
                strerror(errno));
  }
  return true;
}

// Too many runs are open: they become one, whose counters are exact from the first game or
// marked for counting again.
static bool runs_merge_oldest() {
  say("merging %d runs into one ...", static_cast<int>(Maker.runs.size()));
  std::vector<source_t> sources = sources_open(false);
  std::vector<FILE*> old = Maker.runs;
  Maker.runs.clear();
  FILE* file = run_create();
  merge_out_t out = {file, nullptr, nullptr, 0, 0, {}};
  bool ok = file != nullptr && merge(sources, &out) && (fflush(file) == 0 || run_failed());
  for (FILE* run : old) fclose(run);
  return ok;
}

// The book from the runs and the table. Positions whose counters the merge cannot give
// exactly are counted again from the games, alone, and merged into the book by key.
static bool book_make_merged(const char file_name[], const char book_name[]) {
  say("merging %d runs ...", static_cast<int>(Maker.runs.size()) + 1);
  free(Book.hash);
  Book.hash = nullptr;
  std::sort(Book.entry, Book.entry + Book.size, pair_less);

  temp_book_t book;
  if (!book_temp_open(book_name, &book)) return false;
  std::vector<uint64_t> ambiguous;
  merge_out_t out = {nullptr, book.file, &ambiguous, 0, 0, {}};
  std::vector<source_t> sources = sources_open(true);
  bool ok = merge(sources, &out);
  sources.clear();
  Maker.info->pairs = out.pairs;
  Maker.info->recounted = static_cast<int>(ambiguous.size());
  if (ok && !ambiguous.empty()) ok = book_recount(file_name, ambiguous, &book, &out);
  if (ok && out.kept == 0) {
    ok = fail("book_make(): no entry is frequent enough, \"%s\" not written", book_name);
  }
  if (!ok) return false;  // the holder removes the temporary book
  say("%d entries.", out.pairs);
  say("filtering entries ...");
  say("%d entries.", out.kept);
  say("saving entries ...");
  if (!book_finish(&book, book_name, true)) return false;
  Maker.info->entries = out.kept;
  return true;
}

// Counts the given positions again over all games, with nothing else in the table, then
// merges their entries by key into the book written so far, as a new temporary file.
static bool book_recount(const char file_name[], const std::vector<uint64_t>& keys,
                         temp_book_t* book, merge_out_t* out) {
  say("counting %d position%s again ...", static_cast<int>(keys.size()),
      keys.size() > 1 ? "s" : "");
  runs_close();
  book_free();
  if (!table_init()) return false;
  Maker.recount = &keys;
  Maker.alloc_max = ALLOC_MAX;
  bool ok = book_insert(file_name);
  Maker.recount = nullptr;
  if (!ok) return false;
  int count = 0;
  for (int i = 0; i < Book.size; i++) {
    const book_entry_t* entry = &Book.entry[i];
    if (entry_is_kept(entry->n, entry->sum, entry->colour)) Book.entry[count++] = *entry;
  }
  std::sort(Book.entry, Book.entry + count, key_compare);

  temp_book_t merged;
  if (!book_temp_open(Maker.book_name, &merged)) return false;
  rewind(book->file);
  int i = 0;
  unsigned char bytes[ENTRY_BYTES];
  auto write_exact = [&](uint64_t below, bool all) {
    for (; ok && i < count && (all || Book.entry[i].key < below); i++) {
      entry_encode(bytes, Book.entry[i].key, Book.entry[i].move, Uniform ? 1 : Book.entry[i].sum);
      ok = fwrite(bytes, ENTRY_BYTES, 1, merged.file) == 1;
    }
  };
  while (ok && fread(bytes, ENTRY_BYTES, 1, book->file) == 1) {
    entry_t entry;
    entry_from_bytes(bytes, &entry);
    unsigned char copy[ENTRY_BYTES];
    memcpy(copy, bytes, sizeof copy);
    write_exact(entry.key, false);
    ok = ok && fwrite(copy, ENTRY_BYTES, 1, merged.file) == 1;
  }
  ok = ok && !ferror(book->file);
  write_exact(0, true);
  int saved_errno = errno;
  // The merged file is the book from now on; the one before it goes.
  book->swap(merged);
  merged.discard();
  if (!ok) {
    return fail("book_save(): can't write file \"%s\": %s", Maker.book_name, strerror(saved_errno));
  }
  out->kept += count;
  return true;
}

// By key, then by move: the order of the runs.
static bool pair_less(const book_entry_t& entry_1, const book_entry_t& entry_2) {
  if (entry_1.key != entry_2.key) return entry_1.key < entry_2.key;
  return entry_1.move < entry_2.move;
}

// ---------------------------------------------------------------------------------------
// Save.

// Whether `name` is "<base>.new.<pid>.<n>.tmp", a book being written by process <pid>.
static bool temp_book_name(const char name[], const std::string& base, long* pid) {
  std::string prefix = base + ".new.";
  if (strncmp(name, prefix.c_str(), prefix.size()) != 0) return false;
  const char* p = name + prefix.size();
  if (!isdigit(static_cast<unsigned char>(*p))) return false;
  char* end = nullptr;
  errno = 0;
  long value = strtol(p, &end, 10);
  if (errno != 0 || value <= 0 || static_cast<pid_t>(value) != value || *end != '.') return false;
  p = end + 1;
  if (!isdigit(static_cast<unsigned char>(*p))) return false;
  while (isdigit(static_cast<unsigned char>(*p))) p++;
  if (strcmp(p, ".tmp") != 0) return false;
  *pid = value;
  return true;
}

// Removes the books left half-written beside `file_name` by builds that were killed: those
// of processes that no longer run. A build still running elsewhere keeps its file.
static void temp_remove_stale(const char file_name[]) {
  std::string path = file_name;
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.c_str()), closedir);
  if (d == nullptr) return;
  long self = static_cast<long>(getpid());
  while (struct dirent* e = readdir(d.get())) {
    long pid = 0;
    if (!temp_book_name(e->d_name, base, &pid) || pid == self) continue;
    if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      unlink((dir + "/" + e->d_name).c_str());
    }
  }
}

// Opens a temporary file of its own beside the book, for writing and reading back.
static bool book_temp_open(const char file_name[], temp_book_t* temp) {
  temp_remove_stale(file_name);
  std::string name;
  int fd = temp_create(file_name, "new", &name);
  FILE* file = fd >= 0 ? fdopen(fd, "w+b") : nullptr;
  if (file == nullptr) {
    int saved_errno = errno;
    if (fd >= 0) {
      close(fd);
      unlink(name.c_str());
    }
    return fail("book_save(): can't open file \"%s\" for writing: %s", file_name,
                strerror(saved_errno));
  }
  temp->file = file;
  temp->name = name;
  return true;
}

// Completes the temporary file and renames it over the book: a failure never leaves a partial
// book or loses the earlier one, and of two builds in one directory the last complete one wins
// whole. The temporary file is gone in every case.
static bool book_finish(temp_book_t* temp, const char file_name[], bool ok) {
  int saved_errno = errno;
  FILE* file = temp->file;
  temp->file = nullptr;
  if (ok && (fflush(file) != 0 || fsync(fileno(file)) != 0)) {
    ok = false;
    saved_errno = errno;
  }
  if (fclose(file) != 0 && ok) {
    ok = false;
    saved_errno = errno;
  }
  if (!ok) {
    temp->discard();
    return fail("book_save(): can't write file \"%s\": %s", file_name, strerror(saved_errno));
  }
  if (rename(temp->name.c_str(), file_name) != 0) {
    saved_errno = errno;
    std::string name = temp->name;
    temp->discard();
    return fail("book_save(): can't rename \"%s\" to \"%s\": %s", name.c_str(), file_name,
                strerror(saved_errno));
  }
  temp->name.clear();  // renamed: nothing left to remove
  return true;
}

// The 16 bytes of a book entry, with empty learning fields.
static void entry_encode(unsigned char* p, uint64_t key, int move, int weight) {
  const entry_t entry = {key, static_cast<uint16_t>(move), static_cast<uint16_t>(weight), 0, 0};
  entry_to_bytes(&entry, p);
}

// Writes the table's entries, in their order, as the book.
static bool book_save(const char file_name[]) {
  temp_book_t temp;
  if (!book_temp_open(file_name, &temp)) return false;

  std::vector<unsigned char> buffer(static_cast<size_t>(SAVE_BATCH) * ENTRY_BYTES);
  bool ok = true;
  for (int start = 0; ok && start < Book.size; start += SAVE_BATCH) {
    int count = std::min(SAVE_BATCH, Book.size - start);
    for (int i = 0; i < count; i++) {
      const book_entry_t* entry = &Book.entry[start + i];
      entry_encode(&buffer[static_cast<size_t>(i) * ENTRY_BYTES], entry->key, entry->move,
                   Uniform ? 1 : entry->sum);
    }
    size_t written = fwrite(buffer.data(), ENTRY_BYTES, static_cast<size_t>(count), temp.file);
    ok = written == static_cast<size_t>(count);
  }
  return book_finish(&temp, file_name, ok);
}

// By key ascending, the best weight first within a position; the move breaks the remaining
// ties so that the same games always give the same file.
static bool key_compare(const book_entry_t& entry_1, const book_entry_t& entry_2) {
  if (entry_1.key != entry_2.key) return entry_1.key < entry_2.key;
  if (Uniform) return false;
  if (entry_1.sum != entry_2.sum) return entry_1.sum > entry_2.sum;
  return entry_1.move < entry_2.move;
}

// ---------------------------------------------------------------------------------------
// Messages.

static void say(const char* format, ...) {
  char line[LINE_SIZE];
  va_list ap;
  va_start(ap, format);
  vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  Maker.print(line);
}

// Reports why the build stops; always false, for the caller's return.
static bool fail(const char* format, ...) {
  book_make_info_t* info = Maker.info;
  va_list ap;
  va_start(ap, format);
  vsnprintf(info->error, sizeof info->error, format, ap);
  va_end(ap);
  my_log("VANTOR %s\n", info->error);
  // Standard output gets only the progress; the caller reports the failure where it belongs.
  if (Maker.print != print_stdout) Maker.print(info->error);
  return false;
}

static void print_stdout(const char* line) {
  printf("%s\n", line);
  fflush(stdout);
}

// Whether a FEN tag names the initial position itself, which is safe to replay.
static bool start_position(const char fen[]) {
  board_t board[1], start[1];
  char error[LINE_SIZE];
  if (!board_try_fen(board, fen, error, sizeof error)) return false;
  board_start(start);
  return board_equal(board, start);
}

}  // namespace adapter
