// Material balance, game phase, special endgames and drawishness, cached by material key.
#pragma once

#include <cstdint>

#include "engine/board.h"

namespace engine {

// Names the results of the material analysis: a code for endings with few men, flag bits for the
// whole board and for one colour, and the cached record that carries them. Both two-element arrays
// in the record are indexed by colour. Each thread has a table of its own, so lookups need no
// locking, while the weight is shared.
enum {
  RECOG_NONE,
  RECOG_KK,
  RECOG_KBK,
  RECOG_KKB,
  RECOG_KNK,
  RECOG_KKN,
  RECOG_KPK,
  RECOG_KKP,
  RECOG_KQKQ,
  RECOG_KQKP,
  RECOG_KPKQ,
  RECOG_KRKR,
  RECOG_KRKP,
  RECOG_KPKR,
  RECOG_KBKB,
  RECOG_KBKP,
  RECOG_KPKB,
  RECOG_KBPK,
  RECOG_KKBP,
  RECOG_KNKN,
  RECOG_KNKP,
  RECOG_KPKN,
  RECOG_KNPK,
  RECOG_KKNP,
  RECOG_KRPKR,
  RECOG_KRKRP,
  RECOG_KBPKB,
  RECOG_KBKBP,
};

constexpr int MF_RECOG = 1 << 0;
constexpr int MF_BISHOP_ENDING = 1 << 1;

constexpr int CF_BISHOP_PAWNS = 1 << 0;
constexpr int CF_ONE_BISHOP = 1 << 1;
constexpr int CF_KNIGHT_PAWN = 1 << 2;
constexpr int CF_KING_DANGER = 1 << 3;

// A power of two, because the mask is this size less one.
constexpr int MATERIAL_SIZE = 256;

struct material_info_t {
  uint32_t lock;
  uint8_t recog;
  uint8_t flags;
  uint8_t cflags[2];
  uint8_t scale[2];
  int16_t phase;
  int16_t opening;
  int16_t endgame;
};

struct material_t {
  material_info_t* table;
  uint32_t size;
  uint32_t mask;
};

extern constinit thread_local material_t Material;  // one cache per search thread
extern int MaterialWeight;

void material_init();
void material_alloc();
void material_free();  // the calling thread's cache
void material_get_info(material_info_t* info, const board_t* board);

}  // namespace engine
