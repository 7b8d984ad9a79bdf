// The adapter's shared state (the xboard settings, the search state, the game) and its main
// loop. The work is split by concern: xboard.h (the front end's commands), xboard_book.h
// (the book commands), hint.h, draw.h, search_control.h (what the engine searches and when),
// delivery.h (the engine's move to the front end), learn.h (book learning).
#pragma once

#include "adapter/game.h"
#include "adapter/io.h"
#include "adapter/util.h"

namespace adapter {

enum { WAIT = 0, THINK = 1, PONDER = 2, ANALYSE = 3 };

// Protocol settings changed by the xboard commands.
struct xb_t {
  bool analyse;
  bool computer;
  const char* name;
  bool new_hack;
  bool ponder;
  bool post;
  int proto_ver;
  bool result;
  int mps;
  double base;
  double inc;
  bool time_limit;
  double time_max;
  bool depth_limit;
  int depth_max;
  double my_time;
  double opp_time;
  bool gui;  // "xboard" or "protover" seen: answers take the forms GUIs understand
};

// Search state: what the engine is doing and for whom.
struct state_t {
  int state;
  bool computer[3];  // by colour: the colours the engine plays
  int exp_move;      // PONDER: the predicted opponent move the search assumes
  int resign_nb;
  my_timer_t timer;
};

extern bool Init;  // the engine's channel has been opened
extern io_t XBoard[1];
extern xb_t XB[1];
extern state_t State[1];
extern game_t Game[1];

// The opponent's name before a "name" command.
constexpr char XB_NAME_NONE[] = "<empty>";

void xboard_send(io_t* xboard, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The main loop: adapter_init once, then adapter_step until it reports the end. A step
// handles every complete line (front end first), then waits for input; without `block`
// it returns as soon as nothing more can be read.
void adapter_init(const channels_t* channels);
bool adapter_step(bool block);
void adapter_loop(const channels_t* channels);
bool adapter_has_quit();

// Ends the adapter: stops any search and sends the engine "quit".
void quit();
// The fatal path: tells the engine to end without waiting for it and writes what is queued;
// the caller then ends the process.
void quit_fatal();

}  // namespace adapter
