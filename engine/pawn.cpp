// Pawn structure scoring with its cache, and the rank bit-set tables. All tests are look-ups
// on the 8-bit rank sets of the board's pawn_files; nothing loops over squares.
#include "engine/pawn.h"

#include <cstring>

#include "engine/colour.h"
#include "engine/hot.h"
#include "engine/option.h"
#include "engine/square.h"
#include "engine/util.h"

namespace engine {

// Computes a white-minus-black pawn score for opening and endgame, plus passed files and a
// single-file pawn square, and remembers results per thread. pawn_init_bit must fill the rank
// tables before any position is scored; pawn_init then sets the weight and rank bonuses and drops
// the calling thread's table, so pawn_alloc has to follow it. Callers use pawn_get_info, which
// falls back on pawn_comp_info when the table has no matching entry. The weight and the look-up
// tables are shared by the threads, the cache is not.
constinit thread_local pawn_t Pawn{};
int PawnStructureWeight;

int BitEQ[16];
int BitLT[16];
int BitLE[16];
int BitGT[16];
int BitGE[16];
int BitRank1[16];
int BitRank2[16];
int BitRank3[16];
int BitFirst[256];
int BitLast[256];
int BitCount[256];
int BitRev[256];

int Bonus[16];

constexpr int DOUBLED_OPENING = 10, DOUBLED_ENDGAME = 20;
constexpr int ISOLATED_OPENING = 10, ISOLATED_ENDGAME = 20;
constexpr int ISOLATED_OPEN_OPENING = 20;
constexpr int BACKWARD_OPENING = 8, BACKWARD_ENDGAME = 10;
constexpr int BACKWARD_OPEN_OPENING = 16;
constexpr int CANDIDATE_OPENING_MIN = 5, CANDIDATE_OPENING_MAX = 55;
constexpr int CANDIDATE_ENDGAME_MIN = 10, CANDIDATE_ENDGAME_MAX = 110;

// The bit of rank index r, 0 off the board's eight ranks.
static int rank_bit(int rank) {
  return (rank >= RANK_1 && rank <= RANK_8) ? 1 << (rank - 4) : 0;
}

// Ranks are indexed from 4, so BitLT[6], below the third rank, is bits 0 and 1, or 3. Indexes off
// the board keep empty sets, and sets reaching past the eighth rank are cut off: BitRank2[10] is
// just 128.
void pawn_init_bit() {
  for (int rank = 0; rank < 16; rank++) {
    BitEQ[rank] = BitLT[rank] = BitLE[rank] = BitGT[rank] = BitGE[rank] = 0;
    BitRank1[rank] = BitRank2[rank] = BitRank3[rank] = 0;
  }
  for (int rank = RANK_1; rank <= RANK_8; rank++) {
    BitEQ[rank] = rank_bit(rank);
    for (int r = RANK_1; r <= RANK_8; r++) {
      if (r < rank) BitLT[rank] |= rank_bit(r);
      if (r <= rank) BitLE[rank] |= rank_bit(r);
      if (r > rank) BitGT[rank] |= rank_bit(r);
      if (r >= rank) BitGE[rank] |= rank_bit(r);
    }
    BitRank1[rank] = rank_bit(rank + 1);
    BitRank2[rank] = rank_bit(rank + 1) | rank_bit(rank + 2);
    BitRank3[rank] = rank_bit(rank + 1) | rank_bit(rank + 2) | rank_bit(rank + 3);
  }

  for (int b = 0; b < 256; b++) {
    // These starting values are what an empty set keeps: first is RANK_8, last is RANK_1. For b =
    // 18 (bits 1 and 4) the results are first 5, last 8, count 2 and rev 72.
    int first = RANK_8, last = RANK_1, count = 0, rev = 0;
    // Running downwards leaves the lowest set bit as the final assignment.
    for (int i = 7; i >= 0; i--) {
      if ((b & (1 << i)) != 0) first = RANK_1 + i;
    }
    for (int i = 0; i < 8; i++) {
      if ((b & (1 << i)) != 0) {
        last = RANK_1 + i;
        count++;
        rev |= 1 << (7 - i);
      }
    }
    BitFirst[b] = first;
    BitLast[b] = last;
    BitCount[b] = count;
    BitRev[b] = rev;
  }
}

void pawn_init() {
  // Turns a percentage into 256ths, rounded: 100 gives 256 and 50 gives 128.
  PawnStructureWeight = (option_get_int("Pawn Structure") * 256 + 50) / 100;

  // A second initialisation (new option values) starts from an empty table.
  if (Pawn.table != nullptr) my_free(Pawn.table);
  Pawn.table = nullptr;
  Pawn.size = 0;
  Pawn.mask = 0;

  for (int rank = 0; rank < 16; rank++) Bonus[rank] = 0;
  // Shares of 256 used by quad_t; the seventh rank gets the full step, and ranks left at 0 get
  // none.
  Bonus[RANK_4] = 26;
  Bonus[RANK_5] = 77;
  Bonus[RANK_6] = 154;
  Bonus[RANK_7] = 256;
}

// Expects that the thread holds no table, as after pawn_init or pawn_free, because the pointer is
// overwritten.
void pawn_alloc() {
  Pawn.size = PAWN_SIZE;
  // Works as an index mask because PAWN_SIZE is a power of two.
  Pawn.mask = PAWN_SIZE - 1;
  Pawn.table = (pawn_info_t*)my_malloc(Pawn.size * sizeof(pawn_info_t));
  memset(Pawn.table, 0, Pawn.size * sizeof(pawn_info_t));
}

void pawn_free() {
  if (Pawn.table != nullptr) my_free(Pawn.table);
  Pawn.table = nullptr;
  Pawn.size = 0;
  Pawn.mask = 0;
}

ENGINE_HOT void pawn_get_info(pawn_info_t* info, const board_t* board) {
  if (Pawn.table == nullptr) {  // before the deferred initialisation: no cache yet
    pawn_comp_info(info, board);
    return;
  }
  uint64_t key = board->pawn_key;
  // The low 14 key bits choose the slot and the high 32 bits serve as the lock, so two structures
  // sharing a slot are told apart. The newer one replaces the older.
  pawn_info_t* entry = &Pawn.table[(uint32_t)key & Pawn.mask];
  uint32_t lock = (uint32_t)(key >> 32);
  if (entry->lock != lock) {
    pawn_comp_info(entry, board);
    entry->lock = lock;
  }
  *info = *entry;
}

void pawn_comp_info(pawn_info_t* info, const board_t* board) {
  int opening[2] = {0, 0};
  int endgame[2] = {0, 0};
  int file_bits[2] = {0, 0};

  info->lock = (uint32_t)(board->pawn_key >> 32);

  for (int me = 0; me < 2; me++) {
    int opp = colour_opp(me);
    const int* own = board->pawn_files[me];
    const int* foe_files = board->pawn_files[opp];
    info->flags[me] = 0;
    info->passed_bits[me] = 0;

    for (const int* ptr = board->pawn_list[me]; *ptr != SQUARE_NONE; ptr++) {
      int sq = *ptr;
      int f = square_file(sq);
      int r = square_rank_rel(sq, me);

      file_bits[me] |= BitEQ[f];
      if (r == RANK_2) info->flags[me] |= PF_SECOND_RANK;

      int adj = own[f - 1] | own[f + 1];
      // Each side's sets count ranks from its own first rank, so the enemy's are reversed into
      // this side's view: a pawn on its second rank (bit 1) becomes bit 6, our seventh.
      int foe_here = BitRev[foe_files[f]];
      int foe_left = BitRev[foe_files[f - 1]];
      int foe_right = BitRev[foe_files[f + 1]];
      int here = own[f] | foe_here;
      int foeadj = foe_left | foe_right;

      // Looks behind only, so of two pawns on a file just the front one is penalised.
      bool doubled = (own[f] & BitLT[r]) != 0;
      bool isolated = adj == 0;
      bool backward = false;

      if (!isolated) {
        if ((adj & BitLE[r]) != 0) {
          backward = false;  // a neighbour level with it or behind can protect it
        } else if ((adj & BitRank1[r]) != 0) {
          // One step would bring the pawn level with its neighbour. It is backward if an enemy
          // pawn attacks it now (one rank ahead), would attack it after the step (two ahead), or
          // if a pawn blocks the square in front.
          backward = (foeadj & BitRank2[r]) != 0 || (here & BitRank1[r]) != 0;
        } else if (r == RANK_2 && (adj & BitEQ[RANK_4]) != 0) {
          // The same test for a double step to a neighbour on the fourth rank, so one rank more is
          // examined for attackers and for blockers.
          backward = (foeadj & BitRank3[RANK_2]) != 0 || (here & BitRank2[RANK_2]) != 0;
        } else {
          backward = true;
        }
      }

      // Pawns of both colours count, so only the front pawn of a file can be open.
      bool open = (here & BitGT[r]) == 0;
      bool candidate = false;

      if (open) {
        if ((foeadj & BitGT[r]) == 0) {
          info->passed_bits[me] |= BitEQ[f];  // scored by the evaluation, not here
        } else {
          // A candidate needs at least as many neighbours level or behind as enemy pawns ahead on
          // the adjacent files, and at least as many current defenders as current attackers. Ties
          // qualify: one supporter against one sentry gives 0.
          int support = BitCount[own[f + 1] & BitLE[r]] + BitCount[own[f - 1] & BitLE[r]];
          int sentries = BitCount[foe_left & BitGT[r]] + BitCount[foe_right & BitGT[r]];
          int helpers = BitCount[own[f + 1] & BitEQ[r - 1]] + BitCount[own[f - 1] & BitEQ[r - 1]];
          int attackers = BitCount[foe_left & BitEQ[r + 1]] + BitCount[foe_right & BitEQ[r + 1]];
          candidate = support - sentries >= 0 && helpers - attackers >= 0;
        }
      }

      if (doubled) {
        opening[me] -= DOUBLED_OPENING;
        endgame[me] -= DOUBLED_ENDGAME;
      }
      if (isolated) {
        opening[me] -= open ? ISOLATED_OPEN_OPENING : ISOLATED_OPENING;
        endgame[me] -= ISOLATED_ENDGAME;
      } else if (backward) {
        opening[me] -= open ? BACKWARD_OPEN_OPENING : BACKWARD_OPENING;
        endgame[me] -= BACKWARD_ENDGAME;
      }
      if (candidate) {
        // On the fifth rank this adds 20 in the opening and 40 in the endgame.
        opening[me] += quad_t(CANDIDATE_OPENING_MIN, CANDIDATE_OPENING_MAX, r);
        endgame[me] += quad_t(CANDIDATE_ENDGAME_MIN, CANDIDATE_ENDGAME_MAX, r);
      }
    }
  }

  // The division truncates towards zero: at weight 128 a difference of -15 becomes -7.
  info->opening = (int16_t)((opening[WHITE] - opening[BLACK]) * PawnStructureWeight / 256);
  info->endgame = (int16_t)((endgame[WHITE] - endgame[BLACK]) * PawnStructureWeight / 256);

  for (int c = 0; c < 2; c++) {
    info->single_file[c] = 0;
    // Goes on only when the side's pawns share one file; otherwise, or with no pawns, the square
    // stays 0.
    if (BitCount[file_bits[c]] != 1) continue;
    int f = BitFirst[file_bits[c]];  // the file set uses the same bit layout as a rank set
    int own = board->pawn_files[c][f];
    const int* foe_files = board->pawn_files[colour_opp(c)];
    int foeadj = BitRev[foe_files[f - 1]] | BitRev[foe_files[f + 1]];
    // Measured from the rearmost pawn, so no enemy pawn on an adjacent file may stand ahead of any
    // pawn in the group. The square stored is that of the foremost one.
    if ((BitGT[BitFirst[own]] & foeadj) == 0) {
      int rank = BitLast[own] ^ RankMask[c];
      info->single_file[c] = (uint8_t)square_make(f, rank);
    }
  }
}

int quad_t(int a, int b, int rank) {
  // Adding 128 rounds to nearest when b is above a: a = 5, b = 55 on the sixth rank gives 5 + 7828
  // / 256 = 35.
  return a + ((b - a) * Bonus[rank] + 128) / 256;
}

}  // namespace engine
