// Make and unmake: keys, castling rights, promotion order in the lists, null moves.
#include <cstring>

#include "engine_test.h"

using namespace engine;
using engine_test::board_from;
using engine_test::play;

namespace {

bool same_board(const board_t* a, const board_t* b) {
  return memcmp(a, b, offsetof(board_t, key_stack)) == 0 &&
         memcmp(a->key_stack, b->key_stack, sizeof(uint64_t) * (size_t)a->stack_size) == 0;
}

}  // namespace

TEST(EngineMoveDo, KeyTermsOfAPawnMove) {
  board_t* board = board_from(StartFen);
  uint64_t before = board->key;
  undo_t undo;
  play(board, "e2e4", &undo);
  EXPECT_EQ(board->ep_square, SQUARE_NONE);  // no black pawn on d4 or f4
  EXPECT_EQ(board->key, before ^ hash_turn_key(WHITE) ^ hash_piece_key(WHITE_PAWN, E2) ^
                            hash_piece_key(WHITE_PAWN, E4));
  EXPECT_EQ(board->key_stack[board->stack_size - 1], before);
  EXPECT_EQ(board->reversible_plies, 0);
  EXPECT_EQ(board->pawn_files[WHITE][FILE_E], 1 << 3);  // relative rank 4
}

TEST(EngineMoveDo, EnPassantKeyTermAndTranspositions) {
  static board_t board, other;
  engine_test::init_tables();
  // A black pawn on d4 can take en passant after e2e4: the key carries the e-file term.
  board_from_fen(&board, "4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1");
  undo_t undo[4];
  play(&board, "e2e4", &undo[0]);
  EXPECT_EQ(board.ep_square, E3);
  EXPECT_EQ(board.key, hash_key(&board));
  EXPECT_EQ(board.key, engine_test::board_from("4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1")->key);
  // The same position reached by two move orders has the same key.
  board_from_fen(&board, StartFen);
  board_from_fen(&other, StartFen);
  const char* first[] = {"g1f3", "g8f6", "b1c3"};
  const char* second[] = {"b1c3", "g8f6", "g1f3"};
  undo_t other_undo[4];
  for (int i = 0; i < 3; i++) {
    play(&board, first[i], &undo[i]);
    play(&other, second[i], &other_undo[i]);
  }
  EXPECT_EQ(board.key, other.key);
  EXPECT_NE(board.key, board.key_stack[board.stack_size - 2]);
}

TEST(EngineMoveDo, CastlingRightsFollowKingsAndRooks) {
  static board_t board;
  engine_test::init_tables();
  board_from_fen(&board, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  undo_t undo[4];
  play(&board, "h1h8", &undo[0]);  // the rook takes the rook on h8
  EXPECT_EQ(board.castle_flags, 2 | 8);
  EXPECT_EQ(board.tactical_square, H8);
  EXPECT_EQ(board.key, hash_key(&board));

  board_from_fen(&board, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  play(&board, "e1e2", &undo[0]);
  play(&board, "a8b8", &undo[1]);
  play(&board, "e2e1", &undo[2]);
  EXPECT_EQ(board.castle_flags, 4);
  EXPECT_EQ(board.reversible_plies, 3);
  EXPECT_EQ(board.key, hash_key(&board));

  // Castling moves the rook too, and unmaking restores everything.
  board_from_fen(&board, "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1");
  static board_t before;
  board_copy(&before, &board);
  int castle = move_from_string("e8c8", &board);
  move_do(&board, castle, &undo[0]);
  EXPECT_EQ(board.squares[C8], BLACK_KING);
  EXPECT_EQ(board.squares[D8], BLACK_ROOK);
  EXPECT_EQ(board.squares[A8], EMPTY);
  EXPECT_EQ(board.castle_flags, 1 | 2);
  EXPECT_EQ(board.key, hash_key(&board));
  move_undo(&board, castle, &undo[0]);
  EXPECT_TRUE(same_board(&board, &before));
}

TEST(EngineMoveDo, PromotionPlacesThePieceInListOrder) {
  static board_t board, before;
  engine_test::init_tables();
  // White: king, queen, rook, knight; the pawn on a7 takes the knight on b8.
  board_from_fen(&board, "1n2k3/P7/8/8/8/8/1P6/Q3K1NR w - - 0 1");
  board_copy(&before, &board);
  EXPECT_EQ(board.piece_list[WHITE][1], A1);  // the queen
  int move = move_from_string("a7b8q", &board);
  undo_t undo;
  move_do(&board, move, &undo);
  EXPECT_EQ(board.piece_list[WHITE][0], E1);
  EXPECT_EQ(board.piece_list[WHITE][1], A1);
  EXPECT_EQ(board.piece_list[WHITE][2], B8);  // behind the existing queen, before the rook
  EXPECT_EQ(board.piece_list[WHITE][3], H1);
  EXPECT_EQ(board.piece_list[WHITE][4], G1);
  EXPECT_EQ(board.list_index[B8], 2);
  EXPECT_EQ(board.pawn_count[WHITE], 1);
  EXPECT_EQ(board.pawn_list[WHITE][0], B2);
  EXPECT_EQ(board.piece_count[BLACK], 1);
  EXPECT_EQ(board.tactical_square, B8);
  EXPECT_EQ(board.kind_count[WHITE_QUEEN_12], 2);
  EXPECT_EQ(board.material_key, hash_material_key(&board));
  EXPECT_EQ(board.opening, board_opening(&board));
  move_undo(&board, move, &undo);
  EXPECT_TRUE(same_board(&board, &before));
  // An under-promotion to a knight goes behind every other piece.
  move = move_from_string("a7a8n", &board);
  move_do(&board, move, &undo);
  EXPECT_EQ(board.piece_list[WHITE][4], A8);
  move_undo(&board, move, &undo);
  EXPECT_TRUE(same_board(&board, &before));
}

TEST(EngineMoveDo, NullMove) {
  static board_t board, before;
  engine_test::init_tables();
  board_from_fen(&board, "4k3/8/8/8/3pP3/8/8/4K3 b - e3 5 1");
  board_copy(&before, &board);
  undo_t undo;
  move_do_null(&board, &undo);
  EXPECT_EQ(board.turn, WHITE);
  EXPECT_EQ(board.ep_square, SQUARE_NONE);
  EXPECT_EQ(board.reversible_plies, 0);
  EXPECT_EQ(board.stack_size, before.stack_size + 1);
  EXPECT_EQ(board.key, hash_key(&board));
  move_undo_null(&board, &undo);
  EXPECT_TRUE(same_board(&board, &before));
}

TEST(EngineMoveDoDeathTest, FullKeyStackIsRefused) {
  static board_t board;
  engine_test::init_tables();
  board_from_fen(&board, StartFen);
  board.stack_size = STACK_SIZE;
  undo_t undo;
  EXPECT_EXIT(move_do(&board, move_from_string("g1f3", &board), &undo), testing::ExitedWithCode(1),
              "move_do\\(\\): key stack overflow");
  EXPECT_EXIT(move_do_null(&board, &undo), testing::ExitedWithCode(1),
              "move_do\\(\\): key stack overflow");
}
