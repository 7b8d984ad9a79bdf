// Make and unmake with the game record.
#include "frontend/move.h"

#include <gtest/gtest.h>

#include <cstring>

#include "frontend/common.h"
#include "frontend/util.h"
#include "position.h"

using namespace frontend;

namespace {

// The position lives in two globals, board and cboard, so both are saved and both must match for
// an undo to count as exact.
struct Snapshot {
  Board b;
  int c[64];
  bool operator==(const Snapshot& o) const {
    return memcmp(&b, &o.b, sizeof b) == 0 && memcmp(c, o.c, sizeof c) == 0;
  }
};

Snapshot Take() {
  Snapshot s;
  s.b = board;
  memcpy(s.c, cboard, sizeof cboard);
  return s;
}

// The derived fields kept incrementally must agree with `pieces`.
void ExpectConsistent() {
  const char* fault = BoardFault();
  ASSERT_TRUE(fault == nullptr) << "incremental update differs from a recomputation: " << fault;
  // Equality with a single bit also proves that each side has exactly one king.
  for (int side = WHITE; side <= BLACK; side++)
    ASSERT_EQ(board.pieces[side][KING], BitPosArray[board.king_square[side]]);
}

// Looks among the legal moves of the current position and returns -1 if none matches. A promotion
// needs its letter, as in "b7a8Q". The captured type is not yet set in the result; MakeMove fills
// it in.
int Find(const char* coord) {
  for (int m : LegalMoves())
    if (!strcmp(AlgbrMove(m), coord)) return m;
  return -1;
}

class Make : public ::testing::Test {
 protected:
  // Tests that set no FEN of their own start from the initial position.
  void SetUp() override { SetUpFrontend(); }
};

TEST_F(Make, EveryMoveOfSmallTreesIsUndoneExactly) {
  const char* fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
  };
  long made = 0;
  for (const char* fen : fens) {
    ASSERT_TRUE(SetFen(fen));
    ForEachPosition(2, [&] {
      Snapshot before = Take();
      int count = GameCnt;
      for (int m : LegalMoves()) {
        int side = board.side;
        // Takes the move by pointer because it writes the captured type into it; the loop variable
        // is a copy, so the list stays as it was.
        MakeMove(side, &m);
        made++;
        ASSERT_EQ(GameCnt, count + 1);
        ASSERT_EQ(Game[GameCnt].move, m);
        // The record holds the en passant square and the castling rights from before the move, as
        // these cannot be worked out from the move when it is taken back.
        ASSERT_EQ(Game[GameCnt].ep_square, before.b.ep_square);
        ASSERT_EQ(Game[GameCnt].castling, before.b.castling);
        ASSERT_EQ(board.side, 1 ^ side);
        ExpectConsistent();
        // The side passed is the one to move after the move, that is, the opponent of the side
        // that made it.
        UnmakeMove(1 ^ side, &m);
        ASSERT_EQ(GameCnt, count);
        ASSERT_TRUE(before == Take()) << AlgbrMove(m);
      }
    });
  }
  // Guards against a walk that visits too little and so passes without testing much.
  EXPECT_GT(made, 50000);
}

TEST_F(Make, DoublePushSetsTheSquarePassedOver) {
  int m = Find("e2e4");
  MakeMove(WHITE, &m);
  EXPECT_EQ(board.ep_square, E3);  // even with no black pawn able to take
  EXPECT_EQ(Game[0].ep_square, -1);
  // All four rights are set: 1 and 2 are White's king and queen side, 4 and 8 Black's.
  EXPECT_EQ(Game[0].castling, 15);
  EXPECT_EQ(Game[0].comments, nullptr);
  m = Find("g8f6");
  MakeMove(BLACK, &m);
  EXPECT_EQ(board.ep_square, -1);
  EXPECT_EQ(Game[1].ep_square, E3);
}

TEST_F(Make, CastlingMovesTheRookAndClearsTheRights) {
  ASSERT_TRUE(SetFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"));
  int m = Find("e1g1");
  ASSERT_TRUE(m & CASTLING);
  MakeMove(WHITE, &m);
  EXPECT_EQ(cboard[G1], KING);
  EXPECT_EQ(cboard[F1], ROOK);
  EXPECT_EQ(cboard[H1], EMPTY);
  EXPECT_EQ(cboard[E1], EMPTY);
  EXPECT_EQ(board.king_square[WHITE], G1);
  // White loses 1 and 2 together, which leaves Black's 4 + 8 = 12.
  EXPECT_EQ(board.castling, 12);
  UnmakeMove(BLACK, &m);
  EXPECT_EQ(cboard[E1], KING);
  EXPECT_EQ(cboard[H1], ROOK);
  EXPECT_EQ(cboard[F1], EMPTY);
  EXPECT_EQ(board.castling, 15);

  ASSERT_TRUE(SetFen("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1"));
  m = Find("e8c8");
  MakeMove(BLACK, &m);
  EXPECT_EQ(cboard[C8], KING);
  EXPECT_EQ(cboard[D8], ROOK);
  EXPECT_EQ(cboard[A8], EMPTY);
  EXPECT_EQ(board.castling, 3);
}

TEST_F(Make, RookMovesAndCapturesClearTheirRights) {
  struct {
    const char* fen;
    const char* move;
    // Rights left after the move. For a1a8 the white rook leaves a1 (2) and the black rook on a8
    // is taken (8), so 15 - 2 - 8 = 5.
    int castling;
  } cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "h1h2", 14},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1a8", 5},  // takes the a8 rook
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1f1", 12},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "h8h1", 10},  // takes the h1 rook
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "a8b8", 7},
      {"r3k2r/1B6/8/8/8/8/8/4K3 w kq - 0 1", "b7a8", 4},  // bishop takes the a8 rook
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1b1", 13},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(SetFen(c.fen));
    int m = Find(c.move);
    ASSERT_NE(m, -1) << c.move;
    MakeMove(board.side, &m);
    EXPECT_EQ(board.castling, c.castling) << c.fen << " " << c.move;
    // MakeMove has switched board.side, so it already names the side UnmakeMove expects.
    UnmakeMove(board.side, &m);
    // Taking a move back lowers GameCnt but leaves the record's contents, so Game[0] can still be
    // read.
    EXPECT_EQ(board.castling, Game[0].castling);
  }
}

TEST_F(Make, PromotionWithCaptureRecordsBothTypes) {
  ASSERT_TRUE(SetFen("r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1"));
  int m = -1;
  // Four promotions share the squares b7a8, so the letter is needed to pick one.
  for (int x : LegalMoves())
    if (!strcmp(AlgbrMove(x), "b7a8Q")) m = x;
  ASSERT_NE(m, -1);
  MakeMove(WHITE, &m);
  EXPECT_EQ(CAPTUREPIECE(m), ROOK);
  EXPECT_EQ(PROMOTEPIECE(m), QUEEN);
  EXPECT_EQ(Game[0].move, m);
  EXPECT_EQ(cboard[A8], QUEEN);
  EXPECT_EQ(board.pieces[WHITE][QUEEN], BitPosArray[A8]);
  EXPECT_EQ(board.pieces[WHITE][PAWN], 0u);
  EXPECT_EQ(board.pieces[BLACK][ROOK], 0u);
  UnmakeMove(BLACK, &m);
  EXPECT_EQ(cboard[B7], PAWN);
  EXPECT_EQ(cboard[A8], ROOK);
  EXPECT_EQ(board.pieces[WHITE][PAWN], BitPosArray[B7]);
  EXPECT_EQ(board.pieces[BLACK][ROOK], BitPosArray[A8]);
}

TEST_F(Make, EnPassantRemovesAndRestoresThePawnBehind) {
  ASSERT_TRUE(SetFen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1"));
  int m = Find("e5d6");
  ASSERT_TRUE(m & ENPASSANT);
  MakeMove(WHITE, &m);
  EXPECT_EQ(cboard[D5], EMPTY);
  EXPECT_EQ(cboard[D6], PAWN);
  EXPECT_EQ(board.pieces[BLACK][PAWN], 0u);
  // The target square d6 was empty, so no captured type is recorded. Only the ENPASSANT flag tells
  // UnmakeMove to put a pawn back on d5.
  EXPECT_EQ(CAPTUREPIECE(m), EMPTY);
  UnmakeMove(BLACK, &m);
  EXPECT_EQ(cboard[D5], PAWN);
  EXPECT_EQ(board.pieces[BLACK][PAWN], BitPosArray[D5]);
  EXPECT_EQ(board.ep_square, D6);
}

TEST_F(Make, SteppingForwardRefillsTheRecordInPlace) {
  ASSERT_TRUE(PlayMoves({"e4", "d5", "exd5"}));
  Snapshot end = Take();
  // Must be heap memory, because ClearComment frees it at the end.
  char* note = strdup("a comment");
  Game[2].comments = note;
  for (int i = 0; i < 3; i++) UnmakeMove(board.side, &Game[GameCnt].move);
  EXPECT_EQ(GameCnt, -1);
  // The move stays in its record after being taken back, so the next one to replay is at GameCnt +
  // 1, and MakeMove refills that same slot.
  for (int i = 0; i < 3; i++) MakeMove(board.side, &Game[GameCnt + 1].move);
  EXPECT_TRUE(end == Take());
  EXPECT_STREQ(Game[2].san, "exd5");
  // The comment stays with its move, as it does through a temporary move on its record.
  EXPECT_EQ(Game[2].comments, note);
  UnmakeMove(board.side, &Game[GameCnt].move);
  // Validation tries the move out on record 2, which must keep both the comment and the captured
  // type checked below.
  ASSERT_NE(ValidateMove("exd5"), nullptr);
  EXPECT_EQ(Game[2].comments, note);
  EXPECT_EQ(CAPTUREPIECE(Game[2].move), PAWN);
  // A new move of the game in its place frees it.
  ClearComment(2);
  EXPECT_EQ(Game[2].comments, nullptr);
}

// Each damage to a field kept beside `pieces` is reported; the start position has no fault.
TEST_F(Make, BoardFaultNamesTheFieldThatDisagrees) {
  ASSERT_TRUE(SetFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
  EXPECT_EQ(BoardFault(), nullptr);
  struct {
    const char* fault;
    void (*damage)();
  } cases[] = {
      {"friends disagree with the pieces", [] { board.friends[BLACK] ^= BitPosArray[E4]; }},
      {"occupied disagrees with the pieces", [] { board.occupied ^= BitPosArray[E4]; }},
      {"cboard disagrees with the pieces", [] { cboard[E4] = PAWN; }},
      {"rotated boards disagree with the pieces",
       [] { board.occupied_r45 ^= BitPosArray[Rotated.r45[E4]]; }},
      {"king square disagrees", [] { board.king_square[WHITE] = D1; }},
      {"two men on one square", [] { board.pieces[BLACK][PAWN] |= BitPosArray[E2]; }},
  };
  // Both boards are restored after each case, so that one damage cannot hide or cause the next
  // fault.
  Snapshot start = Take();
  for (const auto& c : cases) {
    c.damage();
    const char* fault = BoardFault();
    ASSERT_NE(fault, nullptr) << c.fault;
    // The order of the checks shows here: a black pawn added on e2 also makes the friends wrong,
    // yet the doubled square is what must be reported.
    EXPECT_STREQ(fault, c.fault);
    board = start.b;
    memcpy(cboard, start.c, sizeof cboard);
  }
}

}  // namespace
