// Lines of moves (principal variations): 0-terminated arrays of 16-bit moves.
#include "adapter/line.h"

#include <cstring>

#include "adapter/move.h"
#include "adapter/move_do.h"
#include "adapter/move_legal.h"
#include "adapter/san.h"

namespace adapter {

bool line_is_ok(const uint16_t line[]) {
  if (line == nullptr) return false;
  for (int i = 0; line[i] != MoveNone; i++) {
    if (!move_is_ok(line[i])) return false;
  }
  return true;
}

void line_clear(uint16_t line[]) {
  line[0] = MoveNone;
}

void line_copy(uint16_t dst[], const uint16_t src[]) {
  int i = 0;
  for (; src[i] != MoveNone; i++) dst[i] = src[i];
  dst[i] = MoveNone;
}

// Text beyond the 1023-character work area is cut off; the moves read so far still count.
bool line_from_can(uint16_t line[], const board_t* board, const char* string, int size) {
  char text[LINE_STRING_SIZE];
  strncpy(text, string, sizeof text - 1);
  text[sizeof text - 1] = '\0';

  board_t copy[1];
  board_copy(copy, board);
  int pos = 0;
  char* save = nullptr;
  for (char* token = strtok_r(text, " ", &save); token != nullptr;
       token = strtok_r(nullptr, " ", &save)) {
    int move = move_from_can(token, copy);
    if (move == MoveNone || !move_is_legal(move, copy)) break;
    if (pos >= size - 1) return false;
    line[pos++] = static_cast<uint16_t>(move);
    move_do(copy, move);
  }
  if (size <= 0) return false;
  line[pos] = MoveNone;
  return true;
}

// Appends one move's text at *pos, after a space unless it is the first; false, with the
// text unchanged, when it would not fit in `size` bytes.
static bool append_move_text(char* string, int size, int* pos, const char* move_string) {
  int len = static_cast<int>(strlen(move_string));
  if (*pos + (*pos > 0 ? 1 : 0) + len >= size) return false;
  if (*pos > 0) string[(*pos)++] = ' ';
  memcpy(string + *pos, move_string, len + 1);
  *pos += len;
  return true;
}

// The text of a line, its moves one space apart. SAN stops at the first move it cannot
// show (not legal, or no room left for it) and keeps the text so far; the coordinate form
// is all or nothing.
static bool line_to_text(const uint16_t line[], const board_t* board, char* string, int size,
                         bool san) {
  if (size < LINE_STRING_SIZE) return false;
  board_t copy[1];
  board_copy(copy, board);
  int pos = 0;
  string[0] = '\0';
  for (int i = 0; line[i] != MoveNone; i++) {
    char move_string[SAN_SIZE + 8];
    bool ok;
    if (san) {
      int room = size - pos - (pos > 0 ? 1 : 0);
      ok = move_is_legal(line[i], copy) && room >= SAN_SIZE &&
           move_to_san(line[i], copy, move_string, sizeof move_string);
    } else {
      ok = move_to_can(line[i], copy, move_string, sizeof move_string);
    }
    if (!ok || !append_move_text(string, size, &pos, move_string)) return san;
    move_do(copy, line[i]);
  }
  return true;
}

bool line_to_can(const uint16_t line[], const board_t* board, char* string, int size) {
  return line_to_text(line, board, string, size, false);
}

bool line_to_san(const uint16_t line[], const board_t* board, char* string, int size) {
  return line_to_text(line, board, string, size, true);
}

}  // namespace adapter
