// Move ordering: pickers that hand out moves stage by stage, killers and history.
#include "engine/sort.h"

#include "engine/hot.h"
#include "engine/move.h"
#include "engine/move_check.h"
#include "engine/move_evasion.h"
#include "engine/move_gen.h"
#include "engine/move_legal.h"
#include "engine/piece.h"
#include "engine/see.h"
#include "engine/square.h"
#include "engine/value.h"

namespace engine {

// Scores are kept in 16 bits and laid out in bands for note_moves: hash move, good captures from
// 4000, killers at 4 and 3, quiet moves from -24000 by history, bad captures from -28000. History
// stays below 16384 between updates, so a quiet move reaches at most -7617 and cannot pass a
// killer.
constexpr int TRANS_SCORE = 32766;
constexpr int GOOD_CAPTURE_SCORE = 4000;
constexpr int BAD_CAPTURE_SCORE = -28000;
constexpr int EN_PASSANT_SCORE = 4005;
constexpr int KILLER_1_SCORE = 4;
constexpr int KILLER_2_SCORE = 3;
constexpr int HISTORY_SCORE = -24000;
constexpr int QUIET_QS_SCORE = -24000;
// Also the scale of quiet_merit, where it stands for a move that cut every time it was counted.
constexpr int MERIT_NONE = 16384;

// The stages in order from each entry point; every chain ends with STAGE_END.
// clang-format off
static constexpr int Code[] = {
    STAGE_LEGAL_EVASION, STAGE_END,                    // 0: in check
    STAGE_TRANS, STAGE_GOOD_CAPTURE, STAGE_KILLER,     // 2: the main search
    STAGE_QUIET, STAGE_BAD_CAPTURE, STAGE_END,
    STAGE_EVASION_QS, STAGE_END,                       // 8: quiescence in check
    STAGE_CAPTURE_QS, STAGE_CHECK_QS, STAGE_END,       // 10: quiescence with checks
    STAGE_CAPTURE_QS, STAGE_END,                       // 13: quiescence, captures only
};
// clang-format on
constexpr int PosLegalEvasion = 0;
// These are indices into Code. A picker stores one in pos and walks on from there, so a stage
// added to or taken from the table shifts them.
constexpr int PosSEE = 2;
constexpr int PosEvasionQS = 8;
constexpr int PosCheckQS = 10;
constexpr int PosCaptureQS = 13;
static_assert(Code[PosSEE] == STAGE_TRANS && Code[PosEvasionQS] == STAGE_EVASION_QS &&
              Code[PosCheckQS] == STAGE_CAPTURE_QS && Code[PosCaptureQS + 1] == STAGE_END);

static int history_index(int move, const board_t* board);
static int quiet_merit(const sort_tables_t* tables, int move, const board_t* board);
ENGINE_HOT static void sort_stage_next(sort_t* sort);
static void note_captures(list_t* list, const board_t* board);
static void note_quiet_moves(const sort_tables_t* tables, list_t* list, const board_t* board);
static void note_moves_qs(list_t* list, const board_t* board);

// The hit and try counts start at 1, not 0: quiet_merit divides by the tries, and an uncounted
// move then gets the full 16384.
void sort_clear(sort_tables_t* tables) {
  for (int height = 0; height < HEIGHT_MAX; height++) {
    tables->killer[height][0] = 0;
    tables->killer[height][1] = 0;
  }
  for (int i = 0; i < HISTORY_SIZE; i++) {
    tables->history[i] = 0;
    tables->hist_hit[i] = 1;
    tables->hist_tot[i] = 1;
  }
}

ENGINE_HOT void sort_init(sort_t* sort, const sort_tables_t* tables, board_t* board,
                          const attack_t* attack, int depth, int height, int trans_move) {
  sort->tables = tables;
  sort->board = board;
  sort->attack = attack;
  sort->depth = depth;
  sort->height = height;
  sort->trans_move = trans_move;
  // The killers are copied because good_move may change the table while this node's moves are
  // searched. The quiet stage has to skip exactly the two moves the killer stage tried.
  sort->killer_1 = tables->killer[height][0];
  sort->killer_2 = tables->killer[height][1];
  sort->index = 0;
  sort->value = MERIT_NONE;

  if (attack_is_check(attack)) {
    gen_legal_evasions(sort->list, board, attack);
    note_moves(tables, sort->list, board, height, trans_move);
    list_sort(sort->list);
    sort->stage = STAGE_LEGAL_EVASION;
    // The evasions are already generated, scored and sorted here, so the next step in Code is
    // STAGE_END.
    sort->pos = PosLegalEvasion + 1;
  } else {
    list_clear(sort->list);
    sort->stage = STAGE_NONE;  // the first call moves to the first stage
    sort->pos = PosSEE;
  }
}

// Hands out the next legal move, or 0 when none is left. The inner loop filters the current
// stage's list, and the outer one fetches the next stage only once that list is used up, so an
// early cutoff saves the later generators. Further calls after the end give 0 again.
ENGINE_HOT int sort_next(sort_t* sort) {
  board_t* board = sort->board;
  for (;;) {
    while (sort->index < list_size(sort->list)) {
      int move = list_move(sort->list, sort->index++);
      sort->value = MERIT_NONE;
      switch (sort->stage) {
        case STAGE_LEGAL_EVASION:
          return move;
        case STAGE_TRANS:
          // The hash move comes from outside and not from a generator on this board, so it must
          // first be shown to be playable here at all.
          if (move_is_pseudo(move, board) && pseudo_is_legal(move, board)) return move;
          break;
        case STAGE_GOOD_CAPTURE:
          if (move == sort->trans_move) break;
          if (!capture_is_good(move, board)) {
            // Put off before the legality test, which the bad capture stage makes when the move's
            // turn comes.
            list_add(sort->bad, move);
            break;
          }
          if (pseudo_is_legal(move, board)) return move;
          break;
        case STAGE_BAD_CAPTURE:
          if (pseudo_is_legal(move, board)) return move;
          break;
        case STAGE_KILLER:
          if (move == sort->trans_move) break;
          // A killer was stored for this height, perhaps from a different position, so it may not
          // exist on this board.
          if (quiet_is_pseudo(move, board) && pseudo_is_legal(move, board)) return move;
          break;
        case STAGE_QUIET:
          if (move == sort->trans_move || move == sort->killer_1 || move == sort->killer_2) break;
          if (pseudo_is_legal(move, board)) {
            // Only this stage sets a merit; moves of the other stages leave it at MERIT_NONE.
            sort->value = quiet_merit(sort->tables, move, board);
            return move;
          }
          break;
        default:
          return 0;
      }
    }
    if (sort->stage == STAGE_END) return 0;
    sort_stage_next(sort);
    if (sort->stage == STAGE_END) return 0;
  }
}

// The tables pointer is not set, as no quiescence stage reads killers or history. Such a picker
// must be driven by sort_next_qs. When the side is in check, the check argument has no effect.
ENGINE_HOT void sort_init_qs(sort_t* sort, board_t* board, const attack_t* attack, bool check) {
  sort->board = board;
  sort->attack = attack;
  sort->depth = 0;
  sort->height = 0;
  sort->trans_move = 0;
  sort->killer_1 = 0;
  sort->killer_2 = 0;
  sort->value = MERIT_NONE;
  if (attack_is_check(attack)) {
    sort->pos = PosEvasionQS;
  } else if (check) {
    sort->pos = PosCheckQS;
  } else {
    sort->pos = PosCaptureQS;
  }
  sort->stage = STAGE_NONE;
  list_clear(sort->list);
  sort->index = 0;
}

ENGINE_HOT int sort_next_qs(sort_t* sort) {
  board_t* board = sort->board;
  for (;;) {
    while (sort->index < list_size(sort->list)) {
      int move = list_move(sort->list, sort->index++);
      switch (sort->stage) {
        case STAGE_EVASION_QS:
          if (pseudo_is_legal(move, board)) return move;
          break;
        case STAGE_CAPTURE_QS:
          // Losing captures are dropped here, not put off as in the main search. Evasions get no
          // such filter, so each legal one is tried.
          if (!capture_is_good(move, board)) break;
          if (pseudo_is_legal(move, board)) return move;
          break;
        case STAGE_CHECK_QS:
          if (see_move(move, board) < 0) break;
          if (pseudo_is_legal(move, board)) return move;
          break;
        default:
          return 0;
      }
    }
    if (sort->stage == STAGE_END) return 0;
    sort_stage_next(sort);
    if (sort->stage == STAGE_END) return 0;
  }
}

ENGINE_HOT void note_moves(const sort_tables_t* tables, list_t* list, const board_t* board,
                           int height, int trans_move) {
  int size = list_size(list);
  // A single move needs no order, and its value is left unwritten.
  if (size < 2) return;
  for (int pos = 0; pos < size; pos++) {
    int move = list_move(list, pos);
    int value;
    if (move == trans_move) {
      value = TRANS_SCORE;
    } else if (move_is_tactical(move, board)) {
      if (move_is_en_passant(move)) {
        // Equals what the general case would give: mvv_lva returns 5 for en passant, and 4000 + 5
        // = 4005.
        value = EN_PASSANT_SCORE;
      } else if (move_is_under_promote(move)) {
        value = mvv_lva(move, board) + BAD_CAPTURE_SCORE;
      } else if (capture_is_good(move, board)) {
        value = mvv_lva(move, board) + GOOD_CAPTURE_SCORE;
      } else {
        value = mvv_lva(move, board) + BAD_CAPTURE_SCORE;
      }
    } else if (move == tables->killer[height][0]) {
      value = KILLER_1_SCORE;
    } else if (move == tables->killer[height][1]) {
      value = KILLER_2_SCORE;
    } else {
      value = tables->history[history_index(move, board)] + HISTORY_SCORE;
    }
    list->values[pos] = static_cast<int16_t>(value);
  }
}

// Rewards a quiet move with a killer slot and depth squared in history, so a move at depth 6
// counts 36 and one at depth 2 only 4. The board must be the position before the move, since the
// index reads the piece on the origin square.
ENGINE_HOT void good_move(sort_tables_t* tables, int move, const board_t* board, int depth,
                          int height) {
  if (move_is_tactical(move, board)) return;
  int* killer = tables->killer[height];
  // Without this test a repeated move would fill both slots and push out the second killer.
  if (killer[0] != move) {
    killer[1] = killer[0];
    killer[0] = move;
  }
  uint16_t* history = tables->history;
  int index = history_index(move, board);
  // Entries stay below 16384 + 63 * 63 before halving, well inside 16 bits.
  history[index] = static_cast<uint16_t>(history[index] + depth * depth);
  // All entries halve together, so moves stay comparable with each other. Rounding up keeps an
  // entry of 1 from falling to 0.
  if (history[index] >= HISTORY_MAX) {
    for (int i = 0; i < HISTORY_SIZE; i++) history[i] = static_cast<uint16_t>((history[i] + 1) / 2);
  }
}

// Counts one try of the quiet move at the entry `index`; both counts halve before they
// overflow, which keeps their ratio.
static void history_count(sort_tables_t* tables, int index, bool cut) {
  // A hit is always counted with a try, so hits never exceed tries and the merit stays within
  // 16384.
  if (cut) tables->hist_hit[index]++;
  tables->hist_tot[index]++;
  if (tables->hist_tot[index] >= HISTORY_MAX) {
    tables->hist_hit[index] = static_cast<uint16_t>((tables->hist_hit[index] + 1) / 2);
    tables->hist_tot[index] = static_cast<uint16_t>((tables->hist_tot[index] + 1) / 2);
  }
}

// Feeds the counts behind quiet_merit, which are separate from the history that orders quiet
// moves. One call counts a try and a hit, so the same try must not also go to history_bad.
void history_good(sort_tables_t* tables, int move, const board_t* board) {
  if (move_is_tactical(move, board)) return;
  history_count(tables, history_index(move, board), true);
}

void history_bad(sort_tables_t* tables, int move, const board_t* board) {
  if (move_is_tactical(move, board)) return;
  history_count(tables, history_index(move, board), false);
}

// Expects a capture or a promotion. The victim weighs six times the mover: with orders from 0 to
// 5, victim 4 taken by mover 5 scores 24 - 5 + 5 = 24, still ahead of victim 3 taken by mover 0
// with 23.
int mvv_lva(int move, const board_t* board) {
  if (move_is_en_passant(move)) return 5;
  int victim = board->squares[move_to(move)];
  if (victim != EMPTY) {
    int mover = board->squares[move_from(move)];
    return PieceOrder[victim] * 6 - PieceOrder[mover] + 5;
  }
  // A promotion without capture.
  return PieceOrder[move_promote(move)] - 5;
}

// The cheap answers come first. The exchange is played out only when the mover is worth more than
// its victim, or for a queen promotion without capture.
bool capture_is_good(int move, const board_t* board) {
  if (move_is_en_passant(move)) return true;
  if (move_is_under_promote(move)) return false;
  int victim = board->squares[move_to(move)];
  if (victim != EMPTY) {
    if (move_is_promote(move)) return true;
    if (ValuePiece[victim] >= ValuePiece[board->squares[move_from(move)]]) return true;
  }
  return see_move(move, board) >= 0;
}

// Moves share an entry when the piece kind and the low six bits of the move agree; the origin
// square plays no part. Piece index 3 with low bits 20 gives 3 * 64 + 20 = 212.
static int history_index(int move, const board_t* board) {
  return PieceTo12[board->squares[move_from(move)]] * 64 + (move & 63);
}

static int quiet_merit(const sort_tables_t* tables, int move, const board_t* board) {
  int index = history_index(move, board);
  // Multiplied before dividing, as the integer quotient alone would nearly always be 0. Three cuts
  // in seven tries make the counts 4 and 8, so the merit is 8192.
  return tables->hist_hit[index] * MERIT_NONE / tables->hist_tot[index];
}

// Advances to the next stage in Code and fills the list with its moves.
static void sort_stage_next(sort_t* sort) {
  board_t* board = sort->board;
  sort->stage = Code[sort->pos++];
  sort->index = 0;
  switch (sort->stage) {
    case STAGE_TRANS:
      list_clear(sort->list);
      if (sort->trans_move != 0) list_add(sort->list, sort->trans_move);
      break;
    case STAGE_GOOD_CAPTURE:
      gen_captures(sort->list, board);
      note_captures(sort->list, board);
      list_sort(sort->list);
      // Must be emptied before sort_next starts adding to it in this stage; sort_init does not do
      // it.
      list_clear(sort->bad);
      break;
    case STAGE_BAD_CAPTURE:
      list_copy(sort->list, sort->bad);
      break;
    case STAGE_KILLER:
      list_clear(sort->list);
      if (sort->killer_1 != 0) list_add(sort->list, sort->killer_1);
      if (sort->killer_2 != 0) list_add(sort->list, sort->killer_2);
      break;
    case STAGE_QUIET:
      gen_quiet_moves(sort->list, board);
      // History is read only now, so it includes what the search of this node's earlier moves has
      // added.
      note_quiet_moves(sort->tables, sort->list, board);
      list_sort(sort->list);
      break;
    case STAGE_EVASION_QS:
      gen_pseudo_evasions(sort->list, board, sort->attack);
      note_moves_qs(sort->list, board);
      list_sort(sort->list);
      break;
    case STAGE_CAPTURE_QS:
      gen_captures(sort->list, board);
      note_captures(sort->list, board);
      list_sort(sort->list);
      break;
    case STAGE_CHECK_QS:
      // Left unscored and unsorted: the checks are tried in the order they are generated.
      gen_quiet_checks(sort->list, board);
      break;
    default:
      list_clear(sort->list);
      sort->stage = STAGE_END;
      break;
  }
}

static void note_captures(list_t* list, const board_t* board) {
  for (int pos = 0; pos < list_size(list); pos++) {
    // The plain value is enough among captures alone. Good and bad are told apart only when a move
    // is picked, so a cutoff spares the exchange evaluation of the rest.
    list->values[pos] = static_cast<int16_t>(mvv_lva(list_move(list, pos), board));
  }
}

static void note_quiet_moves(const sort_tables_t* tables, list_t* list, const board_t* board) {
  for (int pos = 0; pos < list_size(list); pos++) {
    int move = list_move(list, pos);
    list->values[pos] =
        static_cast<int16_t>(tables->history[history_index(move, board)] + HISTORY_SCORE);
  }
}

static void note_moves_qs(list_t* list, const board_t* board) {
  for (int pos = 0; pos < list_size(list); pos++) {
    int move = list_move(list, pos);
    // Quiet evasions share one low score that puts them behind the captures and promotions.
    int value = move_is_tactical(move, board) ? mvv_lva(move, board) : QUIET_QS_SCORE;
    list->values[pos] = static_cast<int16_t>(value);
  }
}

}  // namespace engine
