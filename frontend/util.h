// Derived position fields and the position's consistency check.
#pragma once

void UpdateFriends();
void UpdateCBoard();
// Rebuilds the three rotated occupancy boards from `cboard`.
void UpdateRotatedBoards();
int ValidateBoard();
