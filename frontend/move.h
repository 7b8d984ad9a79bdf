// Make and unmake with the game record, SAN output and move input.
#pragma once

#include "frontend/common.h"

namespace frontend {

void MakeMove(int side, int* move);
void UnmakeMove(int side, int* move);
// Frees the comment of Game[index], for a record that a new move of the game refills.
void ClearComment(int index);
void SANMove(int move, int ply);
// Plays a new move of the game for the side to move, the user's or the program's: its SAN
// goes into the record (and SANmv), the clocks see it, the record's old comment is freed.
void PlayGameMove(int* move);
leaf* ValidateMove(const char* text);
// The coordinate form the adapter reads: squares, and a lower-case promotion letter ("e2e4",
// "e7e8q"); `out` holds at least 6 bytes.
void CoordinateMove(int move, char* out);
// The same with the promotion letter in upper case outside xboard mode; a static text.
const char* AlgbrMove(int move);
leaf* IsInMoveList(int ply, int from, int to, char letter);

}  // namespace frontend
