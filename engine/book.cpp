// The engine's own opening book: a sorted file of 16-byte big-endian entries read from disk.
#include "engine/book.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/list.h"
#include "engine/move.h"
#include "engine/move_gen.h"
#include "engine/square.h"
#include "engine/util.h"

namespace engine {

constexpr int ENTRY_SIZE = 16;
// The build passes the installed data directory; a build without it uses the usual place.
#ifndef ZELVAN_PKGDATADIR
#define ZELVAN_PKGDATADIR "/usr/share/zelvanchess"
#endif
constexpr const char* DEFAULT_DATA_DIR = ZELVAN_PKGDATADIR;

static FILE* BookFile;
static int64_t BookSize;

static FILE* book_open_file(const char path[]);
static void book_read_size();
static int book_read_failed();
static uint64_t read_integer(const unsigned char bytes[], int size);

void book_init() {
  BookFile = nullptr;
  BookSize = 0;
}

void book_open(const char file_name[]) {
  FILE* file = book_open_file(file_name);
  if (file == nullptr) {
    const char* dir = getenv("ZELVANCHESS_PKGDATADIR");
    if (dir == nullptr) dir = DEFAULT_DATA_DIR;
    char path[BOOK_PATH_SIZE];
    int len = snprintf(path, sizeof path, "%s/%s", dir, file_name);
    // A path that does not fit is not cut short into some other file: there is no book.
    if (len < 0 || len >= (int)sizeof path) return;
    file = book_open_file(path);
    if (file == nullptr) return;
  }
  if (BookFile != nullptr) fclose(BookFile);
  BookFile = file;
  book_read_size();
}

void book_close() {
  if (BookFile != nullptr) fclose(BookFile);
  book_init();
}

bool book_is_open() {
  return BookFile != nullptr;
}

int64_t book_size() {
  return BookSize;
}

int book_move(board_t* board) {
  if (BookFile == nullptr) return 0;
  // The file may have been replaced in place or cut short since the last search.
  book_read_size();
  if (BookSize == 0) return 0;

  int64_t low = 0;
  int64_t high = BookSize - 1;
  entry_t entry[1];
  while (low < high) {
    int64_t mid = low + (high - low) / 2;
    if (!read_entry(entry, mid)) return book_read_failed();
    if (entry->key < board->key) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  if (!read_entry(entry, low)) return book_read_failed();
  if (entry->key != board->key) return 0;

  // Each entry wins with probability count / (sum of counts): a running choice. The sum is
  // 64-bit: a position may hold far more than 32,768 entries of the largest count.
  int chosen = 0;
  int64_t total = 0;
  for (int64_t pos = low; pos < BookSize; pos++) {
    if (!read_entry(entry, pos)) return book_read_failed();
    if (entry->key != board->key) break;
    total += entry->count;
    if (total > 0 && my_random_below(total) < entry->count) chosen = entry->move;
  }
  if (chosen == 0) return 0;
  return book_move_to_engine(chosen, board);
}

int book_move_to_engine(int book_move, board_t* board) {
  int book_from = (book_move >> 6) & 63;
  int book_to = book_move & 63;
  int book_promote = (book_move >> 12) & 7;  // 0 none, 1 knight .. 4 queen

  list_t list[1];
  gen_legal_moves(list, board);
  for (int pos = 0; pos < list_size(list); pos++) {
    int move = list_move(list, pos);
    int from = (move >> 6) & 63;
    int to = move & 63;
    if (move_is_castle(move)) {
      // The book writes castling as the king taking its own rook.
      int rook_to = to > from ? to + 1 : to - 2;
      if (book_from == from && book_to == rook_to && book_promote == 0) return move;
    }
    if (book_from != from || book_to != to) continue;
    if (move_is_promote(move)) {
      if (book_promote == ((move >> 12) & 3) + 1) return move;
    } else if (book_promote == 0) {
      return move;
    }
  }
  return 0;
}

bool read_entry(entry_t* entry, int64_t n) {
  unsigned char bytes[ENTRY_SIZE];
  off_t offset = (off_t)n * ENTRY_SIZE;
  size_t done = 0;
  while (done < sizeof bytes) {
    ssize_t got = pread(fileno(BookFile), bytes + done, sizeof bytes - done, offset + (off_t)done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got == 0) errno = 0;  // end of file: the book is shorter than it was
      return false;
    }
    done += (size_t)got;
  }
  entry->key = read_integer(bytes, 8);
  entry->move = (uint16_t)read_integer(bytes + 8, 2);
  entry->count = (uint16_t)read_integer(bytes + 10, 2);
  entry->n = (uint16_t)read_integer(bytes + 12, 2);
  entry->sum = (uint16_t)read_integer(bytes + 14, 2);
  return true;
}

// A book that cannot be read during play costs the book move of this position, never the
// game: one message, and the search plays instead.
static int book_read_failed() {
  fprintf(stderr, "book_move(): cannot read the book (%s): no book move\n",
          errno == 0 ? "end of file reached" : strerror(errno));
  fflush(stderr);
  return 0;
}

// Only a regular file is a book: a directory opens for reading but every read of it fails.
static FILE* book_open_file(const char path[]) {
  FILE* file = fopen(path, "rb");
  if (file == nullptr) return nullptr;
  struct stat info;
  if (fstat(fileno(file), &info) == -1 || !S_ISREG(info.st_mode)) {
    fclose(file);
    return nullptr;
  }
  return file;
}

static void book_read_size() {
  struct stat info;
  BookSize = fstat(fileno(BookFile), &info) == 0 ? (int64_t)(info.st_size / ENTRY_SIZE) : 0;
}

static uint64_t read_integer(const unsigned char bytes[], int size) {
  uint64_t n = 0;
  for (int i = 0; i < size; i++) n = (n << 8) | bytes[i];
  return n;
}

}  // namespace engine
