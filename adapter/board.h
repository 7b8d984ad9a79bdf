// The adapter's board: a 16 x 12 mailbox with piece lists, castling rooks and the book key.
#pragma once

#include <cstdint>

#include "adapter/colour.h"
#include "adapter/piece.h"
#include "adapter/square.h"

namespace adapter {

constexpr int SideH = 0;  // castling towards the h-file
constexpr int SideA = 1;  // castling towards the a-file

constexpr int FlagsWhiteH = 1;
constexpr int FlagsWhiteA = 2;
constexpr int FlagsBlackH = 4;
constexpr int FlagsBlackA = 8;

constexpr int MAX_MEN = 16;   // men per colour a position may hold
constexpr int MAX_PAWNS = 8;  // pawns per colour

struct board_t {
  uint8_t square[SQUARE_NB];
  int8_t pos[SQUARE_NB];
  uint8_t list[3][32];
  uint8_t list_size[3];
  uint8_t number[12];
  int8_t turn;
  uint8_t castle[3][2];
  uint8_t ep_square;
  int16_t ply_nb;
  int16_t move_nb;
  uint64_t key;
};

// Full consistency checks of boards (board_is_ok) run in debug builds only.
#ifdef NDEBUG
constexpr bool BOARD_CHECKS = false;
#else
constexpr bool BOARD_CHECKS = true;
#endif

// Null when the piece lists, positions, counts and key agree with the cells, else a
// description of the first disagreement.
const char* board_fault(const board_t* board);
// Not null, and in debug builds also consistent (board_fault).
bool board_is_ok(const board_t* board);
void board_clear(board_t* board);
void board_start(board_t* board);
void board_copy(board_t* dst, const board_t* src);
bool board_equal(const board_t* board_1, const board_t* board_2);
void board_init_list(board_t* board);
int board_flags(const board_t* board);
inline int king_pos(const board_t* board, int colour) {
  return board->list[colour][0];
}
bool board_can_play(const board_t* board);
int board_mobility(const board_t* board);
bool board_is_check(const board_t* board);
bool board_is_mate(const board_t* board);
bool board_is_stalemate(const board_t* board);
void board_disp(const board_t* board);

}  // namespace adapter
