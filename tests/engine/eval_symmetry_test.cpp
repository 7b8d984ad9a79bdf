// The evaluation is colour-blind: a position and its colour-swapped twin (the other side to
// move) get the same score, at every node of a few small trees.
#include "eval_test_util.h"

using namespace engine;

namespace {

class EvalSymmetryTest : public eval_test::EvalTest {};

// The score is from the side to move's view, so the twin's must be equal, not negated. The twin is
// built afresh from FEN while the board got here through move_do, so a stale running sum that eval
// reads would also show up as a difference.
void check_symmetry(board_t* board, int* nodes) {
  static board_t flipped;
  std::string fen = engine_test::fen_of(board);
  std::string twin = eval_test::flip_fen(fen);
  board_from_fen(&flipped, twin.c_str());
  int value = eval(board);
  ASSERT_EQ(value, eval(&flipped)) << fen << "  /  " << twin;
  // Both bounds are inclusive, since eval clamps to them. A failed assertion returns before the
  // node is counted and ends the walk.
  ASSERT_LE(value, VALUE_EVAL_INF);
  ASSERT_GE(value, -VALUE_EVAL_INF);
  (*nodes)++;
}

void check_tree(const char* fen, int depth) {
  static board_t board;
  board_from_fen(&board, fen);
  int nodes = 0;
  engine_test::for_each_position(&board, depth, [&](board_t* b) { check_symmetry(b, &nodes); });
  // The root alone counts 1, so this fails if no move was ever played.
  EXPECT_GT(nodes, 1) << fen;
}

TEST_F(EvalSymmetryTest, StartPosition) {
  // Depth 3 visits 1 + 20 + 400 + 8902 = 9323 positions.
  check_tree(StartFen, 3);
}

TEST_F(EvalSymmetryTest, Kiwipete) {
  check_tree("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 2);
}

TEST_F(EvalSymmetryTest, RookAndPawnEnding) {
  check_tree("8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4);
}

TEST_F(EvalSymmetryTest, PromotionsAndChecks) {
  check_tree("r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 2);
  check_tree("rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 2);
  check_tree("r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 2);
}

// With so few men the two sides' draw scales often differ, so the swap must exchange the scales
// too.
TEST_F(EvalSymmetryTest, DrawishEndings) {
  const char* fens[] = {
      "8/8/4k3/8/2P5/8/3K4/8 w - - 0 1",    "8/5k2/8/3P4/8/2B5/3K4/5b2 w - - 0 1",
      "8/8/3k4/8/1P6/2N5/3K4/8 b - - 0 1",  "8/8/3k4/3p4/8/3R4/3K4/r7 w - - 0 1",
      "8/1k6/8/1P6/8/8/6q1/2K5 w - - 0 1",  "6k1/8/7P/8/8/8/2B5/6K1 w - - 0 1",
      "8/8/2kb4/2p5/8/2B5/3K4/8 w - - 0 1", "8/5k2/5p2/8/8/8/2K5/1N6 b - - 0 1",
  };
  for (const char* fen : fens) check_tree(fen, 3);
}

}  // namespace
