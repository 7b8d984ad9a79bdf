// Make and unmake with the game record, SAN output and move input.
#pragma once

#include "frontend/common.h"

namespace frontend {

void MakeMove(int side, int* move);
void UnmakeMove(int side, int* move);
// Frees the comment of Game[index], for a record that a new move of the game refills.
void ClearComment(int index);
void SANMove(int move, int ply);
leaf* ValidateMove(const char* text);
const char* AlgbrMove(int move);
leaf* IsInMoveList(int ply, int from, int to, char letter);

}  // namespace frontend
