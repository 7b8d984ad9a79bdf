// The adapter proper: xboard protocol state and command handling, the search state machine
// that drives the engine, move delivery, and the main loop over both channels.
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

void xboard_send(io_t* xboard, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The main loop: adapter_init once, then adapter_step until it reports the end. A step
// handles every complete line (front end first), then waits for input; without `block`
// it returns as soon as nothing more can be read.
void adapter_init(const channels_t* channels);
bool adapter_step(bool block);
void adapter_loop(const channels_t* channels);
bool adapter_has_quit();

bool open_book(bool at_start);

void xboard_step();
void engine_step();

void mess();
void no_mess(int move);
void search_update();
void comp_move(int move);
void move_step(int move);
void board_update();
void send_pv();
bool ponder_move_is_ok(int move);
void learn(int result);

void quit();
void quit_fatal();

}  // namespace adapter
