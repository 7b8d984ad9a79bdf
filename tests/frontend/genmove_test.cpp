// Generation order, the capture/non-capture split, check escapes, the legality filter and
// the exchange evaluation of the front end.
#include "frontend/genmove.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frontend/atak.h"
#include "frontend/common.h"
#include "frontend/move.h"
#include "frontend/swap.h"
#include "position.h"

using namespace frontend;

namespace {

const char* const kStandard[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
};

// Moves as coordinate text with a promotion letter, and the flag bits spelled out.
std::string Describe(int move) {
  std::string s = AlgbrMove(move);
  if (move & CASTLING) s += "(c)";
  if (move & ENPASSANT) s += "(ep)";
  return s;
}

std::vector<std::string> ListOf(int ply) {
  std::vector<std::string> moves;
  for (leaf* p = TreePtr[ply]; p < TreePtr[ply + 1]; p++) moves.push_back(Describe(p->move));
  return moves;
}

std::vector<std::string> Generate(void (*gen)(int)) {
  TreePtr[2] = TreePtr[1];
  gen(1);
  return ListOf(1);
}

// Move identity without the captured type, which only making a move fills in.
int Key(int move) {
  return move & ~(7 << 15);
}

std::vector<int> SortedKeys(leaf* begin, leaf* end) {
  std::vector<int> keys;
  for (leaf* p = begin; p < end; p++) keys.push_back(Key(p->move));
  std::sort(keys.begin(), keys.end());
  return keys;
}

class Gen : public ::testing::Test {
 protected:
  void SetUp() override { SetUpFrontend(); }
};

TEST_F(Gen, StartPositionOrderAndCount) {
  GenCnt = 0;
  std::vector<std::string> expected = {"b1a3", "b1c3", "g1f3", "g1h3", "a2a3", "b2b3", "c2c3",
                                       "d2d3", "e2e3", "f2f3", "g2g3", "h2h3", "a2a4", "b2b4",
                                       "c2c4", "d2d4", "e2e4", "f2f4", "g2g4", "h2h4"};
  EXPECT_EQ(Generate(GenMoves), expected);
  EXPECT_EQ(GenCnt, 20);
}

TEST_F(Gen, OrderOfPiecesPawnStepsAndCastling) {
  struct {
    const char* fen;
    std::vector<std::string> moves;
  } cases[] = {
      // Knight, king, bishop, rook, queen; then pushes, double pushes, captures towards
      // the lower file, then the higher file.
      {"k7/1p6/8/8/8/p1p5/PP1P4/R2KQ1NB w - - 0 1",
       {"g1e2", "g1f3", "g1h3", "d1c1", "d1c2", "d1e2", "h1g2", "h1f3", "h1e4", "h1d5", "h1c6",
        "h1b7", "a1b1", "a1c1", "e1f1", "e1e2", "e1f2", "e1e3", "e1g3", "e1e4", "e1h4", "e1e5",
        "e1e6", "e1e7", "e1e8", "b2b3", "d2d3", "b2b4", "d2d4", "b2a3", "d2c3", "b2c3"}},
      // Push promotions before capture promotions, each group Q, N, R, B.
      {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1",
       {"e1d1", "e1f1", "e1d2", "e1e2", "e1f2", "b7b8Q", "b7b8N", "b7b8R", "b7b8B", "b7a8Q",
        "b7a8N", "b7a8R", "b7a8B"}},
      // En passant in the lower-file step; the other capture in the higher-file step.
      {"4k3/8/8/3pP3/8/8/8/7K w - d6 0 1", {"h1g1", "h1g2", "h1h2", "e5e6", "e5d6(ep)"}},
      // Black: pushes, double pushes, then captures towards the higher file first.
      {"4k3/4p3/3P1P2/8/8/8/8/4K3 b - - 0 1",
       {"e8d7", "e8f7", "e8d8", "e8f8", "e7e6", "e7e5", "e7f6", "e7d6"}},
      // King side before queen side; b1 may be attacked for queen-side castling.
      {"1r2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1",
       {"e1d1", "e1f1", "e1d2", "e1e2", "e1f2", "a1b1", "a1c1",    "a1d1",   "a1a2",
        "a1a3", "a1a4", "a1a5", "a1a6", "a1a7", "a1a8", "h1f1",    "h1g1",   "h1h2",
        "h1h3", "h1h4", "h1h5", "h1h6", "h1h7", "h1h8", "e1g1(c)", "e1c1(c)"}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(SetFen(c.fen));
    EXPECT_EQ(Generate(GenMoves), c.moves) << c.fen;
  }
}

TEST_F(Gen, CastlingConditions) {
  struct {
    const char* fen;
    int castles;  // castling moves generated
  } cases[] = {
      {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", 2},
      {"4k3/8/8/8/8/8/8/R3K3 w KQ - 0 1", 1},     // the h1 rook has gone, flag still set
      {"4k3/8/8/8/8/8/8/4K2R w Q - 0 1", 0},      // no flag for the rook that is there
      {"4k3/8/8/8/8/8/8/RN2K1NR w KQ - 0 1", 0},  // b1 and g1 occupied
      {"4k3/8/8/8/8/8/5r2/R3K2R w KQ - 0 1", 1},  // f1 attacked: only queen side
      {"4k3/8/8/8/8/8/6r1/R3K2R w KQ - 0 1", 1},  // g1 attacked: only queen side
      {"4k3/8/8/8/8/8/3r4/R3K2R w KQ - 0 1", 1},  // d1 attacked: only king side
      {"4k3/8/8/8/8/8/4r3/R3K2R w KQ - 0 1", 0},  // in check
      {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", 2},
      {"r3k2r/8/8/8/8/8/8/1R2K3 b kq - 0 1", 2},  // b8 attacked does not matter
      {"r3k2r/8/8/8/8/8/8/2R1K3 b kq - 0 1", 1},  // c8 attacked
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(SetFen(c.fen));
    TreePtr[2] = TreePtr[1];
    GenMoves(1);
    int castles = 0;
    for (leaf* p = TreePtr[1]; p < TreePtr[2]; p++)
      if (p->move & CASTLING) castles++;
    EXPECT_EQ(castles, c.castles) << c.fen;
  }
}

// Over every position of small trees: captures and non-captures split the pseudo-legal
// moves exactly, check escapes equal the legal moves when in check, and the filter keeps
// exactly the moves that do not leave the king attacked.
TEST_F(Gen, GeneratorsAgreeOverPerftTrees) {
  long positions = 0, checks = 0;
  for (const char* fen : kStandard) {
    ASSERT_TRUE(SetFen(fen));
    ForEachPosition(2, [&] {
      positions++;
      TreePtr[2] = TreePtr[1];
      GenMoves(1);
      std::vector<int> all = SortedKeys(TreePtr[1], TreePtr[2]);

      TreePtr[2] = TreePtr[1];
      GenCaptures(1);
      leaf* split = TreePtr[2];
      for (leaf* p = TreePtr[1]; p < split; p++) {
        int t = TOSQ(p->move);
        ASSERT_TRUE(cboard[t] || (p->move & ENPASSANT) || PROMOTEPIECE(p->move))
            << Describe(p->move);
      }
      GenNonCaptures(1);
      for (leaf* p = split; p < TreePtr[2]; p++) {
        ASSERT_FALSE(cboard[TOSQ(p->move)] || PROMOTEPIECE(p->move)) << Describe(p->move);
      }
      ASSERT_EQ(SortedKeys(TreePtr[1], TreePtr[2]), all) << fen;

      std::vector<int> legal;
      for (int m : LegalMoves()) legal.push_back(Key(m));
      std::sort(legal.begin(), legal.end());

      TreePtr[2] = TreePtr[1];
      int n = GenCheckEscapes(1);
      ASSERT_EQ(n, TreePtr[2] - TreePtr[1]);
      bool in_check = SqAtakd(board.king_square[board.side], 1 ^ board.side);
      if (in_check) {
        checks++;
        ASSERT_EQ(SortedKeys(TreePtr[1], TreePtr[2]), legal) << fen;
      } else {
        ASSERT_EQ(n, 0);
      }
    });
  }
  EXPECT_GT(positions, 6000);
  EXPECT_GT(checks, 50);
}

TEST_F(Gen, CheckEscapesInSpecialPositions) {
  struct {
    const char* fen;
    std::vector<std::string> moves;
  } cases[] = {
      // Double check by rook and knight: king moves only, none along the rook's rank.
      {"4k3/8/8/8/8/4n3/8/r2K4 w - - 0 1", {"d1d2", "d1e2"}},
      // The rook's line continues behind the king: f1 is refused though f2 is free.
      {"4k3/8/8/8/8/8/3PP3/r3K3 w - - 0 1", {"e1f2"}},
      // Capture of the checker by a pawn, a pawn interposing, king moves.
      {"4k3/8/8/8/1b6/P7/2P5/4K3 w - - 0 1", {"a3b4", "c2c3", "e1d1", "e1e2", "e1f1", "e1f2"}},
      // A double push interposing, a single push interposing; b4 stays attacked.
      {"7k/8/8/8/K6r/3P4/2P5/8 w - - 0 1", {"c2c4", "d3d4", "a4a3", "a4a5", "a4b3", "a4b5"}},
      // A pawn that has just moved two squares and checks can be taken en passant.
      {"8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1",
       {"e4d3(ep)", "c5b4", "c5c4", "c5d4", "c5b5", "c5d5", "c5b6", "c5c6", "c5d6"}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(SetFen(c.fen));
    TreePtr[2] = TreePtr[1];
    GenCheckEscapes(1);
    std::vector<std::string> got = ListOf(1);
    std::vector<std::string> want = c.moves;
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << c.fen;
  }

  // Not in check: nothing.
  SetUpFrontend();
  TreePtr[2] = TreePtr[1];
  EXPECT_EQ(GenCheckEscapes(1), 0);
  EXPECT_EQ(TreePtr[2], TreePtr[1]);
}

TEST_F(Gen, EnPassantEscapeThatUncoversTheKingIsNotOffered) {
  // White king b4 checked by the pawn on c5; taking it en passant would open the queen
  // on d6 onto the king.
  ASSERT_TRUE(SetFen("4k3/8/3q4/2pP4/1K6/8/8/8 w - c6 0 1"));
  TreePtr[2] = TreePtr[1];
  GenCheckEscapes(1);
  for (leaf* p = TreePtr[1]; p < TreePtr[2]; p++) EXPECT_FALSE(p->move & ENPASSANT);
  for (int m : LegalMoves()) EXPECT_FALSE(m & ENPASSANT);
}

TEST_F(Gen, FilterMovesTheLastEntryIntoARemovedSlot) {
  // The e2 knight is pinned: its moves go, and the list's tail fills their slots.
  ASSERT_TRUE(SetFen("4r1k1/8/8/8/8/8/4N3/4K3 w - - 0 1"));
  TreePtr[2] = TreePtr[1];
  GenMoves(1);
  std::vector<std::string> before = ListOf(1);
  GenCnt = 0;
  FilterIllegalMoves(1);
  std::vector<std::string> after = ListOf(1);
  EXPECT_EQ(before.front(), "e2c1");
  EXPECT_EQ(after.front(), before.back());
  EXPECT_EQ(GenCnt, -(long)(before.size() - after.size()));
  for (const std::string& m : after) EXPECT_EQ(m.substr(0, 2), "e1");
}

TEST_F(Gen, AttackTestsAndPins) {
  ASSERT_TRUE(SetFen("4k3/8/8/1b6/8/3N4/8/r3K2R w - - 0 1"));
  EXPECT_TRUE(SqAtakd(B1, BLACK));
  EXPECT_FALSE(SqAtakd(F1, BLACK));  // the king stands between
  EXPECT_TRUE(SqAtakd(D3, BLACK));
  EXPECT_EQ(AttackTo(F1, WHITE), BitPosArray[E1] | BitPosArray[H1]);
  EXPECT_EQ(AttackTo(C4, BLACK), BitPosArray[B5]);
  EXPECT_EQ(AttackTo(E2, BLACK), 0u);  // the knight on d3 shields it
  EXPECT_FALSE(PinnedOnKing(D3, WHITE));
  ASSERT_TRUE(SetFen("4k3/8/8/8/1b6/8/3N4/4K2R w - - 0 1"));
  EXPECT_TRUE(PinnedOnKing(D2, WHITE));
  EXPECT_FALSE(PinnedOnKing(H1, WHITE));
}

TEST_F(Gen, SwapOffExamples) {
  struct {
    const char* fen;
    const char* move;
    int value;
  } cases[] = {
      {"4k3/8/5n2/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", 0},      // pawn for pawn
      {"4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", -1000},   // queen for a pawn
      {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", "d1d4", 0},           // quiet, undefended
      {"4k3/8/8/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", 100},       // free pawn
      {"3rk3/8/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 100},    // the rook behind counts
      {"3rk3/3r4/8/3p4/8/8/3R4/4K3 w - - 0 1", "d2d5", -450},  // defended twice
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 100},      // en passant
      {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", -100},     // promotion, rook takes
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(SetFen(c.fen));
    std::vector<int> legal = LegalMoves();
    int found = -1;
    for (int m : legal)
      if (Describe(m).substr(0, 4) == std::string(c.move).substr(0, 4) &&
          (strlen(c.move) == 4 || PROMOTEPIECE(m) == QUEEN))
        found = m;
    ASSERT_NE(found, -1) << c.move;
    EXPECT_EQ(SwapOff(found), c.value) << c.fen << " " << c.move;
  }
}

}  // namespace
