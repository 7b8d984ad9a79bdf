// Replies to a check: legal and pseudo-legal evasions, and whether any legal one exists.
#include "engine/move_evasion.h"

#include "engine/hot.h"
#include "engine/move.h"
#include "engine/move_gen.h"
#include "engine/piece.h"
#include "engine/square.h"

namespace engine {

// The three operations share one walk: LEGAL appends legal evasions, PSEUDO appends them
// without attack and pin tests, EXIST stops at the first legal one.
enum evasion_mode_t { LEGAL, PSEUDO, EXIST };

template <evasion_mode_t mode>
static bool gen_evasions(list_t* list, const board_t* board, const attack_t* attack);

ENGINE_HOT void gen_legal_evasions(list_t* list, const board_t* board, const attack_t* attack) {
  gen_evasions<LEGAL>(list, board, attack);
}

ENGINE_HOT void gen_pseudo_evasions(list_t* list, const board_t* board, const attack_t* attack) {
  gen_evasions<PSEUDO>(list, board, attack);
}

bool legal_evasion_exist(const board_t* board, const attack_t* attack) {
  return gen_evasions<EXIST>(nullptr, board, attack);
}

template <evasion_mode_t mode>
static inline bool unpinned(const board_t* board, int square, int colour) {
  return mode == PSEUDO || !is_pinned(board, square, colour);
}

// Appends a move (a pawn move as a promotion group where it reaches the last rank); in EXIST
// mode reports that a move was found instead.
#define ADD_MOVE(expr)              \
  do {                              \
    if (mode == EXIST) return true; \
    list_add(list, (expr));         \
  } while (0)
#define ADD_PAWN_MOVE(from, to)        \
  do {                                 \
    if (mode == EXIST) return true;    \
    add_pawn_move(list, (from), (to)); \
  } while (0)

template <evasion_mode_t mode>
static bool gen_evasions(list_t* list, const board_t* board, const attack_t* attack) {
  const int* squares = board->squares;
  int me = board->turn;
  int opp = me ^ 1;
  int opp_flag = opp + 1;
  int king = board->piece_list[me][0];
  int inc = PawnMoveInc[me];
  int pawn = PawnMake[me];
  if (mode != EXIST) list->move_count = 0;

  // King moves. A step straight away from a sliding checker stays on its line: the king
  // itself still shields that square, so the attack test would miss it.
  for (const int* step = KingInc; *step != 0; step++) {
    if (*step == -attack->checker_incs[0] || *step == -attack->checker_incs[1]) continue;
    int to = king + *step;
    if (squares[to] != EMPTY && (squares[to] & opp_flag) == 0) continue;
    if (mode != PSEUDO && is_attacked(board, to, opp)) continue;
    ADD_MOVE(move_make(king, to));
  }

  if (attack->checker_count >= 2) return false;

  int checker = attack->checker_squares[0];

  // Captures of the checker: pawns, en passant, pieces.
  if (squares[checker - inc + 1] == pawn && unpinned<mode>(board, checker - inc + 1, me)) {
    ADD_PAWN_MOVE(checker - inc + 1, checker);
  }
  if (squares[checker - inc - 1] == pawn && unpinned<mode>(board, checker - inc - 1, me)) {
    ADD_PAWN_MOVE(checker - inc - 1, checker);
  }

  int ep = board->ep_square;
  if (ep != SQUARE_NONE && checker == (ep ^ 16)) {
    if (squares[ep - inc + 1] == pawn && unpinned<mode>(board, ep - inc + 1, me)) {
      ADD_MOVE(move_make_flags(ep - inc + 1, ep, MOVE_EN_PASSANT));
    }
    if (squares[ep - inc - 1] == pawn && unpinned<mode>(board, ep - inc - 1, me)) {
      ADD_MOVE(move_make_flags(ep - inc - 1, ep, MOVE_EN_PASSANT));
    }
  }

  for (const int* ptr = &board->piece_list[me][1]; *ptr != SQUARE_NONE; ptr++) {
    int from = *ptr;
    if (piece_attack(board, squares[from], from, checker) && unpinned<mode>(board, from, me)) {
      ADD_MOVE(move_make(from, checker));
    }
  }

  // Interpositions on the line of a sliding checker, nearest to the king first.
  int line = attack->checker_incs[0];
  if (line == 0) return false;
  for (int to = king + line; to != checker; to += line) {
    if (squares[to - inc] == pawn) {
      if (unpinned<mode>(board, to - inc, me)) ADD_PAWN_MOVE(to - inc, to);
    } else if (squares[to - inc] == EMPTY && square_rank_rel(to, me) == RANK_4 &&
               squares[to - 2 * inc] == pawn) {
      if (unpinned<mode>(board, to - 2 * inc, me)) ADD_MOVE(move_make(to - 2 * inc, to));
    }
    for (const int* ptr = &board->piece_list[me][1]; *ptr != SQUARE_NONE; ptr++) {
      int from = *ptr;
      if (piece_attack(board, squares[from], from, to) && unpinned<mode>(board, from, me)) {
        ADD_MOVE(move_make(from, to));
      }
    }
  }
  return false;
}

}  // namespace engine
