// Move ordering: pickers that hand out moves stage by stage, killers and history.
#pragma once

#include <cstdint>

#include "engine/attack.h"
#include "engine/board.h"
#include "engine/list.h"

namespace engine {

// Bound for the height index into Killer, which is used unchecked.
constexpr int HEIGHT_MAX = 256;
constexpr int HISTORY_SIZE = 12 * 64;
// Counters are halved on reaching this, which keeps them within 16 bits.
constexpr int HISTORY_MAX = 16384;

// The numbering is not the running order, which Code in sort.cpp sets: killers and quiet moves
// come before bad captures.
enum {
  STAGE_NONE = 0,
  STAGE_LEGAL_EVASION = 1,
  STAGE_TRANS,
  STAGE_GOOD_CAPTURE,
  STAGE_BAD_CAPTURE,
  STAGE_KILLER,
  STAGE_QUIET,
  STAGE_EVASION_QS,
  STAGE_CAPTURE_QS,
  STAGE_CHECK_QS,
  STAGE_END,
};

// The killers and histories of the classic move picker: one set per search thread, a part of
// its record (search_thread_t), handed to the picker and to the updates after each node.
struct sort_tables_t {
  int killer[HEIGHT_MAX][2];
  uint16_t history[HISTORY_SIZE];   // quiet moves' order, by piece and destination
  uint16_t hist_hit[HISTORY_SIZE];  // how often the move cut, out of hist_tot tries
  uint16_t hist_tot[HISTORY_SIZE];
};

struct sort_t {
  const sort_tables_t* tables;
  int depth;
  int height;
  int trans_move;
  int killer_1;
  int killer_2;
  // Index in Code of the stage to enter next, one ahead of the current stage.
  int pos;
  int stage;
  int index;
  // Merit of the move sort_next just returned, at most 16384; only the quiet stage computes one.
  int value;
  board_t* board;
  // Must outlive the picker's first call: quiescence generates its evasions from it only then.
  const attack_t* attack;
  list_t list[1];
  // Losing captures set aside by the good capture stage.
  list_t bad[1];
};

// Clears the tables for a new search.
void sort_clear(sort_tables_t* tables);
void sort_init(sort_t* sort, const sort_tables_t* tables, board_t* board, const attack_t* attack,
               int depth, int height, int trans_move);
int sort_next(sort_t* sort);
void sort_init_qs(sort_t* sort, board_t* board, const attack_t* attack, bool check);
int sort_next_qs(sort_t* sort);

void note_moves(const sort_tables_t* tables, list_t* list, const board_t* board, int height,
                int trans_move);
void good_move(sort_tables_t* tables, int move, const board_t* board, int depth, int height);
void history_good(sort_tables_t* tables, int move, const board_t* board);
void history_bad(sort_tables_t* tables, int move, const board_t* board);

int mvv_lva(int move, const board_t* board);
bool capture_is_good(int move, const board_t* board);

}  // namespace engine
