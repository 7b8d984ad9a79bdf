// Cells of the adapter's 16 x 12 mailbox, their 64-indices and their names.
#pragma once

#include <cstdint>

#include "adapter/colour.h"

namespace adapter {

// Does the arithmetic between mailbox cells, file and rank numbers from 0, and characters. Cells
// step by 16 per rank, which makes rank and file plain shifts and masks, while the 64-index needs
// the tables. The conversions do not check their input; square_is_ok, char_is_file and
// char_is_rank are the tests to run first.
constexpr int SquareNone = 0;  // a border cell, used as "no square"
constexpr int SQUARE_NB = 192;

extern const uint8_t SquareFrom64[64];
extern int8_t SquareTo64[SQUARE_NB];

void square_init();

inline int square_make(int file, int rank) {
  return SquareFrom64[file + 8 * rank];
}
inline int square_from_64(int index) {
  return SquareFrom64[index];
}
inline int square_to_64(int square) {
  return SquareTo64[square];
}
inline bool square_is_ok(int square) {
  return square >= 0 && square < SQUARE_NB && SquareTo64[square] >= 0;
}
inline int square_file(int square) {
  return (square - 4) & 7;
}
inline int square_rank(int square) {
  return (square >> 4) - 2;
}
inline int square_side_rank(int square, int colour) {
  return colour == White ? square_rank(square) : 7 - square_rank(square);
}
inline bool square_is_promote(int square) {
  int rank = square_rank(square);
  return rank == 0 || rank == 7;
}
// Swaps ranks 3 and 4, or 5 and 6: e4 (88) gives e3 (72), e5 (104) gives e6 (120).
inline int square_ep_dual(int square) {
  return square ^ 16;
}
// a1 (36) gives 0 and b1 (37) gives 1, so dark squares are 0.
inline int square_colour(int square) {
  return (square ^ (square >> 4)) & 1;
}

inline int file_from_char(int c) {
  return c - 'a';
}
inline int rank_from_char(int c) {
  return c - '1';
}
inline int file_to_char(int file) {
  return 'a' + file;
}
inline int rank_to_char(int rank) {
  return '1' + rank;
}
inline bool char_is_file(int c) {
  return c >= 'a' && c <= 'h';
}
inline bool char_is_rank(int c) {
  return c >= '1' && c <= '8';
}

bool square_to_string(int square, char* string, int size);
int square_from_string(const char* string);

}  // namespace adapter
