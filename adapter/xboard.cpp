// The front end's xboard commands: the command table, one handler per command, and the
// answers that are not moves (features, the analysis status line).
#include "adapter/xboard.h"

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
#include "adapter/hint.h"
#include "adapter/learn.h"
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
#include "adapter/xboard_book.h"
#include "adapter/xboard_option.h"

namespace adapter {

constexpr int XBOARD_LINE_SIZE = 4096;

static void cmd_setboard(char*);
static void cmd_move(const char* text, bool usermove);
static void user_move(int move);
static void set_level(int mps, double base, double inc);
static bool match_result(char* string);
static void send_features();
static void send_stat();
static double read_seconds(const char* string);

// ---------------------------------------------------------------------------------------
// Front-end lines.

// Who the engine plays after a command that picks its colours; a new game's "new_hack"
// keeps it from moving until told to.
static void engine_plays(bool white, bool black, bool new_hack) {
  State->computer[White] = white;
  State->computer[Black] = black;
  XB->new_hack = new_hack;
  XB->result = false;
  mess();
}

// After "undo" and "remove": moves have been taken back.
static void moves_taken_back() {
  XB->new_hack = false;
  XB->result = false;
  board_update();
  mess();
}

static void cmd_ignore(char*) {}

// Commands of the protocol this adapter does not support.
static void cmd_unknown(char* line) {
  xboard_send(XBoard, "Error (unknown command): %s", line);
}

static void cmd_analyze(char*) {
  XB->analyse = true;
  engine_plays(false, false, false);
}

// The listing, as interfaces read a "bk" answer: lines that begin with a blank, then an
// empty line. With the book off, or no book move for the position, one line says so.

static void cmd_black(char*) {
  if (colour_is_black(game_turn(Game))) engine_plays(true, false, true);
}

static void cmd_computer(char*) {
  XB->computer = true;
}

// Accepted with "offer draw"; declined by saying nothing.
static void cmd_draw(char*) {
  if (draw_is_acceptable()) xboard_send(XBoard, "offer draw");
}

static void cmd_easy(char*) {
  XB->ponder = false;
  mess();
}

static void cmd_exit(char*) {
  State->computer[White] = State->computer[Black] = false;
  XB->analyse = false;
  mess();
}

static void cmd_force(char*) {
  State->computer[White] = State->computer[Black] = false;
  mess();
}

static void cmd_go(char*) {
  const int turn = game_turn(Game);
  engine_plays(colour_is_white(turn), colour_is_black(turn), false);
}

static void cmd_hard(char*) {
  XB->ponder = true;
  mess();
}

static void cmd_hint(char*) {
  send_hint();
}

// "level MPS MIN:SEC INC"; minutes and seconds may have fractions, as the front end's
// "level 40 2.5 0" or "level 0 0:7.5 0" has.
static void cmd_level_min_sec(char*) {
  set_level(my_atoi(Star[0]), 60.0 * read_seconds(Star[1]) + read_seconds(Star[2]),
            read_seconds(Star[3]));
}

// "level MPS MIN INC"
static void cmd_level(char*) {
  set_level(my_atoi(Star[0]), 60.0 * read_seconds(Star[1]), read_seconds(Star[2]));
}

static void cmd_name(char*) {
  my_string_set(&XB->name, Star[0]);
}

static void cmd_new(char*) {
  my_log("VANTOR NEW GAME\n");
  draw_reset();
  option_set("Chess960", "false");
  game_clear(Game);
  State->computer[White] = false;
  State->computer[Black] = !XB->analyse;
  XB->new_hack = true;
  XB->result = false;
  XB->depth_limit = false;
  XB->computer = false;
  my_string_set(&XB->name, XB_NAME_NONE);
  board_update();
  mess();
  uci_send_ucinewgame(Uci);
}

static void cmd_nopost(char*) {
  XB->post = false;
}

static void cmd_otim(char*) {
  XB->opp_time = my_atoi(Star[0]) / 100.0;
  if (XB->opp_time < 0.0) XB->opp_time = 0.0;
}

static void cmd_ping(char*) {
  xboard_send(XBoard, "pong %s", Star[0]);
}

static void cmd_playother(char*) {
  const int turn = game_turn(Game);
  engine_plays(colour_is_black(turn), colour_is_white(turn), false);
}

static void cmd_post(char*) {
  XB->post = true;
}

static void cmd_protover(char*) {
  XB->proto_ver = my_atoi(Star[0]);
  XB->gui = true;
  send_features();
}

static void cmd_quit(char*) {
  my_log("VANTOR *** \"quit\" from XBoard ***\n");
  quit();
}

// With a single move played, that move is taken back, as the front end does.
static void cmd_remove(char*) {
  if (game_pos(Game) < 1) return;
  game_goto(Game, game_pos(Game) >= 2 ? game_pos(Game) - 2 : 0);
  moves_taken_back();
}

static void cmd_result(char*) {
  my_log("VANTOR GAME END\n");
  XB->result = true;
  mess();
  learn_result(Star[0]);
}

static void cmd_sd(char*) {
  XB->depth_limit = true;
  XB->depth_max = my_atoi(Star[0]);
}

static void cmd_st(char*) {
  XB->time_limit = true;
  XB->time_max = read_seconds(Star[0]);        // "st 1.5" is a second and a half
  if (XB->time_max < 0.0) XB->time_max = 0.0;  // a negative time would mean no limit at all
}

static void cmd_time(char*) {
  XB->my_time = my_atoi(Star[0]) / 100.0;
  if (XB->my_time < 0.0) XB->my_time = 0.0;
}

static void cmd_undo(char*) {
  if (game_pos(Game) < 1) return;
  game_goto(Game, game_pos(Game) - 1);
  moves_taken_back();
}

static void cmd_usermove(char*) {
  cmd_move(Star[0], true);
}

// Chess960 only with an engine that declares it.
static void cmd_variant(char*) {
  bool fischer = my_string_equal(Star[0], "fischerandom") && uci_plays_chess960(Uci);
  option_set("Chess960", fischer ? "true" : "false");
}

static void cmd_white(char*) {
  if (colour_is_white(game_turn(Game))) engine_plays(false, true, true);
}

static void cmd_xboard(char*) {
  XB->gui = true;
}

// ".": the analysis status line.
static void cmd_stat(char*) {
  if (State->state == ANALYSE) send_stat();
}

// "?": a plain "stop" that keeps the search current: its bestmove is the move to play.
static void cmd_move_now(char*) {
  if (State->state == THINK && Uci->searching) {
    my_log("VANTOR STOP SEARCH\n");
    engine_send(Engine, "stop");
  }
}

static void cmd_memory_show(char*) {
  xboard_send(XBoard, "Current HashSize is %d MB", HashSize);
}

static void cmd_memory(char*) {
  char* end;
  long n = strtol(Star[0], &end, 10);
  if (end != Star[0] && (*end == '\0' || *end == ' ')) {
    // The engine keeps its table inside the declared range; so does what we report.
    HashSize = uci_hash_size(Uci, n);
    uci_send_option(Uci, "Hash", "%d", HashSize);
  }
}

static void cmd_hashon(char*) {
  engine_send(Engine, "hashon");
}

static void cmd_hashoff(char*) {
  engine_send(Engine, "hashoff");
}

static void cmd_nullon(char*) {
  uci_send_option(Uci, "NullMove Pruning", "%s", "Always");
}

static void cmd_nulloff(char*) {
  uci_send_option(Uci, "NullMove Pruning", "%s", "Never");
}

// An engine option set in the interface's settings dialog.
static void cmd_option(char*) {
  if (!xboard_option_set(Uci, Star[0])) {
    xboard_send(XBoard, "Error (unknown option): %s", Star[0]);
  }
}

static void cmd_strength_show(char*) {
  char text[64];
  strength_describe(Uci, text, sizeof text);
  xboard_send(XBoard, "Strength: %s", text);
}

static void cmd_strength(char*) {
  if (!strength_set(Uci, Star[0])) {
    xboard_send(XBoard, "Error (bad strength): strength %s", Star[0]);
    return;
  }
  option_set("Strength", Star[0]);
}

// "search classic", "search modern": the engine's choice of search.
static void cmd_search(char* line) {
  if (my_string_case_equal(Star[0], "classic")) {
    uci_send_option(Uci, "Search", "%s", "Classic");
  } else if (my_string_case_equal(Star[0], "modern")) {
    uci_send_option(Uci, "Search", "%s", "Modern");
  } else {
    cmd_unknown(line);
  }
}

// The front end's commands, tried in this order: the first that matches the whole line
// handles it (see `match`: a '*' captures a word or more into Star). A line that matches none
// is read as a move. "result" has a test of its own, `match_result`, since its comment in
// braces is optional.
struct xboard_command_t {
  const char* pattern;  // nullptr: `match_result`
  void (*handle)(char* line);
};

static const xboard_command_t XboardCommands[] = {
    {"accepted *", cmd_ignore},
    {"analyze", cmd_analyze},
    {"bk", cmd_bk},
    {"black", cmd_black},
    {"computer", cmd_computer},
    {"draw", cmd_draw},
    {"easy", cmd_easy},
    {"edit", cmd_unknown},
    {"exit", cmd_exit},
    {"force", cmd_force},
    {"go", cmd_go},
    {"hard", cmd_hard},
    {"hint", cmd_hint},
    {"ics *", cmd_ignore},
    {"level * *:* *", cmd_level_min_sec},
    {"level * * *", cmd_level},
    {"name *", cmd_name},
    {"new", cmd_new},
    {"nopost", cmd_nopost},
    {"otim *", cmd_otim},
    {"pause", cmd_unknown},
    {"ping *", cmd_ping},
    {"playother", cmd_playother},
    {"post", cmd_post},
    {"protover *", cmd_protover},
    {"quit", cmd_quit},
    {"random", cmd_ignore},
    {"rating * *", cmd_ignore},
    {"remove", cmd_remove},
    {"rejected *", cmd_ignore},
    {"reset", cmd_unknown},
    {nullptr, cmd_result},  // "result RESULT [{COMMENT}]"
    {"resume", cmd_unknown},
    {"sd *", cmd_sd},
    {"setboard *", cmd_setboard},
    {"st *", cmd_st},
    {"time *", cmd_time},
    {"undo", cmd_undo},
    {"usermove *", cmd_usermove},
    {"variant *", cmd_variant},
    {"white", cmd_white},
    {"xboard", cmd_xboard},
    {".", cmd_stat},
    {"?", cmd_move_now},
    {"book *", cmd_book},
    {"hashon", cmd_hashon},
    {"hashoff", cmd_hashoff},
    {"memory", cmd_memory_show},
    {"memory *", cmd_memory},
    {"nullon", cmd_nullon},
    {"nulloff", cmd_nulloff},
    {"option *", cmd_option},
    {"strength", cmd_strength_show},
    {"strength *", cmd_strength},
    {"search *", cmd_search},
};

void xboard_step() {
  char string[XBOARD_LINE_SIZE];
  if (!io_get_line(XBoard, string, sizeof string)) {
    my_log("VANTOR *** EOF from XBoard ***\n");
    quit();
    return;
  }
  for (const xboard_command_t& command : XboardCommands) {
    bool matched =
        command.pattern != nullptr ? match(string, command.pattern) : match_result(string);
    if (matched) {
      command.handle(string);
      return;
    }
  }
  cmd_move(string, false);
}

// The result with its comment in braces, or a bare result word without any comment.
static bool match_result(char* string) {
  if (match(string, "result * {*}") || match(string, "result * {* }") ||
      match(string, "result * { *}") || match(string, "result * { * }")) {
    return true;
  }
  char copy[XBOARD_LINE_SIZE];
  snprintf(copy, sizeof copy, "%s", string);
  if (!match(copy, "result *") || strchr(Star[0], ' ') != nullptr) return false;
  return match(string, "result *");
}

static void set_level(int mps, double base, double inc) {
  XB->mps = mps < 0 ? 0 : mps;
  XB->base = base;
  XB->inc = inc;
  XB->time_limit = false;  // "level" and "st" are alternatives
  // A new time control starts both clocks at its base time. An interface then keeps them
  // with "time" and "otim"; at the console nobody else would, and the engine would go on
  // thinking on the default clock.
  XB->my_time = XB->opp_time = base < 0 ? 0 : base;
}

static void cmd_move(const char* text, bool usermove) {
  int move = move_from_san(text, &Game->board);
  if (move == MoveNone && !usermove) {
    xboard_send(XBoard, "Error (unknown command): %s", text);
  } else if (move == MoveNone || !move_is_legal(move, &Game->board)) {
    xboard_send(XBoard, "Illegal move: %s", text);
  } else if (game_is_full()) {
    xboard_send(XBoard, "Illegal move (game too long): %s", text);
  } else {
    XB->new_hack = false;
    XB->result = false;
    user_move(move);
  }
}

// A move from the front end. In THINK it is the engine's side that moved, not the engine:
// that search is void and the state is chosen afresh.
static void user_move(int move) {
  if (State->state == THINK) {
    my_log("VANTOR user move while thinking\n");
    move_step(move);
    mess();
    return;
  }
  move_step(move);
  no_mess(move);
}

// "setboard FEN"
static void cmd_setboard(char*) {
  const char* fen = Star[0];
  my_log("VANTOR FEN %s\n", fen);
  board_t board[1];
  char error[FORMAT_BUFFER_SIZE];
  if (!board_try_fen(board, fen, error, sizeof error)) {
    my_string_first_line(error);
    my_log("VANTOR %s\n", error);
    if (XB->gui) {
      xboard_send(XBoard, "tellusererror Illegal position");
    } else {
      xboard_send(XBoard, "Error (illegal position): %s", fen);
    }
    return;
  }
  // Without Chess960 board_try_fen has kept only the rights of the standard king and rook
  // squares, as in the engine.
  char clean[FEN_SIZE + 16];
  if (!board_to_fen(board, clean, sizeof clean)) my_fatal("xboard_step(): bad FEN \"%s\"\n", fen);
  game_init(Game, clean);
  draw_reset();
  State->computer[White] = State->computer[Black] = false;
  XB->new_hack = true;
  XB->result = false;
  board_update();
  mess();
}

static void send_features() {
  xboard_send(XBoard, "feature done=0");
  xboard_send(XBoard, "feature analyze=1");
  xboard_send(XBoard, "feature colors=0");
  xboard_send(XBoard, "feature draw=1");
  xboard_send(XBoard, "feature ics=1");
  xboard_send(XBoard, "feature myname=\"%s\"", option_get_string("EngineName"));
  xboard_send(XBoard, "feature name=1");
  xboard_send(XBoard, "feature pause=0");
  xboard_send(XBoard, "feature ping=1");
  xboard_send(XBoard, "feature playother=1");
  xboard_send(XBoard, "feature reuse=1");
  xboard_send(XBoard, "feature san=0");
  xboard_send(XBoard, "feature setboard=1");
  xboard_send(XBoard, "feature sigint=0");
  xboard_send(XBoard, "feature sigterm=0");
  xboard_send(XBoard, "feature time=1");
  xboard_send(XBoard, "feature usermove=1");
  if (uci_plays_chess960(Uci)) {
    xboard_send(XBoard, "feature variants=\"normal,fischerandom\"");
  } else {
    xboard_send(XBoard, "feature variants=\"normal\"");
  }
  xboard_option_features(XBoard, Uci);
  if (Uci->ready) xboard_send(XBoard, "feature done=1");
}

static void send_stat() {
  char san[256];
  if (Uci->root_move != MoveNone && move_is_legal(Uci->root_move, &Uci->board) &&
      move_to_san(Uci->root_move, &Uci->board, san, sizeof san)) {
    xboard_send(XBoard, "stat01: %.0f %lld %d %d %d %s", Uci->time * 100.0,
                static_cast<long long>(Uci->node_nb), Uci->depth,
                Uci->root_move_nb - Uci->root_move_pos - 1, Uci->root_move_nb, san);
  } else {
    xboard_send(XBoard, "stat01: %.0f %lld %d %d %d", Uci->time * 100.0,
                static_cast<long long>(Uci->node_nb), Uci->depth, 0, 0);
  }
}

// A leading decimal number of seconds such as "0.1" (0 when none); what is not a finite
// number, or lies beyond what the clocks can use, is held inside their range.
static double read_seconds(const char* string) {
  double x = strtod(string, nullptr);
  if (!(x >= -GO_SECONDS_MAX)) return x < 0.0 ? -GO_SECONDS_MAX : 0.0;  // -inf or NaN
  return x > GO_SECONDS_MAX ? GO_SECONDS_MAX : x;
}

}  // namespace adapter
