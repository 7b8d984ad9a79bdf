// The adapter's opening book: a sorted file of 16-byte big-endian entries, read with seeks.
#pragma once

#include <cstdint>
#include <cstdio>

#include "adapter/board.h"

namespace adapter {

constexpr int BOOK_READ = 1;
constexpr int BOOK_READ_WRITE = 2;  // needed for learning
constexpr int ENTRY_SIZE = 16;

struct entry_t {
  uint64_t key;
  uint16_t move;
  uint16_t count;
  uint16_t n;
  uint16_t sum;
};

// The 16 bytes of an entry in the file, big-endian: key, move, count, n, sum.
void entry_to_bytes(const entry_t* entry, unsigned char bytes[ENTRY_SIZE]);
void entry_from_bytes(const unsigned char bytes[ENTRY_SIZE], entry_t* entry);

// Entry access in a book file through its stream; every failure is fatal.
uint64_t read_integer(FILE* file, int size);
void write_integer(FILE* file, int size, uint64_t n);
void read_entry(FILE* file, entry_t* entry, int n);
void write_entry(FILE* file, const entry_t* entry, int n);

void book_clear();
// Where a failed read or write during play is reported (once per opened book).
void book_message_hook(void (*hook)(const char* text));
// book_open is fatal on failure; book_try_open returns false with the message in error.
void book_open(const char* file_name, int mode);
bool book_try_open(const char* file_name, int mode, char* error, int size);
bool book_is_open();
bool book_is_writable();
void book_close();
bool is_in_book(const board_t* board);
int book_move(const board_t* board, bool random);
int book_move(const board_t* board, bool random, bool worst);
bool book_list(const board_t* board, char* string, int size);
void book_disp(const board_t* board);
void book_learn_move(const board_t* board, int move, int result);
void book_flush();

}  // namespace adapter
