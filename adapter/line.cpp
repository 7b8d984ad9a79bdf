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
    line[pos++] = (uint16_t)move;
    move_do(copy, move);
  }
  if (size <= 0) return false;
  line[pos] = MoveNone;
  return true;
}

bool line_to_can(const uint16_t line[], const board_t* board, char* string, int size) {
  if (size < LINE_STRING_SIZE) return false;
  board_t copy[1];
  board_copy(copy, board);
  int pos = 0;
  string[0] = '\0';
  for (int i = 0; line[i] != MoveNone; i++) {
    char move_string[8];
    if (!move_to_can(line[i], copy, move_string, sizeof move_string)) return false;
    int len = (int)strlen(move_string);
    if (pos + (pos > 0 ? 1 : 0) + len >= size) return false;
    if (pos > 0) string[pos++] = ' ';
    memcpy(string + pos, move_string, len + 1);
    pos += len;
    move_do(copy, line[i]);
  }
  return true;
}

bool line_to_san(const uint16_t line[], const board_t* board, char* string, int size) {
  if (size < LINE_STRING_SIZE) return false;
  board_t copy[1];
  board_copy(copy, board);
  int pos = 0;
  string[0] = '\0';
  for (int i = 0; line[i] != MoveNone; i++) {
    if (!move_is_legal(line[i], copy)) break;
    int room = size - pos - (pos > 0 ? 1 : 0);
    if (room < SAN_SIZE) break;
    char move_string[SAN_SIZE + 8];
    if (!move_to_san(line[i], copy, move_string, sizeof move_string)) break;
    int len = (int)strlen(move_string);
    if (len >= room) break;
    if (pos > 0) string[pos++] = ' ';
    memcpy(string + pos, move_string, len + 1);
    pos += len;
    move_do(copy, line[i]);
  }
  return true;
}

}  // namespace adapter
