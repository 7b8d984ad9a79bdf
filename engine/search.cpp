// Search driver: limits from "go", iterative deepening, time management, info lines and the
// best move.
#include "engine/search.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/time.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/book.h"
#include "engine/colour.h"
#include "engine/material.h"
#include "engine/move.h"
#include "engine/move_gen.h"
#include "engine/option.h"
#include "engine/pawn.h"
#include "engine/protocol.h"
#include "engine/search_full.h"
#include "engine/search_modern.h"
#include "engine/skill.h"
#include "engine/sort.h"
#include "engine/trans.h"
#include "engine/util.h"
#include "engine/value.h"

namespace engine {

constexpr int MOVES_TO_GO_DEFAULT = 30;
constexpr int SINGLE_MOVE_DEPTH = 4;
constexpr int EASY_MARGIN = 150;
constexpr int SCORE_DROP_MARGIN = 50;
// A search under a time or node limit looks at them this often, so that it ends close to them.
constexpr int CHECK_INTERVAL_LIMITED = 1000;
// A fixed time per move is never to be exceeded: the search aims this far before its end.
constexpr double TIME_SAFETY_SHARE = 0.02;
constexpr double TIME_SAFETY_MIN = 0.003;
// A helper thread publishes its node count and looks for the end of the search this often.
constexpr int HELPER_CHECK_INTERVAL = 256;
// The search recurses deeply: each helper gets the stack of an ordinary thread, named here.
constexpr size_t HELPER_STACK_SIZE = 16u << 20;
// Helpers skip iterations by this pattern (depth plus phase, in blocks of size: odd blocks
// skipped), so that they work ahead of the main thread at spread depths.
constexpr int SKIP_NB = 20;
constexpr int SKIP_SIZE[SKIP_NB] = {1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4};
constexpr int SKIP_PHASE[SKIP_NB] = {0, 1, 0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 6, 7};

// Time allocation: with "movetime" t the hard limit is t and the soft one MOVETIME_SOFT_FACTOR
// times it; with a clock of T seconds at most TIME_MAX_SHARE * T - TIME_MAX_RESERVE is spent
// on one move, the share of one move grows by PONDER_TIME_FACTOR when pondering, and the hard
// limit is at least HARD_TIME_SHARE of the time left for the moves to go.
constexpr double MOVETIME_SOFT_FACTOR = 5.0;
constexpr double TIME_MAX_SHARE = 0.95;
constexpr double TIME_MAX_RESERVE = 1.0;
constexpr double PONDER_TIME_FACTOR = 1.25;
constexpr double HARD_TIME_SHARE = 0.5;
// No new iteration after these shares of the soft limit: an easy move, and a best move that
// neither changed nor dropped in score during the last iteration.
constexpr double EASY_TIME_FACTOR = 0.2;
constexpr double NO_CHANGE_TIME_FACTOR = 0.6;

search_input_t SearchInput[1];
search_thread_t SearchMain[1];

static double GoTime;  // when the "go" line was read, 0 when not known

// Helper threads of the parallel search: they search the same root as the main thread,
// sharing only the transposition table, and report nothing; the main thread decides.
struct alignas(64) helper_t {  // the counts, written often, start a cache line of their own
  std::atomic<int64_t> nodes;  // published every few hundred nodes
  pthread_t handle;
  // The last iteration it completed with an exact value (depth 0: none); read by the main
  // thread only once the helpers have stopped.
  search_best_t best;
  search_thread_t thread;  // its search record; thread.id is 1 and up
};

static helper_t Helpers[THREAD_MAX];
static int HelperStarted;      // helper threads running (waiting or searching)
static int SearchThreads = 1;  // threads of the current search, the main one included
// Plain POSIX objects: no destructor runs at exit under the feet of waiting helpers.
static pthread_mutex_t HelperMutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t HelperWake = PTHREAD_COND_INITIALIZER;
static pthread_cond_t HelperIdle = PTHREAD_COND_INITIALIZER;
static int HelperGeneration;  // bumped for each search the helpers join
static int HelperJoining;     // helpers taking part in the current search
static int HelperBusy;        // helpers still searching
static bool HelperQuit;       // the engine thread ends: the helpers leave their loop
static std::atomic<bool> HelperStop;
static std::atomic<int64_t> MainNodes;  // the main thread's count, as last published
static list_t HelperRootList[1];        // the main thread's ordered root moves

static void search_iterate(search_thread_t* thread, double go_time);
static bool iteration_ends_search(search_thread_t* thread, int depth);
static void helpers_start();
static void helpers_stop();
static void* helper_loop(void* arg);
static void helper_search(helper_t* helper);
static int64_t helper_nodes();
static void helpers_take_best();

static double now_real();
static double now_cpu();
static double time_minus(double time, double less);

void search_clear() {
  search_thread_t* thread = SearchMain;
  SearchInput->infinite = false;
  SearchInput->depth_limited = false;
  SearchInput->depth_limit = 0;
  SearchInput->time_limited = false;
  SearchInput->soft_time = 0.0;
  SearchInput->hard_time = 0.0;
  SearchInput->node_limited = false;
  SearchInput->node_limit = 0;
  list_clear(SearchInput->list);
  list_clear(SearchInput->search_moves);

  thread->info->can_stop = false;
  thread->info->stop = false;
  thread->info->quit = false;
  thread->info->check_interval = CHECK_INTERVAL;
  thread->info->check_countdown = thread->info->check_interval;
  thread->info->last_report_time = 0.0;

  list_clear(thread->root->list);
  thread->root->depth = 0;
  thread->root->move = 0;
  thread->root->move_index = 0;
  thread->root->move_count = 0;
  thread->root->last_value = 0;
  thread->root->score_drop = false;
  thread->root->prev_score_drop = false;
  thread->root->changed = false;
  thread->root->easy = false;
  thread->root->stop_due = false;
  thread->root->time_scale = 1.0;

  my_timer_reset(thread->current->timer);
  thread->current->seldepth = 0;
  thread->current->nodes = 0;
  thread->current->nodes_all = 0;
  thread->current->time = 0.0;
  thread->current->nps = 0.0;
  thread->current->cpu_load = 0.0;

  thread->best->move = 0;
  thread->best->value = 0;
  thread->best->flags = BOUND_NONE;
  thread->best->depth = 0;
  pv_clear(thread->best->pv);
}

void search_mark_start() {
  GoTime = now_real();
}

void search_set_limits(const go_param_t* param) {
  search_clear();

  if (param->nodes >= 0) {
    SearchInput->node_limited = true;
    SearchInput->node_limit = param->nodes;
  }
  list_copy(SearchInput->search_moves, param->search_moves);

  if (param->depth >= 0) {
    SearchInput->depth_limited = true;
    SearchInput->depth_limit = param->depth;
  } else if (param->mate >= 0) {
    SearchInput->depth_limited = true;
    SearchInput->depth_limit = param->mate * 2 - 1;
  }

  if (param->infinite || param->ponder) SearchInput->infinite = true;

  bool white = SearchInput->board->turn == WHITE;
  double time = white ? param->wtime : param->btime;
  double inc = white ? param->winc : param->binc;
  if (inc < 0.0) inc = 0.0;
  int moves_to_go = MOVES_TO_GO_DEFAULT;
  if (param->movestogo >= 1 && param->movestogo <= MOVES_TO_GO_DEFAULT) {
    moves_to_go = param->movestogo;
  }

  // The time the GUI or the network takes to pass the move on is not the engine's to use.
  double overhead = option_get_int("Move Overhead") / 1000.0;
  if (param->movetime >= 0.0) {
    SearchInput->time_limited = true;
    double margin = param->movetime * TIME_SAFETY_SHARE;
    if (margin < TIME_SAFETY_MIN) margin = TIME_SAFETY_MIN;
    SearchInput->hard_time = time_minus(param->movetime, overhead + margin);
    SearchInput->soft_time = param->movetime * MOVETIME_SOFT_FACTOR;
  } else if (time >= 0.0) {
    SearchInput->time_limited = true;
    double max = time * TIME_MAX_SHARE - TIME_MAX_RESERVE;
    if (max < 0.0) max = 0.0;
    double total = max + inc * (moves_to_go - 1);
    double alloc = total / moves_to_go;
    if (option_get_bool("Ponder")) alloc *= PONDER_TIME_FACTOR;
    SearchInput->soft_time = alloc < max ? alloc : max;
    double hard = alloc > total * HARD_TIME_SHARE ? alloc : total * HARD_TIME_SHARE;
    SearchInput->hard_time = hard < max ? hard : max;
    SearchInput->soft_time = time_minus(SearchInput->soft_time, overhead);
    SearchInput->hard_time = time_minus(SearchInput->hard_time, overhead);
  }
}

void search() {
  search_thread_t* thread = SearchMain;
  double go_time = GoTime;
  GoTime = 0.0;
  SearchThreads = 1;  // no helper counts before they are started

  // No book move when the client analyses, nor one outside the moves it asked for, nor in
  // Chess960, where a book of normal chess does not apply.
  list_t* search_moves = SearchInput->search_moves;
  if (option_get_bool("OwnBook") && !SearchInput->infinite && !option_get_bool("UCI_AnalyseMode") &&
      !UciChess960) {
    int move = book_move(SearchInput->board);
    if (move != 0 && list_size(search_moves) > 0 && !list_contain(search_moves, move)) move = 0;
    if (move != 0) {
      thread->best->move = move;
      thread->best->value = 1;
      thread->best->flags = BOUND_EXACT;
      thread->best->depth = 1;
      thread->best->pv[0] = static_cast<uint16_t>(move);
      thread->best->pv[1] = 0;
      // One line, whatever MultiPV asks: the book gives one move.
      search_send_line(thread, 0, thread->best->depth, thread->best->value, thread->best->flags,
                       thread->best->pv);
      return;
    }
  }

  gen_legal_moves(SearchInput->list, SearchInput->board);
  if (list_size(SearchInput->list) <= 1) {
    SearchInput->depth_limited = true;
    SearchInput->depth_limit = SINGLE_MOVE_DEPTH;
  }
  if (list_size(search_moves) > 0) {
    // The order of generation is kept: the root orders its moves itself.
    list_t* list = SearchInput->list;
    for (int pos = list_size(list) - 1; pos >= 0; pos--) {
      if (!list_contain(search_moves, list_move(list, pos))) list_remove(list, pos);
    }
  }
  int threads = option_get_int("Threads");
  SearchThreads = threads < 1 ? 1 : (threads > THREAD_MAX ? THREAD_MAX : threads);
  // A weakened search is short and chooses its move itself: one thread is plenty.
  if (skill_start(SearchInput)) SearchThreads = 1;
  // With a depth limit the engine thread has to complete its last iteration itself, while
  // the helpers, which work ahead, fill the table with deeper bounds: it must not be kept
  // from storing its own tighter ones (see trans_store). Under the clock the engine plays
  // stronger with the deeper ones kept.
  Trans->prefer_tighter = SearchThreads > 1 && SearchInput->depth_limited;
  if (SearchInput->time_limited || SearchInput->node_limited) {
    thread->info->check_interval = CHECK_INTERVAL_LIMITED;
    // The other threads search meanwhile: a node limit is looked at as much more often.
    if (SearchInput->node_limited) thread->info->check_interval /= SearchThreads;
    thread->info->check_countdown = thread->info->check_interval;
    if (SearchInput->node_limited && SearchInput->node_limit < thread->info->check_countdown) {
      thread->info->check_countdown =
          SearchInput->node_limit > 0 ? static_cast<int>(SearchInput->node_limit) : 1;
    }
  }

  search_iterate(thread, go_time);
  if (SearchThreads > 1) {
    helpers_stop();
    search_update_current(thread);
    helpers_take_best();
  }
  if (!thread->info->quit) skill_choose(thread);
  skill_wait(thread);
  trans_flush_counts(Trans);
}

int search_thread_count() {
  return SearchThreads;
}

// The main thread's iterative deepening; the helpers are started once the root is ordered.
static void search_iterate(search_thread_t* thread, double go_time) {
  // A stop inside the search jumps back here; the best move so far stays in thread->best.
  // longjmp runs no destructor and releases nothing: no object with a destructor, no lock
  // and no heap allocation may live on any frame between here and search_check (the search
  // functions and what they call). The board left half-moved is copied afresh by the next
  // search; the tables must be consistent wherever search_check is called.
  if (setjmp(thread->info->buf) != 0) {
    search_update_current(thread);
    return;
  }

  list_copy(thread->root->list, SearchInput->list);
  board_copy(thread->current->board, SearchInput->board);
  my_timer_reset(thread->current->timer);
  my_timer_start(thread->current->timer);
  // The time limits count from the reading of "go", set-up included.
  if (go_time > 0.0 && go_time < thread->current->timer->start_real) {
    thread->current->timer->start_real = go_time;
  }
  trans_inc_date(Trans);
  sort_clear(thread->sort);
  search_full_init(thread, thread->root->list, thread->current->board);
  skill_set_lines();
  if (SearchThreads > 1) helpers_start();

  for (int depth = 1; depth < DEPTH_MAX; depth++) {
    send("info depth %d", depth);
    thread->root->score_drop = false;
    thread->root->changed = false;
    board_copy(thread->current->board, SearchInput->board);

    search_full_root(thread, thread->root->list, depth,
                     depth == 1 ? SEARCH_FULL_WINDOW : SEARCH_NORMAL);
    skill_note_iteration(thread->root->list, depth);

    search_update_current(thread);
    send("info depth %d seldepth %d time %.0f nodes %lld nps %.0f", depth,
         thread->current->seldepth, thread->current->time * 1000.0,
         static_cast<long long>(thread->current->nodes_all), thread->current->nps);
    thread->info->can_stop = true;

    list_t* list = thread->root->list;
    if (depth == 1) {
      if (list_size(list) >= 2 && list_value(list, 1) + EASY_MARGIN - 1 < list_value(list, 0)) {
        thread->root->easy = true;
      }
    } else {
      thread->root->prev_score_drop = thread->root->score_drop;
      thread->root->score_drop = false;
    }
    thread->root->last_value = thread->best->value;

    if (iteration_ends_search(thread, depth)) thread->root->stop_due = true;

    // An infinite search, which only a command ends, reads the commands that came during the
    // iteration now rather than after the next thousands of nodes: a "stop" already waiting
    // ends it here. With no legal move the iterations cost nothing and read nothing.
    if (SearchInput->infinite && !thread->root->stop_due && list_size(list) > 0) search_poll();
    if (thread->info->stop || (thread->root->stop_due && !SearchInput->infinite)) return;
  }
}

// After an iteration: whether the limits say no further one should start. The depth and
// node limits are met; a time limit stops once the soft limit is spent (unless the score
// just dropped, when the search gets the time to find a remedy), early for an easy move,
// and at a share of it when the best move neither changed nor dropped in the iteration.
static bool iteration_ends_search(search_thread_t* thread, int depth) {
  // Every rule is looked at: the modern time rule keeps a history of the iterations.
  bool due = false;
  if (SearchInput->depth_limited && depth >= SearchInput->depth_limit) {
    due = true;
  }
  if (SearchInput->node_limited && thread->current->nodes_all >= SearchInput->node_limit) {
    due = true;
  }
  if (SearchInput->time_limited && SearchModern && modern_part_on(MODERN_TIME)) {
    // The modern search spends by the stability of the root instead.
    if (modern_iteration_done(thread, depth, thread->current->time, SearchInput->soft_time)) {
      due = true;
    }
  } else if (SearchInput->time_limited) {
    double time = thread->current->time;
    double soft = SearchInput->soft_time;
    if (time >= soft && !thread->root->prev_score_drop) due = true;
    if (time >= soft * EASY_TIME_FACTOR && thread->root->easy) due = true;
    if (time >= soft * NO_CHANGE_TIME_FACTOR && !thread->root->prev_score_drop &&
        !thread->root->changed) {
      due = true;
    }
  }
  return due;
}

// Wakes the helpers this search needs, starting the missing ones.
static void helpers_start() {
  int wanted = SearchThreads - 1;
  pthread_mutex_lock(&HelperMutex);
  while (HelperStarted < wanted) {
    helper_t* helper = &Helpers[HelperStarted];
    helper->thread.id = HelperStarted + 1;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, HELPER_STACK_SIZE);
    int error = pthread_create(&helper->handle, &attr, helper_loop, helper);
    pthread_attr_destroy(&attr);
    if (error != 0) my_fatal("helpers_start(): pthread_create(): %s\n", strerror(error));
    HelperStarted++;
  }
  for (int i = 0; i < wanted; i++) Helpers[i].nodes.store(0, std::memory_order_relaxed);
  MainNodes.store(0, std::memory_order_relaxed);
  list_copy(HelperRootList, SearchMain->root->list);
  HelperStop.store(false, std::memory_order_relaxed);
  HelperJoining = wanted;
  HelperBusy = wanted;
  HelperGeneration++;
  pthread_cond_broadcast(&HelperWake);
  pthread_mutex_unlock(&HelperMutex);
}

// Ends the helpers' search and waits until none of them touches the table any more.
static void helpers_stop() {
  HelperStop.store(true, std::memory_order_relaxed);
  pthread_mutex_lock(&HelperMutex);
  while (HelperBusy > 0) pthread_cond_wait(&HelperIdle, &HelperMutex);
  pthread_mutex_unlock(&HelperMutex);
}

// Ends the helpers once the engine thread ends (search_threads_end joins them).
static void* helper_loop(void* arg) {
  helper_t* helper = static_cast<helper_t*>(arg);
  char name[16];
  snprintf(name, sizeof name, "search-%d", helper->thread.id);
  pthread_setname_np(pthread_self(), name);
  pawn_alloc();
  material_alloc();
  int seen = 0;
  for (;;) {
    pthread_mutex_lock(&HelperMutex);
    while (HelperGeneration == seen && !HelperQuit) pthread_cond_wait(&HelperWake, &HelperMutex);
    seen = HelperGeneration;
    bool quit = HelperQuit;
    bool joins = helper->thread.id <= HelperJoining;
    pthread_mutex_unlock(&HelperMutex);
    if (quit) break;
    if (!joins) continue;
    helper_search(helper);
    pthread_mutex_lock(&HelperMutex);
    if (--HelperBusy == 0) pthread_cond_signal(&HelperIdle);
    pthread_mutex_unlock(&HelperMutex);
  }
  // The caches and tables are this thread's own: nothing else frees them.
  modern_free(&helper->thread);
  pawn_free();
  material_free();
  return nullptr;
}

void search_threads_end() {
  pthread_mutex_lock(&HelperMutex);
  HelperQuit = true;
  pthread_cond_broadcast(&HelperWake);
  pthread_mutex_unlock(&HelperMutex);
  for (int i = 0; i < HelperStarted; i++) pthread_join(Helpers[i].handle, nullptr);
  // A later engine in the same process (the tests run several) starts its helpers afresh.
  HelperStarted = 0;
  HelperQuit = false;
  modern_free(SearchMain);
}

// One helper's search: its own board, root list, ordering tables and caches; only the table is
// shared. It deepens until the main thread ends the search.
static void helper_search(helper_t* helper) {
  search_thread_t* thread = &helper->thread;
  search_info_t* info = thread->info;
  info->can_stop = true;
  info->stop = false;
  info->quit = false;
  info->check_interval = HELPER_CHECK_INTERVAL;
  info->check_countdown = info->check_interval;
  info->last_report_time = 0.0;
  thread->current->nodes = 0;
  thread->current->seldepth = 0;
  my_timer_reset(thread->current->timer);
  list_copy(thread->root->list, HelperRootList);
  thread->root->score_drop = false;
  thread->root->prev_score_drop = false;
  thread->root->easy = false;
  thread->root->stop_due = false;
  thread->best->move = 0;
  thread->best->depth = 0;
  pv_clear(thread->best->pv);
  helper->best.depth = 0;
  sort_clear(thread->sort);

  // Iterations beyond a depth limit would be of no use (their results are never played),
  // and their deeper table entries would slow down the main thread's last iterations.
  int last_depth = SearchInput->depth_limited && SearchInput->depth_limit < DEPTH_MAX - 1
                       ? SearchInput->depth_limit
                       : DEPTH_MAX - 1;
  if (setjmp(info->buf) == 0) {
    int skip = (thread->id - 1) % SKIP_NB;
    for (int depth = 1; depth <= last_depth; depth++) {
      if ((depth + SKIP_PHASE[skip]) / SKIP_SIZE[skip] % 2 != 0) continue;
      board_copy(thread->current->board, SearchInput->board);
      search_full_root(thread, thread->root->list, depth,
                       depth == 1 ? SEARCH_FULL_WINDOW : SEARCH_NORMAL);
      if (thread->best->move != MOVE_NONE && thread->best->flags == BOUND_EXACT) {
        helper->best = *thread->best;
      }
      if (HelperStop.load(std::memory_order_relaxed)) break;
    }
  }
  helper->nodes.store(thread->current->nodes, std::memory_order_relaxed);
  trans_flush_counts(Trans);
}

// The move played is the main thread's, unless a helper completed a deeper iteration with a
// better value: that helper has seen further along a line the main thread rates lower. Several
// lines, and a depth limit the helper went past, keep the main thread's result; "quit" plays
// nothing.
static void helpers_take_best() {
  search_thread_t* thread = SearchMain;
  if (MultiPv > 1 || thread->best->move == MOVE_NONE || thread->info->quit) return;
  const search_best_t* chosen = thread->best;
  for (int i = 0; i < SearchThreads - 1; i++) {
    const search_best_t* best = &Helpers[i].best;
    if (best->depth == 0) continue;
    if (SearchInput->depth_limited && best->depth > SearchInput->depth_limit) continue;
    if (best->depth > chosen->depth && best->value > chosen->value) chosen = best;
  }
  if (chosen == thread->best) return;
  *thread->best = *chosen;
  search_send_line(thread, 0, thread->best->depth, thread->best->value, thread->best->flags,
                   thread->best->pv);
}

static int64_t helper_nodes() {
  int64_t nodes = 0;
  for (int i = 0; i < SearchThreads - 1; i++)
    nodes += Helpers[i].nodes.load(std::memory_order_relaxed);
  return nodes;
}

void search_update_best(search_thread_t* thread) {
  if (thread->id != 0) return;  // a helper's root reports nothing and steers no clock
  // Several lines are sent together at the end of each iteration; a root of one move has a
  // single line, sent as it comes.
  if (MultiPv <= 1 || list_size(thread->root->list) <= 1) {
    search_send_line(thread, 0, thread->best->depth, thread->best->value, thread->best->flags,
                     thread->best->pv);
  } else {
    search_update_current(thread);
  }

  if (thread->best->depth > 1) {
    if (thread->best->value <= thread->root->last_value - SCORE_DROP_MARGIN) {
      thread->root->score_drop = true;
      thread->root->easy = false;
      thread->root->stop_due = false;
    } else {
      thread->root->score_drop = false;
    }
  }
}

void search_send_line(search_thread_t* thread, int multipv, int depth, int value, int flags,
                      const uint16_t pv[]) {
  if (thread->id != 0) return;
  multipv = skill_line_shown(multipv);
  if (multipv < 0) return;
  search_update_current(thread);
  int mate = value_to_mate(value);
  char pv_string[PV_STRING_SIZE];
  pv_to_string(pv, pv_string, sizeof pv_string, SearchInput->board);

  const char* bound;
  switch (flags) {
    case BOUND_EXACT:
      bound = "";
      break;
    case BOUND_LOWER:
      bound = " lowerbound";
      break;
    case BOUND_UPPER:
      bound = " upperbound";
      break;
    default:
      return;
  }
  char line_field[32] = "";
  if (multipv > 0) snprintf(line_field, sizeof line_field, " multipv %d", multipv);
  send("info depth %d seldepth %d%s score %s %d%s time %.0f nodes %lld pv %s", depth,
       thread->current->seldepth, line_field, mate != 0 ? "mate" : "cp", mate != 0 ? mate : value,
       bound, thread->current->time * 1000.0, static_cast<long long>(thread->current->nodes_all),
       pv_string);
}

void search_update_root(search_thread_t* thread) {
  if (thread->id != 0) return;
  search_update_current(thread);
  if (thread->current->time >= 1.0) {
    char move_string[MOVE_STRING_SIZE];
    move_to_string(thread->root->move, move_string, sizeof move_string, SearchInput->board);
    send("info currmove %s currmovenumber %d", move_string, thread->root->move_index + 1);
  }
}

void search_update_current(search_thread_t* thread) {
  my_timer_t* timer = thread->current->timer;
  double time = my_timer_elapsed_real(timer);
  thread->current->time = time;
  int64_t nodes = thread->current->nodes;
  if (SearchThreads > 1) {
    MainNodes.store(nodes, std::memory_order_relaxed);
    nodes += helper_nodes();
  }
  thread->current->nodes_all = nodes;
  // Over the time as reported, in whole milliseconds: 0 only while that reads 0.
  double ms = std::nearbyint(time * 1000.0);
  thread->current->nps = ms > 0.0 ? static_cast<double>(nodes) * 1000.0 / ms : 0.0;
  thread->current->cpu_load = my_timer_cpu_usage(timer);
}

void search_check(search_thread_t* thread) {
  if (thread->id != 0) {
    Helpers[thread->id - 1].nodes.store(thread->current->nodes, std::memory_order_relaxed);
    trans_flush_counts(Trans);  // keeps the main thread's "hashfull" close to the truth
    if (HelperStop.load(std::memory_order_relaxed)) longjmp(thread->info->buf, 1);
    // A node limit holds even while the main thread waits for a processor.
    if (SearchInput->node_limited &&
        MainNodes.load(std::memory_order_relaxed) + helper_nodes() >= SearchInput->node_limit) {
      longjmp(thread->info->buf, 1);
    }
    return;
  }
  search_update_current(thread);
  if (thread->current->time >= thread->info->last_report_time + 1.0) {
    thread->info->last_report_time = thread->current->time;
    send("info time %.0f nodes %lld nps %.0f cpuload %.0f", thread->current->time * 1000.0,
         static_cast<long long>(thread->current->nodes_all), thread->current->nps,
         thread->current->cpu_load * 1000.0);
    trans_stats(Trans);
  }

  search_poll();

  if (SearchInput->depth_limited && thread->root->depth > SearchInput->depth_limit) {
    thread->root->stop_due = true;
  }
  if (SearchInput->node_limited) {
    int64_t left = SearchInput->node_limit - thread->current->nodes_all;
    if (left <= 0) {
      thread->root->stop_due = true;
    } else if (left / SearchThreads < thread->info->check_countdown) {
      // The next check falls on the limit, the other threads' share of the way counted.
      thread->info->check_countdown =
          left >= SearchThreads ? static_cast<int>(left / SearchThreads) : 1;
    }
  }
  if (SearchInput->time_limited) {
    if (thread->current->time >= SearchInput->hard_time) thread->root->stop_due = true;
    if (thread->current->time >= SearchInput->soft_time * thread->root->time_scale &&
        !thread->root->score_drop && !thread->root->prev_score_drop &&
        thread->root->move_index == 0) {
      thread->root->stop_due = true;
    }
  }

  // The jumps below unwind every search frame back to the setjmp in search(): nothing with
  // a destructor, lock or allocation may be alive on them (see there).
  // "quit" ends the thread: the search is abandoned even before its first iteration.
  if (thread->info->quit) longjmp(thread->info->buf, 1);
  if (thread->info->can_stop &&
      (thread->info->stop || (thread->root->stop_due && !SearchInput->infinite))) {
    longjmp(thread->info->buf, 1);
  }
}

void send_best_move() {
  const search_thread_t* thread = SearchMain;
  send("info time %.0f nodes %lld nps %.0f cpuload %.0f", thread->current->time * 1000.0,
       static_cast<long long>(thread->current->nodes_all), thread->current->nps,
       thread->current->cpu_load * 1000.0);
  trans_stats(Trans);

  int move = thread->best->move;
  if (move == MOVE_NONE) {
    // No legal move: the protocol's null move.
    send("bestmove 0000");
    return;
  }
  char move_string[MOVE_STRING_SIZE];
  move_to_string(move, move_string, sizeof move_string, SearchInput->board);
  int ponder = thread->best->pv[0] == move ? thread->best->pv[1] : MOVE_NONE;
  if (ponder != MOVE_NONE && ponder != MOVE_NULL) {
    char ponder_string[MOVE_STRING_SIZE];
    move_to_string(ponder, ponder_string, sizeof ponder_string, SearchInput->board);
    send("bestmove %s ponder %s", move_string, ponder_string);
  } else {
    send("bestmove %s", move_string);
  }
}

bool input_available() {
  if (protocol_line_ready()) return true;
  int fd = protocol_input_fd();
  if (fd < 0) return false;
  fd_set set;
  FD_ZERO(&set);
  FD_SET(fd, &set);
  struct timeval tv = {0, 0};
  int ready = select(fd + 1, &set, nullptr, nullptr, &tv);
  if (ready == -1) {
    if (errno == EINTR) return false;
    my_fatal("input_available(): select(): %s\n", strerror(errno));
  }
  if (ready == 0) return false;
  protocol_read_available();
  return protocol_line_ready();
}

void search_poll() {
  const search_info_t* info = SearchMain->info;
  while (!info->stop && !info->quit && input_available()) loop_step();
}

void my_timer_reset(my_timer_t* timer) {
  timer->start_real = 0.0;
  timer->start_cpu = 0.0;
  timer->elapsed_real = 0.0;
  timer->elapsed_cpu = 0.0;
  timer->running = false;
}

void my_timer_start(my_timer_t* timer) {
  timer->start_real = now_real();
  timer->start_cpu = now_cpu();
  timer->running = true;
}

void my_timer_stop(my_timer_t* timer) {
  timer->elapsed_real = my_timer_elapsed_real(timer);
  timer->elapsed_cpu = my_timer_elapsed_cpu(timer);
  timer->running = false;
}

double my_timer_elapsed_real(const my_timer_t* timer) {
  double elapsed = timer->elapsed_real;
  if (timer->running) elapsed += now_real() - timer->start_real;
  return elapsed > 0.0 ? elapsed : 0.0;
}

double my_timer_elapsed_cpu(const my_timer_t* timer) {
  double elapsed = timer->elapsed_cpu;
  if (timer->running) elapsed += now_cpu() - timer->start_cpu;
  return elapsed > 0.0 ? elapsed : 0.0;
}

double my_timer_cpu_usage(const my_timer_t* timer) {
  double real = my_timer_elapsed_real(timer);
  double cpu = my_timer_elapsed_cpu(timer);
  if (real <= 0.0 || cpu <= 0.0) return 0.0;
  double usage = cpu / real;
  return usage < 1.0 ? usage : 1.0;
}

static double time_minus(double time, double less) {
  return time > less ? time - less : 0.0;
}

static double now_real() {
  struct timeval tv;
  if (gettimeofday(&tv, nullptr) == -1) {
    my_fatal("now_real(): gettimeofday(): %s\n", strerror(errno));
  }
  return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 1.0e-6;
}

static double now_cpu() {
  struct rusage usage;
  if (getrusage(RUSAGE_SELF, &usage) == -1) {
    my_fatal("now_cpu(): getrusage(): %s\n", strerror(errno));
  }
  return static_cast<double>(usage.ru_utime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec) * 1.0e-6;
}

}  // namespace engine
