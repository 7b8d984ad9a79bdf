// Move delivery: the engine's move to the front end with its thinking and kibitz lines,
// resignation, and the move recorded on the game.
#include "adapter/delivery.h"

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

// The reply the engine predicted to its last move, and the position it is a reply in.
static uint64_t PredictedKey = 0;
static int PredictedMove = MoveNone;

static void remember_prediction(int move);

void delivery_reset() {
  PredictedKey = 0;
  PredictedMove = MoveNone;
}

int predicted_move(uint64_t key) {
  return key == PredictedKey ? PredictedMove : MoveNone;
}

// ---------------------------------------------------------------------------------------
// Move delivery.

// "move M" to the front end: coordinate form, or SAN for a Chess960 castling move (which
// the coordinate form cannot tell from a king move).
static void send_move(int move) {
  char text[256];
  if (move_is_castle(move, &Game->board) && chess960()) {
    if (!move_to_san(move, &Game->board, text, sizeof text)) {
      my_fatal("comp_move(): move_to_san() failed\n");
    }
  } else {
    if (!move_to_can(move, &Game->board, text, sizeof text)) {
      my_fatal("comp_move(): move_to_can() failed\n");
    }
  }
  xboard_send(XBoard, "move %s", text);
}

// Resigns after ResignMoves moves in a row scored at or below the resign score.
static void check_resign() {
  if (!option_get_bool("Resign") || Uci->root_move_nb <= 1) return;
  if (Uci->best_score <= -abs(option_get_int("ResignScore"))) {
    State->resign_nb++;
    my_log("VANTOR %d move%s with resign score\n", State->resign_nb,
           State->resign_nb > 1 ? "s" : "");
    if (State->resign_nb >= option_get_int("ResignMoves")) {
      my_log("VANTOR *** RESIGN ***\n");
      xboard_send(XBoard, "resign");
    }
  } else {
    if (State->resign_nb > 0) {
      my_log("VANTOR resign reset (State->resign_nb=%d)\n", State->resign_nb);
    }
    State->resign_nb = 0;
  }
}

void comp_move(int move) {
  send_pv();
  send_move(move);
  check_resign();
  move_step(move);
  remember_prediction(move);
  no_mess(move);
}

// The reply predicted to the engine's move, just played: the bestmove's ponder word, else
// the second move of the line that starts with it.
static void remember_prediction(int move) {
  PredictedMove = Uci->ponder_move;
  if (PredictedMove == MoveNone && Uci->best_pv[0] == move) PredictedMove = Uci->best_pv[1];
  PredictedKey = Game->board.key;
  if (PredictedMove != MoveNone && !move_is_legal(PredictedMove, &Game->board)) {
    PredictedMove = MoveNone;
  }
}

void move_step(int move) {
  char text[256];
  if (!move_is_legal(move, &Game->board)) {
    if (!move_to_can(move, &Game->board, text, sizeof text)) snprintf(text, sizeof text, "?");
    my_log("VANTOR ILLEGAL MOVE \"%s\"\n", text);
    board_disp(&Game->board);
    my_fatal("move_step(): illegal move \"%s\"\n", text);
  }
  if (move_to_san(move, &Game->board, text, sizeof text)) my_log("VANTOR MOVE %s\n", text);
  game_add_move(Game, move);
  board_update();
}

void board_update() {
  int status = game_status(Game);
  if (status != PLAYING) xboard_send(XBoard, "%s", game_result_string(status));
}

// The thinking line, when posting. `exp_san`: in PONDER the predicted move the line starts
// after, shown first in parentheses; nullptr when there is none to show.
static void send_thinking(const char* pv, const char* exp_san) {
  if (!XB->post) return;
  if (State->state == THINK || State->state == ANALYSE) {
    xboard_send(XBoard, "%d %+d %.0f %lld %s", Uci->best_depth, Uci->best_score, Uci->time * 100.0,
                static_cast<long long>(Uci->node_nb), pv);
  } else if (State->state == PONDER && option_get_bool("ShowPonder") && exp_san != nullptr) {
    xboard_send(XBoard, "%d %+d %.0f %lld (%s) %s", Uci->best_depth, Uci->best_score,
                Uci->time * 100.0, static_cast<long long>(Uci->node_nb), exp_san, pv);
  }
}

// The kibitz line: during a search once KibitzDelay has passed (KibitzPV), or with the move
// (KibitzMove).
static void send_kibitz(const char* pv, const char* exp_san) {
  bool kibitz = Uci->searching
                    ? option_get_bool("KibitzPV") && Uci->time >= option_get_double("KibitzDelay")
                    : option_get_bool("KibitzMove");
  bool ponder = State->state == PONDER;
  if (!kibitz || (ponder && exp_san == nullptr)) return;
  const char* command = option_get_string("KibitzCommand");
  if (ponder) {
    xboard_send(XBoard, "%s depth=%d time=%.2f node=%lld speed=%.0f score=%+.2f pv=\"(%s) %s\"",
                command, Uci->best_depth, Uci->time, static_cast<long long>(Uci->node_nb),
                Uci->speed, Uci->best_score / 100.0, exp_san, pv);
  } else {
    xboard_send(XBoard, "%s depth=%d time=%.2f node=%lld speed=%.0f score=%+.2f pv=\"%s\"", command,
                Uci->best_depth, Uci->time, static_cast<long long>(Uci->node_nb), Uci->speed,
                Uci->best_score / 100.0, pv);
  }
}

void send_pv() {
  if (Uci->best_depth == 0) return;

  char pv[LINE_STRING_SIZE];
  if (!line_to_san(Uci->best_pv, &Uci->board, pv, sizeof pv)) pv[0] = '\0';

  // In PONDER the line starts after the predicted move.
  char exp_san[256];
  bool exp_ok = State->state == PONDER && State->exp_move != MoveNone &&
                move_is_legal(State->exp_move, &Game->board) &&
                move_to_san(State->exp_move, &Game->board, exp_san, sizeof exp_san);

  send_thinking(pv, exp_ok ? exp_san : nullptr);
  send_kibitz(pv, exp_ok ? exp_san : nullptr);
}

}  // namespace adapter
