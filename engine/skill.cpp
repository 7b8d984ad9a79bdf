// Playing strength below full: a shallower, shorter search whose move is chosen among the best
// root moves with a random error that grows as the strength falls.
//
// A weakened search looks at several root lines (each with an exact value) to a depth that the
// strength caps, and spends only part of its time. Its move is the candidate whose value plus
// a random error, spread by a width that grows as the strength falls, is highest: at the top
// of the scale a move a few centipawns worse is played now and then, at the bottom a piece is
// given away. From the middle of the scale up, a candidate that lets the opponent mate at once
// is never chosen while another does not.
//
// Under a clock the move is not given at once, as a player who stops thinking early still
// looks at the board a while: the answer comes after a share of the time the clock gives a
// move, a larger share as the strength rises, varied at random; any command is still read
// and a "stop" or "quit" ends the wait.
#include "engine/skill.h"

#include <poll.h>
#include <sys/time.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/board.h"
#include "engine/move_do.h"
#include "engine/move_gen.h"
#include "engine/option.h"
#include "engine/protocol.h"
#include "engine/pv.h"
#include "engine/search_full.h"
#include "engine/util.h"
#include "engine/value.h"

namespace engine {

// Rating of each skill level (bench/README.md, "Playing strength"): measured against reference
// programs, on a straight line between two measured levels, and below level 6, where no
// reference program plays, chained from the matches of each level against the next one up.
// "UCI_Elo" is mapped through it.
constexpr int ELO_OF_LEVEL[SKILL_LEVEL_MAX + 1] = {
    253,  504,  642,  789,  888,  1008, 1068, 1149, 1230, 1311, 1392,
    1459, 1526, 1593, 1660, 1727, 1794, 1862, 1906, 1951, 2037,
};

// By level, interpolated between: the depth cap, and the spread of the error in centipawns.
constexpr int DEPTH_OF_LEVEL[SKILL_LEVEL_MAX] = {1, 1, 2, 2, 3, 4, 4, 4, 5, 5,
                                                 5, 5, 5, 5, 6, 6, 7, 8, 9, 10};
constexpr int NOISE_OF_LEVEL[SKILL_LEVEL_MAX] = {400, 220, 200, 150, 160, 140, 130, 122, 114, 107,
                                                 100, 92,  84,  74,  84,  64,  45,  35,  25,  15};
// Few candidates near the top (the better moves only), nearly all moves at the bottom.
constexpr int CANDIDATES_MIN = 4;
constexpr double CANDIDATES_FULL_BELOW = 14.0;
// From this strength up, no candidate that allows a mate in one is played while another is left.
constexpr double MATE_GUARD_STRENGTH = 5.0;
// Share of the usual time a weak search may spend, from TIME_SHARE_MIN at strength 0 up.
constexpr double TIME_SHARE_MIN = 0.25;
constexpr double HARD_TIME_OVER_SOFT = 3.0;
// The answer under a clock: after WAIT_SHARE_MIN (strength 0) up to WAIT_SHARE_MAX (full) of the
// time the clock gives a move, times e to the power of a normal error of spread WAIT_SPREAD
// (held between the two bounds below), and only WAIT_ONE_MOVE_SHARE of it with a single
// legal move; never past the clock's own limit.
constexpr double WAIT_SHARE_MIN = 0.25;
constexpr double WAIT_SHARE_MAX = 0.55;
constexpr double WAIT_SPREAD = 0.5;
constexpr double WAIT_FACTOR_MIN = 0.4;
constexpr double WAIT_FACTOR_MAX = 2.5;
constexpr double WAIT_ONE_MOVE_SHARE = 0.2;
constexpr int WAIT_POLL_MAX_MS = 60000;
constexpr uint64_t WAIT_SALT = 0x5741495454494D45ULL;  // the wait's numbers apart from the choice's

struct candidate_t {
  int move;
  int value;
};

static bool Active;
static double Strength = SKILL_LEVEL_MAX;
static int DepthCap;
static int CandidateNb;
static candidate_t Candidates[LIST_SIZE];
static int CandidateCount;
static int CandidateDepth;
static uint64_t Seed;
static bool SeedSet;
static double WaitUntil;  // seconds after "go" the answer waits for, 0 for none

static double wait_target(const search_input_t* input);
static bool wait_switched_off();

static double strength_from_options();
static uint64_t random_next(uint64_t* state);
static double random_gaussian(uint64_t* state);
static bool allows_mate_in_one(board_t* board, int move);

bool skill_start(search_input_t* input) {
  Strength = strength_from_options();
  Active = Strength < SKILL_LEVEL_MAX;
  CandidateCount = 0;
  WaitUntil = 0.0;
  CandidateDepth = 0;
  if (!Active) return false;

  DepthCap = skill_depth_cap(Strength);
  CandidateNb = skill_candidates(Strength);
  WaitUntil = wait_target(input);
  if (!input->depth_limited || input->depth_limit > DepthCap) {
    input->depth_limited = true;
    input->depth_limit = DepthCap;
  }
  if (input->time_limited) {
    // A weaker player answers sooner: only a share of the time, never more than the "go" gave.
    double share = TIME_SHARE_MIN + (1.0 - TIME_SHARE_MIN) * Strength / SKILL_LEVEL_MAX;
    input->soft_time *= share;
    double hard = input->soft_time * HARD_TIME_OVER_SOFT;
    if (hard < input->hard_time) input->hard_time = hard;
  }
  return true;
}

bool skill_active() {
  return Active;
}

void skill_set_lines() {
  if (Active && MultiPv < CandidateNb)
    MultiPv = CandidateNb < MULTIPV_MAX ? CandidateNb : MULTIPV_MAX;
}

int skill_line_shown(int multipv) {
  if (!Active || multipv == 0) return multipv;
  int asked = option_get_int("MultiPV");
  if (multipv > asked) return -1;
  return asked > 1 ? multipv : 0;
}

void skill_note_iteration(const list_t* list, int depth) {
  if (!Active || depth > DepthCap) return;
  // The root keeps its first MultiPv moves exact and best first; the others failed low.
  int count = 0;
  for (int pos = 0; pos < list_size(list) && count < MultiPv; pos++) {
    int value = list_value(list, pos);
    if (value <= -VALUE_INF) break;
    Candidates[count].move = list_move(list, pos);
    Candidates[count].value = value;
    count++;
  }
  if (count == 0) return;
  CandidateCount = count;
  CandidateDepth = depth;
}

void skill_choose(search_thread_t* thread) {
  if (!Active || CandidateCount == 0) return;

  // The same position and seed give the same choice, whatever came before.
  uint64_t state = skill_seed() ^ SearchInput->board->key;
  double noise = skill_noise(Strength);
  double noisy[LIST_SIZE];
  for (int i = 0; i < CandidateCount; i++) {
    noisy[i] = Candidates[i].value + noise * random_gaussian(&state);
  }

  // Candidates in the order of their noisy values; the first one allowed is played.
  int order[LIST_SIZE];
  for (int i = 0; i < CandidateCount; i++) {
    int at = i;
    while (at > 0 && noisy[order[at - 1]] < noisy[i]) {
      order[at] = order[at - 1];
      at--;
    }
    order[at] = i;
  }
  int chosen = order[0];
  if (Strength >= MATE_GUARD_STRENGTH) {
    board_t board[1];
    board_copy(board, SearchInput->board);
    chosen = 0;  // every candidate allows a mate: the best judged one
    for (int k = 0; k < CandidateCount; k++) {
      if (!allows_mate_in_one(board, Candidates[order[k]].move)) {
        chosen = order[k];
        break;
      }
    }
  }

  int move = Candidates[chosen].move;
  if (move != thread->best->move || thread->best->depth != CandidateDepth) {
    thread->best->move = move;
    thread->best->pv[0] = (uint16_t)move;
    thread->best->pv[1] = 0;
  }
  thread->best->value = Candidates[chosen].value;
  thread->best->flags = BOUND_EXACT;
  thread->best->depth = CandidateDepth;
  // The last line reported is the move played.
  search_send_line(thread, 0, thread->best->depth, thread->best->value, thread->best->flags,
                   thread->best->pv);
}

void skill_wait(search_thread_t* thread) {
  int fd = protocol_input_fd();
  if (!Active || WaitUntil <= 0.0 || fd < 0) return;
  for (;;) {
    // The commands that came meanwhile are answered as during the search.
    search_poll();
    if (thread->info->stop || thread->info->quit) break;
    double left = WaitUntil - my_timer_elapsed_real(thread->current->timer);
    if (left <= 0.0) break;
    // At most a minute at a time: the time-out has to fit an int whatever the clock.
    double ms = std::ceil(left * 1000.0);
    struct pollfd input = {fd, POLLIN, 0};
    poll(&input, 1, ms < WAIT_POLL_MAX_MS ? (int)ms : WAIT_POLL_MAX_MS);
  }
  search_update_current(thread);  // the last report's time is the time the move took
}

double skill_strength_of_elo(int elo) {
  if (elo <= ELO_OF_LEVEL[0]) return 0.0;
  for (int level = 0; level < SKILL_LEVEL_MAX; level++) {
    int low = ELO_OF_LEVEL[level], high = ELO_OF_LEVEL[level + 1];
    if (elo < high) return level + (double)(elo - low) / (high - low);
  }
  // The top of the range stays just below full strength.
  return SKILL_LEVEL_MAX - 0.01;
}

int skill_depth_cap(double strength) {
  int level = strength < SKILL_LEVEL_MAX - 1 ? (int)strength : SKILL_LEVEL_MAX - 1;
  return DEPTH_OF_LEVEL[level < 0 ? 0 : level];
}

int skill_candidates(double strength) {
  // Near full strength fewer lines, so that the extra lines cost little depth.
  if (strength >= SKILL_LEVEL_MAX - 1) return CANDIDATES_MIN - 2;
  if (strength >= SKILL_LEVEL_MAX - 3) return CANDIDATES_MIN - 1;
  if (strength >= CANDIDATES_FULL_BELOW) return CANDIDATES_MIN;
  double below = CANDIDATES_FULL_BELOW - strength;
  return CANDIDATES_MIN + (int)(below * below / 4.0 + 0.5);
}

int skill_noise(double strength) {
  if (strength <= 0.0) return NOISE_OF_LEVEL[0];
  if (strength >= SKILL_LEVEL_MAX - 1) return NOISE_OF_LEVEL[SKILL_LEVEL_MAX - 1];
  int level = (int)strength;
  double part = strength - level;
  return (int)(NOISE_OF_LEVEL[level] * (1.0 - part) + NOISE_OF_LEVEL[level + 1] * part + 0.5);
}

uint64_t skill_seed() {
  if (!SeedSet) {
    SeedSet = true;
    const char* text = getenv("ZELVANCHESS_SKILL_SEED");
    if (text != nullptr && text[0] != '\0') {
      Seed = strtoull(text, nullptr, 10);
    } else {
      struct timeval tv;
      gettimeofday(&tv, nullptr);
      Seed = (uint64_t)tv.tv_sec * 1000000u + (uint64_t)tv.tv_usec;
    }
  }
  return Seed;
}

// Seconds after "go" a weakened search answers, before its time is cut down; 0 for at once. A
// search the client ends itself (infinite, pondering, analysis) or limits by depth or nodes
// answers at once; so does one with no legal move.
static double wait_target(const search_input_t* input) {
  int moves = list_size(input->list);
  // With a single legal move the search sets a depth limit of its own.
  bool depth_given = input->depth_limited && moves > 1;
  if (!input->time_limited || input->infinite || input->node_limited || depth_given || moves == 0 ||
      option_get_bool("UCI_AnalyseMode") || wait_switched_off()) {
    return 0.0;
  }
  double move_time = input->soft_time < input->hard_time ? input->soft_time : input->hard_time;
  double share = WAIT_SHARE_MIN + (WAIT_SHARE_MAX - WAIT_SHARE_MIN) * Strength / SKILL_LEVEL_MAX;
  uint64_t state = skill_seed() ^ input->board->key ^ WAIT_SALT;
  double factor = std::exp(WAIT_SPREAD * random_gaussian(&state));
  if (factor < WAIT_FACTOR_MIN) factor = WAIT_FACTOR_MIN;
  if (factor > WAIT_FACTOR_MAX) factor = WAIT_FACTOR_MAX;
  double target = move_time * share * factor;
  if (moves == 1) target *= WAIT_ONE_MOVE_SHARE;
  return target < input->hard_time ? target : input->hard_time;
}

// ZELVANCHESS_SKILL_NO_WAIT set (and not "0"): the answer comes as soon as the move is chosen.
// The moves are the same; the strength matches set it, to play their games faster.
static bool wait_switched_off() {
  static int off = -1;
  if (off < 0) {
    const char* text = getenv("ZELVANCHESS_SKILL_NO_WAIT");
    off = text != nullptr && text[0] != '\0' && strcmp(text, "0") != 0 ? 1 : 0;
  }
  return off == 1;
}

// With "UCI_LimitStrength" the rating decides, otherwise the level.
static double strength_from_options() {
  if (option_get_bool("UCI_LimitStrength")) return skill_strength_of_elo(option_get_int("UCI_Elo"));
  return option_get_int("Skill Level");
}

// splitmix64: well mixed even from neighbouring seeds.
static uint64_t random_next(uint64_t* state) {
  uint64_t z = (*state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// A standard normal deviate (Box-Muller).
static double random_gaussian(uint64_t* state) {
  double u1 = ((double)(random_next(state) >> 11) + 1.0) / 9007199254740993.0;  // (0, 1]
  double u2 = (double)(random_next(state) >> 11) / 9007199254740992.0;
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

static bool allows_mate_in_one(board_t* board, int move) {
  undo_t undo[1];
  move_do(board, move, undo);
  list_t replies[1];
  gen_legal_moves(replies, board);
  bool mate = false;
  for (int i = 0; i < list_size(replies) && !mate; i++) {
    int reply = list_move(replies, i);
    undo_t reply_undo[1];
    move_do(board, reply, reply_undo);
    mate = board_is_mate(board);
    move_undo(board, reply, reply_undo);
  }
  move_undo(board, move, undo);
  return mate;
}

}  // namespace engine
