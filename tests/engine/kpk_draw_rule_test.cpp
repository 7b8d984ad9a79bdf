// The king-and-pawn draw rule against a full solution of the ending: every position it calls
// a draw must really be one. The solution is built here by retrograde iteration on an 8 x 8
// board (a promotion wins unless the new queen can be taken or the defender is stalemated).
#include <cstdlib>
#include <cstring>
#include <vector>

#include "eval_test_util.h"

using namespace engine;

namespace {

int file_of(int s) {
  return s & 7;
}
int rank_of(int s) {
  return s >> 3;
}
bool next_to(int a, int b) {
  return a != b && std::abs(file_of(a) - file_of(b)) <= 1 && std::abs(rank_of(a) - rank_of(b)) <= 1;
}
bool pawn_attacks(int pawn, int s) {
  return rank_of(s) == rank_of(pawn) + 1 && std::abs(file_of(s) - file_of(pawn)) == 1;
}
int to_square(int s) {
  return square_make(FILE_A + file_of(s), RANK_1 + rank_of(s));
}

enum : signed char { ILLEGAL = -1, OPEN = 0, WIN = 1 };

struct kpk_t {
  // [attacking king][pawn][defending king][side to move, 0 = pawn side]
  std::vector<signed char> cell = std::vector<signed char>(64 * 64 * 64 * 2, ILLEGAL);
  signed char& at(int k, int p, int d, int t) { return cell[((k * 64 + p) * 64 + d) * 2 + t]; }
};

// Whether a queen on q attacks s, the attacking king on `king` being the only other blocker.
bool queen_reaches(int queen, int s, int king) {
  int df = file_of(s) - file_of(queen), dr = rank_of(s) - rank_of(queen);
  if (s == queen || !(df == 0 || dr == 0 || std::abs(df) == std::abs(dr))) return false;
  int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
  for (int x = file_of(queen) + sf, y = rank_of(queen) + sr; x != file_of(s) || y != rank_of(s);
       x += sf, y += sr) {
    if (y * 8 + x == king) return false;
  }
  return true;
}

// After the pawn queened safely on q: a win unless the defender, not in check, cannot move.
bool queening_wins(int king, int queen, int defender) {
  if (queen_reaches(queen, defender, king)) return true;
  for (int s = 0; s < 64; s++) {
    if (!next_to(s, defender) || s == king || next_to(s, king)) continue;
    if (s == queen || !queen_reaches(queen, s, king)) return true;
  }
  return false;
}

void solve(kpk_t* kpk) {
  for (int k = 0; k < 64; k++)
    for (int p = 8; p < 56; p++)
      for (int d = 0; d < 64; d++)
        for (int t = 0; t < 2; t++) {
          if (k == p || d == p || k == d || next_to(k, d)) continue;
          if (t == 0 && pawn_attacks(p, d)) continue;  // defender in check, not to move
          kpk->at(k, p, d, t) = OPEN;
        }
  for (bool changed = true; changed;) {
    changed = false;
    for (int k = 0; k < 64; k++)
      for (int p = 8; p < 56; p++)
        for (int d = 0; d < 64; d++) {
          if (kpk->at(k, p, d, 0) == OPEN) {
            bool win = false;
            for (int s = 0; s < 64 && !win; s++) {
              if (next_to(s, k) && s != p && !next_to(s, d) && s != d) {
                win = kpk->at(s, p, d, 1) == WIN;
              }
            }
            int push = p + 8;
            if (!win && push != k && push != d) {
              if (push >= 56) {
                win = (!next_to(push, d) || next_to(push, k)) && queening_wins(k, push, d);
              } else {
                win = kpk->at(k, push, d, 1) == WIN;
              }
              if (!win && rank_of(p) == 1 && p + 16 != k && p + 16 != d) {
                win = kpk->at(k, p + 16, d, 1) == WIN;
              }
            }
            if (win) {
              kpk->at(k, p, d, 0) = WIN;
              changed = true;
            }
          }
          if (kpk->at(k, p, d, 1) == OPEN) {
            int moves = 0;
            bool all_lose = true;
            for (int s = 0; s < 64; s++) {
              if (!next_to(s, d) || s == k || next_to(s, k) || pawn_attacks(p, s)) continue;
              moves++;
              if (s == p || kpk->at(k, p, s, 0) != WIN) all_lose = false;
            }
            if ((moves == 0 && pawn_attacks(p, d)) || (moves > 0 && all_lose)) {
              kpk->at(k, p, d, 1) = WIN;
              changed = true;
            }
          }
        }
  }
}

class AuditEvalKpk : public eval_test::EvalTest {};

TEST_F(AuditEvalKpk, NoWonPositionIsCalledADraw) {
  static kpk_t kpk;
  solve(&kpk);
  // The known results the solution must reproduce, so that it is itself trustworthy.
  EXPECT_EQ(kpk.at(/*e6*/ 44, /*e5*/ 36, /*e8*/ 60, 0), WIN);
  EXPECT_EQ(kpk.at(/*e6*/ 44, /*e5*/ 36, /*e8*/ 60, 1), WIN);
  EXPECT_EQ(kpk.at(/*e5*/ 36, /*e4*/ 28, /*e7*/ 52, 0), OPEN);
  EXPECT_EQ(kpk.at(/*a6*/ 40, /*a5*/ 32, /*a8*/ 56, 0), OPEN);

  int draws = 0;
  for (int k = 0; k < 64; k++)
    for (int p = 8; p < 56; p++) {
      if (file_of(p) > 3) continue;  // the rule works with the pawn on files a-d
      for (int d = 0; d < 64; d++)
        for (int t = 0; t < 2; t++) {
          signed char result = kpk.at(k, p, d, t);
          if (result == ILLEGAL) continue;
          if (!kpk_draw(to_square(p), to_square(k), to_square(d), t)) continue;
          draws++;
          EXPECT_NE(result, WIN) << "pawn " << p << " king " << k << " defender " << d
                                 << " side to move " << t;
        }
    }
  EXPECT_GT(draws, 5000);
}

}  // namespace
