// EPD positions: the reader and writer, the file walker of `load`, the board check and
// what the position commands tell the adapter.
#include <gtest/gtest.h>

#include <string>

#include "frontend/output.h"
#include "frontend/util.h"
#include "pgn_fixture.h"

using namespace frontend;

namespace {

using Epd = RecordsTest;

// Checks that a position can go from text to the board and back, and that only an acceptable one
// reaches the adapter. Most tests parse a line into the global board and compare either its fields
// or the text that epd() makes from it. The command tests capture the printed output and then look
// at dataToEngine and flags. Board, game record, buffer and flags are shared globals, so a test
// that runs several steps must clear what the step before left. The EpdFile tests do the same
// through a suite file read position by position.
const char START_EPD[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

// The second record shows "-" for en passant although c5 was a double push: Nf3 came after it, so
// the right to take on c6 has lapsed.
TEST_F(Epd, SavesTheStartPositionAndAppends) {
  char args[] = "pos.epd";
  EXPECT_EQ(SaveEPD(args), 1);
  EXPECT_EQ(read_file("pos.epd"), std::string(START_EPD) + " bm 1; id 1;\n");
  ASSERT_TRUE(PlayMoves({"e4", "c5", "Nf3"}));
  // SaveCommand gets the same name as SaveEPD did, so its record must land behind the first one. A
  // writer that truncated the file would lose the start position.
  SaveCommand(args);
  EXPECT_EQ(read_file("pos.epd"),
            std::string(START_EPD) + " bm 1; id 1;\n" +
                "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - bm 1; id 1;\n");
}

TEST_F(Epd, SaveRefusesAnUnwritableFileAndAMissingName) {
  char args[] = "no/such/dir/pos.epd";
  std::string out = output_of([&] { EXPECT_EQ(SaveEPD(args), 0); });
  EXPECT_EQ(out, "Cannot write to file no/such/dir/pos.epd\n");
  char empty[] = "";
  EXPECT_EQ(output_of([&] { SaveCommand(empty); }), "Invalid filename.\n");
}

TEST_F(Epd, ReadsOperationsAndCounters) {
  ASSERT_EQ(parse("4k3/8/8/8/8/8/8/4K3 w - - bm Kd2; id \"t1\";"), 0);
  EXPECT_STREQ(LoadedEPD.solution, "Kd2");
  EXPECT_STREQ(LoadedEPD.id, "\"t1\"");
  EXPECT_EQ(epd(), "4k3/8/8/8/8/8/8/4K3 w - -");
  EXPECT_EQ(board.king_square[WHITE], E1);
  EXPECT_EQ(board.king_square[BLACK], E8);

  // A FEN's half-move clock and move number become part of the history's start.
  ASSERT_EQ(parse("4k3/8/8/8/8/8/4P3/4K3 b - - 7 42"), 0);
  EXPECT_STREQ(start_fen, "4k3/8/8/8/8/8/4P3/4K3 b - - 7 42");
  EXPECT_EQ(StartMoveNumber(), 42);
  EXPECT_EQ(StartSide(), BLACK);
  EXPECT_STREQ(LoadedEPD.solution, "");

  // "bm" inside a comment operation or a quoted id is not the best-move operation.
  ASSERT_EQ(parse("4k3/8/8/8/8/8/8/4K3 w - - c0 \"bm Kf1;\"; id \"x bm\";"), 0);
  EXPECT_STREQ(LoadedEPD.solution, "");
  EXPECT_STREQ(LoadedEPD.id, "\"x bm\"");
}

TEST_F(Epd, ParsedPositionMatchesPlayedPosition) {
  ASSERT_TRUE(PlayMoves({"e4", "d5", "exd5", "c5"}));
  std::string played = epd();
  // Black's c7-c5 is the last move, so the en-passant square is c6, the one the pawn passed over,
  // with the white pawn on d5 beside it.
  EXPECT_EQ(played, "rnbqkbnr/pp2pppp/8/2pP4/8/8/PPPP1PPP/RNBQKBNR w KQkq c6");
  // The played state is copied before parse overwrites the globals. cboard is a separate array and
  // needs its own copy.
  Board b = board;
  int cb[64];
  memcpy(cb, cboard, sizeof cb);
  ASSERT_EQ(parse(played), 0);
  for (int c = WHITE; c <= BLACK; c++) {
    for (int p = PAWN; p <= KING; p++) EXPECT_EQ(b.pieces[c][p], board.pieces[c][p]);
    EXPECT_EQ(b.friends[c], board.friends[c]);
    EXPECT_EQ(b.king_square[c], board.king_square[c]);
  }
  // These sets follow from the piece placement, so equal piece sets alone would not show that
  // playing and parsing both keep them in step.
  EXPECT_EQ(b.occupied_r90, board.occupied_r90);
  EXPECT_EQ(b.occupied_r45, board.occupied_r45);
  EXPECT_EQ(b.occupied_r315, board.occupied_r315);
  EXPECT_EQ(b.ep_square, board.ep_square);
  EXPECT_EQ(b.castling, board.castling);
  EXPECT_EQ(b.side, board.side);
  EXPECT_EQ(memcmp(cb, cboard, sizeof cb), 0);
  EXPECT_EQ(ValidateBoard(), 1);
}

// Each entry spoils one part of a valid line, and parse reports it with 1, where a readable line
// gives 0. The e4 case names a real square, but an en-passant square can only lie on the third or
// sixth rank.
TEST_F(Epd, RejectsMalformedFields) {
  const char* bad[] = {
      "rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",  // nine squares
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq -",   // side
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkx -",   // castling
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e4",  // en-passant rank
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq",     // no en-passant field
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w - -",    // a ninth rank
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRR w - -",     // full rank runs on
      "",
  };
  for (const char* text : bad) EXPECT_EQ(parse(text), 1) << text;
}

TEST_F(Epd, BoardCheckRefusesWhatTheEngineCannotTake) {
  struct {
    const char* fen;
    int wrong;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 0},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", 0},
      {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3", 0},
      {"8/8/8/8/8/8/8/4K3 w - -", 1},                  // no black king
      {"4k3/8/8/8/8/8/8/3KK3 w - -", 1},               // two white kings
      {"4k2P/8/8/8/8/8/8/4K3 w - -", 1},               // pawn on the last rank
      {"4k3/8/8/8/8/8/8/p3K3 w - -", 1},               // pawn on the first rank
      {"4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - -", 1},        // nine pawns
      {"4k3/8/8/8/8/NNNNNNNN/PPPPPPPP/4K3 w - -", 1},  // seventeen men
      {"4k3/8/8/8/8/8/4r3/4K3 b - -", 1},              // black to capture the king
      {"4k3/4R3/8/8/8/8/8/4K3 w - -", 1},              // black king in check, white moves
      {"4k3/8/8/8/8/8/8/4K3 w K -", 1},                // castling without the rook
      {"4k3/8/8/3pP3/8/8/8/4K3 b - d6", 1},            // en-passant rank of the wrong side
      {"4k3/8/8/4P3/8/8/8/4K3 w - d6", 1},             // no pawn beyond the square
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBNKBNR w KQkq -", 0},  // a third knight
      {"4k3/8/8/8/8/8/QQQQQQQQ/QQQQKQQQ b - -", 0},                 // sixteen men
      {"4r2k/8/8/8/8/3n4/8/4K3 w - -", 0},                          // double check
      {"4r2k/8/8/8/1b6/3n4/8/4K3 w - -", 1},                        // three checkers
      {"4k3/8/8/8/8/8/8/4K2P b - -", 1},                            // pawn on h1
  };
  for (const auto& c : cases) {
    ASSERT_EQ(parse(c.fen), 0) << c.fen;
    EXPECT_EQ(BoardWrong(), c.wrong) << c.fen;
  }
}

TEST_F(Epd, SetboardSendsTheCheckedPositionOnly) {
  char good[] = "4k3/8/8/8/8/8/4P3/4K3 b - - 3 30 bm Kd7;";
  std::string out = output_of([&] { SetBoardCommand(&cmd, good); });
  EXPECT_EQ(out, "");
  EXPECT_EQ(cmd.to_adapter, "setboard 4k3/8/8/8/8/8/4P3/4K3 b - - 3 30");
  EXPECT_FALSE(flags & BOARD_WRONG);
  EXPECT_EQ(GameCnt, -1);

  // A board the engine would die of, and one that does not parse, are not sent.
  for (const char* text : {"8/8/8/8/8/8/8/4K3 w - -", "4k3/8/8/8/8/8/8/4K3 z - -"}) {
    char bad[128];
    snprintf(bad, sizeof bad, "%s", text);
    cmd = command_result_t();
    CLEAR(BOARD_WRONG);
    out = output_of([&] { SetBoardCommand(&cmd, bad); });
    EXPECT_EQ(out, "Board is wrong!\n") << text;
    EXPECT_EQ(cmd.to_adapter, "") << text;
    EXPECT_TRUE(flags & BOARD_WRONG) << text;
  }

  SET(XBOARD);
  char bad[] = "8/8/8/8/8/8/8/4K3 w - -";
  out = output_of([&] { SetBoardCommand(&cmd, bad); });
  EXPECT_EQ(out, "telluser Board is wrong!\n");
  CLEAR(XBOARD);
}

// Writes a suite of six position lines, of which the fourth field-bearing kind, side "q", does not
// parse. The line with p3 is therefore the fourth position line but the third valid one, which
// tells counting lines from counting positions.
class EpdFile : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    write_file("suite.epd",
               "# a remark\n"
               "\n"
               "4k3/8/8/8/8/8/8/4K3 w - - bm Kd2; id \"p1\";\n"
               "   # an indented remark\n"
               "4k3/8/8/8/8/8/8/3K4 b - - bm Kd7; id \"p2\";\n"
               "4k3/8/8/8/8/8/8/4K3 q - - bm x; id \"bad\";\n"
               "4k3/8/8/8/8/8/8/2K5 w - - bm Kc2; id \"p3\";\n"
               "4k3/8/8/8/8/8/8/1K6 w - - bm Kb2; id \"p4\";\n"
               "4k3/8/8/8/8/8/8/K7 b - - bm Ke7; id \"p5\";");
  }
};

TEST_F(EpdFile, WalksValidPositionsAndSkipsTheRest) {
  std::vector<std::string> ids;
  std::string out = output_of([&] {
    while (ReadEPDFile("suite.epd", 0)) ids.push_back(LoadedEPD.id);
  });
  // The last line has no newline and is still read.
  EXPECT_EQ(ids, (std::vector<std::string>{"\"p1\"", "\"p2\"", "\"p3\"", "\"p4\"", "\"p5\""}));
  EXPECT_NE(out.find("\n\"p3\" : Best move = Kc2\n"), std::string::npos) << out;
  EXPECT_EQ(ReadEPDFile("missing.epd", 0), 0);
}

TEST_F(EpdFile, LoadsTheNthPositionThenTheNext) {
  ASSERT_TRUE(PlayMoves({"e4"}));
  char third[] = "suite.epd 3";
  std::string out = output_of([&] { LoadCommand(&cmd, third); });
  EXPECT_EQ(epd(), "4k3/8/8/8/8/8/8/2K5 w - -");
  EXPECT_EQ(GameCnt, -1);
  // Where the position comes from and its operations, in words, before the board.
  EXPECT_EQ(out.rfind("\nPosition 3 of suite.epd\nBest move: Kc2\nId: p3\n\nwhite  \n", 0), 0u)
      << out;
  // The adapter gets the position loaded, not the file's first line.
  EXPECT_EQ(cmd.to_adapter, "setboard 4k3/8/8/8/8/8/8/2K5 w - - 0 1");
  EXPECT_EQ(cmd.auto_go, AUTO_GO_ON);

  char next[] = "next";
  out = output_of([&] { LoadCommand(&cmd, next); });
  EXPECT_EQ(out.rfind("\nPosition 4 of suite.epd\nBest move: Kb2\nId: p4\n", 0), 0u) << out;
  EXPECT_EQ(epd(), "4k3/8/8/8/8/8/8/1K6 w - -");
  EXPECT_EQ(cmd.to_adapter, "setboard 4k3/8/8/8/8/8/8/1K6 w - - 0 1");
}

// Each operation on a line of its own, named in words where it has a name; quotes and a
// semicolon inside them belong to the text; a FEN's clocks are no operations.
TEST_F(EpdFile, LoadedOperationsReadAsWords) {
  write_file("ops.epd",
             "4k3/8/8/8/8/8/4P3/4K3 w - - 0 12 bm e4 e3; am Kd1; c0 \"a; b\"; ce +25;"
             " acd 9; foo bar;\n");
  char args[] = "ops.epd";
  std::string out = output_of([&] { LoadCommand(&cmd, args); });
  EXPECT_EQ(out.rfind("\nPosition 1 of ops.epd\nBest move: e4 e3\nAvoid move: Kd1\nComment: a; b\n"
                      "Centipawn evaluation: +25\nDepth searched: 9\nfoo: bar\n\nwhite  \n",
                      0),
            0u)
      << out;
}

TEST_F(EpdFile, PositionBeyondTheEndChangesNothing) {
  ASSERT_TRUE(PlayMoves({"e4", "e5"}));
  std::string before = epd();
  char args[] = "suite.epd 9";
  std::string out = output_of([&] { LoadCommand(&cmd, args); });
  EXPECT_EQ(out, "File position exceeded\nError reading file 'suite.epd 9'\n");
  EXPECT_EQ(epd(), before);
  EXPECT_EQ(GameCnt, 1);
  EXPECT_EQ(cmd.to_adapter, "");

  char missing[] = "missing.epd";
  out = output_of([&] { LoadCommand(&cmd, missing); });
  EXPECT_EQ(out.rfind("Error opening file missing.epd\nError opening file missing.epd\n", 0), 0u)
      << out;
  EXPECT_NE(out.find("\nError reading file 'missing.epd'\n"), std::string::npos) << out;
  EXPECT_EQ(epd(), before);
  EXPECT_EQ(GameCnt, 1);
}

TEST_F(EpdFile, LoadedBadPositionIsNotSent) {
  write_file("bad.epd", "4k3/8/8/8/8/8/4r3/4K3 b - - bm x;\n");
  char args[] = "bad.epd";
  std::string out = output_of([&] { LoadCommand(&cmd, args); });
  EXPECT_NE(out.find("Board is wrong!\nBoard is wrong!\n"), std::string::npos) << out;
  EXPECT_EQ(cmd.to_adapter, "");
  EXPECT_TRUE(flags & BOARD_WRONG);
}

// The saves append to one file, so record i holds fens[i - 1]. The positions cover full castling
// rights, none, White's alone, and an en-passant square.
TEST_F(Epd, SaveThenLoadRoundTrips) {
  const char* fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
      "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ -",
      "4k3/8/8/8/3Pp3/8/8/4K3 b - d3",
  };
  for (const char* fen : fens) {
    ASSERT_EQ(parse(fen), 0) << fen;
    char args[] = "round.epd";
    SaveEPD(args);
  }
  for (int i = 1; i <= 4; i++) {
    char args[32];
    snprintf(args, sizeof args, "round.epd %d", i);
    output_of([&] { EXPECT_EQ(LoadEPD(args), 1); });
    EXPECT_EQ(epd(), fens[i - 1]);
  }
}

}  // namespace
