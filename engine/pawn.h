// Pawn structure: doubled, isolated, backward and candidate pawns, passed files, and the
// rank bit-set tables, cached by pawn key.
#pragma once

#include <cstdint>

#include "engine/board.h"

namespace engine {

constexpr int PF_SECOND_RANK = 1 << 0;  // a pawn still on its own second rank

constexpr int PAWN_SIZE = 16384;

struct pawn_info_t {
  uint32_t lock;
  int16_t opening;
  int16_t endgame;
  uint8_t flags[2];
  uint8_t passed_bits[2];
  uint8_t single_file[2];
};

struct pawn_t {
  pawn_info_t* table;
  uint32_t size;
  uint32_t mask;
};

extern constinit thread_local pawn_t Pawn;  // one cache per search thread
extern int PawnStructureWeight;

// Rank sets: bit (r - 4) stands for rank index r.
extern int BitEQ[16];
extern int BitLT[16];
extern int BitLE[16];
extern int BitGT[16];
extern int BitGE[16];
extern int BitRank1[16];
extern int BitRank2[16];
extern int BitRank3[16];
extern int BitFirst[256];
extern int BitLast[256];
extern int BitCount[256];
extern int BitRev[256];

extern int Bonus[16];

void pawn_init_bit();
void pawn_init();
void pawn_alloc();
void pawn_free();  // the calling thread's cache
void pawn_get_info(pawn_info_t* info, const board_t* board);
void pawn_comp_info(pawn_info_t* info, const board_t* board);

// a below the fourth rank, b on the seventh, interpolated by Bonus in between.
int quad_t(int a, int b, int rank);

}  // namespace engine
