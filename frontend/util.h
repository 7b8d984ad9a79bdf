// Derived position fields and the position's consistency check.
#pragma once

namespace frontend {

void UpdateFriends();
void UpdateCBoard();
// Rebuilds the three rotated occupancy boards from `cboard`.
void UpdateRotatedBoards();
int ValidateBoard();

}  // namespace frontend
