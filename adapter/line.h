// Lines of moves (principal variations): 0-terminated arrays of 16-bit moves.
#pragma once

#include <cstdint>

#include "adapter/board.h"

namespace adapter {

constexpr int LINE_STRING_SIZE = 1024;  // smallest text buffer of line_to_can / line_to_san

bool line_is_ok(const uint16_t line[]);
void line_clear(uint16_t line[]);
void line_copy(uint16_t dst[], const uint16_t src[]);
bool line_from_can(uint16_t line[], const board_t* board, const char* string, int size);
bool line_to_can(const uint16_t line[], const board_t* board, char* string, int size);
bool line_to_san(const uint16_t line[], const board_t* board, char* string, int size);

}  // namespace adapter
