// Draw offers: whether one is accepted, from the rules, the material and the engine's last
// scores.
#include "adapter/draw.h"

#include <sched.h>
#include <sys/select.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "adapter/adapter.h"
#include "adapter/board.h"
#include "adapter/book.h"
#include "adapter/book_make.h"
#include "adapter/engine.h"
#include "adapter/fen.h"
#include "adapter/line.h"
#include "adapter/move.h"
#include "adapter/move_do.h"
#include "adapter/move_legal.h"
#include "adapter/option.h"
#include "adapter/parse.h"
#include "adapter/san.h"
#include "adapter/strength.h"
#include "adapter/uci.h"
#include "adapter/xboard_option.h"

namespace adapter {

// A draw offer is accepted when no side can mate, and when the engine's scores of its last
// DRAW_SCORE_SEARCHES moves, from its own side, were all at or below DRAW_ACCEPT_SCORE
// (centipawns): a level game, within a quarter of a pawn, or one it stands worse in.
constexpr int DRAW_ACCEPT_SCORE = 25;
constexpr int DRAW_SCORE_SEARCHES = 2;
static int DrawScores[DRAW_SCORE_SEARCHES];
static int DrawScoreNb = 0;

void draw_reset() {
  DrawScoreNb = 0;
}

// The last scores of the engine's own searches, the newest first.
void draw_remember_score() {
  if (Uci->best_depth == 0) return;  // no line, no score
  for (int i = DRAW_SCORE_SEARCHES - 1; i > 0; i--) DrawScores[i] = DrawScores[i - 1];
  DrawScores[0] = Uci->best_score;
  if (DrawScoreNb < DRAW_SCORE_SEARCHES) DrawScoreNb++;
}

// No pawns and at most one minor piece a side (or two knights against a bare king): no side
// can force mate.
static bool is_dead_draw(const board_t* board) {
  const uint8_t* number = board->number;
  for (int piece : {BlackPawn, WhitePawn, BlackRook, WhiteRook, BlackQueen, WhiteQueen}) {
    if (number[piece_to_12(piece)] != 0) return false;
  }
  int white = number[piece_to_12(WhiteKnight)] + number[piece_to_12(WhiteBishop)];
  int black = number[piece_to_12(BlackKnight)] + number[piece_to_12(BlackBishop)];
  if (white <= 1 && black <= 1) return true;
  return (white == 0 && black == 2 && number[piece_to_12(BlackKnight)] == 2) ||
         (black == 0 && white == 2 && number[piece_to_12(WhiteKnight)] == 2);
}

bool draw_is_acceptable() {
  int status = game_status(Game);
  if (status == WHITE_MATES || status == BLACK_MATES) return false;
  if (status != PLAYING) return true;  // drawn by the rules already
  if (is_dead_draw(&Game->board)) return true;
  if (!State->computer[White] && !State->computer[Black]) return false;
  if (DrawScoreNb < DRAW_SCORE_SEARCHES) return false;
  for (int i = 0; i < DRAW_SCORE_SEARCHES; i++) {
    if (DrawScores[i] > DRAW_ACCEPT_SCORE) return false;
  }
  return true;
}

}  // namespace adapter
