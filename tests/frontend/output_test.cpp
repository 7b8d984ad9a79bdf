// The board, game and move-list displays, byte for byte.
#include "frontend/output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frontend/clock.h"
#include "frontend/common.h"
#include "frontend/components.h"
#include "frontend/genmove.h"
#include "position.h"

using namespace frontend;

namespace {

// Prepares a position, a game or a clock, prints it with standard output captured and compares the
// text with the expected string. SetUp calls the front end's own set-up, while TearDown restores
// the display switches and ofp, globals that would otherwise carry over into the next test. Board
// prints through ofp as well, so it returns text only while ofp is stdout. Rank assembles the
// coloured boards from the escape constants.
class Display : public ::testing::Test {
 protected:
  void SetUp() override { SetUpFrontend(); }
  void TearDown() override {
    // The qualifier is needed because inside the fixture the plain name Display means the test
    // class.
    frontend::Display.graphicmodeoutput = 0;
    frontend::Display.coords = 0;
    ofp = stdout;
  }
  static std::string Board() {
    return CaptureStdout([] { ShowBoard(); });
  }
};

TEST_F(Display, PlainStartPosition) {
  EXPECT_EQ(Board(),
            "\n"
            "white  KQkq\n"
            "\n"
            "r n b q k b n r \n"
            "p p p p p p p p \n"
            ". . . . . . . . \n"
            ". . . . . . . . \n"
            ". . . . . . . . \n"
            ". . . . . . . . \n"
            "P P P P P P P P \n"
            "R N B Q K B N R \n"
            "\n");
}

TEST_F(Display, PlainWithEnPassantAndPartialRights) {
  ASSERT_TRUE(PlayMoves({"e4"}));
  board.castling = 2 | 4;
  EXPECT_EQ(Board(),
            "\n"
            "black  Qk  e3\n"
            "\n"
            "r n b q k b n r \n"
            "p p p p p p p p \n"
            ". . . . . . . . \n"
            ". . . . . . . . \n"
            ". . . . P . . . \n"
            ". . . . . . . . \n"
            "P P P P . P P P \n"
            "R N B Q K B N R \n"
            "\n");
  // Without rights or an en passant square the header ends after the side and two blanks, which
  // makes nine characters with both newlines.
  board.castling = 0;
  board.ep_square = -1;
  EXPECT_EQ(Board().substr(0, 9), "\nblack  \n");
}

TEST_F(Display, PlainWithCoordinates) {
  frontend::Display.coords = 1;
  EXPECT_EQ(Board(),
            "\n"
            "  white  KQkq\n"
            "\n"
            "8 r n b q k b n r \n"
            "7 p p p p p p p p \n"
            "6 . . . . . . . . \n"
            "5 . . . . . . . . \n"
            "4 . . . . . . . . \n"
            "3 . . . . . . . . \n"
            "2 P P P P P P P P \n"
            "1 R N B Q K B N R \n"
            "  a b c d e f g h \n");
}

// ANSI escapes: 0 resets, 7 is reverse video, 37 white and 35 magenta. Reverse video makes the
// colour fill the square.
const std::string kReset = "\x1b[0m";
const std::string kLight = "\x1b[7;37m";
const std::string kDark = "\x1b[7;35m";

// One rank of the coloured board: eight two-column square texts ("  " when empty), each
// in its square colour and followed by the reset, then the newline.
std::string Rank(bool light_first, const std::vector<std::string>& squares) {
  std::string s;
  bool light = light_first;
  for (const std::string& text : squares) {
    s += (light ? kLight : kDark) + text + kReset;
    light = !light;
  }
  return s + "\n";
}

const std::vector<std::string> kEmpty(8, "  ");

TEST_F(Display, GraphicStartPosition) {
  frontend::Display.graphicmodeoutput = 1;
  // a8 is light, so rank 8 starts light and the first colour alternates down to a dark a1. Black
  // has the filled glyphs, White the outlined ones. Two blanks end the board where file letters
  // could stand.
  std::string expected =
      "\nwhite  KQkq\n" + kReset + Rank(true, {"♜ ", "♞ ", "♝ ", "♛ ", "♚ ", "♝ ", "♞ ", "♜ "}) +
      Rank(false, std::vector<std::string>(8, "♟ ")) + Rank(true, kEmpty) + Rank(false, kEmpty) +
      Rank(true, kEmpty) + Rank(false, kEmpty) + Rank(true, std::vector<std::string>(8, "♙ ")) +
      Rank(false, {"♖ ", "♘ ", "♗ ", "♕ ", "♔ ", "♗ ", "♘ ", "♖ "}) + kReset + "  \n";
  EXPECT_EQ(Board(), expected);
  // An empty light square: the light escape, two blanks, the reset.
  EXPECT_NE(Board().find(kLight + "  " + kReset + kDark), std::string::npos);
}

TEST_F(Display, GraphicWithCoordinates) {
  frontend::Display.graphicmodeoutput = 1;
  frontend::Display.coords = 1;
  ASSERT_TRUE(SetFen("7k/8/8/8/8/8/8/K7 w - - 0 1"));
  std::string expected =
      "\n  white  \n8 " + kReset + Rank(true, {"  ", "  ", "  ", "  ", "  ", "  ", "  ", "♚ "});
  // The a-file square is light on even ranks: a2 light, a7 dark.
  for (int rank = 7; rank >= 2; rank--)
    expected += std::to_string(rank) + " " + Rank(rank % 2 == 0, kEmpty);
  expected += "1 " + Rank(false, {"♔ ", "  ", "  ", "  ", "  ", "  ", "  ", "  "});
  expected += kReset + "  a b c d e f g h \n";
  EXPECT_EQ(Board(), expected);
}

TEST_F(Display, BoardGoesToTheLogStream) {
  FILE* log = tmpfile();
  ofp = log;
  std::string terminal = Board();
  EXPECT_EQ(terminal, "");
  fflush(log);
  // A stream must be flushed or repositioned between writing and reading, and the read has to
  // start at the first byte.
  rewind(log);
  char buf[512];
  size_t n = fread(buf, 1, sizeof buf, log);
  fclose(log);
  ofp = stdout;
  EXPECT_EQ(std::string(buf, n), Board());
}

TEST_F(Display, GameInTwoColumns) {
  EXPECT_EQ(CaptureStdout([] { ShowGame(); }), "") << "no moves, nothing printed";
  ASSERT_TRUE(PlayMoves({"e4", "e5", "Nf3"}));
  // White's move is padded to eight columns and Black's to seven, so a missing reply leaves
  // blanks, not a shorter row.
  EXPECT_EQ(CaptureStdout([] { ShowGame(); }),
            "      White   Black\n"
            "  1.  e4      e5     \n"
            "  2.  Nf3            \n"
            "\n");
  ASSERT_TRUE(PlayMoves({"Nc6"}));
  EXPECT_EQ(CaptureStdout([] { ShowGame(); }),
            "      White   Black\n"
            "  1.  e4      e5     \n"
            "  2.  Nf3     Nc6    \n"
            "\n");
}

TEST_F(Display, GameThatBeganWithBlackToMove) {
  ASSERT_TRUE(SetFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"));
  ASSERT_TRUE(PlayMoves({"e5"}));
  EXPECT_EQ(CaptureStdout([] { ShowGame(); }),
            "      White   Black\n"
            "  1.          e5     \n"
            "\n");
  ASSERT_TRUE(PlayMoves({"Nf3", "Nc6", "Bb5"}));
  EXPECT_EQ(CaptureStdout([] { ShowGame(); }),
            "      White   Black\n"
            "  1.          e5     \n"
            "  2.  Nf3     Nc6    \n"
            "  3.  Bb5            \n"
            "\n");
}

TEST_F(Display, MoveListWithExchangeScores) {
  // The moves of ply 1 lie between TreePtr[1] and TreePtr[2], so equal pointers mean an empty
  // list; the last check of this test relies on that.
  TreePtr[2] = TreePtr[1];
  GenMoves(1);
  // A newline follows every fifth move and one more closes the list. Twenty moves therefore end in
  // an empty line, while the two captures below take a single row.
  EXPECT_EQ(CaptureStdout([] { ShowMoveList(1); }),
            "  Na3   0\t  Nc3   0\t  Nf3   0\t  Nh3   0\t   a3   0\t\n"
            "   b3   0\t   c3   0\t   d3   0\t   e3   0\t   f3   0\t\n"
            "   g3   0\t   h3   0\t   a4   0\t   b4   0\t   c4   0\t\n"
            "   d4   0\t   e4   0\t   f4   0\t   g4   0\t   h4   0\t\n"
            "\n");

  ASSERT_TRUE(SetFen("4k3/8/2p5/3p4/4P3/8/8/3QK3 w - - 0 1"));
  TreePtr[2] = TreePtr[1];
  GenCaptures(1);
  // After Qxd5 the c6 pawn takes the queen, hence the loss. exd5 cxd5 Qxd5 gives 100 - 100 + 100 =
  // 100.
  EXPECT_EQ(CaptureStdout([] { ShowMoveList(1); }), " Qxd5 -900\t exd5 100\t\n");

  TreePtr[2] = TreePtr[1];
  EXPECT_EQ(CaptureStdout([] { ShowMoveList(1); }), "\n") << "an empty list";
}

TEST_F(Display, ShowTimeGivesTheTimeControlAndBothClocks) {
  ClockLevel(40, 300.0, 0.0);
  std::string shown = CaptureStdout([] { ShowTime(); });
  EXPECT_EQ(shown.find("Time control: 40 moves in 5:00, increment 0 s\nWhite: "), 0u) << shown;
  EXPECT_NE(shown.find("   Black: 5:00.0\n"), std::string::npos) << shown;
  ClockLevel(0, 150.0, 0.5);
  // With a fixed time of 0 the level is shown; 1.5 below replaces it and hides both clocks, but
  // keeps the depth limit.
  ClockFixed(0);
  ClockDepth(6);
  shown = CaptureStdout([] { ShowTime(); });
  EXPECT_EQ(shown.find("Time control: whole game in 2:30, increment 0.5 s\nDepth limit: 6 plies\n"),
            0u)
      << shown;
  ClockFixed(1.5);
  EXPECT_EQ(CaptureStdout([] { ShowTime(); }),
            "Time control: 1.5 s per move\nDepth limit: 6 plies\n");
  // TearDown does not touch the clock, so the test leaves it at five minutes for the whole game.
  ClockNewGame();
  ClockLevel(0, 300.0, 0.0);
}

}  // namespace
