// Book maker: every position of every game with the move played in it, counted in a growing
// hash table, filtered by frequency, sorted by key and saved through a temporary file.
#include "adapter/book_make.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "adapter/attack.h"
#include "adapter/board.h"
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
static constexpr int ENTRY_BYTES = 16;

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
};

}  // namespace

static book_t Book;
static maker_t Maker;

static bool book_insert(const char file_name[]);
static bool book_save(const char file_name[]);
static bool key_compare(const book_entry_t& entry_1, const book_entry_t& entry_2);
static bool book_add(uint64_t key, int move, int result, int colour);
static bool move_is_legal_fast(int move, const board_t* board);
static void book_prefetch(uint64_t key);
static void book_prefetch_entry(uint64_t key);
static int find_free_slot(uint64_t key);
static void halve_stats(uint64_t key);
static bool resize();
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
  static book_make_info_t unused;
  Maker.print = print != nullptr ? print : print_stdout;
  Maker.info = info != nullptr ? info : &unused;
  memset(Maker.info, 0, sizeof *Maker.info);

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

  say("inserting games ...");
  if (!book_insert(file_name)) {
    book_free();
    return false;
  }
  Maker.info->pairs = Book.size;

  // The slots are no longer needed; their memory is better given back before sorting.
  free(Book.hash);
  Book.hash = nullptr;

  say("filtering entries ...");
  int kept = 0;
  for (int i = 0; i < Book.size; i++) {
    const book_entry_t* entry = &Book.entry[i];
    if (entry->n < MinGame) continue;
    if (entry->sum == 0) continue;
    if ((double)entry->sum / (double)entry->n * 0.5 < MinScore) continue;
    if (RemoveWhite && colour_is_white(entry->colour)) continue;
    if (RemoveBlack && colour_is_black(entry->colour)) continue;
    Book.entry[kept++] = *entry;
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

// Reads every game of the PGN file into the table.
static bool book_insert(const char file_name[]) {
  pgn_t pgn[1];
  if (!pgn_open(pgn, file_name)) return fail("%s", pgn->error_string);

  board_t start[1];
  board_start(start);

  int games = 0;
  int skipped = 0;
  char string[MOVE_STRING_SIZE];

  while (pgn_next_game(pgn)) {
    // A game from a set-up position replayed from the initial one would give wrong positions.
    bool set_up = pgn->fen[0] != '\0' && !start_position(pgn->fen);
    if (set_up) {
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
    if (games % GAME_REPORT == 0) say("%d games ...", games);
  }
  pgn_close(pgn);
  Maker.info->games = games;
  Maker.info->skipped = skipped;
  if (pgn->error) return fail("%s", pgn->error_string);

  say("%d game%s.", games, games > 1 ? "s" : "");
  if (skipped > 0) {
    say("%d game%s skipped (set-up position).", skipped, skipped > 1 ? "s" : "");
  }
  say("%d entries.", Book.size);
  return true;
}

// Creates a file of a name no other file has, beside `target`: exclusive creation, and never
// through a symbolic link planted there. Returns the descriptor, or -1 with errno set.
static int temp_create(const char target[], const char kind[], std::string* name) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; attempt++) {
    *name = std::string(target) + "." + kind + "." + std::to_string((long)getpid()) + "." +
            std::to_string(counter++) + ".tmp";
    int fd = open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Writes the entries to a temporary file of its own beside the book and renames it over the
// book: a failure never leaves a partial book or loses the earlier one, and of two builds in
// one directory the last complete one wins whole.
static bool book_save(const char file_name[]) {
  std::string temp_name;
  int fd = temp_create(file_name, "new", &temp_name);
  FILE* file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (file == nullptr) {
    int saved_errno = errno;
    if (fd >= 0) {
      close(fd);
      unlink(temp_name.c_str());
    }
    return fail("book_save(): can't open file \"%s\" for writing: %s", file_name,
                strerror(saved_errno));
  }

  static constexpr int BATCH = 4096;  // entries encoded per write
  static unsigned char buffer[BATCH * ENTRY_BYTES];
  bool ok = true;
  for (int start = 0; ok && start < Book.size; start += BATCH) {
    int count = std::min(BATCH, Book.size - start);
    unsigned char* p = buffer;
    for (int i = start; i < start + count; i++) {
      const book_entry_t* entry = &Book.entry[i];
      uint64_t key = entry->key;
      int weight = Uniform ? 1 : entry->sum;
      for (int b = 7; b >= 0; b--) *p++ = (unsigned char)(key >> (8 * b));
      *p++ = (unsigned char)(entry->move >> 8);
      *p++ = (unsigned char)entry->move;
      *p++ = (unsigned char)(weight >> 8);
      *p++ = (unsigned char)weight;
      *p++ = 0;  // learning fields
      *p++ = 0;
      *p++ = 0;
      *p++ = 0;
    }
    ok = fwrite(buffer, ENTRY_BYTES, (size_t)count, file) == (size_t)count;
  }
  if (ok) ok = fflush(file) == 0 && fsync(fileno(file)) == 0;
  int saved_errno = errno;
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
  int slot = (int)(key & (uint64_t)Book.mask);
  for (;;) {
    int index = Book.hash[slot];
    if (index < 0) break;
    book_entry_t* entry = &Book.entry[index];
    if (entry->key == key && entry->move == move) {
      entry->n++;
      entry->sum = (uint16_t)(entry->sum + result + 1);
      if (entry->n > COUNT_LIMIT) halve_stats(key);
      return true;
    }
    slot = (slot + 1) & Book.mask;
  }

  if (Book.size == Book.alloc) {
    if (!resize()) return false;
    slot = find_free_slot(key);
  }

  int index = Book.size++;
  book_entry_t* entry = &Book.entry[index];
  entry->key = key;
  entry->move = (uint16_t)move;
  entry->n = 1;
  entry->sum = (uint16_t)(result + 1);
  entry->colour = (uint16_t)colour;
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
  memset(Book.hash, 0xFF, (size_t)alloc * 2 * sizeof(int));  // every slot -1, free
  static constexpr int AHEAD = 16;                           // slots asked for in advance
  for (int index = 0; index < Book.size; index++) {
    if (index + AHEAD < Book.size) book_prefetch(Book.entry[index + AHEAD].key);
    Book.hash[find_free_slot(Book.entry[index].key)] = index;
  }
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
