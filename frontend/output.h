// Display of the board, the game and move lists.
#pragma once

namespace frontend {

// The display switches: `graphicmodeoutput` 1 draws a coloured board with chess symbols,
// `coords` 1 adds the rank and file labels.
struct display_t {
  short graphicmodeoutput;
  short coords;
};
extern display_t Display;

void ShowBoard();
void ShowGame();
void ShowMoveList(int ply);
void ShowTime();

}  // namespace frontend
