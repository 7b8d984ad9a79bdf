// Cells of the adapter's 16 x 12 mailbox and their names.
#include "adapter/square.h"

#include <cstring>

namespace adapter {

// Converts between 0-63 square indexes, mailbox cells and two-character names; square_init must
// fill SquareTo64 before it is read.
#define ROW(r)                                                                              \
  16 * (r + 2) + 4, 16 * (r + 2) + 5, 16 * (r + 2) + 6, 16 * (r + 2) + 7, 16 * (r + 2) + 8, \
      16 * (r + 2) + 9, 16 * (r + 2) + 10, 16 * (r + 2) + 11
// Index 0 is cell 36 (16 * 2 + 4) and index 63 is cell 155, inside a border two rows and four
// columns wide.
const uint8_t SquareFrom64[64] = {ROW(0), ROW(1), ROW(2), ROW(3), ROW(4), ROW(5), ROW(6), ROW(7)};
#undef ROW

int8_t SquareTo64[SQUARE_NB];

void square_init() {
  // Border cells keep -1, which no real index uses.
  memset(SquareTo64, -1, sizeof SquareTo64);
  for (int i = 0; i < 64; i++) SquareTo64[SquareFrom64[i]] = static_cast<int8_t>(i);
}

bool square_to_string(int square, char* string, int size) {
  // Two characters plus the terminator; a smaller buffer is left untouched.
  if (size < 3) return false;
  string[0] = static_cast<char>(file_to_char(square_file(square)));
  string[1] = static_cast<char>(rank_to_char(square_rank(square)));
  string[2] = '\0';
  return true;
}

int square_from_string(const char* string) {
  // The whole string must be the name: "e4e5" fails at its third character.
  if (!char_is_file(string[0]) || !char_is_rank(string[1]) || string[2] != '\0') {
    return SquareNone;
  }
  return square_make(file_from_char(string[0]), rank_from_char(string[1]));
}

}  // namespace adapter
