// Piece-square tables: check values, option weights, symmetry.
#include <string>

#include "engine/option.h"
#include "engine_test.h"

using namespace engine;

namespace {

// Pst is indexed by squares 0 to 63, so the board index parsed from the name goes through
// SquareTo64 first.
int sq(const char* name) {
  return SquareTo64[square_from_string(name)];
}

int op(int piece_12, const char* square) {
  return Pst[piece_12][sq(square)][OPENING];
}
int eg(int piece_12, const char* square) {
  return Pst[piece_12][sq(square)][ENDGAME];
}

// The order matters: option_init puts every weight back to its default, so the override has to
// follow it, and pst_init has to come last because it bakes the weights into Pst. One call
// therefore wipes out the override of the call before. A null name leaves the defaults in place.
void init_with(const char* name, const char* value) {
  engine_test::init_tables();
  option_init();
  if (name != nullptr) option_set(name, value);
  pst_init();
}

}  // namespace

TEST(EnginePst, CheckValuesAtDefaultWeights) {
  init_with(nullptr, nullptr);
  // White pieces are enough here, as the next test ties each black entry to a white one.
  static const struct {
    int piece;
    int stage;
    const char* square;
    int value;
  } cases[] = {
      {WHITE_PAWN_12, OPENING, "a2", -15},   {WHITE_PAWN_12, OPENING, "b5", -5},
      {WHITE_PAWN_12, OPENING, "c4", 0},     {WHITE_PAWN_12, OPENING, "d2", 5},
      {WHITE_PAWN_12, OPENING, "e7", 5},     {WHITE_PAWN_12, OPENING, "d3", 15},
      {WHITE_PAWN_12, OPENING, "e4", 25},    {WHITE_PAWN_12, OPENING, "d5", 15},
      {WHITE_PAWN_12, OPENING, "h3", -15},   {WHITE_PAWN_12, ENDGAME, "e4", 0},
      {WHITE_KNIGHT_12, OPENING, "a1", -50}, {WHITE_KNIGHT_12, OPENING, "d1", -25},
      {WHITE_KNIGHT_12, OPENING, "e4", 15},  {WHITE_KNIGHT_12, OPENING, "d5", 20},
      {WHITE_KNIGHT_12, OPENING, "e6", 20},  {WHITE_KNIGHT_12, OPENING, "a8", -135},
      {WHITE_KNIGHT_12, OPENING, "d8", -10}, {WHITE_KNIGHT_12, ENDGAME, "a1", -40},
      {WHITE_KNIGHT_12, ENDGAME, "d4", 10},  {WHITE_KNIGHT_12, ENDGAME, "e5", 10},
      {WHITE_KNIGHT_12, ENDGAME, "h8", -40}, {WHITE_BISHOP_12, OPENING, "a1", -18},
      {WHITE_BISHOP_12, OPENING, "c1", -16}, {WHITE_BISHOP_12, OPENING, "b2", 0},
      {WHITE_BISHOP_12, OPENING, "d4", 8},   {WHITE_BISHOP_12, OPENING, "c3", 4},
      {WHITE_BISHOP_12, OPENING, "a8", -8},  {WHITE_BISHOP_12, ENDGAME, "a1", -18},
      {WHITE_BISHOP_12, ENDGAME, "d4", 6},   {WHITE_BISHOP_12, ENDGAME, "b2", -6},
      {WHITE_ROOK_12, OPENING, "a5", -6},    {WHITE_ROOK_12, OPENING, "b1", -3},
      {WHITE_ROOK_12, OPENING, "c8", 0},     {WHITE_ROOK_12, OPENING, "d4", 3},
      {WHITE_ROOK_12, OPENING, "e2", 3},     {WHITE_ROOK_12, OPENING, "g7", -3},
      {WHITE_ROOK_12, OPENING, "h1", -6},    {WHITE_ROOK_12, ENDGAME, "h1", 0},
      {WHITE_QUEEN_12, OPENING, "d1", -5},   {WHITE_QUEEN_12, OPENING, "d2", 0},
      {WHITE_QUEEN_12, ENDGAME, "a1", -24},  {WHITE_QUEEN_12, ENDGAME, "d4", 8},
      {WHITE_QUEEN_12, ENDGAME, "e5", 8},    {WHITE_QUEEN_12, ENDGAME, "h8", -24},
      {WHITE_KING_12, OPENING, "a1", 40},    {WHITE_KING_12, OPENING, "b1", 50},
      {WHITE_KING_12, OPENING, "c1", 30},    {WHITE_KING_12, OPENING, "d1", 10},
      {WHITE_KING_12, OPENING, "g1", 50},    {WHITE_KING_12, OPENING, "e2", 0},
      {WHITE_KING_12, OPENING, "b2", 40},    {WHITE_KING_12, OPENING, "e8", -70},
      {WHITE_KING_12, ENDGAME, "a1", -72},   {WHITE_KING_12, ENDGAME, "b1", -48},
      {WHITE_KING_12, ENDGAME, "d1", -24},   {WHITE_KING_12, ENDGAME, "e4", 24},
      {WHITE_KING_12, ENDGAME, "d5", 24},    {WHITE_KING_12, ENDGAME, "h8", -72},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Pst[c.piece][sq(c.square)][c.stage], c.value)
        << PieceString[c.piece] << " " << c.square << " stage " << c.stage;
  }
  // A weight of 256 stands for 100 percent, so the values above are the unscaled ones.
  EXPECT_EQ(PieceActivityWeight, 256);
  EXPECT_EQ(KingSafetyWeight, 256);
}

TEST(EnginePst, BlackMirrorsWhiteAndTheStartSumsToZero) {
  init_with(nullptr, nullptr);
  for (int piece = 0; piece < 12; piece += 2) {
    // Even piece codes are White's and the next odd code is the same piece for Black. XOR with 56
    // flips the rank and keeps the file, and the sign turns because both colours add into one sum
    // seen from White.
    for (int s = 0; s < 64; s++) {
      for (int stage = 0; stage < 2; stage++) {
        ASSERT_EQ(Pst[piece + 1][s][stage], -Pst[piece][s ^ 56][stage]);
      }
    }
  }
  // In the start position each white man has a black twin on the mirrored square, so both sums
  // cancel to zero.
  const board_t* board = engine_test::board_from(StartFen);
  EXPECT_EQ(board->opening, 0);
  EXPECT_EQ(board->endgame, 0);
  // One side's men alone: White's pawn on e4 after 1. e4 gains 20 in the opening.
  board = engine_test::board_from("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
  // The pawn's entry rises from 5 on e2 to 25 on e4, and all other men still cancel.
  EXPECT_EQ(board->opening, 20);
}

TEST(EnginePst, OptionWeights) {
  init_with("Pawn Structure", "0");
  EXPECT_EQ(op(WHITE_PAWN_12, "e4"), 0);
  EXPECT_EQ(op(BLACK_PAWN_12, "a7"), 0);
  EXPECT_EQ(op(WHITE_KNIGHT_12, "e4"), 15);

  // This weight covers the pieces and the king's endgame table; the king's opening table and the
  // pawns keep their values.
  init_with("Piece Activity", "0");
  EXPECT_EQ(op(WHITE_KNIGHT_12, "a8"), 0);
  EXPECT_EQ(eg(WHITE_QUEEN_12, "a1"), 0);
  EXPECT_EQ(op(WHITE_BISHOP_12, "c1"), 0);
  EXPECT_EQ(eg(WHITE_KING_12, "a1"), 0);
  EXPECT_EQ(op(WHITE_KING_12, "g1"), 50);
  EXPECT_EQ(op(WHITE_PAWN_12, "e4"), 25);

  // 400 percent is a weight of 1024, and 50 * 1024 / 256 = 200. The king's endgame entry hangs on
  // Piece Activity, so it stays at -72.
  init_with("King Safety", "400");
  EXPECT_EQ(op(WHITE_KING_12, "g1"), 200);
  EXPECT_EQ(eg(WHITE_KING_12, "a1"), -72);
  EXPECT_EQ(op(WHITE_KNIGHT_12, "e4"), 15);

  // Scaling truncates toward zero, once per entry.
  init_with("Piece Activity", "50");
  EXPECT_EQ(PieceActivityWeight, 128);
  // -135 * 128 / 256 is -67.5 and becomes -67; a right shift would round down to -68 instead. In
  // the same way 15 gives 7.5 and then 7.
  EXPECT_EQ(op(WHITE_KNIGHT_12, "a8"), -67);
  EXPECT_EQ(op(WHITE_KNIGHT_12, "e4"), 7);
  EXPECT_EQ(op(BLACK_KNIGHT_12, "a1"), 67);

  // The percentage is rounded to the nearest weight: 1 percent is 2.56 and gives 3, 255 percent is
  // 652.8 and gives 653.
  EXPECT_EQ(weight_from_percent(150), 384);
  EXPECT_EQ(weight_from_percent(1), 3);
  EXPECT_EQ(weight_from_percent(255), 653);
  // Pst and the options are global, so the defaults are put back for the tests that run after this
  // one.
  init_with(nullptr, nullptr);
}
