// Make and unmake with the game record, SAN output and move input.
#pragma once

#include "frontend/common.h"

void MakeMove(int side, int* move);
void UnmakeMove(int side, int* move);
void SANMove(int move, int ply);
leaf* ValidateMove(const char* text);
const char* AlgbrMove(int move);
leaf* IsInMoveList(int ply, int from, int to, char letter);
