// Move generation into the level lists of `Tree`, and the legality filter.
#pragma once

namespace frontend {

void GenMoves(int ply);
void GenCaptures(int ply);
void GenNonCaptures(int ply);
int GenCheckEscapes(int ply);
void FilterIllegalMoves(int ply);

}  // namespace frontend
