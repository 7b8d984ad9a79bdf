// Move encoding, coordinate text, move lists and the order of the generators.
#include "engine_test.h"

using namespace engine;
using engine_test::board_from;
using engine_test::list_text;
using engine_test::move_text;

TEST(EngineMove, GenerationOrderInTheStartPosition) {
  board_t* board = board_from(StartFen);
  const char* expected =
      "b1a3 b1c3 g1f3 g1h3 a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 "
      "h2h3 h2h4";
  list_t list;
  // The text is compared whole, so a change in the order in which the generators visit men or
  // squares fails here even when the set of moves is right.
  gen_moves(&list, board);
  EXPECT_EQ(list_text(&list), expected);
  gen_quiet_moves(&list, board);
  EXPECT_EQ(list_text(&list), expected);
  // The list still holds twenty moves from the call before, so a count of 0 also shows that a
  // generator empties the list before it fills it.
  gen_captures(&list, board);
  EXPECT_EQ(list.move_count, 0);
}

TEST(EngineMove, PromotionGroupsAndOrder) {
  // Capture promotions come before push promotions, queen first within a group.
  board_t* board = board_from("r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
  list_t list;
  // The b7 pawn can take on a8 or push to b8, which gives two groups of four. The push promotions
  // count as captures here although they take nothing.
  gen_captures(&list, board);
  EXPECT_EQ(list_text(&list), "b7a8q b7a8n b7a8r b7a8b b7b8q b7b8n b7b8r b7b8b");
  gen_moves(&list, board);
  EXPECT_NE(list_text(&list).find("b7a8q b7a8n b7a8r b7a8b b7b8q b7b8n b7b8r b7b8b"),
            std::string::npos);
  gen_quiet_moves(&list, board);
  // Squares use only the letters a to h, so a 'q' in the text can only be a promotion suffix.
  EXPECT_EQ(list_text(&list).find('q'), std::string::npos);  // no promotion is quiet
  // Black captures towards the lower file first, then en passant from the higher file.
  board = board_from("4k3/8/8/8/2pPp3/8/8/4K3 b - d3 0 1");
  gen_captures(&list, board);
  EXPECT_EQ(list_text(&list), "e4d3 c4d3");
  EXPECT_TRUE(move_is_en_passant(list.moves[0]));
}

TEST(EngineMove, CastlingOnlyThroughSafeEmptySquares) {
  list_t list;
  gen_quiet_moves(&list, board_from("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"));
  EXPECT_NE(list_text(&list).find("e1g1 e1c1"), std::string::npos);
  // f1 attacked: no king-side castling; b1 occupied: no queen-side castling.
  gen_quiet_moves(&list, board_from("r3k2r/8/8/8/8/8/5r2/RN2K2R w KQkq - 0 1"));
  // The rook on f2 does not check e1, and all the rights are still set, so only the attacked
  // transit square can rule the move out.
  EXPECT_EQ(list_text(&list).find("e1g1"), std::string::npos);
  // The king never crosses b1, but the rook does, so a man there blocks the move.
  EXPECT_EQ(list_text(&list).find("e1c1"), std::string::npos);
  // b8 attacked does not matter for Black's queen side.
  gen_quiet_moves(&list, board_from("r3k2r/8/8/8/8/8/8/1R2K2R b Kkq - 0 1"));
  // The rook on b1 looks up the open file to b8. The king passes only d8 and c8, and both are free
  // of attack.
  EXPECT_NE(list_text(&list).find("e8g8 e8c8"), std::string::npos);
}

TEST(EngineMove, TextFormAndPredicates) {
  EXPECT_EQ(move_text(MOVE_NULL), "null");
  board_t* board = board_from("4k3/4P3/8/3pP3/8/8/8/4K2R w K d6 0 1");
  int promote = move_from_string("e7e8q", board);
  EXPECT_EQ(promote, move_make(E7, E8) | MOVE_PROMOTE_QUEEN);
  EXPECT_EQ(move_text(promote), "e7e8q");
  // The call gets no board, so the colour has to come from the move itself: a target on the eighth
  // rank gives a white piece, and E2 to E1 below gives a black one.
  EXPECT_EQ(move_promote(promote), WHITE_QUEEN);
  EXPECT_FALSE(move_is_under_promote(promote));
  EXPECT_TRUE(move_is_under_promote(move_from_string("e7e8n", board)));
  // Parsing is strict: an upper-case suffix, a trailing space, a missing character, a file beyond
  // h and an empty string each give MOVE_NONE.
  EXPECT_EQ(move_from_string("e7e8Q", board), MOVE_NONE);
  EXPECT_EQ(move_from_string("e7e8 ", board), MOVE_NONE);
  EXPECT_EQ(move_from_string("e7e", board), MOVE_NONE);
  EXPECT_EQ(move_from_string("i7e8", board), MOVE_NONE);
  EXPECT_EQ(move_from_string("", board), MOVE_NONE);
  int castle = move_from_string("e1g1", board);
  EXPECT_TRUE(move_is_castle(castle));
  EXPECT_EQ(move_text(castle), "e1g1");
  // The kind follows the man on the origin, whatever the rights.
  EXPECT_TRUE(move_is_castle(move_from_string("e1c1", board)));
  // The target d6 is empty and the pawn taken stands on d5, so the capture predicates cannot rely
  // on the target square alone.
  int ep = move_from_string("e5d6", board);
  EXPECT_TRUE(move_is_en_passant(ep));
  EXPECT_TRUE(move_is_capture(ep, board));
  EXPECT_TRUE(move_is_tactical(ep, board));
  EXPECT_EQ(move_capture(ep, board), BLACK_PAWN);
  EXPECT_FALSE(move_is_capture(move_from_string("h1h2", board), board));
  EXPECT_EQ(move_promote(move_make(E2, E1) | MOVE_PROMOTE_KNIGHT), BLACK_KNIGHT);
  // "e7e8q" needs six bytes with its terminator, so five are refused.
  char small[5];
  EXPECT_FALSE(move_to_string(promote, small, sizeof small));
  EXPECT_FALSE(move_is_ok(MOVE_NONE));
  EXPECT_FALSE(move_is_ok(MOVE_NULL));
  EXPECT_TRUE(move_is_ok(promote));
  // The factor 4 leaves four numbers for each pair of squares, and a queen promotion takes the
  // highest, 3.
  EXPECT_EQ(move_order(promote), (promote & 0xFFF) * 4 + 3);
}

TEST(EngineMove, ListSortIsStableAndNoteOrdersByMove) {
  board_t* board =
      board_from("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  list_t list;
  gen_moves(&list, board);
  list_t copy;
  // The copy keeps the generation order, which is the reference once the list itself has been
  // sorted.
  list_copy(&copy, &list);
  // Three value classes: the generation order must survive within each.
  for (int i = 0; i < list.move_count; i++) list.values[i] = (int16_t)(i % 3);
  list_sort(&list);
  for (int i = 1; i < list.move_count; i++) {
    ASSERT_GE(list.values[i - 1], list.values[i]);
    if (list.values[i - 1] == list.values[i]) {
      // If the later move is not found in the copy, b stays -1 and the comparison below fails, so
      // a lost move is noticed as well.
      int a = -1, b = -1;
      for (int j = 0; j < copy.move_count; j++) {
        if (copy.moves[j] == list.moves[i - 1]) a = j;
        if (copy.moves[j] == list.moves[i]) b = j;
      }
      ASSERT_LT(a, b);
    }
  }
  list_note(&list);
  list_sort(&list);
  for (int i = 1; i < list.move_count; i++) {
    // Sorting puts higher values first, so list_note must give a larger value to a smaller order
    // number. The strict comparison also shows that no two moves here share a number.
    ASSERT_LT(move_order(list.moves[i - 1]), move_order(list.moves[i]));
  }
  EXPECT_TRUE(list_contain(&list, copy.moves[7]));
  // Taken before the removal, because index 3 holds another move afterwards.
  int removed = list.moves[3];
  int count = list.move_count;
  list_remove(&list, 3);
  EXPECT_EQ(list.move_count, count - 1);
  EXPECT_FALSE(list_contain(&list, removed));
  EXPECT_TRUE(list_is_ok(&list));
  EXPECT_FALSE(list_is_ok(nullptr));
  // Promotions sort knight, bishop, rook, queen after list_note.
  board = board_from("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
  gen_captures(&list, board);
  // All four promotions share their squares, so only the promotion part of the order number
  // separates them; the generators would give queen, knight, rook, bishop.
  list_note(&list);
  list_sort(&list);
  EXPECT_EQ(engine_test::list_text(&list), "b7b8n b7b8b b7b8r b7b8q");
}

TEST(EngineMove, FilterKeepsOrderAndValues) {
  board_t* board = board_from(StartFen);
  list_t list;
  gen_moves(&list, board);
  // Each value records the index the move was generated at. The moves from g1 are third and
  // fourth, so they must carry 102 and 103 with them when they shift to the front.
  for (int i = 0; i < list.move_count; i++) list.values[i] = (int16_t)(100 + i);
  list_filter(
      &list, board, [](int move, board_t*) { return move_from(move) == G1; }, true);
  EXPECT_EQ(list_text(&list), "g1f3 g1h3");
  EXPECT_EQ(list.values[0], 102);
  EXPECT_EQ(list.values[1], 103);
}
