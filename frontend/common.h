// The front end's position model: square and piece codes, the move encoding, the
// position record `board` with its square table `cboard`, the move lists and the game
// record, and the precomputed tables they are read through.
#pragma once

#include <cstdint>

namespace frontend {

typedef uint64_t BitBoard;

// Colours and piece types; BPAWN is only a move-pattern index (black pawn captures).
constexpr int WHITE = 0;
constexpr int BLACK = 1;
constexpr int EMPTY = 0;
constexpr int PAWN = 1;
constexpr int KNIGHT = 2;
constexpr int BISHOP = 3;
constexpr int ROOK = 4;
constexpr int QUEEN = 5;
constexpr int KING = 6;
constexpr int BPAWN = 7;

// Squares: a1 = 0 ... h8 = 63, rank-major.
// clang-format off
enum {
  A1, B1, C1, D1, E1, F1, G1, H1,
  A2, B2, C2, D2, E2, F2, G2, H2,
  A3, B3, C3, D3, E3, F3, G3, H3,
  A4, B4, C4, D4, E4, F4, G4, H4,
  A5, B5, C5, D5, E5, F5, G5, H5,
  A6, B6, C6, D6, E6, F6, G6, H6,
  A7, B7, C7, D7, E7, F7, G7, H7,
  A8, B8, C8, D8, E8, F8, G8, H8
};
// clang-format on

inline int RANK(int sq) {
  return sq >> 3;
}
inline int FILE_OF(int sq) {
  return sq & 7;
}

// Castling rights in `board.castling`.
constexpr int WKINGCASTLE = 1;
constexpr int WQUEENCASTLE = 2;
constexpr int BKINGCASTLE = 4;
constexpr int BQUEENCASTLE = 8;

// The two wings of castling: towards the h file (O-O) and towards the a file (O-O-O).
constexpr int KING_SIDE = 0;
constexpr int QUEEN_SIDE = 1;

// The right of `side` to castle on `wing`.
inline int CastleRight(int side, int wing) {
  return (side == WHITE ? WKINGCASTLE : BKINGCASTLE) << wing;
}

// Move encoding: bits 0-5 destination, 6-11 origin, 12-14 promotion type, 15-17 captured
// type (filled in by MakeMove), bit 21 castling, bit 22 en passant.
constexpr int CASTLING = 0x200000;
constexpr int ENPASSANT = 0x400000;
inline int TOSQ(int m) {
  return m & 0x3f;
}
inline int FROMSQ(int m) {
  return (m >> 6) & 0x3f;
}
inline int PROMOTEPIECE(int m) {
  return (m >> 12) & 7;
}
inline int CAPTUREPIECE(int m) {
  return (m >> 15) & 7;
}
inline int MOVE(int from, int to) {
  return (from << 6) | to;
}

// Capacities: game records, move entries, move-list levels.
constexpr int MAXGAMEDEPTH = 600;
constexpr int MAXTREEDEPTH = 2000;
constexpr int MAXPLYDEPTH = 68;

struct Board {
  BitBoard pieces[2][7];
  BitBoard friends[2];
  BitBoard occupied;
  BitBoard occupied_r90;
  BitBoard occupied_r45;
  BitBoard occupied_r315;
  short ep_square;
  short castling;
  short side;
  short king_square[2];
  // The file of the rook each right castles with, per colour and wing: h and a in normal
  // chess, any files around the king in Chess960.
  short castle_file[2][2];
};

// One entry of a move list.
struct leaf {
  int move;
  int score;
};

struct GameRecord {
  int move;
  short ep_square;
  short castling;
  char san[8];
  char* comments;
};

extern Board board;
extern int cboard[64];

// Whether the game is Chess960: castling moves are then written king takes own rook
// ("e1h1", "b1a1") and positions carry the rook files in their castling field. In normal
// chess castling is the king's two-square move ("e1g1").
extern int Chess960;

// Sets the rook files of the castling rights to those of normal chess.
inline void ResetCastleFiles() {
  for (int side = WHITE; side <= BLACK; side++) {
    board.castle_file[side][KING_SIDE] = 7;
    board.castle_file[side][QUEEN_SIDE] = 0;
  }
}

// The list of level p is Tree entries TreePtr[p] .. TreePtr[p + 1] (exclusive).
extern leaf Tree[MAXTREEDEPTH];
extern leaf* TreePtr[MAXPLYDEPTH];
extern int64_t GenCnt;

// Game[0 .. GameCnt] are the moves made; a few spare records past the last usable one
// absorb the temporary moves of legality tests and SAN writing.
extern GameRecord Game[MAXGAMEDEPTH + 4];
extern int GameCnt;

extern char SANmv[8];

// Constant tables indexed by piece type.
extern const int Value[8];
extern const short slider[8];
extern const short ptype[2];
extern const char notation[8];
extern const char lnotation[8];

extern const char algbr[64][3];
extern const char algbrfile[9];

// The rotated bitboards: the square numbering of each rotation (r90, r45, r315), the shift
// and mask that bring a square's line of the rotated occupancy into the low bits, and the
// attacks of a slider along that line for each of its 256 occupancies.
struct rotated_tables_t {
  int r90[64];
  int r45[64];
  int r315[64];
  short Shift00[64];
  short Shift90[64];
  short Shift45[64];
  short Shift315[64];
  int Mask45[64];
  int Mask315[64];
  BitBoard Rook00Atak[64][256];
  BitBoard Rook90Atak[64][256];
  BitBoard Bishop45Atak[64][256];
  BitBoard Bishop315Atak[64][256];
};

// Precomputed tables, built once by Initialize.
extern BitBoard BitPosArray[64];
extern BitBoard NotBitPosArray[64];
extern unsigned char lzArray[65536];
extern unsigned char BitCount[65536];
extern BitBoard RankBit[8];
extern BitBoard FileBit[8];
extern BitBoard MoveArray[8][64];
extern short directions[64][64];
extern BitBoard Ray[64][8];
extern BitBoard FromToRay[64][64];
extern rotated_tables_t Rotated;

// Square s is bit 63 - s, so the leading zero count of a bitboard is its lowest square.
inline int leadz(BitBoard b) {
  if (b >> 48) return lzArray[b >> 48];
  if (b >> 32) return lzArray[b >> 32] + 16;
  if (b >> 16) return lzArray[b >> 16] + 32;
  return lzArray[b] + 48;
}

inline int nbits(BitBoard b) {
  return BitCount[b >> 48] + BitCount[(b >> 32) & 0xffff] + BitCount[(b >> 16) & 0xffff] +
         BitCount[b & 0xffff];
}

// Highest square of a bitboard (its least significant set bit).
inline int trailz_square(BitBoard b) {
  return leadz(b & (0 - b));
}

// The square of `b` nearest to the start of a ray in direction index `d`: the steps of
// indexes 2, 3, 6 and 7 raise the square number, the others lower it.
inline int NearestOnRay(BitBoard b, int d) {
  return (0xCC >> d) & 1 ? leadz(b) : trailz_square(b);
}

inline BitBoard BishopAttack(int sq) {
  return Rotated
             .Bishop45Atak[sq][(board.occupied_r45 >> Rotated.Shift45[sq]) & Rotated.Mask45[sq]] |
         Rotated.Bishop315Atak[sq]
                              [(board.occupied_r315 >> Rotated.Shift315[sq]) & Rotated.Mask315[sq]];
}

inline BitBoard RookAttack(int sq) {
  return Rotated.Rook00Atak[sq][(board.occupied >> Rotated.Shift00[sq]) & 0xff] |
         Rotated.Rook90Atak[sq][(board.occupied_r90 >> Rotated.Shift90[sq]) & 0xff];
}

inline BitBoard QueenAttack(int sq) {
  return BishopAttack(sq) | RookAttack(sq);
}

}  // namespace frontend
