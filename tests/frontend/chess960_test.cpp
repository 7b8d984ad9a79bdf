// Chess960 in the front end's position model: start positions by number, castling rights
// as rook files in FEN, castling generated, made and unmade for any start files, its
// notation, and perft against reference counts.
#include "frontend/chess960.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "frontend/common.h"
#include "frontend/epd.h"
#include "frontend/genmove.h"
#include "frontend/move.h"
#include "frontend/util.h"
#include "harness/perft_table.h"
#include "position.h"

using namespace frontend;

namespace {

class Fischer : public ::testing::Test {
 protected:
  void SetUp() override { SetUpFrontend(); }
};

// Sets a position the way `setboard` reads it; false when it does not parse or is wrong.
bool Parse(const char* fen) {
  char text[128];
  snprintf(text, sizeof text, "%s", fen);
  return ParseEPD(text) == 0 && ValidateBoard();
}

std::string Fen() {
  char text[100];
  BoardToEPD(text, sizeof text);
  return text;
}

// The men of the first ranks, e.g. "Kg1 Rf1", for the squares of a castling.
std::string Men(std::vector<int> squares) {
  std::string s;
  for (int sq : squares) {
    if (!s.empty()) s += ' ';
    bool black = board.friends[BLACK] & BitPosArray[sq];
    if (cboard[sq] == EMPTY)
      s += '-';
    else
      s += black ? lnotation[cboard[sq]] : notation[cboard[sq]];
    s += algbr[sq];
  }
  return s;
}

TEST_F(Fischer, StartPositionsFollowTheStandardNumbering) {
  struct {
    int n;
    const char* rank;
  } known[] = {{0, "BBQNNRKR"}, {1, "BQNBNRKR"}, {518, "RNBQKBNR"}, {959, "RKRNNQBB"}};
  char rank[9];
  for (const auto& k : known) {
    Chess960BackRank(k.n, rank);
    EXPECT_STREQ(rank, k.rank) << k.n;
  }
  // Every number gives a different legal start: bishops on squares of both colours, the
  // king between the rooks.
  std::set<std::string> seen;
  for (int n = 0; n < CHESS960_POSITIONS; n++) {
    Chess960BackRank(n, rank);
    std::string r = rank;
    ASSERT_EQ(r.size(), 8u) << n;
    size_t b1 = r.find('B'), b2 = r.rfind('B'), k = r.find('K');
    ASSERT_NE(b1 % 2, b2 % 2) << r;
    ASSERT_TRUE(r.find('R') < k && k < r.rfind('R')) << r;
    std::string sorted = r;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted, "BBKNNQRR") << r;
    seen.insert(r);
  }
  EXPECT_EQ(seen.size(), 960u);
  char fen[128];
  EXPECT_FALSE(Chess960StartFen(960, fen, sizeof fen));
  EXPECT_FALSE(Chess960StartFen(-1, fen, sizeof fen));
  ASSERT_TRUE(Chess960StartFen(518, fen, sizeof fen));
  EXPECT_STREQ(fen, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
}

TEST_F(Fischer, CastlingFieldsReadAsRookFilesAndWriteAsXFen) {
  struct {
    bool chess960;  // the game is Chess960 before the position is read
    const char* fen;
    int files[4];  // White h side, White a side, Black h side, Black a side
    bool is960;    // the game is Chess960 after it
    const char* written;
  } cases[] = {
      // Normal chess keeps its meaning and its form.
      {false, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", {7, 0, 7, 0}, false, "KQkq"},
      {false, "r3k2r/8/8/8/8/8/8/R3K2R w HAha -", {7, 0, 7, 0}, false, "KQkq"},
      {false, "r3k2r/8/8/8/8/8/8/R3K2R w Kq -", {7, 0, 7, 0}, false, "Kq"},
      // Shredder-FEN with other files makes the game Chess960; X-FEN is written back.
      {false, "1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb -", {6, 1, 6, 1}, true, "KQkq"},
      {false, "rk5r/8/8/8/8/8/8/RK5R w HAha -", {7, 0, 7, 0}, true, "KQkq"},
      // KQkq that normal chess cannot give reads as X-FEN, and the game becomes Chess960.
      {false, "1r2k1r1/8/8/8/8/8/8/1R2K1R1 w KQkq -", {6, 1, 6, 1}, true, "KQkq"},
      {false, "4k3/8/8/8/8/8/8/R2K3R w Q -", {7, 0, 7, 0}, true, "Q"},
      // KQkq that normal chess cannot give reads as X-FEN, and the game becomes Chess960.
      {false, "1r2k1r1/8/8/8/8/8/8/1R2K1R1 w KQkq -", {6, 1, 6, 1}, true, "KQkq"},
      {false, "4k3/8/8/8/8/8/8/R2K3R w Q -", {7, 0, 7, 0}, true, "Q"},
      {false, "4k3/8/8/8/8/8/8/1R2K3 w Q -", {7, 1, 7, 0}, true, "Q"},
      // In Chess960, KQkq is the outermost rook; an inner one is named by its file.
      {true, "1r2k1r1/8/8/8/8/8/8/1R2K1R1 w KQkq -", {6, 1, 6, 1}, true, "KQkq"},
      {true, "4k3/8/8/8/8/8/8/RR2KR1R w HB -", {7, 1, 7, 0}, true, "KB"},
      {true, "4k3/8/8/8/8/8/8/RR2KR1R w FA -", {5, 0, 7, 0}, true, "FQ"},
      {true, "rr2kr1r/8/8/8/8/8/8/4K3 b fb -", {7, 0, 5, 1}, true, "fb"},
  };
  for (const auto& c : cases) {
    SetUpFrontend();
    Chess960 = c.chess960;
    ASSERT_TRUE(Parse(c.fen)) << c.fen;
    EXPECT_EQ(Chess960 != 0, c.is960) << c.fen;
    int files[4] = {board.castle_file[WHITE][KING_SIDE], board.castle_file[WHITE][QUEEN_SIDE],
                    board.castle_file[BLACK][KING_SIDE], board.castle_file[BLACK][QUEEN_SIDE]};
    for (int i = 0; i < 4; i++) EXPECT_EQ(files[i], c.files[i]) << c.fen << " right " << i;
    std::string fen = Fen();
    std::string field = fen.substr(fen.find(' ') + 3);
    EXPECT_EQ(field.substr(0, field.find(' ')), c.written) << c.fen;
  }
}

TEST_F(Fischer, BrokenRightsMakeTheBoardWrong) {
  const char* wrong[] = {
      "4k3/8/8/8/8/8/8/3KR3 w K -",   // no rook beyond the king's side
      "4k3/8/8/8/8/8/8/1RK5 w C -",   // a file letter on the king's file
      "4k3/8/8/8/8/8/4K3/1R6 w B -",  // the king off its first rank
      "4k3/8/8/8/8/8/8/4K1N1 w G -",  // a knight where the rook should be
  };
  for (const char* fen : wrong) {
    SetUpFrontend();
    EXPECT_FALSE(Parse(fen)) << fen;
  }
}

TEST_F(Fischer, CastlingPutsKingAndRookOnTheirSquaresAndIsUndone) {
  struct {
    const char* fen;
    const char* text;   // as typed
    const char* coord;  // the move's coordinate form
    const char* san;
    const char* after;  // the men on the first rank's squares named, after the move
    std::vector<int> squares;
    int castling;  // rights left
  } cases[] = {
      // The king stays on g1, the rook comes from h1.
      {"r5kr/8/8/8/8/8/8/R5KR w HAha - 0 1", "O-O", "g1h1", "O-O", "Kg1 Rf1 -h1", {G1, F1, H1}, 12},
      // The king from g1 to c1, past the squares between.
      {"r5kr/8/8/8/8/8/8/R5KR w HAha - 0 1",
       "O-O-O",
       "g1a1",
       "O-O-O",
       "-a1 Kc1 Rd1 -g1",
       {A1, C1, D1, G1},
       12},
      // King and rook change places.
      {"2rk1r2/2p2p2/8/8/8/8/2P2P2/2RK1R2 w FCfc - 0 1",
       "0-0-0",
       "d1c1",
       "O-O-O",
       "Kc1 Rd1",
       {C1, D1},
       12},
      {"2rk1r2/2p2p2/8/8/8/8/2P2P2/2RK1R2 w FCfc - 0 1",
       "d1f1",
       "d1f1",
       "O-O",
       "-d1 Rf1 Kg1",
       {D1, F1, G1},
       12},
      // King takes rook typed, with the king on b1.
      {"rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1",
       "b1a1",
       "b1a1",
       "O-O-O",
       "-a1 -b1 Kc1 Rd1",
       {A1, B1, C1, D1},
       12},
      // Black, and the king's destination typed.
      {"r1k1r3/pppppppp/8/8/8/8/PPPPPPPP/R1K1R3 b EAea - 0 1",
       "c8g8",
       "c8e8",
       "O-O",
       "-c8 -e8 rf8 kg8",
       {C8, E8, F8, G8},
       3},
  };
  for (const auto& c : cases) {
    SetUpFrontend();
    ASSERT_TRUE(Parse(c.fen)) << c.fen;
    ASSERT_TRUE(Chess960) << c.fen;
    Board before = board;
    int before_cboard[64];
    memcpy(before_cboard, cboard, sizeof cboard);
    leaf* p = ValidateMove(c.text);
    ASSERT_NE(p, nullptr) << c.fen << " " << c.text;
    int m = p->move;
    EXPECT_TRUE(m & CASTLING) << c.text;
    char coord[6];
    CoordinateMove(m, coord);
    EXPECT_STREQ(coord, c.coord) << c.fen << " " << c.text;
    SANMove(m, 1);
    EXPECT_STREQ(SANmv, c.san) << c.fen << " " << c.text;
    MakeMove(board.side, &m);
    EXPECT_EQ(BoardFault(), nullptr);
    EXPECT_EQ(Men(c.squares), c.after) << c.fen << " " << c.text;
    EXPECT_EQ(board.castling, c.castling) << c.fen << " " << c.text;
    UnmakeMove(board.side, &m);
    EXPECT_EQ(memcmp(&board, &before, sizeof board), 0) << c.fen << " " << c.text;
    EXPECT_EQ(memcmp(cboard, before_cboard, sizeof cboard), 0) << c.fen << " " << c.text;
  }
}

TEST_F(Fischer, CastlingNeedsEmptySquaresAndAnUnattackedKingPath) {
  struct {
    const char* fen;
    int castles;
  } cases[] = {
      {"1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1", 2},
      {"1r4kr/8/8/8/8/8/8/1R2N1KR w HBhb - 0 1", 0 + 1},  // e1 on the king's long path
      {"1r4kr/8/8/8/8/8/8/NR4KR w HBhb - 0 1", 2},        // a1 is outside both paths
      {"1r4kr/8/8/8/8/8/8/1RN3KR w HBhb - 0 1", 1},       // c1: the king's destination
      {"1r4kr/8/8/8/8/8/3r4/1R4KR w HBhb - 0 1", 1},      // d1 attacked: the long path
      {"1r4kr/8/8/8/8/8/1r6/1R4KR w HBhb - 0 1", 2},      // b1 attacked: only the rook's
      {"1r4kr/8/8/8/8/8/6r1/1R4KR w HBhb - 0 1", 0},      // in check
      {"k7/8/8/8/8/8/8/qR4KR w HB - 0 1", 1},  // the queen sees c1 once the rook has gone
      {"4k3/8/8/8/8/8/8/2RK1R2 w FC - 0 1", 2},
      {"4k3/8/8/8/8/8/8/1NRK1R2 w FC - 0 1", 2},  // b1 is beyond the rook's path
      {"4k3/8/8/8/8/8/8/2RKBR2 w FC - 0 1", 1},   // e1 blocks the king side
  };
  for (const auto& c : cases) {
    SetUpFrontend();
    ASSERT_TRUE(Parse(c.fen)) << c.fen;
    int castles = 0;
    for (int m : LegalMoves())
      if (m & CASTLING) castles++;
    EXPECT_EQ(castles, c.castles) << c.fen;
  }
}

TEST_F(Fischer, RightsFollowTheRookFilesOnRookMovesAndCaptures) {
  SetUpFrontend();
  ASSERT_TRUE(Parse("1r2k1r1/p7/8/8/8/8/P7/1R2K1R1 w GBgb - 0 1"));
  ASSERT_TRUE(PlayMoves({"Rb2"}));  // the b rook leaves: White's a-side right goes
  EXPECT_EQ(board.castling, WKINGCASTLE | BKINGCASTLE | BQUEENCASTLE);
  // The g rook leaves and takes Black's g rook on its square: both g rights go.
  ASSERT_TRUE(PlayMoves({"a6", "Rxg8+"}));
  EXPECT_EQ(board.castling, BQUEENCASTLE);
  std::string fen = Fen();
  EXPECT_EQ(fen.substr(fen.find(' ') + 3, 2), "q ");
}

TEST_F(Fischer, KingToDestinationIsReadOnlyWhenNoKingStepGoesThere) {
  SetUpFrontend();
  // King f1, rook h1: f1g1 is the king's step, castling is f1h1 or O-O.
  ASSERT_TRUE(Parse("4k3/8/8/8/8/8/8/5K1R w H - 0 1"));
  leaf* p = ValidateMove("f1g1");
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->move & CASTLING);
  p = ValidateMove("f1h1");
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->move & CASTLING);
  // Normal chess reads king takes rook as nothing: the adapter takes e1g1 there.
  SetUpFrontend();
  ASSERT_TRUE(Parse("4k3/8/8/8/8/8/8/4K2R w K - 0 1"));
  EXPECT_EQ(ValidateMove("e1h1"), nullptr);
  p = ValidateMove("e1g1");
  ASSERT_NE(p, nullptr);
  char coord[6];
  CoordinateMove(p->move, coord);
  EXPECT_STREQ(coord, "e1g1");
}

// Counts of the table's positions; the deeper ones belong to the bench.
TEST_F(Fischer, PerftMatchesTheReferenceCounts) {
  std::vector<perft_case_t> cases =
      perft_table_read(std::string(ZELVAN_TEST_DATA) + "/perft960.tsv", 3000000);
  std::set<std::string> positions;
  int deep = 0;
  for (const perft_case_t& c : cases) {
    SetUpFrontend();
    ASSERT_TRUE(SetFen(c.fen.c_str())) << c.fen;
    EXPECT_EQ(Perft(c.depth), c.nodes) << c.fen << " depth " << c.depth;
    EXPECT_EQ(GameCnt, -1);
    positions.insert(c.fen);
    if (c.depth >= 4) deep++;
  }
  EXPECT_GE(positions.size(), 20u);
  EXPECT_GE(deep, 20);
}

}  // namespace
