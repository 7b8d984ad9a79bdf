// The engine's own opening book: a sorted file of 16-byte big-endian entries read from disk.
#pragma once

#include <cstdint>

#include "engine/board.h"

namespace engine {

constexpr int BOOK_PATH_SIZE = 4096;

struct entry_t {
  uint64_t key;
  uint16_t move;
  uint16_t count;
  uint16_t n;
  uint16_t sum;
};

void book_init();
void book_open(const char file_name[]);
void book_close();
bool book_is_open();
int64_t book_size();
int book_move(board_t* board);
// Reads entry n; false when the file is too short for it or cannot be read.
bool read_entry(entry_t* entry, int64_t n);

// The engine move that a book move (book encoding) stands for on this board, or 0.
int book_move_to_engine(int book_move, board_t* board);

}  // namespace engine
