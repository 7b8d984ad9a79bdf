// The engine's own opening book: a sorted file of 16-byte big-endian entries read from disk.
#include "engine/book.h"

#include <sys/stat.h>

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
static int BookSize;

static FILE* book_open_file(const char path[]);
static uint64_t read_integer(FILE* file, int size);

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
  if (fseek(file, 0, SEEK_END) == -1) my_fatal("book_open(): fseek(): %s\n", strerror(errno));
  long size = ftell(file);
  if (size == -1) my_fatal("book_open(): ftell(): %s\n", strerror(errno));
  if (BookFile != nullptr) fclose(BookFile);
  BookFile = file;
  BookSize = (int)(size / ENTRY_SIZE);
}

void book_close() {
  if (BookFile != nullptr) fclose(BookFile);
  book_init();
}

bool book_is_open() {
  return BookFile != nullptr;
}

int book_size() {
  return BookSize;
}

int book_move(board_t* board) {
  if (BookFile == nullptr || BookSize == 0) return 0;

  int low = 0;
  int high = BookSize - 1;
  entry_t entry[1];
  while (low < high) {
    int mid = (low + high) / 2;
    read_entry(entry, mid);
    if (entry->key < board->key) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  read_entry(entry, low);
  if (entry->key != board->key) return 0;

  // Each entry wins with probability count / (sum of counts): a running choice.
  int chosen = 0;
  int total = 0;
  for (int pos = low; pos < BookSize; pos++) {
    read_entry(entry, pos);
    if (entry->key != board->key) break;
    total += entry->count;
    if (total > 0 && my_random(total) < entry->count) chosen = entry->move;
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

void read_entry(entry_t* entry, int n) {
  if (fseek(BookFile, (long)n * ENTRY_SIZE, SEEK_SET) == -1) {
    my_fatal("read_entry(): fseek(): %s\n", strerror(errno));
  }
  entry->key = read_integer(BookFile, 8);
  entry->move = (uint16_t)read_integer(BookFile, 2);
  entry->count = (uint16_t)read_integer(BookFile, 2);
  entry->n = (uint16_t)read_integer(BookFile, 2);
  entry->sum = (uint16_t)read_integer(BookFile, 2);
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

static uint64_t read_integer(FILE* file, int size) {
  uint64_t n = 0;
  for (int i = 0; i < size; i++) {
    int b = fgetc(file);
    if (b == EOF) {
      if (feof(file)) my_fatal("read_integer(): fgetc(): EOF reached\n");
      my_fatal("read_integer(): fgetc(): %s\n", strerror(errno));
    }
    n = (n << 8) | (uint64_t)b;
  }
  return n;
}

}  // namespace engine
