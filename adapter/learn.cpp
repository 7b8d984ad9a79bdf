// Book learning: the game's result taught to the book, move by move of the engine's side.
#include "adapter/learn.h"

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
#include "adapter/search_control.h"
#include "adapter/strength.h"
#include "adapter/uci.h"
#include "adapter/xboard_option.h"

namespace adapter {

static void learn(int result);

// No learning from Chess960 games: the book is not played in them.
void learn_result(const char* result) {
  if (!option_get_bool("Book") || !option_get_bool("BookLearn") || chess960()) return;
  if (my_string_equal(result, "1-0")) {
    learn(+1);
  } else if (my_string_equal(result, "0-1")) {
    learn(-1);
  } else if (my_string_equal(result, "1/2-1/2")) {
    learn(0);
  }
}

// Learns the engine's own moves of the game: those played while its colour was to move,
// replayed from the start position (which may have had Black to move).
static void learn(int result) {
  int colour;
  if (State->computer[White]) {
    colour = White;
  } else if (State->computer[Black]) {
    colour = Black;
    result = -result;
  } else {
    my_log("VANTOR learn(): the engine plays no colour, nothing learned\n");
    return;
  }
  if (!book_is_writable()) {
    my_log("VANTOR learn(): the book is not writable, nothing learned\n");
    return;
  }
  if (result > 0) {
    my_log("VANTOR *LEARN WIN*\n");
  } else if (result < 0) {
    my_log("VANTOR *LEARN LOSS*\n");
  } else {
    my_log("VANTOR *LEARN DRAW*\n");
  }
  board_t board[1];
  board_copy(board, &Game->start_board);
  for (int i = 0; i < game_pos(Game); i++) {
    int move = game_move(Game, i);
    if (board->turn == colour) book_learn_move(board, move, result);
    move_do(board, move);
  }
  book_flush();
}

}  // namespace adapter
