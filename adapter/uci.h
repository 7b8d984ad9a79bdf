// The adapter's UCI client: the engine's identity and options, search bookkeeping that tells
// the current search's answers from stopped ones, and the information of "info" lines.
#pragma once

#include <cstdint>

#include "adapter/board.h"
#include "adapter/engine.h"

namespace adapter {

constexpr int UCI_OPTION_NB = 256;
constexpr int UCI_LINE_SIZE = 256;  // moves of a principal variation, terminator included
constexpr int UCI_STRING_SIZE = 4096;

enum {
  EVENT_NONE = 0,
  EVENT_UCI = 1,
  EVENT_READY = 2,
  EVENT_STOP = 4,
  EVENT_MOVE = 8,
  EVENT_PV = 16,
  EVENT_DEPTH = 32,
};

struct uci_option_t {
  const char* name;
  const char* value;  // the value wanted, which `pending` says the engine has yet to get
  const char* sent;   // the value the engine has: its default, or the last one sent
  const char* type;   // as declared: "spin", "check", "combo", "button", "string"
  const char* vars;   // a combo's choices in order, each followed by a newline
  bool pending;       // held back (a search runs, or a costly change is in the works)
  bool has_range;
  int min;
  int max;
};

struct uci_t {
  engine_t* engine;
  const char* name;
  const char* author;
  int option_nb;
  uci_option_t option[UCI_OPTION_NB];
  bool ready;
  int ready_nb;
  bool costly_sent;  // a costly option went out with no "isready" behind it yet
  bool searching;
  int pending_nb;
  board_t board;
  int best_move;
  int ponder_move;
  int score;
  int depth;
  int sel_depth;
  uint16_t pv[UCI_LINE_SIZE];
  int best_score;
  int best_depth;
  int best_sel_depth;
  uint16_t best_pv[UCI_LINE_SIZE];
  int64_t node_nb;
  double time;
  double speed;
  double cpu;
  double hash;
  uint16_t current_line[UCI_LINE_SIZE];
  int root_move;
  int root_move_pos;
  int root_move_nb;
};

extern uci_t Uci[1];

void uci_open(uci_t* uci, engine_t* engine);
void uci_clear(uci_t* uci);
void uci_send_isready(uci_t* uci);
void uci_send_stop(uci_t* uci);
int uci_send_stop_sync(uci_t* uci);  // returns the other events met while waiting
void uci_send_ucinewgame(uci_t* uci);
bool uci_option_exist(const uci_t* uci, const char* name);
// Whether the engine plays Chess960: it declares UCI_Chess960 as a check option (an option of
// that name and another type does not count).
bool uci_plays_chess960(const uci_t* uci);
const uci_option_t* uci_option_find(const uci_t* uci, const char* name);
void uci_send_option(uci_t* uci, const char* name, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Sends every held-back option now, unless a search runs (before a search, which must see
// them).
void uci_flush_options(uci_t* uci);
// Sends the held-back options that may go now: a costly one (the table size) only once the
// engine has answered the "isready" sent behind the last, so that a burst of changes leaves
// the engine at most one to carry out and the rest are merged into the last value.
void uci_release_options(uci_t* uci);
// A hash size in megabytes held inside the range the engine declared for its Hash option.
int uci_hash_size(const uci_t* uci, long long size);
int uci_parse(uci_t* uci, const char* line);
int uci_mate_score(int mate);

}  // namespace adapter
