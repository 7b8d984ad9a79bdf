// Display of the front end's board, game and move lists for a person at a terminal.
#include "frontend/output.h"

#include <cstdio>

#include "frontend/clock.h"
#include "frontend/common.h"
#include "frontend/components.h"
#include "frontend/move.h"
#include "frontend/swap.h"

namespace frontend {

// Prints the position, the game record, a ply's moves and the clocks as text. The board is first
// turned from piece bitboards into 64 characters, which are then drawn either plainly or as
// coloured squares. It goes to `ofp`, whereas the game and move lists go to standard output.
// Nothing here sets up the data: the board, `Game` up to `GameCnt` and the `TreePtr` range must be
// current before a call.
display_t Display = {0, 0};

static const char default_console[] = "\x1b[0m";
static const char white_square[] = "\x1b[7;37m";
static const char black_square[] = "\x1b[7;35m";
static const char w_pieces[6][8] = {"\u2654 ", "\u2655 ", "\u2656 ",
                                    "\u2657 ", "\u2658 ", "\u2659 "};
static const char b_pieces[6][8] = {"\u265a ", "\u265b ", "\u265c ",
                                    "\u265d ", "\u265e ", "\u265f "};

// Index into the symbol tables, king first, of a piece letter.
static int SymbolIndex(char c) {
  // Setting bit 0x20 folds upper case to lower, so 'K' and 'k' both give 0; a letter without a
  // case falls through to 5, the pawn.
  switch (c | 0x20) {
    case 'k':
      return 0;
    case 'q':
      return 1;
    case 'r':
      return 2;
    case 'b':
      return 3;
    case 'n':
      return 4;
  }
  return 5;
}

void ShowBoard() {
  // The leading blank puts the pawn at index 1 and the king at 6, so the piece constants must keep
  // that order.
  static const char letters[2][8] = {" PNBRQK", " pnbrqk"};
  FILE* fp = ofp;
  char squares[64];

  fprintf(fp, "\n");
  if (Display.coords) fprintf(fp, "  ");
  fprintf(fp, "%s", board.side == WHITE ? "white  " : "black  ");
  if (board.castling & WKINGCASTLE) fprintf(fp, "K");
  if (board.castling & WQUEENCASTLE) fprintf(fp, "Q");
  if (board.castling & BKINGCASTLE) fprintf(fp, "k");
  if (board.castling & BQUEENCASTLE) fprintf(fp, "q");
  if (board.ep_square >= 0 && board.ep_square < 64) fprintf(fp, "  %s", algbr[board.ep_square]);
  fprintf(fp, "\n");

  for (int i = 0; i < 64; i++) {
    // Printing starts at the top rank while squares count from the bottom one: i = 0 gives 56, i =
    // 10 gives 50, i = 63 gives 7.
    int sq = (7 - i / 8) * 8 + i % 8;
    squares[i] = '.';
    for (int side = WHITE; side <= BLACK && squares[i] == '.'; side++) {
      for (int piece = PAWN; piece <= KING; piece++) {
        if (board.pieces[side][piece] & BitPosArray[sq]) {
          squares[i] = letters[side][piece];
          break;
        }
      }
    }
  }

  if (!Display.graphicmodeoutput) {
    for (int i = 0; i < 64; i++) {
      if (i % 8 == 0) {
        fprintf(fp, "\n");
        if (Display.coords) fprintf(fp, "%d ", 8 - i / 8);
      }
      fprintf(fp, "%c ", squares[i]);
    }
    if (Display.coords) {
      fprintf(fp, "\n  ");
      for (int file = 0; file < 8; file++) fprintf(fp, "%c ", 'a' + file);
      fprintf(fp, "\n");
    } else {
      fprintf(fp, "\n\n");
    }
    return;
  }

  if (Display.coords) fprintf(fp, "%d ", 8);
  fprintf(fp, "%s", default_console);
  bool light = true;
  for (int i = 0; i < 64; i++) {
    // Each rank starts with the colour of the previous rank's last square.
    if (i % 8 != 0) light = !light;
    char c = squares[i];
    const char* text = c == '.' ? "  " : (c >= 'a' ? b_pieces : w_pieces)[SymbolIndex(c)];
    fprintf(fp, "%s%s", light ? white_square : black_square, text);
    // Resetting after each square keeps the line end and the rank label uncoloured.
    fprintf(fp, "%s", default_console);
    if (i % 8 == 7) {
      fprintf(fp, "\n");
      // This labels the rank about to start: i = 7 prints 7. After i = 63 it would print 0, hence
      // the bound.
      if (Display.coords && i < 63) fprintf(fp, "%d ", 7 - i / 8);
    }
  }
  fprintf(fp, "%s  ", default_console);
  if (Display.coords)
    for (int file = 0; file < 8; file++) fprintf(fp, "%c ", 'a' + file);
  fprintf(fp, "\n");
}

void ShowGame() {
  if (GameCnt < 0) return;
  printf("      White   Black\n");
  // `GameCnt` indexes the last move, so an even value means an odd number of moves. With `GameCnt`
  // 0 and White to move, the single move was Black's.
  bool black_first =
      (board.side == WHITE && GameCnt % 2 == 0) || (board.side == BLACK && GameCnt % 2 == 1);
  if (black_first) {
    printf("  1.          %-7s\n", Game[0].san);
    for (int i = 1; i <= GameCnt; i += 2)
      printf("%3d.  %-7s %-7s\n", i / 2 + 2, Game[i].san, i + 1 <= GameCnt ? Game[i + 1].san : "");
  } else {
    for (int i = 0; i <= GameCnt; i += 2)
      printf("%3d.  %-7s %-7s\n", i / 2 + 1, Game[i].san, i + 1 <= GameCnt ? Game[i + 1].san : "");
  }
  printf("\n");
}

void ShowMoveList(int ply) {
  int count = 0;
  // The ply's moves end where the next ply's begin, so both pointers must be set.
  for (leaf* p = TreePtr[ply]; p < TreePtr[ply + 1]; p++) {
    SANMove(p->move, ply);
    printf("%5s %3d\t", SANmv, SwapOff(p->move));
    if (++count % 5 == 0) printf("\n");
  }
  printf("\n");
}

void ShowTime() {
  ClockShow();
}

}  // namespace frontend
