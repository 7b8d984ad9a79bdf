// Search control: the state machine (WAIT, THINK, PONDER, ANALYSE) that decides what the
// engine does, the engine's lines that move it on, and the position and go commands.
#include "adapter/search_control.h"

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
#include "adapter/delivery.h"
#include "adapter/draw.h"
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

// Beyond this many moves the position command starts from the last irreversible move, so
// that it stays inside the channel's output buffer.
static void handle_events(int event);
static void send_go();
static bool ponder_move_is_ok(int move);

constexpr int POSITION_MOVES_MAX = 2000;
// A fixed time per move must never be exceeded: the engine is asked for less, so that its
// last node, its answer and the way through the channels still fit in the limit.
constexpr double MOVETIME_MARGIN_SHARE = 0.03;
constexpr double MOVETIME_MARGIN_MIN = 0.020;  // seconds

// ---------------------------------------------------------------------------------------
// Engine lines.

void engine_step() {
  char string[UCI_STRING_SIZE];
  engine_get(Engine, string, sizeof string);
  handle_events(uci_parse(Uci, string));
}

// The engine's first "readyok": the feature list can be closed.
static void engine_ready() {
  Uci->ready = true;
  if (XB->proto_ver > 1) xboard_send(XBoard, "feature done=1");
}

// The engine's thinking time leaves its clock; the increment and, at the end of a period,
// the base time come in.
static void charge_clock() {
  my_timer_stop(&State->timer);
  XB->my_time -= my_timer_elapsed_real(&State->timer);
  XB->my_time += XB->inc;
  if (XB->mps != 0 && (game_move_nb(Game) + 1) % XB->mps == 0) XB->my_time += XB->base;
  if (XB->my_time < 0.0) XB->my_time = 0.0;
}

// A bestmove: played when it answers the engine's own search, else ignored.
static void best_move_arrived() {
  if (State->state != THINK) {
    my_log("VANTOR bestmove ignored (not thinking)\n");
    return;
  }
  charge_clock();
  draw_remember_score();
  if (Uci->best_move == MoveNone) {
    // The engine found no move: nothing to play.
    my_log("VANTOR engine has no move\n");
    State->state = WAIT;
    my_log("VANTOR THINK -> WAIT\n");
    board_update();
    return;
  }
  comp_move(Uci->best_move);
}

static void handle_events(int event) {
  if ((event & EVENT_READY) != 0 && !Uci->ready) engine_ready();
  if ((event & EVENT_MOVE) != 0) {
    best_move_arrived();
  } else if ((event & EVENT_PV) != 0) {
    send_pv();
  }
}

static void stop_search() {
  if (option_get_bool("SyncStop")) {
    handle_events(uci_send_stop_sync(Uci) & EVENT_READY);
  } else {
    uci_send_stop(Uci);
  }
}

// ---------------------------------------------------------------------------------------
// Search control.

bool game_is_full() {
  return game_pos(Game) >= GAME_SIZE - 1;
}

bool chess960() {
  return option_get_bool("Chess960");
}

static bool engine_can_ponder() {
  return option_get_bool("CanPonder") || uci_option_exist(Uci, "Ponder");
}

// The engine plays no colour, or a new game or a result holds it back.
static bool engine_held_back() {
  return (!State->computer[White] && !State->computer[Black]) || XB->new_hack || XB->result;
}

static void stop_if_searching() {
  if (!Uci->searching) return;
  my_log("VANTOR STOP SEARCH\n");
  stop_search();
}

static void restart_timer() {
  my_timer_reset(&State->timer);
  my_timer_start(&State->timer);
}

static const char* const StateNames[] = {"WAIT", "THINK", "PONDER", "ANALYSE"};

// The state the game and the settings call for when no search can be kept.
static int fresh_state() {
  if (game_status(Game) != PLAYING || game_is_full()) return WAIT;
  if (XB->analyse) return ANALYSE;
  if (engine_held_back() || !State->computer[game_turn(Game)]) return WAIT;
  return THINK;
}

// Something other than a move changed: any search is void and the state is chosen afresh.
void mess() {
  State->resign_nb = 0;
  State->exp_move = MoveNone;
  my_timer_reset(&State->timer);
  stop_if_searching();
  State->state = fresh_state();
  my_log("VANTOR %s\n", StateNames[State->state]);
  search_update();
}

// The game has ended, or the engine is held back: it waits.
static void wait_after_move() {
  stop_if_searching();
  State->state = WAIT;
  State->exp_move = MoveNone;
  my_log("VANTOR WAIT\n");
  search_update();
}

// The opponent has moved: the engine's turn.
static void start_thinking() {
  my_log("VANTOR WAIT -> THINK\n");
  State->state = THINK;
  State->exp_move = MoveNone;
  search_update();
}

// The engine has moved: it ponders on the reply it predicts when it may, else waits.
static void ponder_or_wait() {
  if (XB->ponder && engine_can_ponder() && ponder_move_is_ok(Uci->ponder_move)) {
    my_log("VANTOR THINK -> PONDER\n");
    State->state = PONDER;
    State->exp_move = Uci->ponder_move;
  } else {
    my_log("VANTOR THINK -> WAIT\n");
    State->state = WAIT;
    State->exp_move = MoveNone;
  }
  search_update();
}

// The opponent has moved while the engine pondered: on the predicted move the running
// search becomes the real one, on any other a new search starts.
static void ponder_hit_or_miss(int move) {
  if (move == State->exp_move && Uci->searching) {
    restart_timer();
    my_log("VANTOR PONDER -> THINK (*** HIT ***)\n");
    engine_send(Engine, "ponderhit");
    State->state = THINK;
    State->exp_move = MoveNone;
    send_pv();
  } else {
    my_log("VANTOR PONDER -> THINK (miss)\n");
    stop_if_searching();
    State->state = THINK;
    State->exp_move = MoveNone;
    search_update();
  }
}

// A move while analysing: the analysis goes on in the new position.
static void analyse_again() {
  my_log("VANTOR ANALYSE -> ANALYSE\n");
  stop_if_searching();
  search_update();
}

// A move was played (by either side): the state moves on from the current one.
void no_mess(int move) {
  if (game_status(Game) != PLAYING || game_is_full() || (!XB->analyse && engine_held_back())) {
    wait_after_move();
    return;
  }
  switch (State->state) {
    case WAIT:
      start_thinking();
      break;
    case THINK:
      ponder_or_wait();
      break;
    case PONDER:
      ponder_hit_or_miss(move);
      break;
    case ANALYSE:
      analyse_again();
      break;
  }
}

// Whether the engine may ponder on `move`, the reply it predicts.
static bool ponder_move_is_ok(int move) {
  if (move == MoveNone || !move_is_legal(move, &Game->board)) return false;
  if (game_is_full()) return false;
  board_t board[1];
  board_copy(board, &Game->board);
  move_do(board, move);
  // The position after the predicted move must not end the game.
  game_add_move(Game, move);
  bool over = game_status(Game) != PLAYING;
  game_rem_move(Game);
  if (over) return false;
  if (option_get_bool("Book") && is_in_book(board)) return false;
  return true;
}

// Plays the book's move in the current position, with the book's reply to it as the
// predicted move; false when the book has none.
static bool play_book_move() {
  board_copy(&Uci->board, &Game->board);
  int move = book_move(&Uci->board, option_get_bool("BookRandom"), option_get_bool("BookWorst"));
  if (move == MoveNone || !move_is_legal(move, &Uci->board)) return false;
  my_log("VANTOR *BOOK MOVE*\n");
  uci_clear(Uci);
  restart_timer();
  Uci->best_move = move;
  board_t board[1];
  board_copy(board, &Uci->board);
  move_do(board, move);
  int reply = book_move(board, false);
  Uci->ponder_move = (reply != MoveNone && move_is_legal(reply, board)) ? reply : MoveNone;
  Uci->best_pv[0] = static_cast<uint16_t>(move);
  Uci->best_pv[1] = static_cast<uint16_t>(Uci->ponder_move);
  Uci->best_pv[2] = MoveNone;
  comp_move(move);
  return true;
}

// The options a search depends on (each sent only when its value changes).
static void send_search_options() {
  uci_send_option(Uci, "UCI_Chess960", "%s", chess960() ? "true" : "false");
  if (option_get_int("UCIVersion") > 1) {
    uci_send_option(Uci, "UCI_Opponent", "none none %s %s", XB->computer ? "computer" : "human",
                    XB->name);
    uci_send_option(Uci, "UCI_AnalyseMode", "%s", XB->analyse ? "true" : "false");
  }
  uci_send_option(Uci, "Ponder", "%s", XB->ponder && engine_can_ponder() ? "true" : "false");
  uci_flush_options(Uci);
}

// Starts what the state asks for: a book move, or the engine's search of the game's
// position (after the predicted move when pondering).
void search_update() {
  if (State->state == WAIT) return;
  // A book of normal chess does not apply to Chess960.
  if (State->state == THINK && option_get_bool("Book") && !chess960() && play_book_move()) return;

  my_log("VANTOR START SEARCH\n");
  send_search_options();

  board_copy(&Uci->board, &Game->board);
  if (State->state == PONDER) move_do(&Uci->board, State->exp_move);
  char fen[FEN_SIZE + 16];
  if (board_to_fen(&Uci->board, fen, sizeof fen)) my_log("VANTOR FEN %s\n", fen);

  send_position();
  send_go();

  uci_clear(Uci);
  restart_timer();
  Uci->pending_nb++;
  Uci->searching = true;
}

void send_position() {
  int first = 0;
  board_t board[1];
  if (game_pos(Game) > POSITION_MOVES_MAX) {
    // Only the moves since the last capture or pawn move matter for repetitions.
    first = game_pos(Game) - Game->board.ply_nb;
    if (first < game_pos(Game) - POSITION_MOVES_MAX) first = game_pos(Game) - POSITION_MOVES_MAX;
    if (first < 0) first = 0;
    game_get_board(Game, board, first);
  } else {
    board_copy(board, &Game->start_board);
  }

  char fen[FEN_SIZE + 16];
  if (!board_to_fen(board, fen, sizeof fen)) my_fatal("search_update(): board_to_fen() failed\n");
  engine_send_queue(Engine, "position");
  if (my_string_equal(fen, StartFen)) {
    engine_send_queue(Engine, " startpos");
  } else {
    engine_send_queue(Engine, " fen %s", fen);
  }

  bool ponder = State->state == PONDER;
  if (game_pos(Game) > first || ponder) engine_send_queue(Engine, " moves");
  char text[16];
  for (int i = first; i < game_pos(Game); i++) {
    int move = game_move(Game, i);
    if (!move_to_can(move, board, text, sizeof text)) {
      my_fatal("search_update(): move_to_can() failed\n");
    }
    engine_send_queue(Engine, " %s", text);
    move_do(board, move);
  }
  if (ponder) {
    if (!move_to_can(State->exp_move, board, text, sizeof text)) {
      my_fatal("search_update(): move_to_can() failed\n");
    }
    engine_send_queue(Engine, " %s", text);
  }
  engine_send(Engine, "%s", "");
}

// Times sent to the engine stay inside what its integer milliseconds can hold.
static double go_ms(double seconds) {
  if (seconds < 0.0) return 0.0;
  return seconds > GO_SECONDS_MAX ? GO_SECONDS_MAX * 1000.0 : seconds * 1000.0;
}

// The time asked of the engine for a fixed time per move: the limit less its safety margin,
// and never less than half the limit.
static double movetime(double limit) {
  double margin = limit * MOVETIME_MARGIN_SHARE;
  if (margin < MOVETIME_MARGIN_MIN) margin = MOVETIME_MARGIN_MIN;
  if (margin > limit / 2.0) margin = limit / 2.0;
  return limit - margin;
}

static void send_go() {
  if (State->state == ANALYSE) {
    engine_send(Engine, "go infinite");
    return;
  }
  engine_send_queue(Engine, "go");
  if (XB->time_limit) {
    engine_send_queue(Engine, " movetime %.0f", go_ms(movetime(XB->time_max)));
  } else {
    bool white = colour_is_white(Uci->board.turn);
    double wtime = white ? XB->my_time : XB->opp_time;
    double btime = white ? XB->opp_time : XB->my_time;
    engine_send_queue(Engine, " wtime %.0f btime %.0f", go_ms(wtime), go_ms(btime));
    if (XB->inc != 0.0) {
      engine_send_queue(Engine, " winc %.0f binc %.0f", go_ms(XB->inc), go_ms(XB->inc));
    }
    if (XB->mps != 0) {
      engine_send_queue(Engine, " movestogo %d", XB->mps - Uci->board.move_nb % XB->mps);
    }
  }
  if (XB->depth_limit) engine_send_queue(Engine, " depth %d", XB->depth_max);
  if (State->state == PONDER) engine_send_queue(Engine, " ponder");
  engine_send(Engine, "%s", "");
}

}  // namespace adapter
