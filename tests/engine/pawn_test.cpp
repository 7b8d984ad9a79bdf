// Pawn structure: the rank bit-set tables, the worked pawn skeletons, the weight and the
// cache against a fresh computation.
#include "eval_test_util.h"

using namespace engine;

namespace {

class PawnTest : public eval_test::EvalTest {
 protected:
  pawn_info_t info_of(const char* fen) {
    static board_t board;
    board_from_fen(&board, fen);
    pawn_info_t info;
    pawn_get_info(&info, &board);
    return info;
  }
};

TEST_F(PawnTest, BitTables) {
  EXPECT_EQ(BitEQ[RANK_1], 1);
  EXPECT_EQ(BitEQ[RANK_8], 128);
  EXPECT_EQ(BitEQ[12], 0);
  EXPECT_EQ(BitLT[4], 0);
  EXPECT_EQ(BitLT[5], 1);
  EXPECT_EQ(BitLT[11], 127);
  EXPECT_EQ(BitLE[4], 1);
  EXPECT_EQ(BitLE[11], 255);
  EXPECT_EQ(BitGT[4], 254);
  EXPECT_EQ(BitGT[10], 128);
  EXPECT_EQ(BitGT[11], 0);
  EXPECT_EQ(BitGE[4], 255);
  EXPECT_EQ(BitGE[11], 128);
  EXPECT_EQ(BitRank1[5], BitEQ[6]);
  EXPECT_EQ(BitRank2[5], BitEQ[6] | BitEQ[7]);
  EXPECT_EQ(BitRank3[5], BitEQ[6] | BitEQ[7] | BitEQ[8]);
  EXPECT_EQ(BitRank3[10], BitEQ[11]);
  EXPECT_EQ(BitFirst[0], 11);
  EXPECT_EQ(BitLast[0], 4);
  EXPECT_EQ(BitFirst[0x28], 7);
  EXPECT_EQ(BitLast[0x28], 9);
  EXPECT_EQ(BitCount[0xB5], 5);
  EXPECT_EQ(BitRev[0x01], 0x80);
  EXPECT_EQ(BitRev[0x06], 0x60);
}

TEST_F(PawnTest, CandidateValuesByRank) {
  const int ranks[] = {RANK_2, RANK_3, RANK_4, RANK_5, RANK_6, RANK_7};
  const int opening[] = {5, 5, 10, 20, 35, 55};
  const int endgame[] = {10, 10, 20, 40, 70, 110};
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(engine::quad_t(5, 55, ranks[i]), opening[i]) << i;
    EXPECT_EQ(engine::quad_t(10, 110, ranks[i]), endgame[i]) << i;
  }
}

TEST_F(PawnTest, InitialPosition) {
  pawn_info_t info = info_of(StartFen);
  EXPECT_EQ(info.opening, 0);
  EXPECT_EQ(info.endgame, 0);
  EXPECT_EQ(info.flags[WHITE], PF_SECOND_RANK);
  EXPECT_EQ(info.flags[BLACK], PF_SECOND_RANK);
  EXPECT_EQ(info.passed_bits[WHITE], 0);
  EXPECT_EQ(info.passed_bits[BLACK], 0);
  EXPECT_EQ(info.single_file[WHITE], 0);
  EXPECT_EQ(info.single_file[BLACK], 0);
}

TEST_F(PawnTest, DoubledIsolatedPawns) {
  // c3 doubled and isolated on an open file, c2 isolated behind it.
  pawn_info_t info = info_of("4k3/8/8/8/8/2P5/2P5/4K3 w - - 0 1");
  EXPECT_EQ(info.opening, -40);
  EXPECT_EQ(info.endgame, -60);
  EXPECT_EQ(info.passed_bits[WHITE], BitEQ[FILE_C]);
  EXPECT_EQ(info.single_file[WHITE], C3);
  EXPECT_EQ(info.flags[WHITE], PF_SECOND_RANK);
}

TEST_F(PawnTest, LoneBlackPawnOnItsSeventh) {
  pawn_info_t info = info_of("4k3/8/8/8/8/8/p7/4K3 w - - 0 1");
  EXPECT_EQ(info.single_file[BLACK], A2);
  EXPECT_EQ(info.flags[BLACK], 0);
  EXPECT_EQ(info.passed_bits[BLACK], BitEQ[FILE_A]);
  // Isolated on an open file, from Black's side.
  EXPECT_EQ(info.opening, 20);
  EXPECT_EQ(info.endgame, 20);
}

TEST_F(PawnTest, BackwardPawn) {
  // d3 is backward on an open file (c4 has gone ahead, e5 watches d4); c4 is passed and
  // e5 isolated on an open file.
  pawn_info_t info = info_of("4k3/8/8/4p3/2P5/3P4/8/4K3 w - - 0 1");
  EXPECT_EQ(info.opening, -16 + 20);
  EXPECT_EQ(info.endgame, -10 + 20);
  EXPECT_EQ(info.passed_bits[WHITE], BitEQ[FILE_C]);
  EXPECT_EQ(info.passed_bits[BLACK], 0);
  EXPECT_EQ(info.single_file[WHITE], 0);
  EXPECT_EQ(info.single_file[BLACK], 0);  // d3 stands ahead of e5 on a neighbouring file
}

TEST_F(PawnTest, CandidateOnTheSixth) {
  // b6 is a candidate (a5 supports it against c7); a5 is passed; c7 isolated and open.
  pawn_info_t info = info_of("7k/2p5/1P6/P7/8/8/8/7K w - - 0 1");
  EXPECT_EQ(info.opening, 35 + 20);
  EXPECT_EQ(info.endgame, 70 + 20);
  EXPECT_EQ(info.passed_bits[WHITE], BitEQ[FILE_A]);
  EXPECT_EQ(info.passed_bits[BLACK], 0);
}

TEST_F(PawnTest, SingleFileNeedsNoEnemyPawnAheadOnNeighbours) {
  // All white pawns on the g-file, but a black pawn on f6 stands ahead of the rearmost.
  EXPECT_EQ(info_of("4k3/8/5p2/8/6P1/8/6P1/4K3 w - - 0 1").single_file[WHITE], 0);
  // With the black pawn behind both, the leading pawn g4 is the single-file square.
  EXPECT_EQ(info_of("4k3/8/8/8/6P1/8/5pP1/4K3 w - - 0 1").single_file[WHITE], G4);
}

TEST_F(PawnTest, WeightTruncatesTowardZero) {
  eval_test::weights_t w;
  w.pawn_structure = 50;  // weight 128
  eval_test::eval_setup(w);
  const char* fen = "7k/2p5/1P6/P7/8/8/8/7K w - - 0 1";  // +55 / +90 at full weight
  pawn_info_t info = info_of(fen);
  EXPECT_EQ(info.opening, 27);
  EXPECT_EQ(info.endgame, 45);
  info = info_of(eval_test::flip_fen(fen).c_str());
  EXPECT_EQ(info.opening, -27);
  EXPECT_EQ(info.endgame, -45);
}

TEST_F(PawnTest, ZeroWeightKeepsTheFacts) {
  eval_test::weights_t w;
  w.pawn_structure = 0;
  eval_test::eval_setup(w);
  pawn_info_t info = info_of("4k3/8/8/8/8/2P5/2P5/4K3 w - - 0 1");
  EXPECT_EQ(info.opening, 0);
  EXPECT_EQ(info.endgame, 0);
  EXPECT_EQ(info.passed_bits[WHITE], BitEQ[FILE_C]);
  EXPECT_EQ(info.single_file[WHITE], C3);
  EXPECT_EQ(info.flags[WHITE], PF_SECOND_RANK);
}

bool same_info(const pawn_info_t& a, const pawn_info_t& b) {
  return a.lock == b.lock && a.opening == b.opening && a.endgame == b.endgame &&
         a.flags[0] == b.flags[0] && a.flags[1] == b.flags[1] &&
         a.passed_bits[0] == b.passed_bits[0] && a.passed_bits[1] == b.passed_bits[1] &&
         a.single_file[0] == b.single_file[0] && a.single_file[1] == b.single_file[1];
}

bool same_info(const material_info_t& a, const material_info_t& b) {
  return a.lock == b.lock && a.recog == b.recog && a.flags == b.flags &&
         a.cflags[0] == b.cflags[0] && a.cflags[1] == b.cflags[1] && a.scale[0] == b.scale[0] &&
         a.scale[1] == b.scale[1] && a.phase == b.phase && a.opening == b.opening &&
         a.endgame == b.endgame;
}

// At a node of a small tree: the cached pawn and material records must equal a fresh
// computation (the material one forced by spoiling the entry's lock).
void check_caches(board_t* board, int* nodes) {
  pawn_info_t cached, fresh;
  pawn_get_info(&cached, board);
  pawn_comp_info(&fresh, board);
  ASSERT_TRUE(same_info(cached, fresh)) << engine_test::fen_of(board);

  material_info_t mat_cached, mat_fresh;
  material_get_info(&mat_cached, board);
  material_info_t* entry = &Material.table[(uint32_t)board->material_key & Material.mask];
  entry->lock ^= 1;
  material_get_info(&mat_fresh, board);
  ASSERT_TRUE(same_info(mat_cached, mat_fresh)) << engine_test::fen_of(board);
  (*nodes)++;
}

TEST_F(PawnTest, CachesMatchFreshComputation) {
  static board_t board;
  const char* fens[] = {
      StartFen,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
  };
  int nodes = 0;
  for (const char* fen : fens) {
    board_from_fen(&board, fen);
    engine_test::for_each_position(&board, 3, [&](board_t* b) { check_caches(b, &nodes); });
  }
  EXPECT_GT(nodes, 100000);
}

}  // namespace
