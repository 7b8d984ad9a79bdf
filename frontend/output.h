// Display of the board, the game and move lists.
#pragma once

namespace frontend {

// 1: coloured board with chess symbols; 1: rank and file labels.
extern short graphicmodeoutput;
extern short coords;

void ShowBoard();
void ShowGame();
void ShowMoveList(int ply);
void ShowTime();

}  // namespace frontend
