// The "hint" command: the book's move, the move the engine expects, or a short search of
// its own while the engine is idle.
#include "adapter/hint.h"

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

// The move the last hint search found, and the position it is for: asked again there, the
// hint is given at once.
static uint64_t HintKey = 0;
static int HintMove = MoveNone;
constexpr int HINT_SEARCH_MS = 300;  // the short search that finds a hint

// The move the engine expects in the current position: the predicted move of a running
// ponder, the reply predicted when it made the move that led here, or the first move of a
// search of this very position (analysis). MoveNone when it has none.
void hint_reset() {
  HintKey = 0;
  HintMove = MoveNone;
}

static int expected_move() {
  const board_t* board = &Game->board;
  if (State->state == PONDER) return State->exp_move;
  int predicted = predicted_move(board->key);
  if (predicted != MoveNone) return predicted;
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
    const char* eol = static_cast<const char*>(memchr(line, '\n', end - line));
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

// The client's record of the last search, kept aside while a hint search runs (too large for
// the stack).
static uci_t HintSaved[1];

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
  *HintSaved = *Uci;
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
      *Uci = *HintSaved;
      Uci->pending_nb++;  // its bestmove is then an old search's answer
      return MoveNone;
    }
    engine_get(Engine, line, sizeof line);
    uci_parse(Uci, line);
  }
  int move = Uci->best_move;
  *Uci = *HintSaved;
  return move;
}

// The book's hint first; else the move the engine expects, or one from a short search,
// which a hint asked again in the same position repeats.
void send_hint() {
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

}  // namespace adapter
