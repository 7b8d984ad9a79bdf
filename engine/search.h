// Search driver: limits from "go", iterative deepening, time management, info lines and the
// best move.
#pragma once

#include <csetjmp>
#include <cstdint>

#include "engine/board.h"
#include "engine/list.h"
#include "engine/pv.h"
#include "engine/sort.h"

namespace engine {

constexpr int DEPTH_MAX = 64;
constexpr int CHECK_INTERVAL = 10000;
constexpr int THREAD_MAX = 64;  // search threads, the main one included

// A wall-clock and CPU-time stopwatch.
struct my_timer_t {
  double start_real;
  double start_cpu;
  double elapsed_real;
  double elapsed_cpu;
  bool running;
};

struct search_input_t {
  board_t board[1];
  list_t list[1];
  bool infinite;
  bool depth_limited;
  int depth_limit;
  bool time_limited;
  double soft_time;
  double hard_time;
  bool node_limited;
  int64_t node_limit;
  list_t search_moves[1];  // the root is restricted to these moves; empty for all of them
};

struct search_info_t {
  jmp_buf buf;
  bool can_stop;
  bool stop;
  bool quit;  // "quit" arrived during the search: unwind without a best move
  int check_countdown;
  int check_interval;
  double last_report_time;
};

struct search_root_t {
  list_t list[1];
  int depth;
  int move;
  int move_index;
  int move_count;
  int last_value;
  bool score_drop;
  bool prev_score_drop;
  bool changed;
  bool easy;
  bool stop_due;
  double time_scale;  // the soft limit's factor for this root (1 but in the modern search)
};

struct search_current_t {
  board_t board[1];
  my_timer_t timer[1];
  int seldepth;
  int64_t nodes;      // searched by this thread
  int64_t nodes_all;  // by all the search threads, as last counted
  double time;
  double nps;
  double cpu_load;
};

// Bound flags of a reported value: the true value is at most, at least or exactly it.
constexpr int BOUND_NONE = 0;  // nothing to report
constexpr int BOUND_UPPER = 1;
constexpr int BOUND_LOWER = 2;
constexpr int BOUND_EXACT = 3;

struct search_best_t {
  int move;
  int value;
  int flags;
  int depth;
  pv_t pv;
};

// Values of a "go" line: -1 stands for a missing value, times in seconds.
struct go_param_t {
  double binc, btime, winc, wtime, movetime;
  int depth, mate, movestogo;
  int64_t nodes;
  bool infinite, ponder;
  list_t search_moves[1];  // the legal moves named after "searchmoves"
};

constexpr int MULTIPV_MAX = 64;

// One line of a root searched for several lines: its value and principal variation.
struct root_line_t {
  int value;
  pv_t pv;
};

struct modern_tables_t;  // the modern search's own tables (search_modern.cpp)

// Everything one search thread changes while it searches, passed as the first argument of
// every search function, so that what a function reads and writes is in its signature. The
// engine thread's record (SearchMain) decides the move and feeds the reports; each helper
// thread has a record of its own. Only the input, the table and the helpers' hand-shake are
// shared.
struct search_thread_t {
  int id;  // 0: the engine thread; 1 and up: helper N, which reports nothing
  search_info_t info[1];
  search_root_t root[1];
  search_current_t current[1];
  search_best_t best[1];
  sort_tables_t sort[1];           // the classic search's killers and histories
  modern_tables_t* modern;         // allocated at the thread's first modern search
  root_line_t lines[MULTIPV_MAX];  // the lines of a root searched for several, best first
};

// The input is shared by every search thread.
extern search_input_t SearchInput[1];
// The engine thread's record.
extern search_thread_t SearchMain[1];

void search_clear();
// Marks the moment the "go" line was read: the search's clock starts there.
void search_mark_start();
void search_set_limits(const go_param_t* param);
// Searches SearchInput on the engine thread (and on helpers with "Threads" above 1); the
// result is in SearchMain->best.
void search();
// Ends and joins the helper threads; called once when the engine thread ends.
void search_threads_end();
// The threads of the search running or last run, the engine thread included.
int search_thread_count();
void search_update_best(search_thread_t* thread);
// One "info … pv" line; multipv 0 leaves the "multipv" field out.
void search_send_line(search_thread_t* thread, int multipv, int depth, int value, int flags,
                      const uint16_t pv[]);
void search_update_root(search_thread_t* thread);
void search_update_current(search_thread_t* thread);
// Called every check_interval nodes: publishes a helper's count and ends its search when
// due; on the engine thread also reports, polls the input (search_poll) and checks the
// limits. Leaves the search by longjmp to the thread's iterative deepening when it ends.
void search_check(search_thread_t* thread);
void send_best_move();
bool input_available();
// The one place where the search hands control back to the UCI loop: on the engine thread,
// every command line already waiting is handled (loop_step) before the search goes on, so
// that "stop", "ponderhit", "quit" and "isready" are answered during a search.
void search_poll();

void my_timer_reset(my_timer_t* timer);
void my_timer_start(my_timer_t* timer);
void my_timer_stop(my_timer_t* timer);
double my_timer_elapsed_real(const my_timer_t* timer);
double my_timer_elapsed_cpu(const my_timer_t* timer);
double my_timer_cpu_usage(const my_timer_t* timer);

}  // namespace engine
