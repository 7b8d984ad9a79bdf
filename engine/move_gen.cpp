// Pseudo-legal move generation in its fixed order, and the legal-move generator.
#include "engine/move_gen.h"

#include <algorithm>
#include <cassert>

#include "engine/attack.h"
#include "engine/hot.h"
#include "engine/move.h"
#include "engine/move_evasion.h"
#include "engine/move_legal.h"
#include "engine/piece.h"
#include "engine/square.h"

namespace engine {

// Fills move lists for the side to move, with pseudo-legal moves or with legal ones only. The
// generators write pieces and then pawns through a cursor, store the count in the list, and only
// then append en passant and castling moves with list_add. Captures and quiet moves together cover
// what gen_moves yields: pushes to the last rank and en passant go with the captures, castling
// with the quiet moves. gen_legal_moves leaves positions in check to the evasion generator;
// otherwise it runs gen_moves and drops the illegal entries in place.
static void add_en_passant_moves(list_t* list, const board_t* board);

void gen_legal_moves(list_t* list, board_t* board) {
  assert(board_is_ok(board));
  attack_t attack;
  attack_set(&attack, board);
  if (attack.checker_count != 0) {
    gen_legal_evasions(list, board, &attack);
    return;
  }
  gen_moves(list, board);

  // The same filter as pseudo_is_legal, with the pins found once for the whole list and kept
  // as a set of 64-square indexes.
  int me = board->turn;
  int opp = me ^ 1;
  int king = board->piece_list[me][0];
  int king_64 = SquareTo64[king];
  uint64_t pinned = 0;
  for (const int* ptr = &board->piece_list[opp][1]; *ptr != SQUARE_NONE; ptr++) {
    int from = *ptr;
    int piece = board->squares[from];
    if (!piece_is_slider(piece) || !pseudo_attack(piece, king - from)) continue;
    int step = DeltaIncLine[DELTA_OFFSET + from - king];
    int sq = king + step;
    while (board->squares[sq] == EMPTY) sq += step;
    if (sq == from) continue;  // a check, impossible here
    int blocker = sq;
    for (sq += step; board->squares[sq] == EMPTY; sq += step) {
    }
    if (sq == from) pinned |= uint64_t(1) << SquareTo64[blocker];
  }

  int pos = 0;
  for (int i = 0; i < list->move_count; i++) {
    int move = list->moves[i];
    int from_64 = (move >> 6) & 63;
    bool legal = true;
    if (from_64 == king_64) {
      legal = !is_attacked(board, move_to(move), opp);
    } else if (move_is_en_passant(move)) {
      legal = pseudo_is_legal(move, board);
    } else if (((pinned >> from_64) & 1) != 0) {
      legal = DeltaIncLine[DELTA_OFFSET + king - SquareFrom64[from_64]] ==
              DeltaIncLine[DELTA_OFFSET + king - move_to(move)];
    }
    if (legal) {
      if (pos != i) {
        list->moves[pos] = static_cast<uint16_t>(move);
        list->values[pos] = list->values[i];
      }
      pos++;
    }
  }
  list->move_count = pos;
}

// Appends to a list through a local cursor; the count is written back once at the end.
struct cursor_t {
  // Both arrays belong to the list being filled and run in parallel: an index means the same move
  // in each.
  uint16_t* moves;
  int16_t* values;
  int n;
};

static inline void cursor_add(cursor_t* c, int move) {
  assert(c->n < LIST_SIZE - 1);  // room for list_sort's sentinel
  c->moves[c->n] = static_cast<uint16_t>(move);
  c->values[c->n] = 0;
  c->n++;
}

// Which piece moves a generator wants.
enum gen_mode_t { GEN_ALL, GEN_CAPTURES, GEN_QUIET };

template <gen_mode_t mode>
static inline void slide(cursor_t* c, const int* squares, int from, int base, int inc,
                         int opp_flag) {
  int to = from + inc;
  // Nothing here tests for the edge. The walk relies on squares off the board being different from
  // EMPTY and carrying no opponent flag, so that they end it without adding a move.
  for (; squares[to] == EMPTY; to += inc) {
    if (mode != GEN_CAPTURES) cursor_add(c, base | SquareTo64[to]);
  }
  // The first occupied square ends the ray. It gives a capture if an opponent stands there and
  // nothing if it is an own piece.
  if (mode != GEN_QUIET && (squares[to] & opp_flag) != 0) cursor_add(c, base | SquareTo64[to]);
}

template <gen_mode_t mode>
static inline void step(cursor_t* c, const int* squares, int from, int base, int inc,
                        int opp_flag) {
  // May read a square off the board, for instance for a knight in a corner; as such a square is
  // neither EMPTY nor flagged as an opponent, no mode wants it.
  int target = squares[from + inc];
  bool wanted = mode == GEN_ALL        ? target == EMPTY || (target & opp_flag) != 0
                : mode == GEN_CAPTURES ? (target & opp_flag) != 0
                                       : target == EMPTY;
  if (wanted) cursor_add(c, base | SquareTo64[from + inc]);
}

// The pieces of the side to move in list order, each kind with its directions written out in
// table order.
template <gen_mode_t mode>
static inline void gen_pieces(cursor_t* c, const board_t* board) {
  const int* squares = board->squares;
  // Piece codes carry a colour bit, 1 for side 0 and 2 for side 1. With side 0 to move this gives
  // (0 ^ 1) + 1 = 2.
  int opp_flag = (board->turn ^ 1) + 1;
  // Entry 0 is the king, so king moves come first in the list.
  for (const int* ptr = board->piece_list[board->turn]; *ptr != SQUARE_NONE; ptr++) {
    int from = *ptr;
    int piece = squares[from];
    int base = SquareTo64[from] << 6;
    if (piece_is_slider(piece)) {
      if (piece_is_queen(piece)) {
        slide<mode>(c, squares, from, base, -17, opp_flag);
        slide<mode>(c, squares, from, base, -16, opp_flag);
        slide<mode>(c, squares, from, base, -15, opp_flag);
        slide<mode>(c, squares, from, base, -1, opp_flag);
        slide<mode>(c, squares, from, base, +1, opp_flag);
        slide<mode>(c, squares, from, base, +15, opp_flag);
        slide<mode>(c, squares, from, base, +16, opp_flag);
        slide<mode>(c, squares, from, base, +17, opp_flag);
      } else if (piece_is_rook(piece)) {
        slide<mode>(c, squares, from, base, -16, opp_flag);
        slide<mode>(c, squares, from, base, -1, opp_flag);
        slide<mode>(c, squares, from, base, +1, opp_flag);
        slide<mode>(c, squares, from, base, +16, opp_flag);
      } else {
        slide<mode>(c, squares, from, base, -17, opp_flag);
        slide<mode>(c, squares, from, base, -15, opp_flag);
        slide<mode>(c, squares, from, base, +15, opp_flag);
        slide<mode>(c, squares, from, base, +17, opp_flag);
      }
    } else if (piece_is_knight(piece)) {
      // A rank is 16 squares apart and a file 1, so 33 is two ranks and one file, 18 is one rank
      // and two files.
      step<mode>(c, squares, from, base, -33, opp_flag);
      step<mode>(c, squares, from, base, -31, opp_flag);
      step<mode>(c, squares, from, base, -18, opp_flag);
      step<mode>(c, squares, from, base, -14, opp_flag);
      step<mode>(c, squares, from, base, +14, opp_flag);
      step<mode>(c, squares, from, base, +18, opp_flag);
      step<mode>(c, squares, from, base, +31, opp_flag);
      step<mode>(c, squares, from, base, +33, opp_flag);
    } else {
      step<mode>(c, squares, from, base, -17, opp_flag);
      step<mode>(c, squares, from, base, -16, opp_flag);
      step<mode>(c, squares, from, base, -15, opp_flag);
      step<mode>(c, squares, from, base, -1, opp_flag);
      step<mode>(c, squares, from, base, +1, opp_flag);
      step<mode>(c, squares, from, base, +15, opp_flag);
      step<mode>(c, squares, from, base, +16, opp_flag);
      step<mode>(c, squares, from, base, +17, opp_flag);
    }
  }
}

static inline void pawn_add(cursor_t* c, int base, int to) {
  int move = base | SquareTo64[to];
  if (SquareIsPromote[to]) {
    // The order matches add_promote, so promotions come out alike from the evasion generator and
    // from here.
    cursor_add(c, move | MOVE_PROMOTE_QUEEN);
    cursor_add(c, move | MOVE_PROMOTE_KNIGHT);
    cursor_add(c, move | MOVE_PROMOTE_ROOK);
    cursor_add(c, move | MOVE_PROMOTE_BISHOP);
  } else {
    cursor_add(c, move);
  }
}

// The pawns of the side to move in list order: the captures to both sides, then the push
// and the double push. Captures take the pushes to the last rank too; quiet moves only the
// pushes that do not promote.
template <gen_mode_t mode>
static inline void gen_pawns(cursor_t* c, const board_t* board) {
  const int* squares = board->squares;
  int me = board->turn;
  int opp_flag = (me ^ 1) + 1;
  int inc = PawnMoveInc[me];
  for (const int* ptr = board->pawn_list[me]; *ptr != SQUARE_NONE; ptr++) {
    int from = *ptr;
    int base = SquareTo64[from] << 6;
    if (mode != GEN_QUIET) {
      if ((squares[from + inc - 1] & opp_flag) != 0) pawn_add(c, base, from + inc - 1);
      if ((squares[from + inc + 1] & opp_flag) != 0) pawn_add(c, base, from + inc + 1);
    }
    // The rank is looked at before the square ahead: most pawns are far from promoting, and
    // the captures and the quiet moves need that square only for some of them.
    bool promotes = square_rank_rel(from, me) == RANK_7;
    if (mode == GEN_CAPTURES) {
      if (promotes && squares[from + inc] == EMPTY) pawn_add(c, base, from + inc);
      continue;
    }
    if (mode == GEN_QUIET && promotes) continue;
    if (squares[from + inc] != EMPTY) continue;
    if (mode == GEN_QUIET) {
      cursor_add(c, base | SquareTo64[from + inc]);
    } else {
      pawn_add(c, base, from + inc);
    }
    if (square_rank_rel(from, me) == RANK_2 && squares[from + 2 * inc] == EMPTY) {
      cursor_add(c, base | SquareTo64[from + 2 * inc]);
    }
  }
}

void gen_moves(list_t* list, const board_t* board) {
  cursor_t c = {list->moves, list->values, 0};
  gen_pieces<GEN_ALL>(&c, board);
  gen_pawns<GEN_ALL>(&c, board);
  // The count must be stored before the calls below, which append through the list and not through
  // the cursor.
  list->move_count = c.n;

  add_en_passant_moves(list, board);
  add_castle_moves(list, board);
}

ENGINE_HOT void gen_captures(list_t* list, const board_t* board) {
  cursor_t c = {list->moves, list->values, 0};
  gen_pieces<GEN_CAPTURES>(&c, board);
  gen_pawns<GEN_CAPTURES>(&c, board);
  list->move_count = c.n;

  add_en_passant_moves(list, board);
}

ENGINE_HOT void gen_quiet_moves(list_t* list, const board_t* board) {
  cursor_t c = {list->moves, list->values, 0};
  gen_pieces<GEN_QUIET>(&c, board);
  gen_pawns<GEN_QUIET>(&c, board);
  list->move_count = c.n;

  add_castle_moves(list, board);
}

// Counterpart of pawn_add for callers that hold a list and no cursor, such as the evasion
// generator.
void add_pawn_move(list_t* list, int from, int to) {
  int move = move_make(from, to);
  if (SquareIsPromote[to]) {
    add_promote(list, move);
  } else {
    list_add(list, move);
  }
}

void add_promote(list_t* list, int move) {
  list_add(list, move | MOVE_PROMOTE_QUEEN);
  list_add(list, move | MOVE_PROMOTE_KNIGHT);
  list_add(list, move | MOVE_PROMOTE_ROOK);
  list_add(list, move | MOVE_PROMOTE_BISHOP);
}

static void add_en_passant_moves(list_t* list, const board_t* board) {
  int ep = board->ep_square;
  if (ep == SQUARE_NONE) return;
  int me = board->turn;
  int inc = PawnMoveInc[me];
  int pawn = PawnMake[me];
  // The capturing pawns stand one rank behind the target on the neighbouring files: for a target
  // on D6, White pawns on E5 and C5. Both may be present, which gives two moves.
  if (board->squares[ep - inc + 1] == pawn) {
    list_add(list, move_make_flags(ep - inc + 1, ep, MOVE_EN_PASSANT));
  }
  if (board->squares[ep - inc - 1] == pawn) {
    list_add(list, move_make_flags(ep - inc - 1, ep, MOVE_EN_PASSANT));
  }
}

// Castling from any start position (normal chess and Chess960): the king goes to the g or c
// file, its rook to the f or d file. Every square from the lowest to the highest of those four
// is empty but for the king and that rook, and the squares the king crosses are not attacked.
// Its destination is left to pseudo_is_legal, as for any king move, unless the rook itself
// shields it along the rank (a rook on b1 with an enemy rook or queen on a1).
ENGINE_HOT void add_castle_moves(list_t* list, const board_t* board) {
  int me = board->turn;
  int rights = (board->castle_flags >> (2 * me)) & 3;
  if (rights == 0) return;
  const int* squares = board->squares;
  int opp = me ^ 1;
  int king = king_pos(board, me);
  int rank = square_rank(king);
  for (int side = 0; side < 2; side++) {
    if ((rights & (1 << side)) == 0) continue;
    int rook = board->castle_rook[2 * me + side];
    int king_to = square_make(side == 0 ? FILE_G : FILE_C, rank);
    int rook_to = square_make(side == 0 ? FILE_F : FILE_D, rank);
    int low = std::min(std::min(king, rook), std::min(king_to, rook_to));
    int high = std::max(std::max(king, rook), std::max(king_to, rook_to));
    bool clear = true;
    for (int sq = low; sq <= high && clear; sq++) {
      if (sq != king && sq != rook && squares[sq] != EMPTY) clear = false;
    }
    if (!clear) continue;
    int step = king_to > king ? 1 : -1;
    for (int sq = king + step; king != king_to && sq != king_to && clear; sq += step) {
      if (is_attacked(board, sq, opp)) clear = false;
    }
    if (!clear) continue;
    if (side == 1 && square_file(rook) == FILE_B) {
      int piece = squares[square_make(FILE_A, rank)];
      if (piece_is_colour(piece, opp) && (piece & ROOK_FLAG) != 0) continue;
    }
    list_add(list, move_make_flags(king, king_to, MOVE_CASTLE));
  }
}

}  // namespace engine
