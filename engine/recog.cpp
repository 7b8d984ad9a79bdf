// Draw knowledge. The endings are first normalised so that the side with the pawn plays
// White with its pawn on files a-d; the rules below are written for that orientation.
#include "engine/recog.h"

#include <initializer_list>

#include "engine/attack.h"
#include "engine/colour.h"
#include "engine/piece.h"
#include "engine/square.h"
#include "engine/vector.h"

namespace engine {

static bool bishop_on_colour(const board_t* board, int colour, int square_col);
static bool draw_bishop_path(int pawn, int defender, int bishop);
static bool draw_knight_path(int pawn, int knight);
static bool draw_krpkr(const int list[]);
static int promote_square(int pawn);

void eval_draw_patterns(const board_t* board, const material_info_t* mat_info,
                        const pawn_info_t* pawn_info, int mul[2]) {
  for (int me = 0; me < 2; me++) {
    int opp = colour_opp(me);
    int single = pawn_info->single_file[me];
    int cflags = mat_info->cflags[me];
    int opp_king = king_pos(board, opp);

    // A rook pawn whose promotion square the bishops cannot cover, with the king in front.
    if ((cflags & CF_BISHOP_PAWNS) != 0 && single != SQUARE_NONE &&
        (square_file(single) == FILE_A || square_file(single) == FILE_H)) {
      int prom = square_file(single) | PromoteRank[me];
      if (distance(prom, opp_king) <= 1 && !bishop_on_colour(board, me, square_colour(prom))) {
        mul[me] = 0;
      }
    }

    // The enemy king blocks the pawns on a square the bishop cannot attack.
    if ((cflags & CF_ONE_BISHOP) != 0 && single != SQUARE_NONE) {
      if (square_file(opp_king) == square_file(single) &&
          square_rank_rel(opp_king, me) > square_rank_rel(single, me) &&
          !bishop_on_colour(board, me, square_colour(opp_king))) {
        mul[me] = 1;
      }
    }

    if ((cflags & CF_KNIGHT_PAWN) != 0) {
      int pawn = board->pawn_list[me][0];
      if (square_file(opp_king) == square_file(pawn) &&
          square_rank_rel(opp_king, me) > square_rank_rel(pawn, me) &&
          square_rank_rel(pawn, me) <= RANK_6) {
        mul[me] = 1;
      }
    }
  }

  int pawn_colour;
  switch (mat_info->recog) {
    case RECOG_KPKQ:
    case RECOG_KPKR:
    case RECOG_KPKB:
    case RECOG_KPKN:
    case RECOG_KNPK:
    case RECOG_KRPKR:
    case RECOG_KBPKB:
      pawn_colour = WHITE;
      break;
    case RECOG_KQKP:
    case RECOG_KRKP:
    case RECOG_KBKP:
    case RECOG_KNKP:
    case RECOG_KKNP:
    case RECOG_KRKRP:
    case RECOG_KBKBP:
      pawn_colour = BLACK;
      break;
    default:
      return;
  }

  int list[DRAW_LIST_SIZE];
  draw_init_list(list, board, pawn_colour);
  int turn = board->turn ^ pawn_colour;
  bool draw = false;

  switch (mat_info->recog) {
    case RECOG_KPKQ:
    case RECOG_KQKP:
      draw = draw_kpkq(list, turn);
      break;
    case RECOG_KPKR:
    case RECOG_KRKP:
      draw = draw_kpkr(list, turn);
      break;
    case RECOG_KPKB:
    case RECOG_KBKP:  // K, P, k, b
      draw = draw_bishop_path(list[1], list[2], list[3]);
      break;
    case RECOG_KPKN:
    case RECOG_KNKP:  // K, P, k, n
      draw = draw_knight_path(list[1], list[3]);
      break;
    case RECOG_KNPK:
    case RECOG_KKNP:  // K, N, P, k
      draw = list[2] == A7 && distance(list[3], A8) <= 1;
      break;
    case RECOG_KRPKR:
    case RECOG_KRKRP:
      draw = draw_krpkr(list);
      break;
    case RECOG_KBPKB:
    case RECOG_KBKBP:  // K, B, P, k, b
      draw = square_colour(list[1]) != square_colour(list[4]) &&
             draw_bishop_path(list[2], list[3], list[4]);
      break;
  }

  if (draw) {
    mul[WHITE] = 1;
    mul[BLACK] = 1;
  }
}

int draw_init_list(int list[], const board_t* board, int pawn_colour) {
  int pos = 0;
  for (int c : {pawn_colour, colour_opp(pawn_colour)}) {
    for (const int* ptr = board->piece_list[c]; *ptr != SQUARE_NONE; ptr++) list[pos++] = *ptr;
    for (const int* ptr = board->pawn_list[c]; *ptr != SQUARE_NONE; ptr++) list[pos++] = *ptr;
  }
  list[pos] = SQUARE_NONE;

  int flip = 0;
  if (square_file(board->pawn_list[pawn_colour][0]) >= FILE_E) flip ^= 0x0F;
  if (pawn_colour == BLACK) flip ^= 0xF0;
  for (int i = 0; i < pos; i++) list[i] ^= flip;

  return pos;
}

bool draw_kpkq(const int list[], int turn) {
  int king = list[0], pawn = list[1], defender = list[2], queen = list[3];

  int king_7 = king & ~0x10;  // a king on the eighth rank counts as on the seventh

  // The queen's line through c7 continues to the king: the king stands behind c7 for it.
  int inc = delta_inc_line(C7 - queen);
  int behind = (inc != 0 && inc == king - C7) ? 1 : 0;

  int f;
  if (pawn == A7) {
    if (king_7 == B7) {
      f = turn == 0 ? 3 : 4;
    } else if (king == A8 || (queen != A8 && king_7 == C7)) {
      if (turn != 0 && square_file(queen) != FILE_B) return false;
      f = 4;
    } else {
      return false;
    }
    return f < distance(defender, A8);
  }

  if (pawn == C7) {
    if (king == C8) {
      f = turn == 0 ? 4 : 5;
    } else if (king_7 == B7) {
      f = (turn == 0 ? 2 : 3) + behind;
    } else if (king_7 == D7) {
      f = (turn == 0 ? 3 : 4) + behind;
    } else if (king_7 == A7 && queen != C8) {
      if (turn != 0 && square_file(queen) != FILE_B) return false;
      f = 3;
    } else if (king_7 == E7 && queen != C8) {
      if (turn != 0 && square_file(queen) != FILE_D) return false;
      f = 4;
    } else {
      return false;
    }
    return f < distance(defender, C8);
  }

  return false;
}

bool draw_kpkr(const int list[], int turn) {
  int king = list[0], pawn = list[1], defender = list[2], rook = list[3];
  int prom = promote_square(pawn);

  int d = distance(king, pawn);
  if (d == 2) {
    int rank_diff = square_rank(king) - square_rank(pawn);
    if (rank_diff < -1 || rank_diff > 1) return false;
    if (turn != 0 && square_file(rook) != (square_file(king) + square_file(pawn)) / 2) {
      return false;
    }
  } else if (d != 1) {
    return false;
  }

  int n = distance(pawn, prom) + distance(king, prom);
  if (king == prom) n++;

  if (king == pawn + 16) {
    if (square_file(pawn) == FILE_A) return false;
    n++;
  }
  if (square_rank(rook) != RANK_8 && square_file(rook) != square_file(pawn)) n--;
  if (turn == 0) n--;

  return n < distance(defender, prom);
}

bool recog_draw(const board_t* board) {
  if (board->total_count > 4) return false;

  material_info_t mat_info;
  material_get_info(&mat_info, board);
  if ((mat_info.flags & MF_RECOG) == 0) return false;

  switch (mat_info.recog) {
    case RECOG_KK:
    case RECOG_KBK:
    case RECOG_KKB:
    case RECOG_KNK:
    case RECOG_KKN:
      return true;

    case RECOG_KPK: {
      int pawn = board->pawn_list[WHITE][0];
      int king = king_pos(board, WHITE);
      int defender = king_pos(board, BLACK);
      if (square_file(pawn) >= FILE_E) {
        pawn ^= 0x0F;
        king ^= 0x0F;
        defender ^= 0x0F;
      }
      return kpk_draw(pawn, king, defender, board->turn);
    }

    case RECOG_KKP: {
      int pawn = board->pawn_list[BLACK][0] ^ 0xF0;
      int king = king_pos(board, BLACK) ^ 0xF0;
      int defender = king_pos(board, WHITE) ^ 0xF0;
      if (square_file(pawn) >= FILE_E) {
        pawn ^= 0x0F;
        king ^= 0x0F;
        defender ^= 0x0F;
      }
      return kpk_draw(pawn, king, defender, colour_opp(board->turn));
    }

    case RECOG_KBKB:
      return square_colour(board->piece_list[WHITE][1]) ==
             square_colour(board->piece_list[BLACK][1]);

    case RECOG_KBPK: {
      int pawn = board->pawn_list[WHITE][0];
      int bishop = board->piece_list[WHITE][1];
      int defender = king_pos(board, BLACK);
      if (square_file(pawn) >= FILE_E) {
        pawn ^= 0x0F;
        bishop ^= 0x0F;
        defender ^= 0x0F;
      }
      return square_file(pawn) == FILE_A && distance(defender, A8) <= 1 &&
             square_colour(bishop) != square_colour(A8);
    }

    case RECOG_KKBP: {
      int pawn = board->pawn_list[BLACK][0] ^ 0xF0;
      int bishop = board->piece_list[BLACK][1] ^ 0xF0;
      int defender = king_pos(board, WHITE) ^ 0xF0;
      if (square_file(pawn) >= FILE_E) {
        pawn ^= 0x0F;
        bishop ^= 0x0F;
        defender ^= 0x0F;
      }
      return square_file(pawn) == FILE_A && distance(defender, A8) <= 1 &&
             square_colour(bishop) != square_colour(A8);
    }

    default:
      return false;
  }
}

bool kpk_draw(int pawn, int king, int defender, int turn) {
  int rank = square_rank(pawn);

  if (defender == pawn + 16) {
    if (rank <= RANK_6) return true;
    // Pawn on the seventh, defending king on the promotion square.
    bool king_behind = king == pawn - 15 || king == pawn - 17;
    if (turn == 0 ? king_behind : !king_behind) return true;
  } else if (defender == pawn + 32) {
    bool exception = turn == 0 && rank >= RANK_6 && (king == pawn - 1 || king == pawn + 1);
    if (!exception) return true;
  } else if (king == pawn - 1 || king == pawn + 1 ||
             ((king == pawn + 15 || king == pawn + 16 || king == pawn + 17) && rank <= RANK_4)) {
    // The defender holds the opposition in front of the attacking king.
    if (turn == 0 && defender == king + 32) return true;
  }

  // Rook pawn: the defending king reaching the corner, or shutting the king in on the a-file.
  if (square_file(pawn) != FILE_A) return false;
  if (distance(defender, A8) <= 1) return true;
  // The defender on the c-file shuts the king in on the a-file; a pawn already on the
  // seventh queens or is taken at once, so the rule stops at the sixth.
  if (square_file(king) == FILE_A && rank <= RANK_6) {
    int pawn_rank = rank < RANK_3 ? RANK_3 : rank;
    return square_file(defender) == FILE_C && square_rank(defender) > pawn_rank;
  }
  return false;
}

// In the normalised orientation every pawn promotes on the eighth rank.
static int promote_square(int pawn) {
  return square_make(square_file(pawn), RANK_8);
}

static bool bishop_on_colour(const board_t* board, int colour, int square_col) {
  for (const int* ptr = &board->piece_list[colour][1]; *ptr != SQUARE_NONE; ptr++) {
    int sq = *ptr;
    if (piece_is_bishop(board->squares[sq]) && square_colour(sq) == square_col) return true;
  }
  return false;
}

// The bishop stops the pawn if it stands on or covers a square of the pawn's path; only its
// own king can be in its way.
static bool draw_bishop_path(int pawn, int defender, int bishop) {
  int prom = promote_square(pawn);
  for (int sq = pawn + 16; sq <= prom; sq += 16) {
    if (bishop == sq) return true;
    if ((delta_mask(sq - bishop) & BISHOP_FLAG) == 0) continue;
    int inc = delta_inc_line(sq - bishop);
    int t = bishop + inc;
    while (t != sq && t != defender) t += inc;
    if (t == sq) return true;
  }
  return false;
}

// A rook pawn on the seventh has no square left that the knight could use.
static bool draw_knight_path(int pawn, int knight) {
  int end = promote_square(pawn);
  if (square_file(pawn) == FILE_A || square_file(pawn) == FILE_H) end -= 16;
  for (int sq = pawn + 16; sq <= end; sq += 16) {
    if (knight == sq || (delta_mask(sq - knight) & KNIGHT_FLAG) != 0) return true;
  }
  return false;
}

// K, R, P, k, r.
static bool draw_krpkr(const int list[]) {
  int king = list[0], rook = list[1], pawn = list[2], defender = list[3], rook_def = list[4];
  int f = square_file(pawn);
  int prom = promote_square(pawn);

  if (defender == prom) return square_file(rook_def) > f;
  if (square_file(defender) == f && square_rank(defender) > square_rank(pawn)) return true;
  if (rook == prom && square_rank(pawn) == RANK_7 && (defender == G7 || defender == H7) &&
      square_file(rook_def) == f) {
    int d = distance(king, pawn);
    return rook_def < 112 ? d > 1 : d > 2;
  }
  return false;
}

}  // namespace engine
