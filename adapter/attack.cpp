// Attack detection on the mailbox through difference tables.
#include "adapter/attack.h"

#include <cstring>

namespace adapter {

// Answers attack, check and pin questions by looking up the difference between two squares instead
// of generating moves. attack_init must fill both tables first: DeltaMask tells which kinds of men
// can cover a difference, and DeltaInc gives the single step along a shared line, or zero when
// there is none. A slider that passes the mask still needs empty cells in between, which
// piece_attack walks.
uint8_t DeltaMask[256];
int8_t DeltaInc[256];

const int8_t KnightInc[9] = {-33, -31, -18, -14, 14, 18, 31, 33, 0};
const int8_t BishopInc[5] = {-17, -15, 15, 17, 0};
const int8_t RookInc[5] = {-16, -1, 1, 16, 0};
const int8_t QueenInc[9] = {-17, -16, -15, -1, 1, 15, 16, 17, 0};
const int8_t KingInc[9] = {-17, -16, -15, -1, 1, 15, 16, 17, 0};

// Squares on the board differ by at most 7 * 16 + 7 = 119, so the index stays within 9 to 247.
static int delta_index(int from, int to) {
  return to - from + 128;
}

void attack_init() {
  memset(DeltaMask, 0, sizeof DeltaMask);
  memset(DeltaInc, 0, sizeof DeltaInc);

  for (int i = 0; KnightInc[i] != 0; i++) DeltaMask[128 + KnightInc[i]] |= KnightFlag;
  for (int i = 0; BishopInc[i] != 0; i++) {
    for (int n = 1; n <= 7; n++) {
      DeltaMask[128 + n * BishopInc[i]] |= BishopFlag;
      DeltaInc[128 + n * BishopInc[i]] = BishopInc[i];
    }
  }
  for (int i = 0; RookInc[i] != 0; i++) {
    for (int n = 1; n <= 7; n++) {
      DeltaMask[128 + n * RookInc[i]] |= RookFlag;
      DeltaInc[128 + n * RookInc[i]] = RookInc[i];
    }
  }
  for (int i = 0; KingInc[i] != 0; i++) DeltaMask[128 + KingInc[i]] |= KingFlag;
  DeltaMask[128 - 17] |= BlackPawnFlag;  // a black pawn takes downwards
  DeltaMask[128 - 15] |= BlackPawnFlag;
  DeltaMask[128 + 15] |= WhitePawnFlag;
  DeltaMask[128 + 17] |= WhitePawnFlag;
}

bool piece_attack(const board_t* board, int piece, int from, int to) {
  int delta = delta_index(from, to);
  if ((piece & DeltaMask[delta]) == 0) return false;
  if (!piece_is_slider(piece)) return true;
  int inc = DeltaInc[delta];
  for (int sq = from + inc; sq != to; sq += inc) {
    if (board->square[sq] != PieceNone) return false;
  }
  return true;
}

bool is_attacked(const board_t* board, int to, int colour) {
  for (const uint8_t* p = board->list[colour]; *p != SquareNone; p++) {
    int from = *p;
    if (piece_attack(board, board->square[from], from, to)) return true;
  }
  return false;
}

bool is_in_check(const board_t* board, int colour) {
  return is_attacked(board, king_pos(board, colour), colour_opp(colour));
}

bool is_pinned(const board_t* board, int from, int to, int colour) {
  int king = king_pos(board, colour);
  int inc = DeltaInc[delta_index(from, king)];
  if (inc == 0) return false;

  int sq = from + inc;
  while (board->square[sq] == PieceNone) sq += inc;
  if (sq != king) return false;

  sq = from - inc;
  while (board->square[sq] == PieceNone) sq -= inc;
  int piece = board->square[sq];
  if (!square_is_ok(sq) || !colour_equal(piece, colour_opp(colour))) return false;
  if ((piece & DeltaMask[delta_index(sq, king)]) == 0) return false;

  // Staying on the line keeps the pin covered. With the king on e1 and an enemy rook on e8, a rook
  // going from e4 to e6 still has step -16 towards the king and is not pinned for that move, while
  // e4 to d4 gives another step and is.
  return DeltaInc[delta_index(to, king)] != inc;
}

}  // namespace adapter
