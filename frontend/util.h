// Derived position fields and the position's consistency check.
#pragma once

namespace frontend {

void UpdateFriends();
void UpdateCBoard();
// Rebuilds the three rotated occupancy boards from `cboard`.
void UpdateRotatedBoards();
// 0 for a position that cannot be set up (kings, more than 16 men or 8 pawns a side, pawns
// on the first or last rank, the side not to move in check, more than two checkers, en
// passant, castling rights); in debug builds it also asserts that the derived fields are
// consistent.
int ValidateBoard();
// Null when `friends`, `occupied`, the rotated boards, `cboard` and `king_square` agree with
// `pieces` and no square holds two men; else a description of the first disagreement.
const char* BoardFault();

}  // namespace frontend
