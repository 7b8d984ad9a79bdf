// Board set-up from FEN, FEN output, the position key, set-up errors and repetition.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine_test.h"

using namespace engine;
using engine_test::board_from;
using engine_test::fen_of;
using engine_test::play;

// Sets up positions from FEN text and compares the board's derived fields, position key, FEN
// output and draw or mate answers with fixed expectations. Many tests take their board from
// board_from; those that need the error text, or that play on over several moves, call init_tables
// and then board_from_fen on a static board of their own. Moves go through play with one undo_t
// each, though no test here takes a move back. board_is_consistent cross-checks the derived fields
// after unusual set-ups, and the last test damages those fields one at a time to show that the
// check notices.
TEST(EngineBoard, StartPositionListsAndFields) {
  const board_t* board = board_from(StartFen);
  EXPECT_EQ(board->turn, WHITE);
  // One bit per right: 1 White king side, 2 White queen side, 4 Black king side, 8 Black queen
  // side. All four give 1 + 2 + 4 + 8 = 15.
  EXPECT_EQ(board->castle_flags, 15);
  EXPECT_EQ(board->ep_square, SQUARE_NONE);
  EXPECT_EQ(board->total_count, 32);
  // The king counts as a piece and pawns are kept apart, so a side has 8 + 8 men and both sides
  // make up the 32 of total_count.
  EXPECT_EQ(board->piece_count[WHITE], 8);
  EXPECT_EQ(board->pawn_count[BLACK], 8);
  // King, queen, rooks a then h, bishops c then f, knights b then g.
  const int white[] = {E1, D1, A1, H1, C1, F1, B1, G1, SQUARE_NONE};
  const int black[] = {E8, D8, A8, H8, C8, F8, B8, G8, SQUARE_NONE};
  // Nine rounds for eight men: the ninth checks the SQUARE_NONE that ends each list.
  for (int i = 0; i < 9; i++) {
    EXPECT_EQ(board->piece_list[WHITE][i], white[i]) << i;
    EXPECT_EQ(board->piece_list[BLACK][i], black[i]) << i;
  }
  EXPECT_EQ(board->pawn_list[WHITE][0], A2);
  EXPECT_EQ(board->pawn_list[WHITE][7], H2);
  // list_index is the way back from a square to its place in the list: G1 is the eighth entry of
  // the white list above, hence 7. An empty square holds -1.
  EXPECT_EQ(board->list_index[G1], 7);
  EXPECT_EQ(board->list_index[E4], -1);
  // Ranks are counted from the pawn's own side and from bit 0, so White's e2 and Black's e7 both
  // set bit 1, giving the value 2.
  EXPECT_EQ(board->pawn_files[WHITE][FILE_E], 1 << 1);  // relative rank 2
  EXPECT_EQ(board->pawn_files[BLACK][FILE_E], 1 << 1);
  // The two camps mirror each other, so the sums for the two sides cancel out.
  EXPECT_EQ(board->opening, 0);
  EXPECT_EQ(board->endgame, 0);
  EXPECT_EQ(board->key, 0x463B96181691FC9CULL);
  EXPECT_FALSE(board_is_check(board));
  EXPECT_TRUE(board_is_legal(board));
}

// Reaches each key in two ways: set up directly from FEN, and carried along move by move from the
// start position. If only the second comparison fails, suspect the key update made while playing
// rather than the FEN reader.
TEST(EngineBoard, BookKeysFromFenAndFromMoves) {
  static const struct {
    const char* fen;
    const char* move;
    uint64_t key;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", nullptr, 0x463B96181691FC9CULL},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", "e2e4",
       0x823C9B50FD114196ULL},
      {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", "d7d5",
       0x0756B94461C50FB0ULL},
      {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2", "e4e5",
       0x662FAFB965DB29D4ULL},
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "f7f5",
       0x22A48B5A8E47FF78ULL},
  };
  static board_t played;
  engine_test::init_tables();
  board_from_fen(&played, StartFen);
  undo_t undo[8];
  int ply = 0;
  // The order of the rows matters: played is never reset, so each row's move continues from the
  // row before. The first row has no move and checks the start position itself.
  for (const auto& c : cases) {
    EXPECT_EQ(board_from(c.fen)->key, c.key) << c.fen;
    if (c.move != nullptr) play(&played, c.move, &undo[ply++]);
    EXPECT_EQ(played.key, c.key) << c.fen;
  }
  // f7f5 lands beside the white pawn on e5, so the square is kept. The e3 and d6 of earlier rows
  // have no pawn beside them to capture.
  EXPECT_EQ(played.ep_square, F6);
  EXPECT_EQ(board_from(cases[4].fen)->ep_square, F6);
}

TEST(EngineBoard, EnPassantSquareOnlyWhenACaptureExists) {
  // After 1. e4 e5 no white pawn stands beside e5: the field is read as '-'.
  uint64_t with = board_from("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2")->key;
  EXPECT_EQ(board_from("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2")->ep_square,
            SQUARE_NONE);
  uint64_t without =
      board_from("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2")->key;
  // Equal keys are the point of dropping the square: the same position must not get two keys just
  // because one FEN names a square nobody can use.
  EXPECT_EQ(with, without);
  // A black pawn beside the advanced white pawn keeps the square, and the key changes.
  const board_t* board = board_from("4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1");
  // The black pawn on d4 can take on e3, so here the square makes a real difference to the
  // position.
  EXPECT_EQ(board->ep_square, E3);
  uint64_t key = board->key;
  EXPECT_NE(key, board_from("4k3/8/8/8/3pP3/8/8/4K3 b - - 0 1")->key);
  // An occupied square or a missing double-stepped pawn gives no en-passant square.
  EXPECT_EQ(board_from("4k3/8/8/8/3pP3/4N3/8/4K3 b - e3 0 1")->ep_square, SQUARE_NONE);
  // A bishop stands on e4 where the double-stepped pawn should be; in the case before, a knight
  // blocks e3 itself.
  EXPECT_EQ(board_from("4k3/8/8/8/3pB3/8/8/4K3 b - e3 0 1")->ep_square, SQUARE_NONE);
}

// The rights in the FEN are a request, cut down to what the placement allows. Rooks and kings at
// home never add a right that the field leaves out.
TEST(EngineBoard, CastlingRightsNeedKingAndRookAtHome) {
  EXPECT_EQ(board_from("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1")->castle_flags, 15);
  // Only the rooks on h1 and a8 are at home, so of the four rights asked for, White's king side
  // (1) and Black's queen side (8) remain.
  EXPECT_EQ(board_from("r3k3/8/8/8/8/8/8/4K2R w KQkq - 0 1")->castle_flags, 1 | 8);
  // White's king on d1 costs both white rights although both rooks are at home; Black keeps 4 and
  // 8.
  EXPECT_EQ(board_from("r3k2r/8/8/8/8/8/8/R2K3R w KQkq - 0 1")->castle_flags, 4 | 8);
  EXPECT_EQ(board_from("r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1")->castle_flags, 1 | 8);
  EXPECT_EQ(board_from("r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1")->castle_flags, 0);
  // Rights are part of the key.
  uint64_t key = board_from("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1")->key;
  EXPECT_NE(key, board_from("r3k2r/8/8/8/8/8/8/R3K2R w KQk - 0 1")->key);
}

TEST(EngineBoard, CastlingRightsAsRookFilesAndInAnyOrder) {
  // Shredder-FEN and X-FEN name the rooks' files: on the home squares they are the usual rights.
  const char* placement = "r3k2r/8/8/8/8/8/8/R3K2R w ";
  // The last entry names every right twice, once in each notation; a repeated right changes
  // nothing.
  for (const char* rights : {"HAha", "AHah", "KQkq", "kqKQ", "KAka", "HQha", "KQkqHAha"}) {
    EXPECT_EQ(board_from((std::string(placement) + rights + " - 0 1").c_str())->castle_flags, 15)
        << rights;
  }
  EXPECT_EQ(board_from("r3k2r/8/8/8/8/8/8/R3K2R w Hh - 0 1")->castle_flags, 1 | 4);
  EXPECT_EQ(board_from("r3k2r/8/8/8/8/8/8/R3K2R w Aa - 0 1")->castle_flags, 2 | 8);
  // A file with no rook of that side at home (the king's own, an inner one), or a rook that is
  // not on a or h: the right is dropped, the FEN is still read.
  EXPECT_EQ(board_from("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w GEge - 0 1")->castle_flags,
            0);
  // The letters do name files with rooks, but b and g are not home files, so normal chess grants
  // nothing.
  EXPECT_EQ(board_from("1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1")->castle_flags, 0);
  EXPECT_EQ(board_from("r3k2r/8/8/8/8/8/8/R3K2R w CDcd - 0 1")->castle_flags, 0);
  EXPECT_EQ(board_from("r3k3/8/8/8/8/8/8/4K2R w HAha - 0 1")->castle_flags, 1 | 8);
  // A king off its home square has no right at all.
  EXPECT_EQ(board_from("r3k2r/8/8/8/8/8/8/R4K1R w HAha - 0 1")->castle_flags, 4 | 8);
}

TEST(EngineBoard, HalfMoveClockAndKeyStack) {
  const board_t* board = board_from("4k3/8/8/8/8/8/8/4K2R w K - 37 12");
  EXPECT_EQ(board->reversible_plies, 37);
  // A FEN carries a clock but no earlier positions. The key stack is therefore filled to the
  // clock's depth with zero keys, so that its size agrees with reversible_plies.
  EXPECT_EQ(board->stack_size, 37);
  for (int i = 0; i < 37; i++) ASSERT_EQ(board->key_stack[i], 0u);
  // Both counters may be missing, with or without a trailing blank; the clock then counts as 0.
  EXPECT_EQ(board_from("4k3/8/8/8/8/8/8/4K2R w K -")->reversible_plies, 0);
  EXPECT_EQ(board_from("4k3/8/8/8/8/8/8/4K2R w K - ")->reversible_plies, 0);
  // A huge clock means a draw like any clock above 100 and never overruns the key stack.
  board = board_from("4k3/8/8/8/8/8/8/4K2R w K - 99999999999999999999 1");
  // The twenty-digit number does not fit in 64 bits, so the reader has to cap it at REVERSIBLE_MAX
  // instead of relying on a plain conversion.
  EXPECT_EQ(board->reversible_plies, REVERSIBLE_MAX);
  EXPECT_EQ(board->stack_size, REVERSIBLE_MAX);
}

TEST(EngineBoard, FenOutput) {
  static const char* fens[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 1",
      "8/8/8/8/3pP3/8/8/4K2k b - e3 17 1",
  };
  // The round trip is exact only because these FENs already have the form the engine writes:
  // full-move number 1, rights in KQkq order, and an en-passant square only where a pawn can
  // capture.
  for (const char* fen : fens) EXPECT_EQ(fen_of(board_from(fen)), fen);
  // The full-move number is always written as 1.
  EXPECT_EQ(fen_of(board_from("rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8")),
            "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 1");
  char buffer[FEN_SIZE];
  // One byte less than FEN_SIZE is refused even for the start position, so callers should always
  // provide a full FEN_SIZE buffer.
  EXPECT_FALSE(board_to_fen(board_from(StartFen), buffer, FEN_SIZE - 1));
  EXPECT_TRUE(board_to_fen(board_from(StartFen), buffer, FEN_SIZE));
}

// Character positions in the messages count from 1, blanks and slashes included. In the first case
// two ranks with their slashes take 18 characters, so the '9' is number 19. A text that stops
// early is reported one past its last character: 43 characters of placement give 44.
TEST(EngineBoard, BadFenIsRefusedAtTheOffendingCharacter) {
  engine_test::init_tables();
  static const struct {
    const char* fen;
    const char* error;
  } cases[] = {
      {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
       "bad FEN at character 19 ('9'): a piece letter or a digit 1-8 was expected"},
      {"rnbqkbnr/pppppppp/63/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
       "bad FEN at character 20 ('3'): more than 8 squares in a rank"},
      {"rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
       "bad FEN at character 17 ('/'): a piece letter or a digit 1-8 was expected"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
       "bad FEN at character 44 (the end): a blank was expected after the eighth rank"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",
       "bad FEN at character 45 ('x'): the side to move must be w or b"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w",
       "bad FEN at character 46 (the end): a "
       "blank was expected after the side to move"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq",
       "bad FEN at character 51 (the end): a blank was expected after the castling rights"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ2q - 0 1",
       "bad FEN at character 49 ('2'): a castling right (KQkq or a file) was expected"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w  - 0 1",
       "bad FEN at character 47: the castling rights are missing"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e3 0 1",
       "bad FEN at character 53 ('3'): with White to move the en-passant square is on rank 6"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq i6 0 1",
       "bad FEN at character 52 ('i'): the en-passant square must be - or a square"},
  };
  for (const auto& c : cases) {
    static board_t board;
    // Starts out empty so that a refusal without a message fails the comparison instead of reading
    // an uninitialised array.
    char error[FEN_ERROR_SIZE] = "";
    EXPECT_FALSE(board_from_fen(&board, c.fen, error, sizeof error)) << c.fen;
    EXPECT_STREQ(error, c.error) << c.fen;
    // The error text is optional.
    EXPECT_FALSE(board_from_fen(&board, c.fen)) << c.fen;
  }
}

// These FENs are all well formed; what is judged is the position. Limits are met from just beyond:
// eight pawns, eight knights and a king make 17 men. Three checkers at once are refused, while the
// same position without the bishop on h1 is an ordinary double check and passes.
TEST(EngineBoard, PositionsOutsideTheRulesAreRefused) {
  engine_test::init_tables();
  static const struct {
    const char* fen;
    const char* fault;  // null: accepted
  } cases[] = {
      {"4k3/8/8/8/8/8/8/4K2r w - - 0 1", nullptr},  // White to move is in check
      {"4k2R/8/8/8/8/8/8/4K3 w - - 0 1", "the side not to move is in check"},
      {"4k3/8/8/8/8/8/8/K3K3 w - - 0 1", "more than one white king"},
      {"4k3/8/8/8/8/8/8/8 w - - 0 1", "no white king"},
      {"8/8/8/8/8/8/8/4K3 w - - 0 1", "no black king"},
      {"4k3/8/8/8/8/8/8/4K2k w - - 0 1", "more than one black king"},
      {"3Pk3/8/8/8/8/8/8/4K3 w - - 0 1", "a white pawn on rank 8"},
      {"4k3/8/8/8/8/8/8/p3K3 w - - 0 1", "a black pawn on rank 1"},
      {"4k3/PPPPPPPP/8/8/8/8/NNNNNNNN/4K3 w - - 0 1", "more than 16 white men"},
      {"nnnnknnn/nnnnnnnn/n7/8/8/8/8/4K3 w - - 0 1", "more than 16 black men"},
      {"4k3/8/8/8/8/PPPPPPPP/P7/4K3 w - - 0 1", "more than 8 white pawns"},
      {"QQQQkQQQ/QQQQQQQQ/8/8/8/8/8/K7 w - - 0 1", "the side not to move is in check"},
      {"4k3/8/8/8/8/2N5/8/R3K3 b - - 0 1", nullptr},  // Black to move, not in check
      {"k7/8/1N6/8/8/8/8/R3K2B b - - 0 1", "the side to move is checked by three men"},
      {"k7/8/1N6/8/8/8/8/R3K3 b - - 0 1", nullptr},  // a double check
  };
  for (const auto& c : cases) {
    static board_t board;
    char error[FEN_ERROR_SIZE] = "";
    bool accepted = board_from_fen(&board, c.fen, error, sizeof error);
    // The error text is added to the output so that an unexpected refusal shows its reason.
    EXPECT_EQ(accepted, c.fault == nullptr) << c.fen << ": " << error;
    if (c.fault == nullptr) {
      EXPECT_TRUE(board_is_consistent(&board)) << c.fen;
    } else {
      // Rule faults carry this prefix and no character position, unlike the syntax errors of the
      // test above.
      EXPECT_EQ(std::string(error), std::string("illegal position: ") + c.fault) << c.fen;
    }
  }
}

// Promoted material of any amount, up to 16 men a side: every count-indexed table copes.
TEST(EngineBoard, SurplusPromotedMaterialIsSetUp) {
  // With the king among the 16 men, 15 is the highest count a single kind can reach, so those rows
  // touch the last index a count table needs.
  static const struct {
    const char* fen;
    int kind, count;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBNKBNR w KQkq - 0 1", WHITE_KNIGHT_12, 3},
      {"4k3/8/8/8/8/8/PPPPPPPP/QQQQKQQQ w - - 0 1", WHITE_QUEEN_12, 7},
      {"4k3/8/8/8/8/8/QQQQQQQQ/QQQQKQQQ b - - 0 1", WHITE_QUEEN_12, 15},
      {"rrrrkrrr/rrrrrrrr/8/8/8/8/8/4K3 w - - 0 1", BLACK_ROOK_12, 15},
      {"4k3/8/8/8/8/8/NNNNNNNN/NNNNKNNN w - - 0 1", WHITE_KNIGHT_12, 15},
      {"bbbbkbbb/pppppppp/8/8/8/8/PPPPPPPP/BBBBKBBB w - - 0 1", BLACK_BISHOP_12, 7},
  };
  for (const auto& c : cases) {
    const board_t* board = board_from(c.fen);
    EXPECT_EQ(board->kind_count[c.kind], c.count) << c.fen;
    EXPECT_TRUE(board_is_consistent(board)) << c.fen;
    std::string fen = c.fen;
    // Compares the placement field alone, that is, the text up to the first blank.
    EXPECT_EQ(fen_of(board).substr(0, fen.find(' ')), fen.substr(0, fen.find(' ')));
  }
}

TEST(EngineBoard, RepetitionAndFiftyMoves) {
  static board_t board;
  engine_test::init_tables();
  // Knights out and back twice: the start position with White to move comes back.
  board_from_fen(&board, StartFen);
  // Slots 0 to 3 serve the knight moves and 4 to 6 the moves after the null move.
  undo_t undo[8];
  const char* moves[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  for (int i = 0; i < 3; i++) {
    play(&board, moves[i], &undo[i]);
    EXPECT_FALSE(board_is_repetition(&board)) << i;
  }
  play(&board, moves[3], &undo[3]);
  // One earlier occurrence is enough: the start position has now appeared twice, not three times.
  EXPECT_TRUE(board_is_repetition(&board));

  // With fewer than four reversible plies the key is not even looked at.
  board_from_fen(&board, "4k3/8/8/8/8/8/8/4K2R w K - 3 1");
  // With a clock of 3 the stack holds three zero keys; the current key is planted at index 3 - 2 =
  // 1, so a match is there to be found if the count were ignored.
  board.key_stack[board.stack_size - 2] = board.key;
  EXPECT_FALSE(board_is_repetition(&board));
  // The same function also answers for the fifty-move rule: from 100 reversible plies it returns
  // true without any matching key.
  EXPECT_TRUE(board_is_repetition(board_from("4k3/8/8/8/8/8/8/4K2R w K - 101 1")));
  EXPECT_TRUE(board_is_repetition(board_from("4k3/8/8/8/8/8/8/4K2R w K - 100 1")));
  // A mate given with the hundredth reversible ply stands.
  EXPECT_TRUE(board_is_mate(board_from("R5k1/5ppp/8/8/8/8/8/6K1 b - - 100 1")));
  // Same clock of 100 as the rook ending above, opposite answer: Black is mated on the back rank,
  // and mate comes before the draw.
  EXPECT_FALSE(board_is_repetition(board_from("R5k1/5ppp/8/8/8/8/8/6K1 b - - 100 1")));
  // A null move restarts the count, so no repetition is seen for the next plies.
  board_from_fen(&board, StartFen);
  for (int i = 0; i < 4; i++) play(&board, moves[i], &undo[i]);
  undo_t null_undo;
  move_do_null(&board, &null_undo);
  // The count starts from 0 here, so the three knight moves that follow raise it to 3 at most,
  // below the four plies a repetition needs.
  EXPECT_EQ(board.reversible_plies, 0);
  const char* after_null[] = {"g8f6", "g1f3", "f6g8"};
  for (int i = 0; i < 3; i++) {
    play(&board, after_null[i], &undo[4 + i]);
    EXPECT_FALSE(board_is_repetition(&board)) << i;
  }
}

// Each position is put to both functions, since both describe a side without a legal move and only
// check tells them apart. In the stalemate the queen on f7 covers g8, g7 and h7 but does not
// attack h8.
TEST(EngineBoard, MateAndStalemate) {
  EXPECT_TRUE(
      board_is_mate(board_from("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3")));
  EXPECT_FALSE(board_is_stalemate(
      board_from("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3")));
  EXPECT_TRUE(board_is_stalemate(board_from("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1")));
  EXPECT_FALSE(board_is_mate(board_from("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1")));
  EXPECT_FALSE(board_is_mate(board_from(StartFen)));
  EXPECT_FALSE(board_is_stalemate(board_from(StartFen)));
}

// The engine's consistency check finds each kind of damage to the derived fields, and
// board_is_ok runs it in debug builds once switched on.
TEST(EngineBoard, ConsistencyCheckFindsEachDamagedField) {
  const char* fen = "r3k2r/pp1n1ppp/2p5/8/3P4/2N5/PP3PPP/R3K2R w KQkq - 0 1";
  board_t* board = board_from(fen);
  EXPECT_TRUE(board_is_consistent(board));
  EXPECT_TRUE(board_is_ok(board));
  // A null board is answered with false, so it must be tested before any field is read.
  EXPECT_FALSE(board_is_ok(nullptr));

  // Each entry changes one field and leaves the rest alone, so the check has to recompute that
  // field to notice. For the pawn files, 2 is the bit for relative rank 2, which takes White's a2
  // pawn out of the mask while it still stands on the board.
  struct {
    const char* what;
    void (*damage)(board_t* b);
  } cases[] = {
      {"key", [](board_t* b) { b->key ^= 1; }},
      {"pawn key", [](board_t* b) { b->pawn_key ^= 1; }},
      {"material key", [](board_t* b) { b->material_key ^= 1; }},
      {"opening sum", [](board_t* b) { b->opening += 1; }},
      {"endgame sum", [](board_t* b) { b->endgame -= 1; }},
      {"kind count", [](board_t* b) { b->kind_count[0]++; }},
      {"total count", [](board_t* b) { b->total_count--; }},
      {"pawn files", [](board_t* b) { b->pawn_files[WHITE][FILE_A] ^= 2; }},
      {"list index", [](board_t* b) { b->list_index[SquareFrom64[4]]++; }},
      {"man off its list",
       [](board_t* b) { b->squares[SquareFrom64[20]] = b->squares[SquareFrom64[8]]; }},
      {"edge square", [](board_t* b) { b->squares[0] = EMPTY; }},
      {"side to move", [](board_t* b) { b->turn = 2; }},
  };
  for (const auto& c : cases) {
    // A fresh set-up for each row keeps the damage single; leftovers from an earlier row would
    // make every later check fail whatever it tested.
    board = board_from(fen);
    c.damage(board);
    EXPECT_FALSE(board_is_consistent(board)) << c.what;
#ifndef NDEBUG
    // BoardCheckFull outlives this test, so its value is saved and put back in each round. A
    // failed EXPECT does not leave the function, so the restoring line is still reached.
    bool saved = BoardCheckFull;
    BoardCheckFull = true;
    EXPECT_FALSE(board_is_ok(board)) << c.what;
    BoardCheckFull = saved;
#endif
  }
}
