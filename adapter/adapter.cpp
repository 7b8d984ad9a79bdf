// The adapter's shared state, its main loop over the two channels (front end first, then
// the engine) and its end, orderly or fatal.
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
#include "adapter/delivery.h"
#include "adapter/draw.h"
#include "adapter/engine.h"
#include "adapter/fen.h"
#include "adapter/hint.h"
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
#include "adapter/xboard.h"
#include "adapter/xboard_book.h"
#include "adapter/xboard_option.h"

namespace adapter {

bool Init = false;
io_t XBoard[1];
xb_t XB[1];
state_t State[1];
game_t Game[1];

static bool Quit = false;

static void log_position(bool always);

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
  delivery_reset();
  hint_reset();
  draw_reset();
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
  my_string_set(&XB->name, XB_NAME_NONE);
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
static char LoggedPosition[FEN_SIZE + 16];  // the last position logged

static void log_position(bool always) {
  if (!my_log_is_open()) return;
  char fen[FEN_SIZE + 16];
  if (!board_to_fen(&Game->board, fen, sizeof fen) || (!always && strcmp(fen, LoggedPosition) == 0)) return;
  strcpy(LoggedPosition, fen);
  my_log("VANTOR POSITION %s\n", fen);
}

void adapter_loop(const channels_t* channels) {
  adapter_init(channels);
  while (adapter_step(true)) sched_yield();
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

}  // namespace adapter
