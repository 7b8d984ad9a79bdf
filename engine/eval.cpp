// Static evaluation. An opening and an endgame score for White are built side by side and
// blended by the game phase; drawish material and draw patterns scale the result down.
// Only the men lists, fixed tables and the pawn and material caches are used.
#include "engine/eval.h"

#include <bit>
#include <cstdint>
#include <initializer_list>

#include "engine/attack.h"
#include "engine/colour.h"
#include "engine/hot.h"
#include "engine/material.h"
#include "engine/move.h"
#include "engine/option.h"
#include "engine/pawn.h"
#include "engine/piece.h"
#include "engine/recog.h"
#include "engine/see.h"
#include "engine/square.h"
#include "engine/value.h"
#include "engine/vector.h"

namespace engine {

// This unit's own option weights in 1/256, fixed at the deferred initialisation.
static int PieceActivityWeight;
static int KingSafetyWeight;
static int PassedPawnWeight;

// Mobility credit of the content of a target square, for a piece of each colour.
static int MobUnit[2][256];
// Pawns and kings keep weight 0. eval_king adds these units up over the men that reach the king
// zone, so a queen weighs as much as two rooks or four minor pieces.
static int KingAttackUnit[256];
// By the 12-index of a piece and (king - from) + 119: one bit per entry of KingInc whose
// square next to the king that piece reaches on an empty board; only those are tested.
static uint8_t KingZoneIncs[PIECE_12_NB][DELTA_NB];

// Indexed by the number of attackers, out of 256. A lone attacker has weight 0 and costs the king
// nothing, two count for half, and the sixteen entries leave room for the fifteen men besides the
// king that a side can have.
static const int KingAttackWeight[16] = {0,   0,   128, 192, 224, 240, 248, 252,
                                         254, 255, 256, 256, 256, 256, 256, 256};

// Penalty by the relative rank index of the most advanced enemy pawn on a file near the king.
static const int StormPenalty[16] = {0, 0, 0, 0, 0, 0, 0, 10, 30, 60, 0, 0, 0, 0, 0, 0};

// Subtracted from the square count so that mobility is centred: a knight with four reachable
// squares scores 0, one with none loses 16, one with eight gains 16.
constexpr int KNIGHT_MOB_BASE = 4, BISHOP_MOB_BASE = 6, ROOK_MOB_BASE = 7, QUEEN_MOB_BASE = 13;
constexpr int KNIGHT_MOB_OPENING = 4, KNIGHT_MOB_ENDGAME = 4;
constexpr int BISHOP_MOB_OPENING = 5, BISHOP_MOB_ENDGAME = 5;
constexpr int ROOK_MOB_OPENING = 2, ROOK_MOB_ENDGAME = 4;
constexpr int QUEEN_MOB_OPENING = 1, QUEEN_MOB_ENDGAME = 2;

constexpr int ROOK_OWN_PAWN_FILE = 10;  // penalty, both stages
constexpr int ROOK_OPEN_FILE = 10;      // bonus, both stages
constexpr int ROOK_KING_FILE = 20, ROOK_KING_NEXT_FILE = 10;
constexpr int ROOK_SEVENTH_OPENING = 20, ROOK_SEVENTH_ENDGAME = 40;
constexpr int QUEEN_SEVENTH_OPENING = 10, QUEEN_SEVENTH_ENDGAME = 20;

constexpr int KING_ATTACK_UNIT_VALUE = 20;
constexpr int SHELTER_NO_PENALTY = 11;

constexpr int PASSED_OPENING_MIN = 10, PASSED_OPENING_MAX = 70;
constexpr int PASSED_ENDGAME_BASE = 20;
// Starting amounts for the endgame, before eval_passer corrects them by the king distances and
// scales the result by the rank of the pawn.
constexpr int UNSTOPPABLE_PASSER = 920, FREE_PASSER = 180, BLOCKED_PASSER = 120;
constexpr int PASSER_OWN_KING_DISTANCE = 5, PASSER_OPP_KING_DISTANCE = 20;

constexpr int TRAPPED_BISHOP = 100, TRAPPED_BISHOP_HALF = 50;
constexpr int BLOCKED_BISHOP = 50;
constexpr int BLOCKED_ROOK = 50;

static void eval_piece(const board_t* board, const material_info_t* mat_info,
                       const pawn_info_t* pawn_info, int* opening, int* endgame);
static void eval_king(const board_t* board, const material_info_t* mat_info, int* opening);
static void eval_passer(const board_t* board, const pawn_info_t* pawn_info, int* opening,
                        int* endgame);
static void eval_pattern(const board_t* board, int* opening, int* endgame);
static bool passer_is_unstoppable(const board_t* board, int colour, int square);
static int shelter_file(const board_t* board, int file, int colour, int mask);
static bool piece_attack_king_zone(const board_t* board, int piece, int from, int king);
static int storm_file(const board_t* board, int file, int colour);

// Copies the options, so they must have their values by now; a later change has no effect on the
// scores until this runs again. The tables filled here must exist before the first eval call.
void eval_init() {
  // Turns a percentage into 1/256 units, rounding to nearest: 100 gives 25650 / 100 = 256, which
  // leaves a term unchanged, and 50 gives 128.
  PieceActivityWeight = (option_get_int("Piece Activity") * 256 + 50) / 100;
  KingSafetyWeight = (option_get_int("King Safety") * 256 + 50) / 100;
  PassedPawnWeight = (option_get_int("Passed Pawns") * 256 + 50) / 100;

  for (int colour = 0; colour < 2; colour++) {
    for (int piece = 0; piece < 256; piece++) MobUnit[colour][piece] = 0;
  }
  // Empty squares and enemy men earn a point of mobility. Any code not set here stays 0, so
  // squares held by own men earn none.
  MobUnit[WHITE][EMPTY] = MobUnit[BLACK][EMPTY] = 1;
  for (int piece : {BLACK_PAWN, BLACK_KNIGHT, BLACK_BISHOP, BLACK_ROOK, BLACK_QUEEN, BLACK_KING}) {
    MobUnit[WHITE][piece] = 1;
  }
  for (int piece : {WHITE_PAWN, WHITE_KNIGHT, WHITE_BISHOP, WHITE_ROOK, WHITE_QUEEN, WHITE_KING}) {
    MobUnit[BLACK][piece] = 1;
  }

  for (int piece = 0; piece < 256; piece++) KingAttackUnit[piece] = 0;
  KingAttackUnit[WHITE_KNIGHT] = KingAttackUnit[BLACK_KNIGHT] = 1;
  KingAttackUnit[WHITE_BISHOP] = KingAttackUnit[BLACK_BISHOP] = 1;
  KingAttackUnit[WHITE_ROOK] = KingAttackUnit[BLACK_ROOK] = 2;
  KingAttackUnit[WHITE_QUEEN] = KingAttackUnit[BLACK_QUEEN] = 4;

  // Precomputes the geometry that piece_attack_king_zone needs. With delta = king - from, adding a
  // king step gives the distance from the piece to that neighbour of the king. A rook directly
  // left of the king has delta 1: the step of -1 gives 0, its own square, and is left out, while
  // the step of +1 gives 2, a rook move along the rank, and sets its bit. Blocking men and board
  // edges are left to the lookup.
  for (int index = 0; index < PIECE_12_NB; index++) {
    int piece = piece_from_12(index);
    for (int delta = -DELTA_OFFSET; delta <= DELTA_OFFSET; delta++) {
      int bits = 0;
      for (int i = 0; KingInc[i] != 0; i++) {
        int zone_delta = delta + KingInc[i];
        // The range test comes before pseudo_attack because a king step can push a delta at either
        // end of the table out of range.
        if (zone_delta != 0 && zone_delta >= -DELTA_OFFSET && zone_delta <= DELTA_OFFSET &&
            pseudo_attack(piece, zone_delta)) {
          bits |= 1 << i;
        }
      }
      KingZoneIncs[index][delta + DELTA_OFFSET] = (uint8_t)bits;
    }
  }
}

// Adds material, piece-square and pawn scores first, lets the draw rules end the work early, then
// adds the terms that scan the men. Everything is counted from White's side until the last line,
// which flips the sign when Black is to move.
ENGINE_HOT int eval(const board_t* board) {
  material_info_t mat_info;
  material_get_info(&mat_info, board);
  int opening = mat_info.opening;
  int endgame = mat_info.endgame;
  // Share of the score, in sixteenths, that each colour keeps when it is the one ahead; 16 leaves
  // the score whole.
  int mul[2] = {mat_info.scale[WHITE], mat_info.scale[BLACK]};

  opening += board->opening;
  endgame += board->endgame;

  pawn_info_t pawn_info;
  pawn_get_info(&pawn_info, board);
  opening += pawn_info.opening;
  endgame += pawn_info.endgame;

  // The pattern code may change both multipliers. The loop after it caps them, so a pattern can
  // lower the scale set by the material but not raise it.
  eval_draw_patterns(board, &mat_info, &pawn_info, mul);
  for (int colour = 0; colour < 2; colour++) {
    if (mul[colour] > mat_info.scale[colour]) mul[colour] = mat_info.scale[colour];
  }
  // Neither side could keep any of its advantage, so the costlier terms below are skipped.
  if (mul[WHITE] == 0 && mul[BLACK] == 0) return VALUE_DRAW;

  eval_piece(board, &mat_info, &pawn_info, &opening, &endgame);
  eval_king(board, &mat_info, &opening);
  eval_passer(board, &pawn_info, &opening, &endgame);
  eval_pattern(board, &opening, &endgame);

  int phase = mat_info.phase;
  // Phase 0 is the pure opening score and 256 the pure endgame score. With opening 40, endgame 80
  // and phase 64 this gives (40 * 192 + 80 * 64) / 256 = 50.
  int value = (opening * (256 - phase) + endgame * phase) / 256;

  // Bishops of opposite colours: the ending is drawish even with extra pawns.
  if ((mat_info.flags & MF_BISHOP_ENDING) != 0 &&
      square_colour(board->piece_list[WHITE][1]) != square_colour(board->piece_list[BLACK][1])) {
    // Entry 1 of each list, the first man after the king, is taken to be the bishop, which rests
    // on the flag tested first. Only a full scale is halved; one already lowered by material or a
    // pattern stays as it is.
    for (int colour = 0; colour < 2; colour++) {
      if (mul[colour] == 16) mul[colour] = 8;
    }
  }

  // Only the multiplier of the side that is ahead applies. Multiplying before dividing keeps
  // precision, and division towards zero treats both colours alike: 50 at scale 8 becomes 25, -50
  // becomes -25.
  if (value > 0) {
    value = value * mul[WHITE] / 16;
  } else if (value < 0) {
    value = value * mul[BLACK] / 16;
  } else {
    return VALUE_DRAW;
  }

  // Clamped after scaling and before the sign flip; the bounds are symmetric, so the flipped value
  // stays inside them too.
  if (value < -VALUE_EVAL_INF) value = -VALUE_EVAL_INF;
  if (value > VALUE_EVAL_INF) value = VALUE_EVAL_INF;

  return board->turn == WHITE ? value : -value;
}

// Penalty for a king of this colour on the square, larger for a worse shelter. The king need not
// stand there: eval_king also asks about squares it could castle to.
int shelter_square(const board_t* board, int square, int colour) {
  int file = square_file(square);
  // Ranks count from the colour's own side, so pawns the king has already passed give no shelter.
  int mask = BitGE[square_rank_rel(square, colour)];

  // The king's own file counts twice and each neighbour once. The neighbour tests keep a king on
  // the a- or h-file from reading a file off the board.
  int penalty = 2 * shelter_file(board, file, colour, mask);
  if (file != FILE_A) penalty += shelter_file(board, file - 1, colour, mask);
  if (file != FILE_H) penalty += shelter_file(board, file + 1, colour, mask);
  // Must come before the storm is added, or an advancing enemy pawn would hide the fact that the
  // shield itself cost nothing.
  if (penalty == 0) penalty = SHELTER_NO_PENALTY;  // a perfect shield is also a target

  penalty += storm_file(board, file, colour);
  if (file != FILE_A) penalty += storm_file(board, file - 1, colour);
  if (file != FILE_H) penalty += storm_file(board, file + 1, colour);

  return penalty;
}

// Mobility, rooks on files, rooks and queens on the seventh.
static void eval_piece(const board_t* board, const material_info_t* mat_info,
                       const pawn_info_t* pawn_info, int* opening, int* endgame) {
  // Kept per colour and weighted once as a difference at the end, so the option scales activity
  // without touching the terms already in the totals.
  int op[2] = {0, 0};
  int eg[2] = {0, 0};

  for (int me = 0; me < 2; me++) {
    int opp = colour_opp(me);
    const int* unit = MobUnit[me];
    int opp_king = king_pos(board, opp);

    // Starts at entry 1 to pass over the king; the list ends with SQUARE_NONE.
    for (const int* ptr = &board->piece_list[me][1]; *ptr != SQUARE_NONE; ptr++) {
      int from = *ptr;
      int piece = board->squares[from];
      int mob;

      // Clears the two colour bits, so one case serves both colours.
      switch (piece & ~3) {
        case KNIGHT_FLAG:
          mob = -KNIGHT_MOB_BASE;
          for (const int* inc = KnightInc; *inc != 0; inc++) {
            // No edge test is made: a jump may land off the board, so the squares array needs a
            // border around it whose content has no mobility credit.
            mob += unit[board->squares[from + *inc]];
          }
          op[me] += KNIGHT_MOB_OPENING * mob;
          eg[me] += KNIGHT_MOB_ENDGAME * mob;
          break;

        case BISHOP_FLAG:
          mob = -BISHOP_MOB_BASE;
          for (const int* inc = BishopInc; *inc != 0; inc++) {
            int to = from + *inc;
            // Runs along the ray until something that is not EMPTY, which includes the border and
            // so ends the loop. The stopping square then earns its unit: three empty squares and
            // an enemy man give 4, with an own man 3.
            for (; board->squares[to] == EMPTY; to += *inc) mob++;
            mob += unit[board->squares[to]];
          }
          op[me] += BISHOP_MOB_OPENING * mob;
          eg[me] += BISHOP_MOB_ENDGAME * mob;
          break;

        case ROOK_FLAG: {
          mob = -ROOK_MOB_BASE;
          for (const int* inc = RookInc; *inc != 0; inc++) {
            int to = from + *inc;
            for (; board->squares[to] == EMPTY; to += *inc) mob++;
            mob += unit[board->squares[to]];
          }
          op[me] += ROOK_MOB_OPENING * mob;
          eg[me] += ROOK_MOB_ENDGAME * mob;

          int file = square_file(from);
          // An own pawn on the file costs 10, a file with only enemy pawns is neutral, and an open
          // file earns 10. The king-file bonus is reached only without an own pawn and adds to
          // this: an open file facing the king is worth 30 in the opening and 10 in the endgame.
          if (board->pawn_files[me][file] != 0) {
            op[me] -= ROOK_OWN_PAWN_FILE;
            eg[me] -= ROOK_OWN_PAWN_FILE;
          } else {
            if (board->pawn_files[opp][file] == 0) {
              op[me] += ROOK_OPEN_FILE;
              eg[me] += ROOK_OPEN_FILE;
            }
            if ((mat_info->cflags[opp] & CF_KING_DANGER) != 0) {
              int king_file = square_file(opp_king);
              if (file == king_file) {
                op[me] += ROOK_KING_FILE;
              } else if (file == king_file - 1 || file == king_file + 1) {
                op[me] += ROOK_KING_NEXT_FILE;
              }
            }
          }

          // The seventh rank pays only with a target there: enemy pawns still on their second
          // rank, or the enemy king confined to its back rank.
          if (square_rank_rel(from, me) == RANK_7 &&
              ((pawn_info->flags[opp] & PF_SECOND_RANK) != 0 ||
               square_rank_rel(opp_king, me) == RANK_8)) {
            op[me] += ROOK_SEVENTH_OPENING;
            eg[me] += ROOK_SEVENTH_ENDGAME;
          }
          break;
        }

        case QUEEN_FLAGS:
          mob = -QUEEN_MOB_BASE;
          for (const int* inc = QueenInc; *inc != 0; inc++) {
            int to = from + *inc;
            for (; board->squares[to] == EMPTY; to += *inc) mob++;
            mob += unit[board->squares[to]];
          }
          op[me] += QUEEN_MOB_OPENING * mob;
          eg[me] += QUEEN_MOB_ENDGAME * mob;

          // Same condition as for the rook, at half the amounts.
          if (square_rank_rel(from, me) == RANK_7 &&
              ((pawn_info->flags[opp] & PF_SECOND_RANK) != 0 ||
               square_rank_rel(opp_king, me) == RANK_8)) {
            op[me] += QUEEN_SEVENTH_OPENING;
            eg[me] += QUEEN_SEVENTH_ENDGAME;
          }
          break;
      }
    }
  }

  *opening += (op[WHITE] - op[BLACK]) * PieceActivityWeight / 256;
  *endgame += (eg[WHITE] - eg[BLACK]) * PieceActivityWeight / 256;
}

// Attackers of the king zone and the pawn shield, for kings facing a queen and two pieces.
static void eval_king(const board_t* board, const material_info_t* mat_info, int* opening) {
  int op[2] = {0, 0};

  for (int me = 0; me < 2; me++) {
    // A king not flagged as in danger gets neither the attack nor the shelter penalty, so it
    // scores 0 here.
    if ((mat_info->cflags[me] & CF_KING_DANGER) == 0) continue;
    int opp = colour_opp(me);
    int king = king_pos(board, me);

    int attackers = 0;
    int units = 0;
    for (const int* ptr = &board->piece_list[opp][1]; *ptr != SQUARE_NONE; ptr++) {
      int from = *ptr;
      int piece = board->squares[from];
      // Each man counts once, however many squares of the zone it reaches.
      if (piece_attack_king_zone(board, piece, from, king)) {
        attackers++;
        units += KingAttackUnit[piece];
      }
    }
    // A queen and a rook make 6 units with two attackers: 6 * 20 * 128 / 256 = 60. The queen alone
    // makes 4 units, but weight 0 cancels them.
    op[me] -= units * KING_ATTACK_UNIT_VALUE * KingAttackWeight[attackers] / 256;

    // The shelter of the castled position still open to the king counts for half.
    int shelter = shelter_square(board, king, me);
    // Starts from the present shelter, so a castling right can only lower the penalty: with 40
    // here and 20 after castling, the king pays (40 + 20) / 2 = 30.
    int best = shelter;
    int king_side = me == WHITE ? FLAG_WHITE_KING_SIDE : FLAG_BLACK_KING_SIDE;
    int queen_side = me == WHITE ? FLAG_WHITE_QUEEN_SIDE : FLAG_BLACK_QUEEN_SIDE;
    if ((board->castle_flags & king_side) != 0) {
      int s = shelter_square(board, me == WHITE ? G1 : G8, me);
      if (s < best) best = s;
    }
    if ((board->castle_flags & queen_side) != 0) {
      // Measured on the b-file, so the a-, b- and c-file pawns are the ones examined.
      int s = shelter_square(board, me == WHITE ? B1 : B8, me);
      if (s < best) best = s;
    }
    op[me] -= (shelter + best) / 2;
  }

  *opening += (op[WHITE] - op[BLACK]) * KingSafetyWeight / 256;
}

static void eval_passer(const board_t* board, const pawn_info_t* pawn_info, int* opening,
                        int* endgame) {
  int op[2] = {0, 0};
  int eg[2] = {0, 0};

  for (int me = 0; me < 2; me++) {
    int opp = colour_opp(me);
    int my_king = king_pos(board, me);
    int opp_king = king_pos(board, opp);

    // One bit per file, the lowest cleared on each round, so a file yields one passer for each
    // colour.
    for (int bits = pawn_info->passed_bits[me]; bits != 0; bits &= bits - 1) {
      int file = BitFirst[bits];  // file sets share the bit layout of rank sets
      // The most advanced pawn of the file, with its rank counted from the pawn's own side. The
      // XOR with RankMask on the next line turns it into a board rank, while the bonuses go on
      // using the relative one.
      int rank = BitLast[board->pawn_files[me][file]];
      int sq = square_make(file, rank ^ RankMask[me]);
      int stop = sq + PawnMoveInc[me];

      op[me] += quad_t(PASSED_OPENING_MIN, PASSED_OPENING_MAX, rank);

      eg[me] += PASSED_ENDGAME_BASE;
      int bonus;
      // The man count is the precondition of passer_is_unstoppable and has to be tested first.
      if (board->piece_count[opp] < 2 && passer_is_unstoppable(board, me, sq)) {
        bonus = UNSTOPPABLE_PASSER;
      } else if (board->squares[stop] == EMPTY && see_move(move_make(sq, stop), board) >= 0) {
        bonus = FREE_PASSER;
      } else {
        bonus = BLOCKED_PASSER;
      }
      // Rewards an enemy king far from the square ahead four times as strongly as an own king near
      // it. A free passer with the own king 2 away and the enemy king 4 away gets 180 - 10 + 80 =
      // 250.
      int delta = bonus - PASSER_OWN_KING_DISTANCE * distance(stop, my_king) +
                  PASSER_OPP_KING_DISTANCE * distance(stop, opp_king);
      if (delta > 0) eg[me] += quad_t(0, delta, rank);
    }
  }

  *opening += (op[WHITE] - op[BLACK]) * PassedPawnWeight / 256;
  *endgame += (eg[WHITE] - eg[BLACK]) * PassedPawnWeight / 256;
}

// Trapped and blocked bishops, rooks shut in by their own king.
static void eval_pattern(const board_t* board, int* opening, int* endgame) {
  const int* sq = board->squares;
  int op = 0;
  int eg = 0;

  // White's faults are subtracted and Black's added, since the totals are from White's side. The
  // two squares of a corner share one test, so a corner costs its penalty at most once.
  if ((sq[A7] == WHITE_BISHOP && sq[B6] == BLACK_PAWN) ||
      (sq[B8] == WHITE_BISHOP && sq[C7] == BLACK_PAWN)) {
    op -= TRAPPED_BISHOP;
    eg -= TRAPPED_BISHOP;
  }
  if ((sq[H7] == WHITE_BISHOP && sq[G6] == BLACK_PAWN) ||
      (sq[G8] == WHITE_BISHOP && sq[F7] == BLACK_PAWN)) {
    op -= TRAPPED_BISHOP;
    eg -= TRAPPED_BISHOP;
  }
  if ((sq[A2] == BLACK_BISHOP && sq[B3] == WHITE_PAWN) ||
      (sq[B1] == BLACK_BISHOP && sq[C2] == WHITE_PAWN)) {
    op += TRAPPED_BISHOP;
    eg += TRAPPED_BISHOP;
  }
  if ((sq[H2] == BLACK_BISHOP && sq[G3] == WHITE_PAWN) ||
      (sq[G1] == BLACK_BISHOP && sq[F2] == WHITE_PAWN)) {
    op += TRAPPED_BISHOP;
    eg += TRAPPED_BISHOP;
  }

  if (sq[A6] == WHITE_BISHOP && sq[B5] == BLACK_PAWN) {
    op -= TRAPPED_BISHOP_HALF;
    eg -= TRAPPED_BISHOP_HALF;
  }
  if (sq[H6] == WHITE_BISHOP && sq[G5] == BLACK_PAWN) {
    op -= TRAPPED_BISHOP_HALF;
    eg -= TRAPPED_BISHOP_HALF;
  }
  if (sq[A3] == BLACK_BISHOP && sq[B4] == WHITE_PAWN) {
    op += TRAPPED_BISHOP_HALF;
    eg += TRAPPED_BISHOP_HALF;
  }
  if (sq[H3] == BLACK_BISHOP && sq[G4] == WHITE_PAWN) {
    op += TRAPPED_BISHOP_HALF;
    eg += TRAPPED_BISHOP_HALF;
  }

  // A man of either colour in front of the unmoved centre pawn shuts in the bishop behind it. This
  // touches the opening score only, as do the rook patterns below.
  if (sq[D2] == WHITE_PAWN && sq[D3] != EMPTY && sq[C1] == WHITE_BISHOP) op -= BLOCKED_BISHOP;
  if (sq[E2] == WHITE_PAWN && sq[E3] != EMPTY && sq[F1] == WHITE_BISHOP) op -= BLOCKED_BISHOP;
  if (sq[D7] == BLACK_PAWN && sq[D6] != EMPTY && sq[C8] == BLACK_BISHOP) op += BLOCKED_BISHOP;
  if (sq[E7] == BLACK_PAWN && sq[E6] != EMPTY && sq[F8] == BLACK_BISHOP) op += BLOCKED_BISHOP;

  // The rook is shut in on the corner side of a king that has moved towards it. With the king on
  // b1 that square cannot hold the rook, so only a1 and a2 are tested.
  if (sq[C1] == WHITE_KING) {
    if (sq[A1] == WHITE_ROOK || sq[A2] == WHITE_ROOK || sq[B1] == WHITE_ROOK) op -= BLOCKED_ROOK;
  } else if (sq[B1] == WHITE_KING) {
    if (sq[A1] == WHITE_ROOK || sq[A2] == WHITE_ROOK) op -= BLOCKED_ROOK;
  }
  if (sq[F1] == WHITE_KING) {
    if (sq[H1] == WHITE_ROOK || sq[H2] == WHITE_ROOK || sq[G1] == WHITE_ROOK) op -= BLOCKED_ROOK;
  } else if (sq[G1] == WHITE_KING) {
    if (sq[H1] == WHITE_ROOK || sq[H2] == WHITE_ROOK) op -= BLOCKED_ROOK;
  }
  if (sq[C8] == BLACK_KING) {
    if (sq[A8] == BLACK_ROOK || sq[A7] == BLACK_ROOK || sq[B8] == BLACK_ROOK) op += BLOCKED_ROOK;
  } else if (sq[B8] == BLACK_KING) {
    if (sq[A8] == BLACK_ROOK || sq[A7] == BLACK_ROOK) op += BLOCKED_ROOK;
  }
  if (sq[F8] == BLACK_KING) {
    if (sq[H8] == BLACK_ROOK || sq[H7] == BLACK_ROOK || sq[G8] == BLACK_ROOK) op += BLOCKED_ROOK;
  } else if (sq[G8] == BLACK_KING) {
    if (sq[H8] == BLACK_ROOK || sq[H7] == BLACK_ROOK) op += BLOCKED_ROOK;
  }

  *opening += op;
  *endgame += eg;
}

// Called only when the opponent has nothing but its king and pawns.
static bool passer_is_unstoppable(const board_t* board, int colour, int square) {
  int opp = colour_opp(colour);
  int file = square_file(square);
  int rank = square_rank_rel(square, colour);
  int prom = file | PromoteRank[colour];
  int my_king = king_pos(board, colour);

  // The rule of the square, with no own man in the pawn's way.
  bool path_free = true;
  // This list holds the king and pieces but no pawns. None is needed: eval_passer passes the
  // foremost pawn of the file, so no own pawn can be ahead of it.
  for (const int* ptr = board->piece_list[colour]; *ptr != SQUARE_NONE; ptr++) {
    if (square_file(*ptr) == file && square_rank_rel(*ptr, colour) > rank) path_free = false;
  }
  if (path_free) {
    // A pawn on its second rank can advance two squares at once, so it is counted from one square
    // further on.
    int start = rank == RANK_2 ? square + PawnMoveInc[colour] : square;
    // The enemy king gains a step when it is to move. A white pawn on a5 is 3 from a8, and a black
    // king on e8 is 4 away: too far with White to move, in time with Black to move.
    int tempo = board->turn == opp ? 1 : 0;
    if (distance(prom, king_pos(board, opp)) > distance(prom, start) + tempo) return true;
  }

  // The own king escorts the pawn home (not on a rook file where it would block the pawn).
  if (distance(my_king, prom) <= 1 && distance(my_king, square) <= 1) {
    // With a pawn on a6, a king on b7 guards the path and counts, but a king on a7 stands in the
    // way and does not.
    bool rook_file = file == FILE_A || file == FILE_H;
    if (!rook_file || square_file(my_king) != file) return true;
  }

  return false;
}

// Whether the knight, bishop, rook or queen on `from` reaches in one move a square next to
// the king. Every neighbour of the king is tried, so that the answer does not depend on the
// side of the board the king stands on (the two-entry delta lists of piece_attack_king miss
// some of these squares, e.g. a queen on d8 beside a king on e8).
static bool piece_attack_king_zone(const board_t* board, int piece, int from, int king) {
  // The bits name only the neighbours of the king that this piece could reach on an empty board
  // from this distance, often none, so most of the eight need no line test. The first open line
  // settles the answer.
  for (int bits = KingZoneIncs[piece_to_12(piece)][king - from + DELTA_OFFSET]; bits != 0;
       bits &= bits - 1) {
    int to = king + KingInc[std::countr_zero((unsigned)bits)];
    // The table knows distances, not edges: beside a king on the rim some neighbours lie off the
    // board and must be dropped before the line is examined.
    if (square_is_ok(to) && line_is_empty(board, from, to)) return true;
  }
  return false;
}

static int shelter_file(const board_t* board, int file, int colour, int mask) {
  // Takes the least advanced own pawn left by the mask. Rank index 5 costs 36 - 36 = 0, index 6
  // costs 36 - 25 = 11 and index 7 costs 36 - 16 = 20, so the first step forward costs most. With
  // no pawn left, entry 0 of BitFirst decides the penalty.
  int dist = 11 - BitFirst[board->pawn_files[colour][file] & mask];
  return 36 - dist * dist;
}

static int storm_file(const board_t* board, int file, int colour) {
  // The enemy's pawn ranks count from the enemy's side, so the highest one is the pawn nearest to
  // this king's home. With no enemy pawn on the file, entry 0 of BitLast picks the penalty.
  return StormPenalty[BitLast[board->pawn_files[colour_opp(colour)][file]]];
}

}  // namespace engine
