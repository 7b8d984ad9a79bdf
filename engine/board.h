// The engine's position: a 16 x 16 mailbox with piece and pawn lists, running piece-square
// sums and the position, pawn and material keys.
#pragma once

#include <cstdint>

namespace engine {

// Moves made on one board since its set-up: the longest position command (4096 moves), the
// largest half-move clock kept from a FEN (101) and the deepest search line.
constexpr int STACK_SIZE = 4096 + 101 + 256;
// Half-move clocks above this value all mean the same (a draw), so FEN values are clamped to it.
constexpr int REVERSIBLE_MAX = 101;

constexpr int FLAG_WHITE_KING_SIDE = 1;
constexpr int FLAG_WHITE_QUEEN_SIDE = 2;
constexpr int FLAG_BLACK_KING_SIDE = 4;
constexpr int FLAG_BLACK_QUEEN_SIDE = 8;
// The four castling rights by bit index: White king side, White queen side, Black king side,
// Black queen side (the bit of right i is 1 << i).
constexpr int CASTLE_RIGHT_NB = 4;

struct board_t {
  int squares[256];
  int list_index[256];
  int piece_list[2][32];
  int piece_count[2];
  int pawn_list[2][16];
  int pawn_count[2];
  int total_count;
  int kind_count[12];
  int pawn_files[2][16];
  int turn;
  int castle_flags;
  int ep_square;
  int reversible_plies;
  int stack_size;
  int tactical_square;
  int opening;
  int endgame;
  uint64_t key;
  uint64_t pawn_key;
  uint64_t material_key;
  // The home square of the rook of each castling right (a1, h1, a8, h8 in normal chess, any
  // rook square of the home rank in Chess960), fixed for the game; and the rights that stay
  // when a man leaves or reaches each square (king and castling rooks clear theirs).
  int castle_rook[CASTLE_RIGHT_NB];
  uint8_t castle_mask[256];
  uint64_t key_stack[STACK_SIZE];
};

// An empty board; castling rooks on the corners, as in normal chess.
void board_clear(board_t* board);
void board_copy(board_t* dst, const board_t* src);
// Builds the derived fields and checks the set-up: one king a side, at most 16 men and 8
// pawns a side, no pawn on rank 1 or 8, the side not to move not in check, at most two
// checkers. Any such position is playable, however much promoted material it holds. False
// with `fault` (when not null) naming the first rule broken; the board must then not be used.
bool board_init_list(board_t* board, const char** fault);

// Debug builds: board_is_ok (asserted on entry to making moves and generating them) also
// runs the full consistency check when this is set. Tests switch it on; off by default.
extern bool BoardCheckFull;

// Release builds: a null test only. Debug builds: the constant-time invariants too, and
// board_is_consistent when BoardCheckFull is set.
bool board_is_ok(const board_t* board);
bool board_is_consistent(const board_t* board);
bool board_is_check(const board_t* board);
bool board_is_legal(const board_t* board);
bool board_is_mate(board_t* board);
bool board_is_stalemate(board_t* board);
bool board_is_repetition(board_t* board);

int board_opening(const board_t* board);
int board_endgame(const board_t* board);

inline int king_pos(const board_t* board, int colour) {
  return board->piece_list[colour][0];
}

}  // namespace engine
