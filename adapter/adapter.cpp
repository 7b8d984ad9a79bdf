// The adapter proper: xboard protocol state and command handling, the search state machine
// that drives the engine, move delivery, and the main loop over both channels.
#include "adapter/adapter.h"

#include <sched.h>
#include <sys/select.h>

#include <cerrno>
#include <climits>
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
#include "adapter/uci.h"

namespace adapter {

bool Init = false;
io_t XBoard[1];
xb_t XB[1];
state_t State[1];
game_t Game[1];

static bool Quit = false;
// A draw offer is accepted when the engine's scores of its last DRAW_SCORE_SEARCHES moves,
// from its own side, were all at or below DRAW_ACCEPT_SCORE (centipawns).
constexpr int DRAW_ACCEPT_SCORE = -50;
constexpr int DRAW_SCORE_SEARCHES = 2;
static int DrawScores[DRAW_SCORE_SEARCHES];
static int DrawScoreNb = 0;
// The reply the engine predicted to its last move, and the position it is a reply in.
static uint64_t PredictedKey = 0;
static int PredictedMove = MoveNone;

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
static void cmd_book(char* argument);
static void cmd_setboard(const char* fen);
static void cmd_move(const char* text, bool usermove);
static void set_level(int mps, double base, double inc);
static bool match_result(char* string);
static void learn_result(const char* result);
static int read_int(const char* string);
static double read_seconds(const char* string);
static void trim_newline(char* string);

// ---------------------------------------------------------------------------------------
// Channel towards the front end and the main loop.

void xboard_send(io_t* xboard, const char* format, ...) {
  char string[FORMAT_BUFFER_SIZE];
  va_list ap;
  va_start(ap, format);
  vsnprintf(string, sizeof string, format, ap);
  va_end(ap);
  io_send(xboard, "%s", string);
}

void adapter_init() {
  Quit = false;
  PredictedKey = 0;
  PredictedMove = MoveNone;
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

  io_open_xboard(XBoard);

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
    uci_flush_options(Uci);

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

void adapter_loop() {
  adapter_init();
  while (adapter_step(true)) sched_yield();
}

// ---------------------------------------------------------------------------------------
// Front-end lines.

void xboard_step() {
  char string[XBOARD_LINE_SIZE];
  if (!io_get_line(XBoard, string, sizeof string)) {
    my_log("VANTOR *** EOF from XBoard ***\n");
    quit();
    return;
  }

  const int turn = game_turn(Game);
  const int opp = colour_opp(turn);

  if (match(string, "accepted *")) {
    // nothing to do
  } else if (match(string, "analyze")) {
    State->computer[White] = State->computer[Black] = false;
    XB->analyse = true;
    XB->new_hack = false;
    XB->result = false;
    mess();
  } else if (match(string, "bk")) {
    if (option_get_bool("Book")) send_book_list();
  } else if (match(string, "black")) {
    if (colour_is_black(turn)) {
      State->computer[White] = true;
      State->computer[Black] = false;
      XB->new_hack = true;
      XB->result = false;
      mess();
    }
  } else if (match(string, "computer")) {
    XB->computer = true;
  } else if (match(string, "draw")) {
    // Accepted with "offer draw"; declined by saying nothing.
    if (draw_is_acceptable()) xboard_send(XBoard, "offer draw");
  } else if (match(string, "easy")) {
    XB->ponder = false;
    mess();
  } else if (match(string, "edit")) {
    xboard_send(XBoard, "Error (unknown command): %s", string);
  } else if (match(string, "exit")) {
    State->computer[White] = State->computer[Black] = false;
    XB->analyse = false;
    mess();
  } else if (match(string, "force")) {
    State->computer[White] = State->computer[Black] = false;
    mess();
  } else if (match(string, "go")) {
    State->computer[turn] = true;
    State->computer[opp] = false;
    XB->new_hack = false;
    XB->result = false;
    mess();
  } else if (match(string, "hard")) {
    XB->ponder = true;
    mess();
  } else if (match(string, "hint")) {
    send_hint();
  } else if (match(string, "ics *")) {
    // nothing to do
  } else if (match(string, "level * *:* *")) {
    set_level(read_int(Star[0]), 60.0 * read_int(Star[1]) + read_int(Star[2]),
              read_seconds(Star[3]));
  } else if (match(string, "level * * *")) {
    set_level(read_int(Star[0]), 60.0 * read_int(Star[1]), read_seconds(Star[2]));
  } else if (match(string, "name *")) {
    my_string_set(&XB->name, Star[0]);
  } else if (match(string, "new")) {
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
  } else if (match(string, "nopost")) {
    XB->post = false;
  } else if (match(string, "otim *")) {
    XB->opp_time = read_int(Star[0]) / 100.0;
    if (XB->opp_time < 0.0) XB->opp_time = 0.0;
  } else if (match(string, "pause")) {
    xboard_send(XBoard, "Error (unknown command): %s", string);
  } else if (match(string, "ping *")) {
    xboard_send(XBoard, "pong %s", Star[0]);
  } else if (match(string, "playother")) {
    State->computer[opp] = true;
    State->computer[turn] = false;
    XB->new_hack = false;
    XB->result = false;
    mess();
  } else if (match(string, "post")) {
    XB->post = true;
  } else if (match(string, "protover *")) {
    XB->proto_ver = read_int(Star[0]);
    XB->gui = true;
    send_features();
  } else if (match(string, "quit")) {
    my_log("VANTOR *** \"quit\" from XBoard ***\n");
    quit();
  } else if (match(string, "random")) {
    // nothing to do
  } else if (match(string, "rating * *")) {
    // nothing to do
  } else if (match(string, "remove")) {
    // With a single move played, that move is taken back, as the front end does.
    if (game_pos(Game) >= 1) {
      game_goto(Game, game_pos(Game) >= 2 ? game_pos(Game) - 2 : 0);
      XB->new_hack = false;
      XB->result = false;
      board_update();
      mess();
    }
  } else if (match(string, "rejected *")) {
    // nothing to do
  } else if (match(string, "reset")) {
    xboard_send(XBoard, "Error (unknown command): %s", string);
  } else if (match_result(string)) {
    my_log("VANTOR GAME END\n");
    XB->result = true;
    mess();
    learn_result(Star[0]);
  } else if (match(string, "resume")) {
    xboard_send(XBoard, "Error (unknown command): %s", string);
  } else if (match(string, "sd *")) {
    XB->depth_limit = true;
    XB->depth_max = read_int(Star[0]);
  } else if (match(string, "setboard *")) {
    cmd_setboard(Star[0]);
  } else if (match(string, "st *")) {
    XB->time_limit = true;
    XB->time_max = read_int(Star[0]);
    if (XB->time_max < 0.0) XB->time_max = 0.0;  // a negative time would mean no limit at all
  } else if (match(string, "time *")) {
    XB->my_time = read_int(Star[0]) / 100.0;
    if (XB->my_time < 0.0) XB->my_time = 0.0;
  } else if (match(string, "undo")) {
    if (game_pos(Game) >= 1) {
      game_goto(Game, game_pos(Game) - 1);
      XB->new_hack = false;
      XB->result = false;
      board_update();
      mess();
    }
  } else if (match(string, "usermove *")) {
    cmd_move(Star[0], true);
  } else if (match(string, "variant *")) {
    // Chess960 only with an engine that declares it: ours reads castling as e1g1 only.
    bool fischer =
        my_string_equal(Star[0], "fischerandom") && uci_option_exist(Uci, "UCI_Chess960");
    option_set("Chess960", fischer ? "true" : "false");
  } else if (match(string, "white")) {
    if (colour_is_white(turn)) {
      State->computer[Black] = true;
      State->computer[White] = false;
      XB->new_hack = true;
      XB->result = false;
      mess();
    }
  } else if (match(string, "xboard")) {
    XB->gui = true;
  } else if (match(string, ".")) {
    if (State->state == ANALYSE) send_stat();
  } else if (match(string, "?")) {
    // A plain "stop" that keeps the search current: its bestmove is the move to play.
    if (State->state == THINK && Uci->searching) {
      my_log("VANTOR STOP SEARCH\n");
      engine_send(Engine, "stop");
    }
  } else if (match(string, "book *")) {
    cmd_book(Star[0]);
  } else if (match(string, "hashon")) {
    engine_send(Engine, "hashon");
  } else if (match(string, "hashoff")) {
    engine_send(Engine, "hashoff");
  } else if (match(string, "memory")) {
    xboard_send(XBoard, "Current HashSize is %d MB", HashSize);
  } else if (match(string, "memory *")) {
    char* end;
    long n = strtol(Star[0], &end, 10);
    if (end != Star[0] && (*end == '\0' || *end == ' ')) {
      // The engine keeps its table inside the declared range; so does what we report.
      HashSize = uci_hash_size(Uci, n);
      uci_send_option(Uci, "Hash", "%d", HashSize);
    }
  } else if (match(string, "nullon")) {
    uci_send_option(Uci, "NullMove Pruning", "%s", "Always");
  } else if (match(string, "nulloff")) {
    uci_send_option(Uci, "NullMove Pruning", "%s", "Never");
  } else {
    cmd_move(string, false);
  }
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

static void cmd_setboard(const char* fen) {
  my_log("VANTOR FEN %s\n", fen);
  board_t board[1];
  char error[FORMAT_BUFFER_SIZE];
  bool ok = board_try_fen(board, fen, error, sizeof error);
  // The engine refuses more than eight pawns of a colour, and would end the program.
  if (ok &&
      (board->number[piece_to_12(WhitePawn)] > 8 || board->number[piece_to_12(BlackPawn)] > 8)) {
    snprintf(error, sizeof error, "more than 8 pawns of one colour");
    ok = false;
  }
  if (!ok) {
    trim_newline(error);
    my_log("VANTOR %s\n", error);
    if (XB->gui) {
      xboard_send(XBoard, "tellusererror Illegal position");
    } else {
      xboard_send(XBoard, "Error (illegal position): %s", fen);
    }
    return;
  }
  // Without Chess960 only the standard king and rook squares castle, as in the engine.
  if (!chess960()) {
    for (int colour = Black; colour <= White; colour++) {
      int rank = colour_is_white(colour) ? 0 : 7;
      int king = colour_is_white(colour) ? WhiteKing : BlackKing;
      bool king_home = board->square[square_make(4, rank)] == king;
      if (!king_home || board->castle[colour][SideH] != square_make(7, rank)) {
        board->castle[colour][SideH] = SquareNone;
      }
      if (!king_home || board->castle[colour][SideA] != square_make(0, rank)) {
        board->castle[colour][SideA] = SquareNone;
      }
    }
    board_init_list(board);
  }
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

static void cmd_book(char* argument) {
  char word[256];
  int len = 0;
  while (argument[len] != '\0' && argument[len] != ' ') len++;
  snprintf(word, sizeof word, "%.*s", len, argument);
  const char* rest = argument + len;
  while (*rest == ' ') rest++;

  if (my_string_equal(word, "add")) {
    if (*rest == '\0') return;
    // The book file is rebuilt in place: close it first and reopen the new one.
    bool reopen = book_is_open();
    if (reopen) book_close();
    book_make_info_t info;
    bool built = book_make(rest, BookMakeFile, nullptr, &info);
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

// A short search of the current position for a hint, only while the engine is idle with no
// answer outstanding; the client's record of the last search is kept as it was.
static int hint_search() {
  // An engine still starting up owes its readyok: take it first, then search.
  while (Uci->ready_nb != 0) engine_step();
  if (State->state != WAIT || Uci->searching || Uci->pending_nb != 0 || Uci->ready_nb != 0 ||
      game_status(Game) != PLAYING) {
    return MoveNone;
  }
  static uci_t saved[1];
  *saved = *Uci;
  uci_flush_options(Uci);
  board_copy(&Uci->board, &Game->board);
  send_position();
  engine_send(Engine, "go movetime %d", HINT_SEARCH_MS);
  uci_clear(Uci);
  Uci->pending_nb++;
  Uci->searching = true;
  char line[UCI_STRING_SIZE];
  while (Uci->searching) {
    engine_get(Engine, line, sizeof line);
    uci_parse(Uci, line);
  }
  int move = Uci->best_move;
  *Uci = *saved;
  return move;
}

// The book's hint first; else the move the engine expects, or one from a short search.
static void send_hint() {
  int move = MoveNone;
  if (option_get_bool("Book")) move = book_move(&Game->board, false);
  if (move == MoveNone || !move_is_legal(move, &Game->board)) move = expected_move();
  if (move == MoveNone || !move_is_legal(move, &Game->board)) move = hint_search();
  char san[256];
  if (move != MoveNone && move_is_legal(move, &Game->board) &&
      move_to_san(move, &Game->board, san, sizeof san)) {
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
  if (uci_option_exist(Uci, "UCI_Chess960")) {
    xboard_send(XBoard, "feature variants=\"normal,fischerandom\"");
  } else {
    xboard_send(XBoard, "feature variants=\"normal\"");
  }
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

static void learn_result(const char* result) {
  if (!option_get_bool("Book") || !option_get_bool("BookLearn")) return;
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

static void handle_events(int event) {
  if ((event & EVENT_READY) != 0 && !Uci->ready) {
    Uci->ready = true;
    if (XB->proto_ver > 1) xboard_send(XBoard, "feature done=1");
  }
  if ((event & EVENT_MOVE) != 0) {
    if (State->state != THINK) {
      my_log("VANTOR bestmove ignored (not thinking)\n");
      return;
    }
    my_timer_stop(&State->timer);
    XB->my_time -= my_timer_elapsed_real(&State->timer);
    XB->my_time += XB->inc;
    if (XB->mps != 0 && (game_move_nb(Game) + 1) % XB->mps == 0) XB->my_time += XB->base;
    if (XB->my_time < 0.0) XB->my_time = 0.0;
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

void mess() {
  State->resign_nb = 0;
  State->exp_move = MoveNone;
  my_timer_reset(&State->timer);

  if (Uci->searching) {
    my_log("VANTOR STOP SEARCH\n");
    stop_search();
  }

  const int turn = game_turn(Game);
  if (game_status(Game) != PLAYING || game_is_full()) {
    State->state = WAIT;
    my_log("VANTOR WAIT\n");
  } else if (XB->analyse) {
    State->state = ANALYSE;
    my_log("VANTOR ANALYSE\n");
  } else if ((!State->computer[White] && !State->computer[Black]) || XB->new_hack || XB->result ||
             !State->computer[turn]) {
    State->state = WAIT;
    my_log("VANTOR WAIT\n");
  } else {
    State->state = THINK;
    my_log("VANTOR THINK\n");
  }
  search_update();
}

void no_mess(int move) {
  bool no_colour = !State->computer[White] && !State->computer[Black];
  if (game_status(Game) != PLAYING || game_is_full() ||
      (!XB->analyse && (no_colour || XB->new_hack || XB->result))) {
    if (Uci->searching) {
      my_log("VANTOR STOP SEARCH\n");
      stop_search();
    }
    State->state = WAIT;
    State->exp_move = MoveNone;
    my_log("VANTOR WAIT\n");
    search_update();
    return;
  }

  switch (State->state) {
    case WAIT:
      my_log("VANTOR WAIT -> THINK\n");
      State->state = THINK;
      State->exp_move = MoveNone;
      search_update();
      break;
    case THINK: {
      bool can_ponder = option_get_bool("CanPonder") || uci_option_exist(Uci, "Ponder");
      if (XB->ponder && can_ponder && ponder_move_is_ok(Uci->ponder_move)) {
        my_log("VANTOR THINK -> PONDER\n");
        State->state = PONDER;
        State->exp_move = Uci->ponder_move;
      } else {
        my_log("VANTOR THINK -> WAIT\n");
        State->state = WAIT;
        State->exp_move = MoveNone;
      }
      search_update();
      break;
    }
    case PONDER:
      if (move == State->exp_move && Uci->searching) {
        my_timer_reset(&State->timer);
        my_timer_start(&State->timer);
        my_log("VANTOR PONDER -> THINK (*** HIT ***)\n");
        engine_send(Engine, "ponderhit");
        State->state = THINK;
        State->exp_move = MoveNone;
        send_pv();
      } else {
        my_log("VANTOR PONDER -> THINK (miss)\n");
        if (Uci->searching) {
          my_log("VANTOR STOP SEARCH\n");
          stop_search();
        }
        State->state = THINK;
        State->exp_move = MoveNone;
        search_update();
      }
      break;
    case ANALYSE:
      my_log("VANTOR ANALYSE -> ANALYSE\n");
      if (Uci->searching) {
        my_log("VANTOR STOP SEARCH\n");
        stop_search();
      }
      search_update();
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

void search_update() {
  if (State->state == WAIT) return;

  if (State->state == THINK && option_get_bool("Book")) {
    board_copy(&Uci->board, &Game->board);
    int move = book_move(&Uci->board, option_get_bool("BookRandom"), option_get_bool("BookWorst"));
    if (move != MoveNone && move_is_legal(move, &Uci->board)) {
      my_log("VANTOR *BOOK MOVE*\n");
      uci_clear(Uci);
      my_timer_reset(&State->timer);
      my_timer_start(&State->timer);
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
      return;
    }
  }

  my_log("VANTOR START SEARCH\n");

  uci_send_option(Uci, "UCI_Chess960", "%s", chess960() ? "true" : "false");
  if (option_get_int("UCIVersion") > 1) {
    uci_send_option(Uci, "UCI_Opponent", "none none %s %s", XB->computer ? "computer" : "human",
                    XB->name);
    uci_send_option(Uci, "UCI_AnalyseMode", "%s", XB->analyse ? "true" : "false");
  }
  bool can_ponder = option_get_bool("CanPonder") || uci_option_exist(Uci, "Ponder");
  uci_send_option(Uci, "Ponder", "%s", XB->ponder && can_ponder ? "true" : "false");
  uci_flush_options(Uci);

  board_copy(&Uci->board, &Game->board);
  if (State->state == PONDER) move_do(&Uci->board, State->exp_move);
  char fen[FEN_SIZE + 16];
  if (board_to_fen(&Uci->board, fen, sizeof fen)) my_log("VANTOR FEN %s\n", fen);

  send_position();
  send_go();

  uci_clear(Uci);
  my_timer_reset(&State->timer);
  my_timer_start(&State->timer);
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

void comp_move(int move) {
  send_pv();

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

  if (option_get_bool("Resign") && Uci->root_move_nb > 1) {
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

void send_pv() {
  if (Uci->best_depth == 0) return;

  char pv[LINE_STRING_SIZE];
  if (!line_to_san(Uci->best_pv, &Uci->board, pv, sizeof pv)) pv[0] = '\0';

  // In PONDER the line starts after the predicted move, shown first in parentheses.
  char exp_san[256];
  bool ponder = State->state == PONDER;
  bool exp_ok = ponder && State->exp_move != MoveNone &&
                move_is_legal(State->exp_move, &Game->board) &&
                move_to_san(State->exp_move, &Game->board, exp_san, sizeof exp_san);

  if (XB->post) {
    if (State->state == THINK || State->state == ANALYSE) {
      xboard_send(XBoard, "%d %+d %.0f %lld %s", Uci->best_depth, Uci->best_score,
                  Uci->time * 100.0, (long long)Uci->node_nb, pv);
    } else if (ponder && option_get_bool("ShowPonder") && exp_ok) {
      xboard_send(XBoard, "%d %+d %.0f %lld (%s) %s", Uci->best_depth, Uci->best_score,
                  Uci->time * 100.0, (long long)Uci->node_nb, exp_san, pv);
    }
  }

  bool kibitz = Uci->searching
                    ? option_get_bool("KibitzPV") && Uci->time >= option_get_double("KibitzDelay")
                    : option_get_bool("KibitzMove");
  if (kibitz && (!ponder || exp_ok)) {
    const char* command = option_get_string("KibitzCommand");
    if (ponder) {
      xboard_send(XBoard, "%s depth=%d time=%.2f node=%lld speed=%.0f score=%+.2f pv=\"(%s) %s\"",
                  command, Uci->best_depth, Uci->time, (long long)Uci->node_nb, Uci->speed,
                  Uci->best_score / 100.0, exp_san, pv);
    } else {
      xboard_send(XBoard, "%s depth=%d time=%.2f node=%lld speed=%.0f score=%+.2f pv=\"%s\"",
                  command, Uci->best_depth, Uci->time, (long long)Uci->node_nb, Uci->speed,
                  Uci->best_score / 100.0, pv);
    }
  }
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

// A leading decimal number (0 when none), held inside the range of an int.
static int read_int(const char* string) {
  long long n = strtoll(string, nullptr, 10);
  if (n > INT_MAX) return INT_MAX;
  if (n < INT_MIN) return INT_MIN;
  return (int)n;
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
