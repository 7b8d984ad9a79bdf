// Piece-square tables for the opening and the endgame, seen from White's side.
#include "engine/pst.h"

#include "engine/option.h"
#include "engine/piece.h"

namespace engine {

// Fills Pst with a score for each piece, square and stage from small file and rank tables plus a
// few square bonuses. pst_init reads the option weights, clears everything, adds and scales
// White's terms one kind at a time, then derives Black's half from the finished White half. A new
// term therefore belongs before the scale_stage calls of its kind. Weights are in 256ths, and the
// options must be set up first.
int16_t Pst[12][64][STAGE_NB];
int PieceActivityWeight = 256;
int KingSafetyWeight = 256;

static const int PawnFile[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
static const int KnightLine[8] = {-4, -2, 0, 1, 1, 0, -2, -4};
static const int KnightRank[8] = {-2, -1, 0, 1, 2, 3, 2, 1};
static const int BishopLine[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
static const int RookFile[8] = {-2, -1, 0, 1, 1, 0, -1, -2};
static const int QueenLine[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
static const int KingLine[8] = {-3, -1, 0, 1, 1, 0, -1, -3};
static const int KingFile[8] = {3, 4, 2, 0, 0, 2, 4, 3};
static const int KingRank[8] = {1, 0, -2, -3, -4, -5, -6, -7};

// 64-square indexes used by the terms below.
constexpr int SQ_D3 = 19, SQ_E3 = 20, SQ_D4 = 27, SQ_E4 = 28, SQ_D5 = 35, SQ_E5 = 36;
constexpr int SQ_A8 = 56, SQ_H8 = 63;

// A square index is rank * 8 + file, both from 0, so 28 (e4) gives file 4 and rank 3.
static int sq_file(int sq) {
  return sq & 7;
}
static int sq_rank(int sq) {
  return sq >> 3;
}
static void scale_stage(int piece_12, int stage, int weight);

void pst_init() {
  PieceActivityWeight = weight_from_percent(option_get_int("Piece Activity"));
  KingSafetyWeight = weight_from_percent(option_get_int("King Safety"));
  int pawn_weight = weight_from_percent(option_get_int("Pawn Structure"));

  for (int piece = 0; piece < 12; piece++) {
    // The terms below are added with +=, so clearing lets pst_init run again without stacking new
    // values on old ones.
    for (int sq = 0; sq < 64; sq++) Pst[piece][sq][OPENING] = Pst[piece][sq][ENDGAME] = 0;
  }

  // Each table is built in int and scaled once, after all of its terms are in.
  int16_t(*pawn)[2] = Pst[WHITE_PAWN_12];
  for (int sq = 0; sq < 64; sq++) pawn[sq][OPENING] += 5 * PawnFile[sq_file(sq)];
  pawn[SQ_D3][OPENING] += 10;
  pawn[SQ_E3][OPENING] += 10;
  pawn[SQ_D4][OPENING] += 20;
  pawn[SQ_E4][OPENING] += 20;
  pawn[SQ_D5][OPENING] += 10;
  pawn[SQ_E5][OPENING] += 10;
  scale_stage(WHITE_PAWN_12, OPENING, pawn_weight);
  scale_stage(WHITE_PAWN_12, ENDGAME, pawn_weight);

  int16_t(*knight)[2] = Pst[WHITE_KNIGHT_12];
  for (int sq = 0; sq < 64; sq++) {
    int line = KnightLine[sq_file(sq)] + KnightLine[sq_rank(sq)];
    knight[sq][OPENING] += 5 * line;
    knight[sq][ENDGAME] += 5 * line;
    knight[sq][OPENING] += 5 * KnightRank[sq_rank(sq)];
  }
  // The opening value on a8 becomes 5 * (-4 - 4) + 5 * 1 - 100 = -135 before scaling.
  knight[SQ_A8][OPENING] -= 100;
  knight[SQ_H8][OPENING] -= 100;
  scale_stage(WHITE_KNIGHT_12, OPENING, PieceActivityWeight);
  scale_stage(WHITE_KNIGHT_12, ENDGAME, PieceActivityWeight);

  int16_t(*bishop)[2] = Pst[WHITE_BISHOP_12];
  for (int sq = 0; sq < 64; sq++) {
    int line = BishopLine[sq_file(sq)] + BishopLine[sq_rank(sq)];
    bishop[sq][OPENING] += 2 * line;
    bishop[sq][ENDGAME] += 3 * line;
    if (sq_rank(sq) == 0) bishop[sq][OPENING] -= 10;
    // The two long diagonals: file equals rank on a1-h8, and they add up to 7 on a8-h1.
    if (sq_file(sq) == sq_rank(sq) || sq_file(sq) + sq_rank(sq) == 7) bishop[sq][OPENING] += 4;
  }
  scale_stage(WHITE_BISHOP_12, OPENING, PieceActivityWeight);
  scale_stage(WHITE_BISHOP_12, ENDGAME, PieceActivityWeight);

  int16_t(*rook)[2] = Pst[WHITE_ROOK_12];
  for (int sq = 0; sq < 64; sq++) rook[sq][OPENING] += 3 * RookFile[sq_file(sq)];
  scale_stage(WHITE_ROOK_12, OPENING, PieceActivityWeight);
  scale_stage(WHITE_ROOK_12, ENDGAME, PieceActivityWeight);

  int16_t(*queen)[2] = Pst[WHITE_QUEEN_12];
  for (int sq = 0; sq < 64; sq++) {
    queen[sq][ENDGAME] += 4 * (QueenLine[sq_file(sq)] + QueenLine[sq_rank(sq)]);
    if (sq_rank(sq) == 0) queen[sq][OPENING] -= 5;
  }
  scale_stage(WHITE_QUEEN_12, OPENING, PieceActivityWeight);
  scale_stage(WHITE_QUEEN_12, ENDGAME, PieceActivityWeight);

  int16_t(*king)[2] = Pst[WHITE_KING_12];
  for (int sq = 0; sq < 64; sq++) {
    king[sq][ENDGAME] += 12 * (KingLine[sq_file(sq)] + KingLine[sq_rank(sq)]);
    // With the rank term below, g1 gets 40 + 10 = 50 and e1 gets 0 + 10 = 10, which draws the king
    // off the centre files.
    king[sq][OPENING] += 10 * KingFile[sq_file(sq)];
    king[sq][OPENING] += 10 * KingRank[sq_rank(sq)];
  }
  scale_stage(WHITE_KING_12, OPENING, KingSafetyWeight);
  // The endgame king terms reward central squares, so they follow piece activity and not king
  // safety.
  scale_stage(WHITE_KING_12, ENDGAME, PieceActivityWeight);

  // Black's entries mirror White's vertically with the sign reversed, so summing all men
  // gives White's advantage.
  for (int piece = 0; piece < 12; piece += 2) {
    for (int sq = 0; sq < 64; sq++) {
      for (int stage = 0; stage < STAGE_NB; stage++) {
        // sq ^ 56 flips the rank and keeps the file: Black's e7 (52) takes the negated value of
        // White's e2 (12).
        Pst[piece + 1][sq][stage] = (int16_t)-Pst[piece][sq ^ 56][stage];
      }
    }
  }
}

static void scale_stage(int piece_12, int stage, int weight) {
  for (int sq = 0; sq < 64; sq++) {
    // Held in int because the product can leave int16_t's range: 135 * 256 is 34560.
    int value = Pst[piece_12][sq][stage];
    Pst[piece_12][sq][stage] = (int16_t)((value * weight) / 256);  // truncates toward zero
  }
}

}  // namespace engine
