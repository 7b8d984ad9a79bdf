// Book maker: every position of every game with the move played in it, counted in a growing
// hash table, filtered by frequency, sorted by key and saved through a temporary file.
#include "adapter/book_make.h"

#include <dirent.h>
#include <fcntl.h>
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

// Bounded memory: once the table may not grow any more, its entries go to a sorted run in a
// temporary file and the table starts afresh; the runs are merged at the end.
static constexpr size_t MEMORY_DEFAULT = (size_t)1024 * MIB;
static constexpr size_t TABLE_BYTES = sizeof(int) * 2 + 16;  // per entry: record and 2 slots
static constexpr int ALLOC_MIN = 64;
static constexpr int MAX_RUNS = 64;         // open runs; more are merged into one first
static constexpr int SOURCE_BATCH = 1024;   // entries read at a time from each run
static constexpr int GAMES_PER_BATCH = 64;  // games handed to a replay thread at a time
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
  int threads;                           // replay threads; 1 replays on the calling one
};

// A game as read from the file, then replayed by a replay thread into its pairs.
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

struct batch_t {
  long number;
  std::vector<game_work_t> games;
  bool last;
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

}  // namespace

static book_t Book;
static maker_t Maker;

static bool book_insert(const char file_name[]);
static bool book_insert_threads(const char file_name[]);
static bool threads_setting(int* threads);
static bool book_save(const char file_name[]);
static bool key_compare(const book_entry_t& entry_1, const book_entry_t& entry_2);
static bool book_add(uint64_t key, int move, int result, int colour);
static bool move_is_legal_fast(int move, const board_t* board);
static void book_prefetch(uint64_t key);
static void book_prefetch_entry(uint64_t key);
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
static FILE* book_temp_open(const char file_name[], std::string* temp_name);
static bool book_finish(FILE* file, const std::string& temp_name, const char file_name[], bool ok);
struct merge_out_t;
static bool book_recount(const char file_name[], const std::vector<uint64_t>& keys, FILE** book,
                         std::string* temp_name, merge_out_t* out);
static void book_free();
static void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
static bool fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
static void print_stdout(const char* line);
static bool start_position(const char fen[]);

bool book_make(const char file_name[]) {
  book_make_info_t info;
  bool built = book_make(file_name, BookMakeFile, nullptr, &info);
  if (!built) fprintf(stderr, "%s\n", info.error);
  return built;
}

bool book_make(const char file_name[], const char book_name[], book_print_t print,
               book_make_info_t* info) {
  return book_make(file_name, book_name, print, info, 0);
}

bool book_make(const char file_name[], const char book_name[], book_print_t print,
               book_make_info_t* info, size_t memory) {
  static book_make_info_t unused;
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

  if (!table_init()) return false;

  say("inserting games ...");
  if (!book_insert(file_name)) {
    runs_close();
    book_free();
    return false;
  }
  if (!Maker.runs.empty()) {
    bool built = book_make_merged(file_name, book_name);
    runs_close();
    book_free();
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
    book_free();
    return fail("book_make(): no entry is frequent enough, \"%s\" not written", book_name);
  }

  say("saving entries ...");
  if (!book_save(book_name)) {
    book_free();
    return false;
  }
  Maker.info->entries = Book.size;
  book_free();

  say("all done!");
  return true;
}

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
  *memory = (size_t)megabytes * MIB;
  return true;
}

// The number of replay threads from the environment, else 1.
static bool threads_setting(int* threads) {
  unsigned long long count = 1;
  if (!env_number(BookMakeThreadsVariable, THREADS_MAX, &count)) {
    return fail("book_make(): %s must be a number of threads from 1 to %d, not \"%s\"",
                BookMakeThreadsVariable, THREADS_MAX, getenv(BookMakeThreadsVariable));
  }
  *threads = (int)count;
  return true;
}

// The largest table the budget holds at the peak of its last growth, when the old and the
// new entries are both allocated; the read buffers of the merge are kept aside.
static int alloc_within(size_t memory) {
  size_t reserve = (size_t)(MAX_RUNS + 1) * sizeof(source_t);
  if (memory > 2 * reserve) memory -= reserve;
  int alloc = ALLOC_MIN;
  while (alloc < ALLOC_MAX && (size_t)alloc * 2 * TABLE_BYTES <= memory) alloc *= 2;
  return alloc;
}

// One entry allocated, two hash slots, both free.
static bool table_init() {
  Book.size = 0;
  Book.alloc = 1;
  Book.mask = 1;
  Book.entry = (book_entry_t*)malloc(sizeof(book_entry_t));
  Book.hash = (int*)malloc(2 * sizeof(int));
  if (Book.entry == nullptr || Book.hash == nullptr) {
    book_free();
    return fail("book_make(): out of memory");
  }
  Book.hash[0] = Book.hash[1] = -1;
  return true;
}

// Whether a counted pair goes into the book.
static bool entry_is_kept(int n, int sum, int colour) {
  if (n < MinGame) return false;
  if (sum == 0) return false;
  if ((double)sum / (double)n * 0.5 < MinScore) return false;
  if (RemoveWhite && colour_is_white(colour & COLOUR_MASK)) return false;
  if (RemoveBlack && colour_is_black(colour & COLOUR_MASK)) return false;
  return true;
}

// Reads every game of the PGN file into the table.
static bool book_insert(const char file_name[]) {
  if (Maker.threads > 1) return book_insert_threads(file_name);
  pgn_t pgn[1];
  if (!pgn_open(pgn, file_name)) return fail("%s", pgn->error_string);

  board_t start[1];
  board_start(start);

  int games = 0;
  int skipped = 0;
  char string[MOVE_STRING_SIZE];
  bool report = Maker.recount == nullptr;  // a recount has told everything before

  while (pgn_next_game(pgn)) {
    // A game from a set-up position replayed from the initial one would give wrong positions.
    bool set_up = pgn->fen[0] != '\0' && !start_position(pgn->fen);
    if (set_up) {
      if (report)
        say("book_insert(): game at line %d skipped: it starts from a set-up position (FEN tag)",
            pgn->game_line);
      while (pgn_next_move(pgn, string, sizeof string)) {
      }
      if (pgn->error) break;
      skipped++;
      continue;
    }

    board_t board[1];
    board_copy(board, start);
    int result = 0;
    if (strcmp(pgn->result, "1-0") == 0) result = +1;
    if (strcmp(pgn->result, "0-1") == 0) result = -1;

    int ply = 0;
    while (pgn_next_move(pgn, string, sizeof string)) {
      if (ply >= MaxPly) continue;
      book_prefetch(board->key);
      int move = move_from_san(string, board);
      book_prefetch_entry(board->key);
      if (move == MoveNone || !move_is_legal_fast(move, board)) {
        pgn_close(pgn);
        return fail("book_insert(): illegal move \"%s\" at line %d, column %d", string,
                    pgn->move_line, pgn->move_column);
      }
      if (!book_add(board->key, move, result, board->turn)) {
        pgn_close(pgn);
        return false;
      }
      move_do(board, move);
      result = -result;
      ply++;
    }
    if (pgn->error) break;

    games++;
    if (report && games % GAME_REPORT == 0) say("%d games ...", games);
  }
  pgn_close(pgn);
  if (pgn->error) return fail("%s", pgn->error_string);
  if (!report) return true;
  Maker.info->games = games;
  Maker.info->skipped = skipped;

  say("%d game%s.", games, games > 1 ? "s" : "");
  if (skipped > 0) {
    say("%d game%s skipped (set-up position).", skipped, skipped > 1 ? "s" : "");
  }
  // With runs on disk the number of distinct pairs is known only once they are merged.
  if (Maker.runs.empty()) say("%d entries.", Book.size);
  return true;
}

// Replays one game read by the reader: its pairs, or the first illegal move text.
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
      game->illegal = (int)i;
      return;
    }
    game->keys.push_back(board->key);
    game->moves.push_back((uint16_t)move);
    game->colours.push_back((uint8_t)board->turn);
    move_do(board, move);
  }
}

// The games of the file read in batches by a reader thread, replayed by several threads and
// counted on this one in the order of the file: the table, its runs and its halving see
// exactly the sequence of the one-thread build, so the book is the same.
static bool book_insert_threads(const char file_name[]) {
  pgn_t pgn[1];
  if (!pgn_open(pgn, file_name)) return fail("%s", pgn->error_string);

  std::mutex mutex;
  std::condition_variable changed;
  std::deque<batch_t*> todo;            // read, not yet replayed
  std::map<long, batch_t*> done;        // replayed, by number
  long read = 0, taken = 0;             // batches read, and taken for counting
  bool all_read = false, stop = false;  // stop: the count failed, everyone ends
  const long in_flight = 4L * Maker.threads;

  std::thread reader([&]() {
    char string[MOVE_STRING_SIZE];
    for (long number = 0;; number++) {
      batch_t* batch = new batch_t;
      batch->number = number;
      batch->last = false;
      while ((int)batch->games.size() < GAMES_PER_BATCH) {
        if (!pgn_next_game(pgn)) {
          batch->last = true;
          break;
        }
        batch->games.emplace_back();
        game_work_t* game = &batch->games.back();
        game->line = pgn->game_line;
        game->set_up = pgn->fen[0] != '\0' && !start_position(pgn->fen);
        game->result = strcmp(pgn->result, "1-0") == 0   ? +1
                       : strcmp(pgn->result, "0-1") == 0 ? -1
                                                         : 0;
        int ply = 0;
        while (pgn_next_move(pgn, string, sizeof string)) {
          if (game->set_up || ply++ >= MaxPly) continue;
          game->texts.append(string, strlen(string) + 1);
          game->positions.push_back(pgn->move_line);
          game->positions.push_back(pgn->move_column);
        }
        if (pgn->error) {
          batch->games.pop_back();
          batch->last = true;
          break;
        }
      }
      if (pgn->error) batch->error = pgn->error_string;
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&]() { return stop || read - taken < in_flight; });
      if (stop) {
        delete batch;
        break;
      }
      todo.push_back(batch);
      read++;
      if (batch->last) all_read = true;
      changed.notify_all();
      if (batch->last) break;
    }
  });

  std::vector<std::thread> workers;
  for (int t = 0; t < Maker.threads; t++) {
    workers.emplace_back([&]() {
      for (;;) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&]() { return stop || !todo.empty() || all_read; });
        if (stop || todo.empty()) break;
        batch_t* batch = todo.front();
        todo.pop_front();
        lock.unlock();
        for (game_work_t& game : batch->games) game_replay(&game);
        lock.lock();
        done[batch->number] = batch;
        changed.notify_all();
      }
    });
  }

  int games = 0;
  int skipped = 0;
  bool report = Maker.recount == nullptr;
  bool ok = true;
  std::string error;
  for (long number = 0; ok; number++) {
    batch_t* batch;
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&]() { return done.count(number) > 0; });
      batch = done[number];
      done.erase(number);
      taken++;
      changed.notify_all();
    }
    for (size_t g = 0; ok && g < batch->games.size(); g++) {
      game_work_t* game = &batch->games[g];
      if (game->set_up) {
        if (report) {
          say("book_insert(): game at line %d skipped: it starts from a set-up position (FEN "
              "tag)",
              game->line);
        }
        skipped++;
        continue;
      }
      int result = game->result;
      for (size_t i = 0; ok && i < game->keys.size(); i++) {
        ok = book_add(game->keys[i], game->moves[i], result, game->colours[i]);
        result = -result;
      }
      if (ok && game->illegal >= 0) {
        const char* text = game->texts.c_str();
        for (int i = 0; i < game->illegal; i++) text += strlen(text) + 1;
        ok = fail("book_insert(): illegal move \"%s\" at line %d, column %d", text,
                  game->positions[2 * game->illegal], game->positions[2 * game->illegal + 1]);
      }
      if (!ok) break;
      games++;
      if (report && games % GAME_REPORT == 0) say("%d games ...", games);
    }
    bool last = batch->last;
    if (ok && !batch->error.empty()) ok = fail("%s", batch->error.c_str());
    delete batch;
    if (last) break;
  }

  {
    std::lock_guard<std::mutex> lock(mutex);
    stop = true;
    changed.notify_all();
  }
  reader.join();
  for (std::thread& worker : workers) worker.join();
  for (batch_t* batch : todo) delete batch;
  for (auto& [number, batch] : done) delete batch;
  pgn_close(pgn);
  if (!ok || !report) return ok;

  Maker.info->games = games;
  Maker.info->skipped = skipped;
  say("%d game%s.", games, games > 1 ? "s" : "");
  if (skipped > 0) {
    say("%d game%s skipped (set-up position).", skipped, skipped > 1 ? "s" : "");
  }
  if (Maker.runs.empty()) say("%d entries.", Book.size);
  return true;
}

// Creates a file of a name no other file has, beside `target`: exclusive creation, and never
// through a symbolic link planted there. Returns the descriptor, or -1 with errno set.
static int temp_create(const char target[], const char kind[], std::string* name) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; attempt++) {
    *name = std::string(target) + "." + kind + "." + std::to_string((long)getpid()) + "." +
            std::to_string(counter++) + ".tmp";
    int fd = open(name->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Whether `name` is "<base>.new.<pid>.<n>.tmp", a book being written by process <pid>.
static bool temp_book_name(const char name[], const std::string& base, long* pid) {
  std::string prefix = base + ".new.";
  if (strncmp(name, prefix.c_str(), prefix.size()) != 0) return false;
  const char* p = name + prefix.size();
  if (!isdigit((unsigned char)*p)) return false;
  char* end = nullptr;
  errno = 0;
  long value = strtol(p, &end, 10);
  if (errno != 0 || value <= 0 || (pid_t)value != value || *end != '.') return false;
  p = end + 1;
  if (!isdigit((unsigned char)*p)) return false;
  while (isdigit((unsigned char)*p)) p++;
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
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;
  long self = (long)getpid();
  while (struct dirent* e = readdir(d)) {
    long pid = 0;
    if (!temp_book_name(e->d_name, base, &pid) || pid == self) continue;
    if (kill((pid_t)pid, 0) != 0 && errno == ESRCH) unlink((dir + "/" + e->d_name).c_str());
  }
  closedir(d);
}

// Opens a temporary file of its own beside the book, for writing and reading back.
static FILE* book_temp_open(const char file_name[], std::string* temp_name) {
  temp_remove_stale(file_name);
  int fd = temp_create(file_name, "new", temp_name);
  FILE* file = fd >= 0 ? fdopen(fd, "w+b") : nullptr;
  if (file == nullptr) {
    int saved_errno = errno;
    if (fd >= 0) {
      close(fd);
      unlink(temp_name->c_str());
    }
    fail("book_save(): can't open file \"%s\" for writing: %s", file_name, strerror(saved_errno));
  }
  return file;
}

// Completes the temporary file and renames it over the book: a failure never leaves a partial
// book or loses the earlier one, and of two builds in one directory the last complete one wins
// whole. The temporary file is gone in every case.
static bool book_finish(FILE* file, const std::string& temp_name, const char file_name[], bool ok) {
  int saved_errno = errno;
  if (ok && (fflush(file) != 0 || fsync(fileno(file)) != 0)) {
    ok = false;
    saved_errno = errno;
  }
  if (fclose(file) != 0 && ok) {
    ok = false;
    saved_errno = errno;
  }
  if (!ok) {
    unlink(temp_name.c_str());
    return fail("book_save(): can't write file \"%s\": %s", file_name, strerror(saved_errno));
  }
  if (rename(temp_name.c_str(), file_name) != 0) {
    saved_errno = errno;
    unlink(temp_name.c_str());
    return fail("book_save(): can't rename \"%s\" to \"%s\": %s", temp_name.c_str(), file_name,
                strerror(saved_errno));
  }
  return true;
}

// The 16 bytes of a book entry, with empty learning fields.
static void entry_encode(unsigned char* p, uint64_t key, int move, int weight) {
  const entry_t entry = {key, (uint16_t)move, (uint16_t)weight, 0, 0};
  entry_to_bytes(&entry, p);
}

// Writes the table's entries, in their order, as the book.
static bool book_save(const char file_name[]) {
  std::string temp_name;
  FILE* file = book_temp_open(file_name, &temp_name);
  if (file == nullptr) return false;

  static constexpr int BATCH = 4096;  // entries encoded per write
  static unsigned char buffer[BATCH * ENTRY_BYTES];
  bool ok = true;
  for (int start = 0; ok && start < Book.size; start += BATCH) {
    int count = std::min(BATCH, Book.size - start);
    for (int i = 0; i < count; i++) {
      const book_entry_t* entry = &Book.entry[start + i];
      entry_encode(buffer + i * ENTRY_BYTES, entry->key, entry->move, Uniform ? 1 : entry->sum);
    }
    ok = fwrite(buffer, ENTRY_BYTES, (size_t)count, file) == (size_t)count;
  }
  return book_finish(file, temp_name, file_name, ok);
}

// By key ascending, the best weight first within a position; the move breaks the remaining
// ties so that the same games always give the same file.
static bool key_compare(const book_entry_t& entry_1, const book_entry_t& entry_2) {
  if (entry_1.key != entry_2.key) return entry_1.key < entry_2.key;
  if (Uniform) return false;
  if (entry_1.sum != entry_2.sum) return entry_1.sum > entry_2.sum;
  return entry_1.move < entry_2.move;
}

// Counts one (position, move) pair; result is +1, 0 or -1 for the side to move.
static bool book_add(uint64_t key, int move, int result, int colour) {
  if (Maker.recount != nullptr &&
      !std::binary_search(Maker.recount->begin(), Maker.recount->end(), key)) {
    return true;
  }
  int slot = (int)(key & (uint64_t)Book.mask);
  uint16_t pinned = 0;  // a new move of a position kept across runs is kept too
  for (;;) {
    int index = Book.hash[slot];
    if (index < 0) break;
    book_entry_t* entry = &Book.entry[index];
    if (entry->key == key) {
      if (entry->move == move) {
        entry->n++;
        entry->sum = (uint16_t)(entry->sum + result + 1);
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
  entry->move = (uint16_t)move;
  entry->n = 1;
  entry->sum = (uint16_t)(result + 1);
  entry->colour = (uint16_t)(colour | pinned);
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

// The table outgrows the caches; asking for the home slot early lets reading and checking the
// move hide the memory latency.
static void book_prefetch(uint64_t key) {
#if defined(__GNUC__)
  __builtin_prefetch(&Book.hash[key & (uint64_t)Book.mask]);
#else
  (void)key;
#endif
}

// The first entry the probe will compare, once its slot has arrived.
static void book_prefetch_entry(uint64_t key) {
#if defined(__GNUC__)
  int index = Book.hash[key & (uint64_t)Book.mask];
  if (index >= 0) __builtin_prefetch(&Book.entry[index]);
#else
  (void)key;
#endif
}

static int find_free_slot(uint64_t key) {
  int slot = (int)(key & (uint64_t)Book.mask);
  while (Book.hash[slot] >= 0) slot = (slot + 1) & Book.mask;
  return slot;
}

// All moves of a position sit between its home slot and the next free slot, since slots are
// never freed; halving them together keeps their ratios.
static void halve_stats(uint64_t key) {
  int slot = (int)(key & (uint64_t)Book.mask);
  for (int index; (index = Book.hash[slot]) >= 0; slot = (slot + 1) & Book.mask) {
    book_entry_t* entry = &Book.entry[index];
    if (entry->key != key) continue;
    entry->n = (uint16_t)((entry->n + 1) / 2);
    entry->sum = (uint16_t)((entry->sum + 1) / 2);
    if (!(entry->colour & PINNED)) entry->colour |= HALVED;
  }
}

// Doubles the entries and rebuilds the slots, twice as many as entries.
static bool resize() {
  if (Book.alloc >= ALLOC_MAX) return fail("book_insert(): too many entries (%d)", Book.size);
  int alloc = Book.alloc * 2;
  size_t bytes = (size_t)alloc * sizeof(book_entry_t) + (size_t)alloc * 2 * sizeof(int);
  if (bytes >= MIB) say("allocating %gMB ...", (double)bytes / (double)MIB);

  free(Book.hash);
  Book.hash = nullptr;
  book_entry_t* entry = (book_entry_t*)realloc(Book.entry, (size_t)alloc * sizeof(book_entry_t));
  if (entry != nullptr) Book.entry = entry;
  int* hash = entry != nullptr ? (int*)malloc((size_t)alloc * 2 * sizeof(int)) : nullptr;
  if (hash == nullptr) return fail("book_insert(): out of memory (%gMB)", (double)bytes / MIB);

  Book.alloc = alloc;
  Book.mask = alloc * 2 - 1;
  Book.hash = hash;
  rehash();
  return true;
}

// Every slot free, then every entry re-inserted in index order.
static void rehash() {
  memset(Book.hash, 0xFF, (size_t)(Book.mask + 1) * sizeof(int));  // every slot -1, free
  static constexpr int AHEAD = 16;                                 // slots asked for in advance
  for (int index = 0; index < Book.size; index++) {
    if (index + AHEAD < Book.size) book_prefetch(Book.entry[index + AHEAD].key);
    Book.hash[find_free_slot(Book.entry[index].key)] = index;
  }
}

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
  if ((int)Maker.runs.size() >= MAX_RUNS) return runs_merge_oldest();
  return true;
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

// The largest n among the moves of the position whose entries start at `first`, and the
// index after them. The entries are sorted by key.
static int position_top(int first, int* end) {
  int top = 0;
  int i = first;
  for (; i < Book.size && Book.entry[i].key == Book.entry[first].key; i++)
    top = std::max(top, (int)Book.entry[i].n);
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
  static int entries_at[COUNT_LIMIT + 1];  // entries of the positions by their top n
  memset(entries_at, 0, sizeof entries_at);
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
      Book.entry[k].colour &= (uint16_t)~PINNED;
      if (candidate && top >= lowest) Book.entry[k].colour |= PINNED;
    }
  }
  Maker.pinned = true;
}

// Where a merge sends each position: to a run, or to the book.
struct merge_out_t {
  FILE* run;
  FILE* book;
  std::vector<uint64_t>* ambiguous;  // positions to count again, for the book
  int pairs;
  int kept;
};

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
      source->table_size = (size_t)Book.size;
    }
  }
  return sources;
}

// Sends one position's merged counters on.
static bool merge_emit(uint64_t key, const std::vector<tally_t>& tally, bool ambiguous,
                       merge_out_t* out) {
  if (out->run != nullptr) {
    for (const tally_t& t : tally) {
      book_entry_t entry = {key, t.move, (uint16_t)std::min(t.n, 0xFFFFu),
                            (uint16_t)std::min(t.sum, 0xFFFFu),
                            (uint16_t)(t.colour | (ambiguous ? AMBIGUOUS : 0))};
      if (fwrite(&entry, sizeof entry, 1, out->run) != 1) return run_failed();
    }
    return true;
  }
  out->pairs += (int)tally.size();
  if (ambiguous) {
    out->ambiguous->push_back(key);
    return true;
  }
  static std::vector<book_entry_t> kept;
  kept.clear();
  for (const tally_t& t : tally) {
    if (entry_is_kept((int)t.n, (int)t.sum, t.colour)) {
      kept.push_back({key, t.move, (uint16_t)t.n, (uint16_t)t.sum, t.colour});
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
  out->kept += (int)kept.size();
  return true;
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
      source_t* source = &sources[i];
      next.clear();
      bool halved = false;
      const book_entry_t* entry;
      for (; (entry = source_peek(source, &error)) != nullptr && entry->key == key; source->at++) {
        next.push_back(
            {entry->move, (uint16_t)(entry->colour & COLOUR_MASK), entry->n, entry->sum});
        halved = halved || (entry->colour & HALVED) != 0;
        ambiguous = ambiguous || (entry->colour & AMBIGUOUS) != 0;
      }
      if (entry != nullptr) heap.push({entry->key, i});
      if (!seen) {
        tally.swap(next);
        seen = true;
        continue;
      }
      if (halved) ambiguous = true;
      // Both lists are in move order.
      sum.clear();
      size_t a = 0, b = 0;
      while (a < tally.size() || b < next.size()) {
        if (b == next.size() || (a < tally.size() && tally[a].move < next[b].move)) {
          sum.push_back(tally[a++]);
        } else if (a == tally.size() || next[b].move < tally[a].move) {
          sum.push_back(next[b++]);
        } else {
          tally_t t = tally[a++];
          t.n += next[b].n;
          t.sum += next[b++].sum;
          sum.push_back(t);
        }
      }
      tally.swap(sum);
    }
    for (const tally_t& t : tally) ambiguous = ambiguous || t.n > (uint32_t)COUNT_LIMIT;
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
  say("merging %d runs into one ...", (int)Maker.runs.size());
  std::vector<source_t> sources = sources_open(false);
  std::vector<FILE*> old = Maker.runs;
  Maker.runs.clear();
  FILE* file = run_create();
  merge_out_t out = {file, nullptr, nullptr, 0, 0};
  bool ok = file != nullptr && merge(sources, &out) && (fflush(file) == 0 || run_failed());
  for (FILE* run : old) fclose(run);
  return ok;
}

static void runs_close() {
  for (FILE* run : Maker.runs) fclose(run);
  Maker.runs.clear();
}

// The book from the runs and the table. Positions whose counters the merge cannot give
// exactly are counted again from the games, alone, and merged into the book by key.
static bool book_make_merged(const char file_name[], const char book_name[]) {
  say("merging %d runs ...", (int)Maker.runs.size() + 1);
  free(Book.hash);
  Book.hash = nullptr;
  std::sort(Book.entry, Book.entry + Book.size, pair_less);

  std::string temp_name;
  FILE* book = book_temp_open(book_name, &temp_name);
  if (book == nullptr) return false;
  std::vector<uint64_t> ambiguous;
  merge_out_t out = {nullptr, book, &ambiguous, 0, 0};
  std::vector<source_t> sources = sources_open(true);
  bool ok = merge(sources, &out);
  sources.clear();
  Maker.info->pairs = out.pairs;
  Maker.info->recounted = (int)ambiguous.size();
  if (ok && !ambiguous.empty()) ok = book_recount(file_name, ambiguous, &book, &temp_name, &out);
  if (ok && out.kept == 0) {
    ok = fail("book_make(): no entry is frequent enough, \"%s\" not written", book_name);
  }
  if (!ok) {
    fclose(book);
    unlink(temp_name.c_str());
    return false;
  }
  say("%d entries.", out.pairs);
  say("filtering entries ...");
  say("%d entries.", out.kept);
  say("saving entries ...");
  if (!book_finish(book, temp_name, book_name, true)) return false;
  Maker.info->entries = out.kept;
  return true;
}

// Counts the given positions again over all games, with nothing else in the table, then
// merges their entries by key into the book written so far, as a new temporary file.
static bool book_recount(const char file_name[], const std::vector<uint64_t>& keys, FILE** book,
                         std::string* temp_name, merge_out_t* out) {
  say("counting %d position%s again ...", (int)keys.size(), keys.size() > 1 ? "s" : "");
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

  std::string new_name;
  FILE* file = book_temp_open(Maker.book_name, &new_name);
  if (file == nullptr) return false;
  rewind(*book);
  ok = true;
  int i = 0;
  unsigned char bytes[ENTRY_BYTES];
  auto write_exact = [&](uint64_t below, bool all) {
    for (; ok && i < count && (all || Book.entry[i].key < below); i++) {
      entry_encode(bytes, Book.entry[i].key, Book.entry[i].move, Uniform ? 1 : Book.entry[i].sum);
      ok = fwrite(bytes, ENTRY_BYTES, 1, file) == 1;
    }
  };
  while (ok && fread(bytes, ENTRY_BYTES, 1, *book) == 1) {
    entry_t entry;
    entry_from_bytes(bytes, &entry);
    uint64_t key = entry.key;
    unsigned char copy[ENTRY_BYTES];
    memcpy(copy, bytes, sizeof copy);
    write_exact(key, false);
    ok = ok && fwrite(copy, ENTRY_BYTES, 1, file) == 1;
  }
  ok = ok && !ferror(*book);
  write_exact(0, true);
  int saved_errno = errno;
  fclose(*book);
  unlink(temp_name->c_str());
  *book = file;
  *temp_name = new_name;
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

static void book_free() {
  free(Book.entry);
  free(Book.hash);
  Book.entry = nullptr;
  Book.hash = nullptr;
  Book.size = Book.alloc = 0;
  Book.mask = 0;
}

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
