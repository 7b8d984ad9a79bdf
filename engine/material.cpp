// Material balance, game phase, special endgames and drawishness, cached by material key.
#include "engine/material.h"

#include <cstring>

#include "engine/colour.h"
#include "engine/hot.h"
#include "engine/option.h"
#include "engine/piece.h"
#include "engine/pst.h"
#include "engine/util.h"

namespace engine {

// Turns the counts of men on a board into a record of balance, game phase, endgame code, flags and
// a scale for each side. material_get_info looks the record up by material key in a table that
// belongs to the calling thread, and on a miss has it computed from kind_count and stored. Each
// thread must therefore allocate and free its own table; without one, every request is computed
// afresh. The weight, by contrast, is shared by all threads and is built into the stored scores.
constinit thread_local material_t Material{};
int MaterialWeight = 256;

constexpr int PAWN_OPENING = 80;
constexpr int PAWN_ENDGAME = 90;
constexpr int KNIGHT_VALUE = 325;
constexpr int BISHOP_VALUE = 325;
constexpr int ROOK_VALUE = 500;
constexpr int QUEEN_VALUE = 1000;
constexpr int BISHOP_PAIR = 50;

static void material_comp_info(material_info_t* info, const board_t* board);

// A weighted balance in the record's 16 bits. Promoted armies at the highest weights go
// beyond them; the value saturates, the same for both colours, rather than change sign.
static int16_t score_16(int value) {
  // The limits are symmetric, so a score and its mirror image with colours swapped stay exact
  // negatives; -32768 is not used.
  if (value > 32767) return 32767;
  if (value < -32767) return -32767;
  return (int16_t)value;
}

void material_init() {
  MaterialWeight = weight_from_percent(option_get_int("Material"));
  // Cached scores contain the old weight, so the table is dropped here, and material_alloc has to
  // run again before anything is cached.
  if (Material.table != nullptr) my_free(Material.table);  // set-up may run again
  Material.table = nullptr;
  Material.size = 0;
  Material.mask = 0;
}

void material_alloc() {
  if (Material.table != nullptr) my_free(Material.table);
  Material.size = MATERIAL_SIZE;
  // The mask selects a valid index for each key only while MATERIAL_SIZE is a power of two.
  Material.mask = MATERIAL_SIZE - 1;
  Material.table = (material_info_t*)my_malloc(MATERIAL_SIZE * sizeof(material_info_t));
  memset(Material.table, 0, MATERIAL_SIZE * sizeof(material_info_t));
}

void material_free() {
  if (Material.table != nullptr) my_free(Material.table);
  Material.table = nullptr;
  Material.size = 0;
  Material.mask = 0;
}

ENGINE_HOT void material_get_info(material_info_t* info, const board_t* board) {
  uint64_t key = board->material_key;
  uint32_t lock = (uint32_t)(key >> 32);
  material_info_t* entry = nullptr;
  if (Material.table != nullptr) {
    // The low half of the key picks the slot and the high half, kept as the lock, tells apart keys
    // that share it.
    entry = &Material.table[(uint32_t)key & Material.mask];
    if (entry->lock == lock) {
      *info = *entry;
      return;
    }
  }
  material_comp_info(info, board);
  info->lock = lock;
  // A new record replaces whatever the slot held. The lock is set first because material_comp_info
  // does not fill it in.
  if (entry != nullptr) *entry = *info;
}

// Men of one side other than the king.
struct side_t {
  int pawns, knights, bishops, rooks, queens;
  int all, minors, majors, tot;
};

static side_t side_count(const board_t* board, int colour) {
  side_t s;
  // The black index of a kind directly follows the white one, so adding the colour selects the
  // side.
  s.pawns = board->kind_count[WHITE_PAWN_12 + colour];
  s.knights = board->kind_count[WHITE_KNIGHT_12 + colour];
  s.bishops = board->kind_count[WHITE_BISHOP_12 + colour];
  s.rooks = board->kind_count[WHITE_ROOK_12 + colour];
  s.queens = board->kind_count[WHITE_QUEEN_12 + colour];
  s.all = s.pawns + s.knights + s.bishops + s.rooks + s.queens;
  s.minors = s.knights + s.bishops;
  s.majors = 2 * s.queens + s.rooks;
  // In tot a queen counts 4, a rook 2 and a minor 1: queen, rook and knight give majors 3 and tot
  // 7.
  s.tot = 2 * s.majors + s.minors;
  return s;
}

// The kind of a lone man: 'P', 'N', 'B', 'R', 'Q'.
static char lone_kind(const side_t& s) {
  // The caller must have made sure that exactly one man is there; with none, the answer would be
  // 'Q'.
  if (s.pawns != 0) return 'P';
  if (s.knights != 0) return 'N';
  if (s.bishops != 0) return 'B';
  if (s.rooks != 0) return 'R';
  return 'Q';
}

// Matches the exact men of both sides, so one extra pawn anywhere gives another code or
// RECOG_NONE. Codes depend on colour: each uneven ending has a second code with the sides
// exchanged, and a new ending needs both.
static int recog_code(const side_t& w, const side_t& b) {
  if (w.all == 0 && b.all == 0) return RECOG_KK;
  if (w.all == 1 && b.all == 0) {
    switch (lone_kind(w)) {
      case 'B':
        return RECOG_KBK;
      case 'N':
        return RECOG_KNK;
      case 'P':
        return RECOG_KPK;
    }
    return RECOG_NONE;
  }
  if (w.all == 0 && b.all == 1) {
    switch (lone_kind(b)) {
      case 'B':
        return RECOG_KKB;
      case 'N':
        return RECOG_KKN;
      case 'P':
        return RECOG_KKP;
    }
    return RECOG_NONE;
  }
  if (w.all == 1 && b.all == 1) {
    static const struct {
      char white, black;
      int code;
    } pairs[] = {
        {'Q', 'Q', RECOG_KQKQ}, {'Q', 'P', RECOG_KQKP}, {'P', 'Q', RECOG_KPKQ},
        {'R', 'R', RECOG_KRKR}, {'R', 'P', RECOG_KRKP}, {'P', 'R', RECOG_KPKR},
        {'B', 'B', RECOG_KBKB}, {'B', 'P', RECOG_KBKP}, {'P', 'B', RECOG_KPKB},
        {'N', 'N', RECOG_KNKN}, {'N', 'P', RECOG_KNKP}, {'P', 'N', RECOG_KPKN},
    };
    char wk = lone_kind(w), bk = lone_kind(b);
    for (const auto& pair : pairs) {
      if (pair.white == wk && pair.black == bk) return pair.code;
    }
    return RECOG_NONE;
  }
  if (w.all == 2 && b.all == 0) {
    if (w.bishops == 1 && w.pawns == 1) return RECOG_KBPK;
    if (w.knights == 1 && w.pawns == 1) return RECOG_KNPK;
    return RECOG_NONE;
  }
  if (w.all == 0 && b.all == 2) {
    if (b.bishops == 1 && b.pawns == 1) return RECOG_KKBP;
    if (b.knights == 1 && b.pawns == 1) return RECOG_KKNP;
    return RECOG_NONE;
  }
  if (w.all == 2 && b.all == 1) {
    if (w.rooks == 1 && w.pawns == 1 && b.rooks == 1) return RECOG_KRPKR;
    if (w.bishops == 1 && w.pawns == 1 && b.bishops == 1) return RECOG_KBPKB;
    return RECOG_NONE;
  }
  if (w.all == 1 && b.all == 2) {
    if (b.rooks == 1 && b.pawns == 1 && w.rooks == 1) return RECOG_KRKRP;
    if (b.bishops == 1 && b.pawns == 1 && w.bishops == 1) return RECOG_KBKBP;
    return RECOG_NONE;
  }
  return RECOG_NONE;
}

static int colour_flags(const side_t& c, const side_t& o) {
  int flags = 0;
  // Pieces are counted by number here, not by weight, so a queen is one; CF_KING_DANGER thus needs
  // a queen and at least one more piece, which may be a second queen.
  int o_pieces = o.minors + o.rooks + o.queens;
  if (c.knights == 0 && c.rooks == 0 && c.queens == 0 && c.pawns >= 1) {
    // A side with pawns and no bishop gets this flag too.
    flags |= CF_BISHOP_PAWNS;
    if (c.bishops <= 1 && o_pieces >= 1) flags |= CF_ONE_BISHOP;
  }
  if (c.knights == 1 && c.pawns == 1 && c.all == 2 && o_pieces >= 1) flags |= CF_KNIGHT_PAWN;
  if (o.queens >= 1 && o_pieces >= 2) flags |= CF_KING_DANGER;
  return flags;
}

// Rates from 0 to 16 how far side c can use its material against o; 16 means no reduction. The
// tests run from special to general, so their order matters.
static int colour_scale(const side_t& c, const side_t& o) {
  if (c.pawns == 0) {
    if (c.tot == 1) return 0;
    // A rook also has tot 2, so the knights are counted explicitly. Two knights keep a scale of 1
    // only against pawns without pieces.
    if (c.tot == 2 && c.knights == 2) return (o.pawns != 0 && o.tot == 0) ? 1 : 0;
    if (c.tot == 2 && c.bishops == 2 && o.tot == 1 && o.knights == 1) return 8;
    // Rook against bishop gives 2 - 1 = 1 and so scale 2, while a rook against a bare king gives 2
    // and keeps 16.
    if (c.tot - o.tot <= 1 && c.majors <= 2) return 2;
    return 16;
  }
  if (c.pawns == 1) {
    int t;
    if (o.minors >= 1) {
      t = o.tot - 1;  // the opponent may give a minor for the pawn
    } else if (o.rooks >= 1) {
      // With no minor to give, the opponent gives a rook, worth 2 in tot.
      t = o.tot - 2;
    } else {
      return 16;
    }
    if (c.tot == 1 || (c.tot == 2 && c.knights == 2)) return 4;
    // The comparison assumes the pawn is already gone. Rook, bishop and pawn against rook and
    // knight: t is 3 - 1 = 2, the lead is 3 - 2 = 1, and the scale is 8.
    if (c.tot - t <= 1 && c.majors <= 2) return 8;
    return 16;
  }
  return 16;
}

static void material_comp_info(material_info_t* info, const board_t* board) {
  side_t w = side_count(board, WHITE);
  side_t b = side_count(board, BLACK);

  int recog = recog_code(w, b);

  int flags = 0;
  if (w.pawns == 0 && b.pawns == 0 && w.majors == 0 && b.majors == 0) {
    // Without pawns and majors, this covers bare kings, a lone minor, and one bishop each.
    if (w.minors + b.minors < 2 || recog == RECOG_KBKB) flags |= MF_RECOG;
  } else if (recog == RECOG_KPK || recog == RECOG_KKP || recog == RECOG_KBPK ||
             recog == RECOG_KKBP) {
    flags |= MF_RECOG;
  }
  int pawn_diff = w.pawns - b.pawns;
  if (w.bishops == 1 && b.bishops == 1 && w.knights == 0 && b.knights == 0 && w.majors == 0 &&
      b.majors == 0 && pawn_diff >= -2 && pawn_diff <= 2) {
    flags |= MF_BISHOP_ENDING;
  }

  // The phase runs from 0 with the full set of pieces (8 + 8 + 8 taken from 24) to 256 with none.
  // Pawns do not count.
  int phase = 24 - (w.minors + b.minors) - 2 * (w.rooks + b.rooks) - 4 * (w.queens + b.queens);
  // Promoted pieces can push the sum below zero.
  if (phase < 0) phase = 0;
  // Adding half the divisor rounds to nearest: with just the queens gone, 8 becomes (2048 + 12) /
  // 24 = 85.
  phase = (phase * 256 + 12) / 24;

  int pieces = KNIGHT_VALUE * (w.knights - b.knights) + BISHOP_VALUE * (w.bishops - b.bishops) +
               ROOK_VALUE * (w.rooks - b.rooks) + QUEEN_VALUE * (w.queens - b.queens);
  // Balances are from White's side, so Black's advantage is negative.
  int opening = PAWN_OPENING * (w.pawns - b.pawns) + pieces;
  int endgame = PAWN_ENDGAME * (w.pawns - b.pawns) + pieces;
  if (w.bishops >= 2) {
    opening += BISHOP_PAIR;
    endgame += BISHOP_PAIR;
  }
  if (b.bishops >= 2) {
    opening -= BISHOP_PAIR;
    endgame -= BISHOP_PAIR;
  }

  info->recog = (uint8_t)recog;
  info->flags = (uint8_t)flags;
  info->cflags[WHITE] = (uint8_t)colour_flags(w, b);
  info->cflags[BLACK] = (uint8_t)colour_flags(b, w);
  info->scale[WHITE] = (uint8_t)colour_scale(w, b);
  info->scale[BLACK] = (uint8_t)colour_scale(b, w);
  // colour_scale would give both sides 2 in these endings, so this must come after it.
  if (recog == RECOG_KQKQ || recog == RECOG_KRKR) info->scale[WHITE] = info->scale[BLACK] = 0;
  info->phase = (int16_t)phase;
  info->opening = score_16(opening * MaterialWeight / 256);  // truncates toward zero
  info->endgame = score_16(endgame * MaterialWeight / 256);
}

}  // namespace engine
