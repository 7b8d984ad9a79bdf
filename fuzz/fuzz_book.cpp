// The adapter's book reader on arbitrary files: the bytes become a book file, which is opened
// for reading and writing and then walked from the start position. Every book move must be
// legal in its position, listing must fit its buffer, and learning must stay inside the file.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "adapter/book.h"
#include "adapter/fen.h"
#include "adapter/move.h"
#include "adapter/move_do.h"
#include "adapter/move_legal.h"
#include "adapter_check.h"
#include "fuzz_support.h"

using namespace adapter;

static char FileName[64];

static void walk(void*) {
  board_t board;
  board_start(&board);
  for (int ply = 0; ply < 24; ply++) {
    char listing[4096];
    book_list(&board, listing, sizeof listing);
    if (strnlen(listing, sizeof listing) >= sizeof listing) fuzz_fail("listing overflows", "");
    bool known = is_in_book(&board);
    int move = book_move(&board, ply % 3 == 0, ply % 3 == 2);
    if (move == MoveNone) break;
    if (!known) fuzz_fail("book move in a position not in the book", "");
    if (!move_is_legal(move, &board)) fuzz_fail("book move is not legal", "");
    book_learn_move(&board, move, ply % 3 - 1);
    move_do(&board, move);
  }
  book_flush();
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  adapter_fuzz_init();
  if (FileName[0] == '\0')
    snprintf(FileName, sizeof FileName, "/tmp/zelvan-fuzz-book-%d.bin", (int)getpid());
  FILE* file = fopen(FileName, "wb");
  if (file == nullptr) fuzz_fail("cannot write the scratch book", FileName);
  fwrite(data, 1, size, file);
  fclose(file);

  char error[512];
  if (book_try_open(FileName, BOOK_READ_WRITE, error, sizeof error)) {
    if (!fuzz_guard(walk, nullptr)) fuzz_fail("book lookup took the fatal path", "");
    book_close();
  }
  return 0;
}
