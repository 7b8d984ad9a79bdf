// The terms of the evaluation on positions that isolate them, with hand-computed values on
// top of the material, piece-square and pawn contributions of their own units.
#include "eval_test_util.h"

using namespace engine;

namespace {

class EvalTermTest : public eval_test::EvalTest {
 protected:
  int eval_of(const char* fen) {
    board_from_fen(&board_, fen);
    return eval(&board_);
  }
  int expected(const char* fen, const eval_test::terms_t& terms) {
    board_from_fen(&board_, fen);
    return eval_test::expected_eval(&board_, terms);
  }
  static eval_test::terms_t terms(int opening, int endgame, int mul_white = 16,
                                  int mul_black = 16) {
    eval_test::terms_t t;
    t.opening = opening;
    t.endgame = endgame;
    t.mul_white = mul_white;
    t.mul_black = mul_black;
    return t;
  }
  static board_t board_;
};

board_t EvalTermTest::board_;

TEST_F(EvalTermTest, InitialPositionIsZero) {
  EXPECT_EQ(eval_of(StartFen), 0);
  EXPECT_EQ(eval_of("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"), 0);
}

// Closed centre pawns on both sides keep the pawn, passer and draw terms out of the way.
TEST_F(EvalTermTest, Mobility) {
  const struct {
    const char* fen;
    int opening, endgame;
  } cases[] = {
      {"4k3/8/8/3pp3/3PP3/8/8/N3K3 w - - 0 1", -8, -8},            // knight a1: 2 targets
      {"4k3/8/8/3pp3/3PP3/4N3/8/4K3 w - - 0 1", 16, 16},           // knight e3: 8 targets
      {"4k3/8/8/3pp3/3PP3/8/8/2B1K3 w - - 0 1", 5, 5},             // bishop c1: 7 squares
      {"4k3/8/8/3pp3/3PP3/8/8/3QK3 w - - 0 1", -1, -2},            // queen d1: 12 squares
      {"4k3/8/8/3pp3/3PP3/8/8/3RK3 w - - 0 1", -4 - 10, -8 - 10},  // own pawn on the file
      {"4k3/8/8/3pp3/3PP3/8/8/R3K3 w - - 0 1", 6 + 10, 12 + 10},   // open file
      // On the seventh with the enemy king on the eighth: mobility, open file, seventh.
      {"4k3/R7/8/3pp3/3PP3/8/8/4K3 w - - 0 1", 14 + 10 + 20, 28 + 10 + 40},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(eval_of(c.fen), expected(c.fen, terms(c.opening, c.endgame))) << c.fen;
  }
}

TEST_F(EvalTermTest, PieceActivityWeightZero) {
  eval_test::weights_t w;
  w.activity = 0;
  eval_test::eval_setup(w);
  const char* fen = "4k3/R7/8/3pp3/3PP3/4N3/8/4K3 w - - 0 1";
  EXPECT_EQ(eval_of(fen), expected(fen, terms(0, 0)));
}

TEST_F(EvalTermTest, TrappedBishopRegardlessOfWeights) {
  // Bishop a7 shut in by b6: mobility -4 (5 per square) and the pattern.
  const char* fen = "4k3/B7/1p6/3pp3/1P1PP3/8/8/4K3 w - - 0 1";
  EXPECT_EQ(eval_of(fen), expected(fen, terms(-20 - 100, -20 - 100)));

  eval_test::weights_t w;
  w.activity = 0;
  w.king_safety = 0;
  w.passed_pawns = 0;
  eval_test::eval_setup(w);
  EXPECT_EQ(eval_of(fen), expected(fen, terms(-100, -100)));
}

// Without activity and passer weights only the fixed patterns remain on top of the base.
TEST_F(EvalTermTest, FixedPatterns) {
  eval_test::weights_t w;
  w.activity = 0;
  w.passed_pawns = 0;
  eval_test::eval_setup(w);
  const struct {
    const char* fen;
    int opening, endgame;
  } cases[] = {
      {"4k3/pp6/8/8/8/3N4/3P4/2B1K3 w - - 0 1", -50, 0},  // c1 bishop behind d2, d3 blocked
      {"4k3/pp6/8/8/8/8/3P4/2B1K3 w - - 0 1", 0, 0},      // d3 free
      {"4k3/pp6/8/8/8/4p3/4P3/4KB2 w - - 0 1", -50, 0},   // f1 bishop behind e2, e3 blocked
      {"4k3/pp6/8/8/8/8/8/5K1R w - - 0 1", -50, 0},       // king f1 shuts in the h1 rook
      {"4k3/pp6/8/8/8/8/6KR/8 w - - 0 1", 0, 0},          // king g2: no pattern
      {"4k3/pp6/8/8/8/8/7R/6K1 w - - 0 1", -50, 0},       // king g1, rook h2
      {"4k3/pp6/8/8/8/8/8/RK6 w - - 0 1", -50, 0},        // king b1, rook a1
      {"4k3/p7/Bp6/1p6/8/8/P7/4K3 w - - 0 1", -50, -50},  // bishop a6 behind b5
      {"4k3/pp6/8/8/8/8/P7/2B1K3 w - - 0 1", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(eval_of(c.fen), expected(c.fen, terms(c.opening, c.endgame))) << c.fen;
  }
}

TEST_F(EvalTermTest, KingSafety) {
  // Black: queen h4 and knight g4 bear on the white king's zone, a rook a8 far away.
  // Activity: knight +8/+8, queen -3/-6, rook +20/+30 (mobility and open file).
  // White's king: two attackers with 5 units, 5 * 20 * 128 / 256 = 50; shelter 11.
  const char* fen = "r5k1/5ppp/8/8/6nq/8/5PPP/6K1 w - - 0 1";
  EXPECT_EQ(eval_of(fen), expected(fen, terms(-25 - 61, -32)));

  eval_test::weights_t w;
  w.king_safety = 50;  // -61 * 128 / 256 truncates to -30
  eval_test::eval_setup(w);
  EXPECT_EQ(eval_of(fen), expected(fen, terms(-25 - 30, -32)));

  w.king_safety = 0;
  eval_test::eval_setup(w);
  EXPECT_EQ(eval_of(fen), expected(fen, terms(-25, -32)));
}

TEST_F(EvalTermTest, RookOnTheKingsFiles) {
  eval_test::weights_t w;
  w.passed_pawns = 0;  // every pawn here is passed
  eval_test::eval_setup(w);
  // Rook g6 on the white king's half-open file: mobility +8/+16, king file +20; knight b6
  // +8/+8; queen d8 +3/+6. One attacker of the zone weighs nothing; shelter 11.
  const char* king_file = "1k1q4/ppp5/1n4r1/8/8/8/5PPP/6K1 w - - 0 1";
  EXPECT_EQ(eval_of(king_file), expected(king_file, terms(-39 - 11, -30)));
  // Rook f6 on the neighbouring file: +8/+16 and +10; the queen's diagonal is shorter (0).
  const char* next_file = "1k1q4/ppp5/1n3r2/8/8/8/5PPP/6K1 w - - 0 1";
  EXPECT_EQ(eval_of(next_file), expected(next_file, terms(-26 - 11, -24)));
}

TEST_F(EvalTermTest, ShelterSquare) {
  static board_t board;
  const struct {
    const char* fen;
    int square, colour, value;
  } cases[] = {
      {"6k1/8/8/8/8/8/5PPP/6K1 w - - 0 1", G1, WHITE, 11},         // full shield
      {"6k1/8/8/8/8/6P1/5P1P/6K1 w - - 0 1", G1, WHITE, 22},       // g-pawn on the third
      {"6k1/8/8/8/8/8/8/6K1 w - - 0 1", G1, WHITE, 144},           // no pawns
      {"6k1/8/8/8/8/8/8/K7 w - - 0 1", A1, WHITE, 108},            // corner: two files
      {"6k1/8/8/8/6p1/8/5PPP/6K1 w - - 0 1", G1, WHITE, 11 + 30},  // storm on the fifth
      {"6k1/8/8/7p/8/8/5PPP/6K1 w - - 0 1", G1, WHITE, 11 + 10},   // storm on the fourth
      {"6k1/8/8/8/8/8/5PPP/4K3 w - - 0 1", G1, WHITE, 11},         // castling target
      {"6k1/5ppp/8/8/8/8/8/6K1 w - - 0 1", G8, BLACK, 11},
      {"6k1/5p1p/6p1/8/8/8/8/6K1 w - - 0 1", G8, BLACK, 22},
  };
  for (const auto& c : cases) {
    board_from_fen(&board, c.fen);
    EXPECT_EQ(shelter_square(&board, c.square, c.colour), c.value) << c.fen;
  }
}

TEST_F(EvalTermTest, PassedPawns) {
  // b7 runs home: S = 920, delta = 920 - 5 * 7 + 20 * 7 = 1025.
  const char* free_run = "8/1P6/8/8/8/8/8/4K2k w - - 0 1";
  EXPECT_EQ(eval_of(free_run), expected(free_run, terms(70, 20 + 1025, 16, 2)));
  const char* free_run_black = "8/1P6/8/8/8/8/8/4K2k b - - 0 1";
  EXPECT_EQ(eval_of(free_run_black), expected(free_run_black, terms(70, 20 + 1025, 16, 2)));
  // The defending king takes the push: S = 120, delta = 120 - 35 + 20 = 105.
  const char* caught = "2k5/1P6/8/8/8/8/8/4K3 b - - 0 1";
  EXPECT_EQ(eval_of(caught), expected(caught, terms(70, 20 + 105, 16, 2)));
  // The enemy has a knight, the stop square is safe: S = 180, delta = 180 - 35 + 120. The
  // knight on h1 has two targets: -8 for Black in both stages.
  const char* safe_push = "7k/1P6/8/8/8/8/8/4K2n w - - 0 1";
  EXPECT_EQ(eval_of(safe_push), expected(safe_push, terms(70 + 8, 20 + 265 + 8, 8, 0)));

  // Escorted by its king to b8: S = 920, delta = 920 - 5 + 20 = 935 on the sixth rank.
  const char* escorted = "k7/2K5/1P6/8/8/8/8/8 w - - 0 1";
  EXPECT_EQ(eval_of(escorted), expected(escorted, terms(46, 20 + 562, 16, 2)));
  const char* too_far = "k7/8/1P1K4/8/8/8/8/8 w - - 0 1";  // S = 120, delta 130
  EXPECT_EQ(eval_of(too_far), expected(too_far, terms(46, 20 + 78, 16, 2)));
  // A king in front of its rook pawn escorts nothing: S = 120, delta 160.
  const char* rook_file = "8/K1k5/P7/8/8/8/8/8 w - - 0 1";
  EXPECT_EQ(eval_of(rook_file), expected(rook_file, terms(46, 20 + 96, 16, 2)));

  eval_test::weights_t w;
  w.passed_pawns = 50;
  eval_test::eval_setup(w);
  EXPECT_EQ(eval_of(free_run), expected(free_run, terms(35, 522, 16, 2)));
}

TEST_F(EvalTermTest, OppositeBishopsHalveTheScale) {
  eval_test::weights_t w;
  w.activity = 0;  // no mobility: the bishops' places change nothing else
  eval_test::eval_setup(w);
  const char* opposite = "4k3/8/4b3/pp6/PPP5/8/8/2B1K3 w - - 0 1";
  const char* same = "4k3/8/3b4/pp6/PPP5/8/8/2B1K3 w - - 0 1";
  EXPECT_EQ(eval_of(opposite), expected(opposite, terms(0, 0, 8, 8)));
  EXPECT_EQ(eval_of(same), expected(same, terms(0, 0)));
  EXPECT_GT(eval_of(same), eval_of(opposite));
}

TEST_F(EvalTermTest, BothScalesZeroGiveExactlyZero) {
  EXPECT_EQ(eval_of("4k3/R7/8/8/8/8/7r/4K3 w - - 0 1"), 0);  // rook against rook
  EXPECT_EQ(eval_of("4k3/8/8/8/8/8/8/2B1K3 b - - 0 1"), 0);  // lone bishop
  EXPECT_EQ(eval_of("4k3/8/8/8/8/8/q7/4K2Q w - - 0 1"), 0);  // queen against queen
  // The wrong bishop's rook pawn: White's scale drops to 0 and Black's is 2 (Black is not
  // ahead), so only the other side's score could remain.
  EXPECT_EQ(eval_of("7k/8/7P/7P/8/8/8/4KB2 w - - 0 1"), 0);
}

TEST_F(EvalTermTest, ClampedToEvalBound) {
  eval_test::weights_t w;
  w.material = 400;
  eval_test::eval_setup(w);
  const char* fen = "k7/8/8/8/8/2QQ4/2RR4/2QQQQQK w - - 0 1";
  EXPECT_EQ(eval_of(fen), VALUE_EVAL_INF);
  EXPECT_EQ(eval_of("k7/8/8/8/8/2QQ4/2RR4/2QQQQQK b - - 0 1"), -VALUE_EVAL_INF);
  // A material balance beyond 16 bits still counts for the side that has it.
  EXPECT_EQ(eval_of("7k/8/8/8/8/8/NNBBRRQQ/QQQQQQQK b - - 0 1"), -VALUE_EVAL_INF);
  EXPECT_EQ(eval_of("qqqqqqqk/nnbbrrqq/8/8/8/8/8/7K w - - 0 1"), -VALUE_EVAL_INF);
}

}  // namespace
