// Material classification and its cache.
#include "engine/material.h"

#include "engine/option.h"
#include "engine_test.h"

using namespace engine;

namespace {

// Goes through the cached lookup, so `init_material` has to run first. The struct comes back by
// value, so later changes to the table entry don't reach it.
material_info_t info_of(const char* fen) {
  material_info_t info;
  material_get_info(&info, engine_test::board_from(fen));
  return info;
}

// The option must be set before `material_init`, which turns the percentage into `MaterialWeight`.
// Tests that change the weight call this again, because an entry computed under the old weight
// must not answer for the new one.
void init_material(const char* weight) {
  engine_test::init_tables();
  option_init();
  option_set("Material", weight);
  material_init();
  material_alloc();
}

}  // namespace

TEST(EngineMaterial, StartPosition) {
  init_material("100");
  material_info_t info = info_of(StartFen);
  EXPECT_EQ(info.recog, RECOG_NONE);
  EXPECT_EQ(info.flags, 0);
  EXPECT_EQ(info.cflags[WHITE], CF_KING_DANGER);
  EXPECT_EQ(info.cflags[BLACK], CF_KING_DANGER);
  // Scales count in sixteenths, so 16 leaves a side's score whole and 0 wipes it out.
  EXPECT_EQ(info.scale[WHITE], 16);
  EXPECT_EQ(info.scale[BLACK], 16);
  EXPECT_EQ(info.phase, 0);
  EXPECT_EQ(info.opening, 0);
  EXPECT_EQ(info.endgame, 0);
}

TEST(EngineMaterial, SpecialEndgames) {
  init_material("100");
  material_info_t info = info_of("4k3/8/8/8/8/8/8/2B1K3 w - - 0 1");
  EXPECT_EQ(info.recog, RECOG_KBK);
  EXPECT_TRUE(info.flags & MF_RECOG);
  EXPECT_EQ(info.scale[WHITE], 0);
  EXPECT_EQ(info.scale[BLACK], 2);
  EXPECT_EQ(info.opening, 325);
  // Phase runs from 0 with all men on to 256 with bare kings, in 24 steps; adding 12 rounds to
  // nearest. One bishop uses one step: (5888 + 12) / 24 = 245.
  EXPECT_EQ(info.phase, (23 * 256 + 12) / 24);

  info = info_of("r3k3/8/8/8/8/8/8/R3K3 w - - 0 1");
  EXPECT_EQ(info.recog, RECOG_KRKR);
  EXPECT_EQ(info.scale[WHITE], 0);
  EXPECT_EQ(info.scale[BLACK], 0);
  // A recogniser id alone doesn't imply `MF_RECOG`: this ending has its own id but leaves the flag
  // clear.
  EXPECT_FALSE(info.flags & MF_RECOG);

  info = info_of("4k3/8/8/8/8/2n5/4P3/4K3 w - - 0 1");
  EXPECT_EQ(info.recog, RECOG_KPKN);
  EXPECT_EQ(info.scale[WHITE], 8);
  EXPECT_EQ(info.scale[BLACK], 0);

  // Two knights can't force mate against a bare king, but an enemy pawn can spare the stalemate,
  // so the scale is 1 here and 0 without the pawn.
  EXPECT_EQ(info_of("4k3/4p3/8/8/8/8/8/1N2KN2 w - - 0 1").scale[WHITE], 1);
  EXPECT_EQ(info_of("4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1").scale[WHITE], 0);
  EXPECT_EQ(info_of("4k3/8/8/8/8/8/3n4/2B1KB2 w - - 0 1").scale[WHITE], 8);

  info = info_of("4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1");
  // Two bishops at 325 make 650; the other 50 is the bonus for the pair.
  EXPECT_EQ(info.opening, 700);
  EXPECT_EQ(info.phase, (22 * 256 + 12) / 24);

  EXPECT_EQ(info_of("4k3/8/8/8/8/8/8/4K3 w - - 0 1").recog, RECOG_KK);
  EXPECT_EQ(info_of("4k3/8/8/8/8/8/8/4K3 w - - 0 1").phase, 256);
  EXPECT_EQ(info_of("4k3/4p3/8/8/8/8/8/4K3 w - - 0 1").recog, RECOG_KKP);
  EXPECT_EQ(info_of("4k3/8/8/8/8/8/4PB2/4K3 w - - 0 1").recog, RECOG_KBPK);
  EXPECT_TRUE(info_of("4k3/8/8/8/8/8/4PB2/4K3 w - - 0 1").flags & MF_RECOG);
  EXPECT_EQ(info_of("3rk3/8/8/8/8/8/4P3/3RK3 w - - 0 1").recog, RECOG_KRPKR);
  EXPECT_EQ(info_of("3bk3/4p3/8/8/8/8/8/3BK3 w - - 0 1").recog, RECOG_KBKBP);
  EXPECT_EQ(info_of("3bk3/8/8/8/8/8/8/3BK3 w - - 0 1").recog, RECOG_KBKB);
  EXPECT_TRUE(info_of("3bk3/8/8/8/8/8/8/3BK3 w - - 0 1").flags & MF_RECOG);
  EXPECT_EQ(info_of("3qk3/8/8/8/8/8/8/3QK3 w - - 0 1").scale[BLACK], 0);
}

TEST(EngineMaterial, ColourFlagsAndBishopEnding) {
  init_material("100");
  // Three pawns against two still counts as a bishop ending.
  material_info_t info = info_of("3bk3/pp6/8/8/8/8/PPP5/3BK3 w - - 0 1");
  EXPECT_TRUE(info.flags & MF_BISHOP_ENDING);
  EXPECT_EQ(info.cflags[WHITE], CF_BISHOP_PAWNS | CF_ONE_BISHOP);
  EXPECT_EQ(info.cflags[BLACK], CF_BISHOP_PAWNS | CF_ONE_BISHOP);
  info = info_of("3bk3/8/8/8/8/8/PPP5/3BK3 w - - 0 1");
  EXPECT_FALSE(info.flags & MF_BISHOP_ENDING);  // three pawns apart
  info = info_of("3rk3/8/8/8/8/8/P7/1N2K3 w - - 0 1");
  EXPECT_EQ(info.cflags[WHITE], CF_KNIGHT_PAWN);
  EXPECT_EQ(info.cflags[BLACK], 0);
  info = info_of("3qk3/8/8/8/8/8/8/4K3 w - - 0 1");
  EXPECT_EQ(info.cflags[WHITE], 0);  // a lone queen is not enough for king danger
  info = info_of("3qk2n/8/8/8/8/8/8/4K3 w - - 0 1");
  // The flag is stored under the side whose king is in danger, so Black's queen and knight set it
  // for White.
  EXPECT_EQ(info.cflags[WHITE], CF_KING_DANGER);
}

TEST(EngineMaterial, WeightAndCache) {
  init_material("50");
  EXPECT_EQ(MaterialWeight, 128);
  // 325 * 128 / 256 is 162.5. Both colours drop the half towards zero, giving 162 and -162;
  // rounding down would make Black's -163.
  EXPECT_EQ(info_of("4k3/8/8/8/8/8/8/2N1K3 w - - 0 1").opening, 162);
  EXPECT_EQ(info_of("2n1k3/8/8/8/8/8/8/4K3 w - - 0 1").opening, -162);

  // A hit returns the stored entry as it stands, whatever the rest of the position.
  init_material("100");
  const board_t* board = engine_test::board_from("4k3/8/8/8/8/8/8/2N1K3 w - - 0 1");
  material_info_t first;
  material_get_info(&first, board);
  // The low half of the key, masked, picks the slot, and the high half is kept as the lock that
  // confirms a match.
  material_info_t* entry = &Material.table[(uint32_t)board->material_key & Material.mask];
  EXPECT_EQ(entry->lock, (uint32_t)(board->material_key >> 32));
  entry->opening = 1234;
  material_info_t second;
  // Other squares and the other side to move, but the same men, hence the same material key and
  // the altered entry.
  material_get_info(&second, engine_test::board_from("2k5/8/8/8/8/8/8/4K1N1 b - - 0 1"));
  EXPECT_EQ(second.opening, 1234);
  EXPECT_EQ(first.opening, 325);
}

// At the highest weight a promoted army no longer fits 16 bits: the stored balance keeps its
// sign and saturates instead of wrapping round to the other side's advantage.
TEST(EngineMaterial, HugeBalanceSaturates) {
  init_material("400");
  const char* white = "7k/8/8/8/8/8/NNBBRRQQ/QQQQQQQK b - - 0 1";
  const char* black = "qqqqqqqk/nnbbrrqq/8/8/8/8/8/7K w - - 0 1";
  // Four times the 11350 found at weight 100 is 45400, beyond the 16-bit limit of 32767.
  EXPECT_EQ(info_of(white).opening, 32767);
  EXPECT_EQ(info_of(white).endgame, 32767);
  // The lower bound is -32767, not -32768, so swapping colours negates the balance exactly.
  EXPECT_EQ(info_of(black).opening, -32767);
  EXPECT_EQ(info_of(black).endgame, -32767);
  init_material("100");
  EXPECT_EQ(info_of(white).opening, 11350);
}
