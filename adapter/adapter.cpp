// The adapter proper: xboard protocol state and command handling, the search state machine
// that drives the engine, move delivery, and the main loop over both channels.
#include "adapter/adapter.h"

#include <sched.h>
#include <sys/select.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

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

bool Init = false;
io_t XBoard[1];
xb_t XB[1];
state_t State[1];
game_t Game[1];

static bool Quit = false;
// A draw offer is accepted when no side can mate, and when the engine's scores of its last
// DRAW_SCORE_SEARCHES moves, from its own side, were all at or below DRAW_ACCEPT_SCORE
// (centipawns): a level game, within a quarter of a pawn, or one it stands worse in.
constexpr int DRAW_ACCEPT_SCORE = 25;
constexpr int DRAW_SCORE_SEARCHES = 2;
static int DrawScores[DRAW_SCORE_SEARCHES];
static int DrawScoreNb = 0;
// The reply the engine predicted to its last move, and the position it is a reply in.
static uint64_t PredictedKey = 0;
static int PredictedMove = MoveNone;
// The move the last hint search found, and the position it is for: asked again there, the
// hint is given at once.
static uint64_t HintKey = 0;
static int HintMove = MoveNone;

constexpr int XBOARD_LINE_SIZE = 4096;
// Beyond this many moves the position command starts from the last irreversible move, so
// that it stays inside the channel's output buffer.
constexpr int POSITION_MOVES_MAX = 2000;
constexpr double GO_SECONDS_MAX = 1000000.0;
// A fixed time per move must never be exceeded: the engine is asked for less, so that its
// last node, its answer and the way through the channels still fit in the limit.
constexpr double MOVETIME_MARGIN_SHARE = 0.03;
constexpr double MOVETIME_MARGIN_MIN = 0.020;  // seconds
constexpr int HINT_SEARCH_MS = 300;            // the short search that finds a hint

static const char Empty[] = "<empty>";

static void handle_events(int event);
static void log_position(bool always);
static void stop_search();
static void user_move(int move);
static bool game_is_full();
static bool chess960();
static void send_position();
static void send_go();
static void send_features();
static void send_stat();
static void send_book_list();
static void send_hint();
static void send_book_message(const char* text);
static bool draw_is_acceptable();
static void remember_score();
static void remember_prediction(int move);
static void cmd_book(char*);
static void cmd_setboard(char*);
static void cmd_move(const char* text, bool usermove);
static void set_level(int mps, double base, double inc);
static bool match_result(char* string);
static void learn_result(const char* result);
static double read_seconds(const char* string);
static void trim_newline(char* string);

// ---------------------------------------------------------------------------------------
// Channel towards the front end and the main loop.

void xboard_send(io_t* xboard, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  io_vsend(xboard, false, format, ap);
  va_end(ap);
}

void adapter_init(const channels_t* channels) {
  Quit = false;
  PredictedKey = 0;
  PredictedMove = MoveNone;
  HintKey = 0;
  HintMove = MoveNone;
  DrawScoreNb = 0;
  book_message_hook(send_book_message);
  game_clear(Game);

  State->state = WAIT;
  State->computer[0] = false;
  State->computer[White] = false;
  State->computer[Black] = true;
  State->exp_move = MoveNone;
  State->resign_nb = 0;
  my_timer_reset(&State->timer);

  io_open_xboard(XBoard, channels);

  XB->analyse = false;
  XB->computer = false;
  XB->name = nullptr;
  my_string_set(&XB->name, Empty);
  XB->new_hack = true;
  XB->ponder = true;
  XB->post = false;
  XB->proto_ver = 1;
  XB->result = false;
  XB->mps = 0;
  XB->base = 300.0;
  XB->inc = 0.0;
  XB->time_limit = false;
  XB->time_max = 5.0;
  XB->depth_limit = false;
  XB->depth_max = 127;
  XB->my_time = 300.0;
  XB->opp_time = 300.0;
  XB->gui = false;
}

bool adapter_has_quit() {
  return Quit;
}

bool adapter_step(bool block) {
  for (;;) {
    while (!Quit && io_line_ready(XBoard)) {
      xboard_step();
      log_position(true);
    }
    if (Quit) return false;
    while (!Quit && io_line_ready(Engine->io)) {
      engine_step();
      log_position(false);
    }
    if (Quit) return false;
    uci_release_options(Uci);

    fd_set set;
    FD_ZERO(&set);
    int max_fd = -1;
    if (!XBoard->in_eof) {
      FD_SET(XBoard->in_fd, &set);
      max_fd = XBoard->in_fd;
    }
    FD_SET(Engine->io->in_fd, &set);
    if (Engine->io->in_fd > max_fd) max_fd = Engine->io->in_fd;

    struct timeval zero = {0, 0};
    int n = select(max_fd + 1, &set, nullptr, nullptr, block ? nullptr : &zero);
    if (n < 0) {
      if (errno == EINTR) continue;
      my_fatal("adapter_step(): select(): %s\n", strerror(errno));
    }
    if (n == 0) return true;
    if (!XBoard->in_eof && FD_ISSET(XBoard->in_fd, &set)) io_get_update(XBoard);
    if (FD_ISSET(Engine->io->in_fd, &set)) io_get_update(Engine->io);
    if (block) return true;
  }
}

// The game's position goes to the log after every front-end command and every change, so
// that it can be compared with the front end's.
static void log_position(bool always) {
  static char last[FEN_SIZE + 16];
  if (!my_log_is_open()) return;
  char fen[FEN_SIZE + 16];
  if (!board_to_fen(&Game->board, fen, sizeof fen) || (!always && strcmp(fen, last) == 0)) return;
  strcpy(last, fen);
  my_log("VANTOR POSITION %s\n", fen);
}

void adapter_loop(const channels_t* channels) {
  adapter_init(channels);
  while (adapter_step(true)) sched_yield();
}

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
static void cmd_bk(char*) {
  if (option_get_bool("Book") && !chess960()) {
    send_book_list();
  } else {
    xboard_send(XBoard, "%s", " Book is off.");
    xboard_send(XBoard, "%s", "");
  }
}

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
  DrawScoreNb = 0;
  option_set("Chess960", "false");
  game_clear(Game);
  State->computer[White] = false;
  State->computer[Black] = !XB->analyse;
  XB->new_hack = true;
  XB->result = false;
  XB->depth_limit = false;
  XB->computer = false;
  my_string_set(&XB->name, Empty);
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
    trim_newline(error);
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
  DrawScoreNb = 0;
  State->computer[White] = State->computer[Black] = false;
  XB->new_hack = true;
  XB->result = false;
  board_update();
  mess();
}

// "book add FILE": the book is built from the PGN file (progress on standard output).
static void book_add(const char* file_name) {
  // The book file is rebuilt in place: close it first and reopen the new one.
  bool reopen = book_is_open();
  if (reopen) book_close();
  book_make_info_t info;
  bool built = book_make(file_name, BookMakeFile, nullptr, &info);
  fflush(stdout);
  // The progress went to standard output; the channel gets the failure as an answer.
  if (!built) {
    trim_newline(info.error);
    xboard_send(XBoard, "Error (book add failed): %s", info.error);
  }
  if (reopen || option_get_bool("Book")) {
    book_clear();
    if (option_get_bool("Book")) open_book(false);
  }
}

// "book WORD [FILE]"
static void cmd_book(char*) {
  char* argument = Star[0];
  char word[256];
  int len = 0;
  while (argument[len] != '\0' && argument[len] != ' ') len++;
  snprintf(word, sizeof word, "%.*s", len, argument);
  const char* rest = argument + len;
  while (*rest == ' ') rest++;

  if (my_string_equal(word, "add")) {
    if (*rest != '\0') book_add(rest);
  } else if (my_string_equal(word, "on")) {
    option_set("Book", "true");
    // A book that cannot be opened leaves the book off, the engine's own book included.
    if (open_book(false)) uci_send_option(Uci, "OwnBook", "%s", "true");
  } else if (my_string_equal(word, "off")) {
    option_set("Book", "false");
    uci_send_option(Uci, "OwnBook", "%s", "false");
  } else if (my_string_equal(word, "best")) {
    option_set("BookRandom", "false");
    option_set("BookWorst", "false");
  } else if (my_string_equal(word, "worst")) {
    option_set("BookWorst", "true");
  } else if (my_string_equal(word, "random")) {
    option_set("BookRandom", "true");
    option_set("BookWorst", "false");
  }
}

// Opens the book named by BookFile; a book that cannot be opened switches the book off with
// a message instead of ending the program, and a read-only one switches learning off.
bool open_book(bool at_start) {
  if (book_is_open()) book_close();
  book_clear();
  const char* name = option_get_string("BookFile");
  bool learn = option_get_bool("BookLearn");
  char error[1024];
  char message[1200];
  message[0] = '\0';
  bool ok = book_try_open(name, learn ? BOOK_READ_WRITE : BOOK_READ, error, sizeof error);
  if (!ok && learn) {
    char error_2[1024];
    if (book_try_open(name, BOOK_READ, error_2, sizeof error_2)) {
      ok = true;
      option_set("BookLearn", "false");
      trim_newline(error);
      snprintf(message, sizeof message, "Error (book is read only, learning off): %s", error);
    }
  }
  if (!ok) {
    option_set("Book", "false");
    trim_newline(error);
    snprintf(message, sizeof message, "Error (cannot open book): %s", error);
  }
  if (message[0] != '\0') {
    my_log("VANTOR %s\n", message);
    if (at_start) {
      fprintf(stderr, "%s\n", message);
    } else {
      xboard_send(XBoard, "%s", message);
    }
  }
  return ok;
}

static void send_book_message(const char* text) {
  xboard_send(XBoard, "%s", text);
}

static void send_book_list() {
  char list[FORMAT_BUFFER_SIZE * 4];
  if (!book_list(&Game->board, list, sizeof list)) return;
  if (list[0] == '\0') snprintf(list, sizeof list, "%s", " No book move for this position.");
  // One channel line per listing line, so that the front end prints them whole.
  char* line = list;
  while (*line != '\0') {
    char* end = strchr(line, '\n');
    if (end != nullptr) *end = '\0';
    xboard_send(XBoard, "%s", line);
    if (end == nullptr) break;
    line = end + 1;
  }
  xboard_send(XBoard, "%s", "");
}

// The move the engine expects in the current position: the predicted move of a running
// ponder, the reply predicted when it made the move that led here, or the first move of a
// search of this very position (analysis). MoveNone when it has none.
static int expected_move() {
  const board_t* board = &Game->board;
  if (State->state == PONDER) return State->exp_move;
  if (board->key == PredictedKey && PredictedMove != MoveNone) return PredictedMove;
  if (State->state != THINK && Uci->board.key == board->key) return Uci->best_pv[0];
  return MoveNone;
}

// Whether the front end has asked to quit: its channel has ended, or a "quit" line is among
// those read but not yet handled. Waits for the engine give way to it.
static bool quit_is_queued() {
  if (XBoard->in_eof) return true;
  const char* line = XBoard->in_buffer;
  const char* end = XBoard->in_buffer + XBoard->in_size;
  while (line < end) {
    const char* eol = (const char*)memchr(line, '\n', end - line);
    if (eol == nullptr) break;
    const char* p = line;
    if (eol - p >= 4 && memcmp(p, "quit", 4) == 0) {
      for (p += 4; p < eol && (*p == ' ' || *p == '\r');) p++;
      if (p == eol) return true;
    }
    line = eol + 1;
  }
  return false;
}

// Waits until the engine has a whole line for us, taking in what the front end sends
// meanwhile; false, at once, when the front end asks to quit.
static bool wait_engine_line() {
  for (;;) {
    if (quit_is_queued()) return false;
    if (io_line_ready(Engine->io)) return true;
    fd_set set;
    FD_ZERO(&set);
    FD_SET(Engine->io->in_fd, &set);
    int max_fd = Engine->io->in_fd;
    bool read_xboard = XBoard->in_size < IO_BUFFER_SIZE;  // a full buffer waits its turn
    if (read_xboard) {
      FD_SET(XBoard->in_fd, &set);
      if (XBoard->in_fd > max_fd) max_fd = XBoard->in_fd;
    }
    if (select(max_fd + 1, &set, nullptr, nullptr, nullptr) < 0) {
      if (errno == EINTR) continue;
      my_fatal("adapter_step(): select(): %s\n", strerror(errno));
    }
    if (read_xboard && FD_ISSET(XBoard->in_fd, &set)) io_get_update(XBoard);
    if (FD_ISSET(Engine->io->in_fd, &set)) io_get_update(Engine->io);
  }
}

// A short search of the current position for a hint, only while the engine is idle with no
// answer outstanding; the client's record of the last search is kept as it was. A quit from
// the front end cuts it short: no hint then.
static int hint_search() {
  // An engine still starting up, or still carrying out an option, owes its readyok: take it
  // first, then search.
  while (Uci->ready_nb != 0) {
    if (!wait_engine_line()) return MoveNone;
    engine_step();
  }
  if (State->state != WAIT || Uci->searching || Uci->pending_nb != 0 || Uci->ready_nb != 0 ||
      game_status(Game) != PLAYING || quit_is_queued()) {
    return MoveNone;
  }
  uci_flush_options(Uci);
  static uci_t saved[1];
  *saved = *Uci;
  board_copy(&Uci->board, &Game->board);
  send_position();
  engine_send(Engine, "go movetime %d", HINT_SEARCH_MS);
  uci_clear(Uci);
  Uci->pending_nb++;
  Uci->searching = true;
  char line[UCI_STRING_SIZE];
  while (Uci->searching) {
    if (!wait_engine_line()) {
      engine_send(Engine, "stop");
      *Uci = *saved;
      Uci->pending_nb++;  // its bestmove is then an old search's answer
      return MoveNone;
    }
    engine_get(Engine, line, sizeof line);
    uci_parse(Uci, line);
  }
  int move = Uci->best_move;
  *Uci = *saved;
  return move;
}

// The book's hint first; else the move the engine expects, or one from a short search,
// which a hint asked again in the same position repeats.
static void send_hint() {
  const board_t* board = &Game->board;
  int move = MoveNone;
  if (option_get_bool("Book") && !chess960()) move = book_move(board, false);
  if (move == MoveNone || !move_is_legal(move, board)) move = expected_move();
  if ((move == MoveNone || !move_is_legal(move, board)) && board->key == HintKey) {
    move = HintMove;
  }
  if (move == MoveNone || !move_is_legal(move, board)) {
    move = hint_search();
    if (move != MoveNone) {
      HintKey = board->key;
      HintMove = move;
    }
  }
  char san[256];
  if (move != MoveNone && move_is_legal(move, board) && move_to_san(move, board, san, sizeof san)) {
    xboard_send(XBoard, "Hint: %s", san);
  }
}

// The last scores of the engine's own searches, the newest first.
static void remember_score() {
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

static bool draw_is_acceptable() {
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
    xboard_send(XBoard, "stat01: %.0f %lld %d %d %d %s", Uci->time * 100.0, (long long)Uci->node_nb,
                Uci->depth, Uci->root_move_nb - Uci->root_move_pos - 1, Uci->root_move_nb, san);
  } else {
    xboard_send(XBoard, "stat01: %.0f %lld %d %d %d", Uci->time * 100.0, (long long)Uci->node_nb,
                Uci->depth, 0, 0);
  }
}

// No learning from Chess960 games: the book is not played in them.
static void learn_result(const char* result) {
  if (!option_get_bool("Book") || !option_get_bool("BookLearn") || chess960()) return;
  if (my_string_equal(result, "1-0")) {
    learn(+1);
  } else if (my_string_equal(result, "0-1")) {
    learn(-1);
  } else if (my_string_equal(result, "1/2-1/2")) {
    learn(0);
  }
}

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
  remember_score();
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

static bool game_is_full() {
  return game_pos(Game) >= GAME_SIZE - 1;
}

static bool chess960() {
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

bool ponder_move_is_ok(int move) {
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
  Uci->best_pv[0] = (uint16_t)move;
  Uci->best_pv[1] = (uint16_t)Uci->ponder_move;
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

static void send_position() {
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
                (long long)Uci->node_nb, pv);
  } else if (State->state == PONDER && option_get_bool("ShowPonder") && exp_san != nullptr) {
    xboard_send(XBoard, "%d %+d %.0f %lld (%s) %s", Uci->best_depth, Uci->best_score,
                Uci->time * 100.0, (long long)Uci->node_nb, exp_san, pv);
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
                command, Uci->best_depth, Uci->time, (long long)Uci->node_nb, Uci->speed,
                Uci->best_score / 100.0, exp_san, pv);
  } else {
    xboard_send(XBoard, "%s depth=%d time=%.2f node=%lld speed=%.0f score=%+.2f pv=\"%s\"", command,
                Uci->best_depth, Uci->time, (long long)Uci->node_nb, Uci->speed,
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

// Learns the engine's own moves of the game: those played while its colour was to move,
// replayed from the start position (which may have had Black to move).
void learn(int result) {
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

// ---------------------------------------------------------------------------------------
// The end.

void quit() {
  my_log("VANTOR *** QUIT ***\n");
  if (Init && !Quit) {
    if (Uci->searching) {
      my_log("VANTOR STOP SEARCH\n");
      if (option_get_bool("SyncStop")) {
        uci_send_stop_sync(Uci);
      } else {
        uci_send_stop(Uci);
      }
    }
    engine_send(Engine, "quit");
  }
  Quit = true;
}

// The fatal path: tell the engine to end without waiting for it; the caller then ends the
// process.
void quit_fatal() {
  my_log("VANTOR *** QUIT ***\n");
  if (Init && !Quit) {
    Quit = true;
    if (Uci->searching) engine_send(Engine, "stop");
    engine_send(Engine, "quit");
  }
  Quit = true;
  // The process ends next: what is queued (the last move line among it) goes out now.
  io_write_now(XBoard);
  io_write_now(Engine->io);
}

// A leading decimal number of seconds such as "0.1" (0 when none); what is not a finite
// number, or lies beyond what the clocks can use, is held inside their range.
static double read_seconds(const char* string) {
  double x = strtod(string, nullptr);
  if (!(x >= -GO_SECONDS_MAX)) return x < 0.0 ? -GO_SECONDS_MAX : 0.0;  // -inf or NaN
  return x > GO_SECONDS_MAX ? GO_SECONDS_MAX : x;
}

static void trim_newline(char* string) {
  size_t len = strlen(string);
  while (len > 0 && (string[len - 1] == '\n' || string[len - 1] == '\r')) string[--len] = '\0';
  // Keep only the first line of a multi-line error text.
  char* nl = strchr(string, '\n');
  if (nl != nullptr) *nl = '\0';
}

}  // namespace adapter
