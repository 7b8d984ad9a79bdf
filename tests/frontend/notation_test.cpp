// SAN output and the move reader of the front end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/atak.h"
#include "frontend/common.h"
#include "frontend/components.h"
#include "frontend/genmove.h"
#include "frontend/move.h"
#include "frontend/output.h"
#include "position.h"

using namespace frontend;

namespace {

// Checks the writer and the reader of move text against each other and against fixed examples.
// LegalMoves fills the move list of level 1; Find picks a move from it by coordinate text, San
// runs the writer on that move, and Read runs the reader and turns its result back into text. The
// tree test generates the list again after it has made and unmade a move. There moves are compared
// through Key, which clears bits 15 to 17, so that two values differing only in those bits count
// as equal.
int Key(int move) {
  return move & ~(7 << 15);
}

// The legal move with this coordinate text (promotion letter upper case), or -1.
int Find(const char* coord) {
  for (int m : LegalMoves())
    if (!strcmp(AlgbrMove(m), coord)) return m;
  return -1;
}

std::string San(const char* coord) {
  int m = Find(coord);
  if (m == -1) return "(not legal)";
  // The 1 is the level of the list that Find has just generated.
  SANMove(m, 1);
  return SANmv;
}

// The coordinate text ValidateMove selects for `text`, or "null".
std::string Read(const char* text) {
  leaf* p = ValidateMove(text);
  if (!p) return "null";
  std::string s = AlgbrMove(p->move);
  // The coordinate text of an en passant capture looks like any other move, so a suffix shows that
  // the flag was set: e5d6(ep).
  if (p->move & ENPASSANT) s += "(ep)";
  return s;
}

std::string BoardText() {
  return CaptureStdout([] { ShowBoard(); });
}

class Notation : public ::testing::Test {
 protected:
  void SetUp() override { SetUpFrontend(); }
};

// Every legal move of many positions: the SAN written reads back as the same move, the
// coordinate form too, and the check and mate marks agree with the position after it.
TEST_F(Notation, SanRoundTripOverPerftTrees) {
  struct {
    const char* fen;
    int depth;
  } trees[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 2},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 1},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 2},
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 2},
      {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 1},
      {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 1},
      // Three and more like pieces on shared files and ranks.
      {"k7/8/8/1N6/8/1N6/8/1N1N2K1 w - - 0 1", 1},
      {"7k/8/8/Q3Q3/8/8/8/Q3Q1K1 w - - 0 1", 1},
      {"k7/8/8/3R4/8/8/8/R2KR2R w - - 0 1", 1},
  };
  long moves = 0, checks = 0, mates = 0;
  for (const auto& tree : trees) {
    const char* fen = tree.fen;
    ASSERT_TRUE(SetFen(fen));
    ForEachPosition(tree.depth, [&] {
      // The loop needs its own copy, because the LegalMoves call in the mate test below overwrites
      // the list at level 1.
      std::vector<int> legal = LegalMoves();
      for (int m : legal) {
        int64_t count = GenCnt;
        SANMove(m, 1);
        ASSERT_EQ(GenCnt, count) << "SAN writing must leave the move counter as it was";
        std::string san = SANmv;
        // The longest forms take seven characters, such as Nb1xd2+ or axb8=Q+.
        ASSERT_LE(san.size(), 7u);

        leaf* p = ValidateMove(san.c_str());
        ASSERT_NE(p, nullptr) << fen << ": " << san;
        ASSERT_EQ(Key(p->move), Key(m)) << fen << ": " << san;
        std::string coord = AlgbrMove(m);
        p = ValidateMove(coord.c_str());
        ASSERT_NE(p, nullptr) << coord;
        ASSERT_EQ(Key(p->move), Key(m)) << coord;

        // MakeMove gets a copy, so m stays as generated for the castling test below.
        int side = board.side, copy = m;
        MakeMove(side, &copy);
        // After the move the king to look at is the opponent's and `side` is the attacker. A check
        // with no legal reply is mate.
        bool check = SqAtakd(board.king_square[1 ^ side], side);
        bool mate = check && LegalMoves().empty();
        UnmakeMove(1 ^ side, &copy);
        LegalMoves();  // level 1 holds this position's moves again

        char mark = san.back();
        // Castling is written without a mark even when it gives check, so only its two texts are
        // accepted.
        if (m & CASTLING) {
          ASSERT_TRUE(san == "O-O" || san == "O-O-O") << san;
        } else if (mate) {
          ASSERT_EQ(mark, '#') << fen << ": " << san;
        } else if (check) {
          ASSERT_EQ(mark, '+') << fen << ": " << san;
        } else {
          ASSERT_TRUE(mark != '+' && mark != '#') << fen << ": " << san;
        }
        moves++;
        checks += check;
        mates += mate;
      }
    });
  }
  // These floors show that the trees were really walked and that checks and mates were met, not
  // just quiet moves.
  EXPECT_GT(moves, 25000);
  EXPECT_GT(checks, 500);
  EXPECT_GT(mates, 0);
}

TEST_F(Notation, SanExamples) {
  // With two candidates the file is tried first: Nbd2 against Nfd2. Rooks on e1 and e3 share a
  // file, so the rank decides, R1e2. Ne5 needs neither, as the b1 knight cannot reach e5. e8=Q+
  // has its mark because the new queen attacks along the eighth rank to a8; a knight on e8 does
  // not.
  struct {
    const char* fen;
    const char* move;
    const char* san;
  } cases[] = {
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "b1d2", "Nbd2"},
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "f3d2", "Nfd2"},
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "f3e5", "Ne5"},
      {"k7/8/8/8/8/4R3/8/4R1K1 w - - 0 1", "e1e2", "R1e2"},
      {"k7/8/8/8/8/4R3/8/4R1K1 w - - 0 1", "e3e2", "R3e2"},
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", "exd5"},
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4e5", "e5"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"},
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8Q", "e8=Q+"},
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8N", "e8=N"},
      {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", "O-O"},  // no mark though it checks
      {"r3k3/8/8/8/8/8/8/4K3 b q - 0 1", "e8c8", "O-O-O"},
      {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", "d1d8", "Qd8+"},
      {"3qk3/8/8/8/8/8/8/3QK3 w - - 0 1", "d1d8", "Qxd8+"},
      // Three knights reach d2: file where unique, else rank, else the whole square.
      {"4k3/8/8/8/8/1N6/8/1N2KN2 w - - 0 1", "b1d2", "Nb1d2"},
      {"4k3/8/8/8/8/1N6/8/1N2KN2 w - - 0 1", "b3d2", "N3d2"},
      {"4k3/8/8/8/8/1N6/8/1N2KN2 w - - 0 1", "f1d2", "Nfd2"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(SetFen(c.fen));
    EXPECT_EQ(San(c.move), c.san) << c.fen;
  }

  // PlayMoves continues from the current position, so the start position is set again before each
  // game.
  SetUpFrontend();
  ASSERT_TRUE(PlayMoves({"e4", "f6", "d4", "g5"}));
  EXPECT_EQ(San("d1h5"), "Qh5#");
  SetUpFrontend();
  ASSERT_TRUE(PlayMoves({"f3", "e5", "g4"}));
  EXPECT_EQ(San("d8h4"), "Qh4#");
}

TEST_F(Notation, CoordinateTextAndListLookup) {
  ASSERT_TRUE(SetFen("k7/4P3/8/8/8/8/8/4K3 w - - 0 1"));
  int m = Find("e7e8Q");
  ASSERT_NE(m, -1);
  EXPECT_STREQ(AlgbrMove(m), "e7e8Q");
  // XBOARD turns the promotion letter to lower case. It is cleared right after, as Find is given
  // the upper-case form.
  SET(XBOARD);
  EXPECT_STREQ(AlgbrMove(m), "e7e8q");
  CLEAR(XBOARD);
  EXPECT_STREQ(AlgbrMove(MOVE(E1, D2)), "e1d2");
  // Searches the level 1 list left by Find. The letter must fit the move: a blank does not find a
  // promotion, and Q does not find the king move.
  ASSERT_NE(IsInMoveList(1, E7, E8, 'q'), nullptr);
  EXPECT_EQ(PROMOTEPIECE(IsInMoveList(1, E7, E8, 'r')->move), ROOK);
  EXPECT_EQ(IsInMoveList(1, E7, E8, ' '), nullptr);
  EXPECT_NE(IsInMoveList(1, E1, D2, ' '), nullptr);
  EXPECT_EQ(IsInMoveList(1, E1, D2, 'Q'), nullptr);
}

TEST_F(Notation, ReaderForms) {
  // Several short forms select without a full square: ed names the pawn's file and the file it
  // captures on, abB adds the promotion piece, and NxB names the types of taker and taken. A
  // promotion without its letter gives null, whether written e8 or e7e8. In R3xe2 the x is
  // accepted although e2 is empty. bc4 fails because Black has nothing on c4 to take.
  struct {
    const char* fen;  // null: the start position
    const char* text;
    const char* selects;
  } cases[] = {
      {nullptr, "e4", "e2e4"},
      {nullptr, "e2e4", "e2e4"},
      {nullptr, "Pe4", "e2e4"},
      {nullptr, "e3", "e2e3"},
      {nullptr, " e4\t", "e2e4"},
      {nullptr, "e2e4ab", "e2e4"},  // more than five characters: no promotion letter
      {nullptr, "e2-e4", "null"},   // '-' stays: a pawn push to e2
      {nullptr, "Nf3", "g1f3"},
      {nullptr, "Ng1f3", "g1f3"},  // origin square and destination
      {nullptr, "ng1f3", "null"},  // a lower-case n is no piece letter
      {nullptr, "bc4", "null"},    // a pawn capture from the b file
      {nullptr, "Nf4", "null"},
      {nullptr, "O-O", "null"},
      {nullptr, "e5", "null"},
      {nullptr, "a1", "null"},
      {nullptr, "", "null"},
      {nullptr, "xyz", "null"},
      {nullptr, "K", "null"},
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nbd2", "b1d2"},
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "N1d2", "b1d2"},
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nfd2", "f3d2"},
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nb1d2", "b1d2"},
      {"4k3/8/8/8/8/1N6/8/1N2KN2 w - - 0 1", "Nb1d2", "b1d2"},
      {"k7/8/8/8/8/4R3/8/4R1K1 w - - 0 1", "R1e2", "e1e2"},
      {"k7/8/8/8/8/4R3/8/4R1K1 w - - 0 1", "R3xe2", "e3e2"},
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=Q", "e7e8Q"},
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8Q", "e7e8Q"},
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", "e7e8Q"},
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8=Q+", "e7e8Q"},
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=n", "e7e8N"},
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8", "null"},
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8", "null"},
      {"4k3/8/3p4/3pP3/4P3/8/8/4K3 w - - 0 1", "ed5", "e4d5"},
      {"4k3/8/3p4/3pP3/4P3/8/8/4K3 w - - 0 1", "ed6", "e5d6"},
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "exd5", "e4d5"},
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "ed5", "e4d5"},
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "ed", "e4d5"},
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "eb", "null"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6", "e5d6(ep)"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "ed", "e5d6(ep)"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "e5d6(ep)"},
      {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "axb8=R", "a7b8R"},
      {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "ab8N", "a7b8N"},
      {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "abB", "a7b8B"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O+", "e1g1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "0-0", "e1g1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "o-o", "e1g1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O-O#", "e1c1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "0-0-0", "e1c1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "Kg1", "e1g1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O", "e8g8"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "o-o-o", "e8c8"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w Kkq - 0 1", "O-O-O", "null"},
      {"4k3/8/8/3b4/8/2N5/8/4K3 w - - 0 1", "NxB", "c3d5"},
      {"4k3/8/8/3b4/8/2N5/8/4K3 w - - 0 1", "NB+", "c3d5"},
      {"4k3/8/8/3b4/8/2N5/8/4K3 w - - 0 1", "NxBQ", "c3d5"},  // a third letter is allowed
      {"4k3/8/8/3b4/8/2N5/8/4K3 w - - 0 1", "NxBQa", "null"},
      {"4k3/8/8/3b4/8/2N5/8/4K3 w - - 0 1", "NxR", "null"},
      {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", "Ke2", "e1e2"},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "e5", "e7e5"},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "e6", "e7e6"},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "Nf6", "g8f6"},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "d7d5", "d7d5"},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "e4", "null"},
  };
  for (const auto& c : cases) {
    if (c.fen)
      ASSERT_TRUE(SetFen(c.fen));
    else
      SetUpFrontend();
    std::string got;
    // The capture keeps the reader's reports out of the test output; the result leaves through
    // `got`.
    CaptureStdout([&] { got = Read(c.text); });
    EXPECT_EQ(got, c.selects) << (c.fen ? c.fen : "start") << " '" << c.text << "'";
  }
}

TEST_F(Notation, AmbiguityIsReportedWithTheBoard) {
  // The report gives the text twice, as typed and as reduced for reading: N d2+ becomes Nd2,
  // without the blank and the check mark. Ree2 stays ambiguous because both rooks stand on the e
  // file.
  struct {
    const char* fen;
    const char* text;
    const char* report;
  } cases[] = {
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nd2", "Ambiguous move: Nd2 Nd2\n"},
      {"k7/8/8/8/8/4R3/8/4R1K1 w - - 0 1", "Ree2", "Ambiguous move: Ree2 Ree2\n"},
      {"4k3/8/3p4/3pP3/4P3/8/8/4K3 w - - 0 1", "ed", "Ambiguous move: ed ed\n"},
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "N d2+", "Ambiguous move: N d2+ Nd2\n"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(SetFen(c.fen));
    std::string board_text = BoardText();
    // A non-null start value, never dereferenced, so that the null tested below must come from
    // ValidateMove.
    leaf* p = reinterpret_cast<leaf*>(1);
    std::string out = CaptureStdout([&] { p = ValidateMove(c.text); });
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(out, std::string(c.report) + board_text) << c.text;
  }
}

TEST_F(Notation, PieceTakesPieceFindsTheOnePairOrReportsAmbiguity) {
  // The pairs tried go to the trace sink only: in xboard mode they would corrupt a line.
  ASSERT_TRUE(SetFen("4k3/8/8/3b4/8/2N5/8/4K3 w - - 0 1"));
  leaf* p = nullptr;
  std::string out = CaptureStdout([&] { p = ValidateMove("NxB"); });
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(AlgbrMove(p->move), "c3d5");
  EXPECT_EQ(out, "");

  // Both knights, on c3 and e3, attack the bishop on d5 and neither reaches h5, so two pairs fit.
  // The x is gone from the second text of the report.
  ASSERT_TRUE(SetFen("4k3/8/8/3b3b/8/2N1N3/8/4K3 w - - 0 1"));
  std::string board_text = BoardText();
  out = CaptureStdout([&] { p = ValidateMove("NxB"); });
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(out, "Ambiguous move: NxB NB\n" + board_text);
}

TEST_F(Notation, OverlongTextIsCutAt127Characters) {
  // 2 + 125 = 127 characters come before "junk", so the cut removes exactly that word, and the
  // blanks are dropped to leave e4.
  std::string text = "e4" + std::string(125, ' ') + "junk";
  std::string got;
  CaptureStdout([&] { got = Read(text.c_str()); });
  EXPECT_EQ(got, "e2e4");
  // Far over the limit and naming no square, this text must simply select nothing.
  std::string junk(5000, 'N');
  CaptureStdout([&] { got = Read(junk.c_str()); });
  EXPECT_EQ(got, "null");
}

}  // namespace
