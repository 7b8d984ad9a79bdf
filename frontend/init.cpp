// The front end's tables, built once at start-up, and the start position.
#include "frontend/init.h"

#include <cstring>

#include "frontend/cmd.h"
#include "frontend/common.h"
#include "frontend/components.h"
#include "frontend/engine.h"
#include "frontend/pgn.h"
#include "frontend/prompt.h"
#include "frontend/util.h"

namespace frontend {

Board board;
int Chess960 = 0;
int cboard[64];

const int Value[8] = {0, 100, 350, 350, 550, 1100, 2000, 0};
const short slider[8] = {0, 0, 0, 1, 1, 1, 0, 0};
const short ptype[2] = {PAWN, BPAWN};
const char notation[8] = " PNBRQK";
const char lnotation[8] = " pnbrqk";

const char algbr[64][3] = {
    "a1", "b1", "c1", "d1", "e1", "f1", "g1", "h1", "a2", "b2", "c2", "d2", "e2", "f2", "g2", "h2",
    "a3", "b3", "c3", "d3", "e3", "f3", "g3", "h3", "a4", "b4", "c4", "d4", "e4", "f4", "g4", "h4",
    "a5", "b5", "c5", "d5", "e5", "f5", "g5", "h5", "a6", "b6", "c6", "d6", "e6", "f6", "g6", "h6",
    "a7", "b7", "c7", "d7", "e7", "f7", "g7", "h7", "a8", "b8", "c8", "d8", "e8", "f8", "g8", "h8"};
const char algbrfile[9] = "abcdefgh";

BitBoard BitPosArray[64];
BitBoard NotBitPosArray[64];
unsigned char lzArray[65536];
unsigned char BitCount[65536];
BitBoard RankBit[8];
BitBoard FileBit[8];
BitBoard MoveArray[8][64];
short directions[64][64];
BitBoard Ray[64][8];
BitBoard FromToRay[64][64];
rotated_tables_t Rotated;

// The 10-wide mailbox with a frame of -1 entries, and the steps of each move pattern.
static int map[120];
static const int dir[8][8] = {{0, 0, 0, 0, 0, 0, 0, 0},           {9, 11, 0, 0, 0, 0, 0, 0},
                              {-21, -19, -12, -8, 8, 12, 19, 21}, {-11, -9, 9, 11, 0, 0, 0, 0},
                              {-10, -1, 1, 10, 0, 0, 0, 0},       {-11, -10, -9, -1, 1, 9, 10, 11},
                              {-11, -10, -9, -1, 1, 9, 10, 11},   {-9, -11, 0, 0, 0, 0, 0, 0}};
static const int ndir[8] = {0, 2, 8, 4, 4, 8, 8, 2};

// Mailbox steps of the direction indexes 0..7: the bishop steps, then the rook steps.
static const int raystep[8] = {-11, -9, 9, 11, -10, -1, 1, 10};

static void InitMap() {
  for (int i = 0; i < 120; i++) map[i] = -1;
  for (int sq = 0; sq < 64; sq++) map[21 + 10 * RANK(sq) + FILE_OF(sq)] = sq;
}

static int MailboxOf(int sq) {
  return 21 + 10 * RANK(sq) + FILE_OF(sq);
}

void Initialize() {
  InitMap();
  InitLzArray();
  InitBitPosArray();
  InitMoveArray();
  InitRay();
  InitFromToRay();
  InitRankFileBit();
  InitBitCount();
  InitRotAtak();
  InitVars();
}

void InitLzArray() {
  lzArray[0] = 0;
  for (int v = 1; v < 65536; v++) {
    int high = 15;
    while (!(v & (1 << high))) high--;
    lzArray[v] = 15 - high;
  }
}

void InitBitPosArray() {
  for (int sq = 0; sq < 64; sq++) {
    BitPosArray[sq] = static_cast<BitBoard>(1) << (63 - sq);
    NotBitPosArray[sq] = ~BitPosArray[sq];
  }
}

void InitMoveArray() {
  if (map[0] == 0) InitMap();
  for (int p = 1; p <= 7; p++) {
    for (int sq = 0; sq < 64; sq++) {
      BitBoard b = 0;
      for (int d = 0; d < ndir[p]; d++) {
        int m = MailboxOf(sq) + dir[p][d];
        while (map[m] != -1) {
          b |= BitPosArray[map[m]];
          if (!slider[p]) break;
          m += dir[p][d];
        }
      }
      MoveArray[p][sq] = b;
    }
  }
}

void InitRay() {
  if (map[0] == 0) InitMap();
  for (int a = 0; a < 64; a++)
    for (int b = 0; b < 64; b++) directions[a][b] = -1;
  for (int sq = 0; sq < 64; sq++) {
    for (int d = 0; d < 8; d++) {
      Ray[sq][d] = 0;
      int m = MailboxOf(sq) + raystep[d];
      while (map[m] != -1) {
        Ray[sq][d] |= BitPosArray[map[m]];
        directions[sq][map[m]] = d;
        m += raystep[d];
      }
    }
  }
}

void InitFromToRay() {
  if (map[0] == 0) InitMap();
  memset(FromToRay, 0, sizeof FromToRay);
  for (int sq = 0; sq < 64; sq++) {
    for (int d = 0; d < 8; d++) {
      BitBoard passed = 0;
      int m = MailboxOf(sq) + raystep[d];
      while (map[m] != -1) {
        passed |= BitPosArray[map[m]];
        FromToRay[sq][map[m]] = passed;
        m += raystep[d];
      }
    }
  }
}

void InitRankFileBit() {
  BitBoard rank = 0xFF00000000000000ULL;
  BitBoard file = 0x8080808080808080ULL;
  for (int i = 0; i < 8; i++) {
    RankBit[i] = rank >> (8 * i);
    FileBit[i] = file >> i;
  }
}

void InitBitCount() {
  BitCount[0] = 0;
  for (int k = 0, n = 1; k < 16; k++, n <<= 1)
    for (int v = 0; v < n; v++) BitCount[v + n] = BitCount[v] + 1;
}

// One line (rank, file or diagonal) of a rotated occupancy board: its squares in the
// order of their rotated numbers, which run consecutively from `first`.
struct Line {
  int squares[8];
  int length;
  int first;
};

// Fills `lineof` and the rotated numbers for one kind of line, given each square's line
// key and its position along the line.
static void NumberLines(int nlines, int (*key)(int), int (*pos)(int), Line* lines, int* rotated,
                        int* lineof) {
  for (int l = 0; l < nlines; l++) lines[l].length = 0;
  for (int sq = 0; sq < 64; sq++) lineof[sq] = key(sq);
  for (int l = 0; l < nlines; l++) {
    for (int sq = 0; sq < 64; sq++)
      if (lineof[sq] == l) lines[l].length++;
  }
  int next = 0;
  for (int l = 0; l < nlines; l++) {
    lines[l].first = next;
    next += lines[l].length;
  }
  for (int sq = 0; sq < 64; sq++) {
    Line& line = lines[lineof[sq]];
    line.squares[pos(sq)] = sq;
    rotated[sq] = line.first + pos(sq);
  }
}

// The attack sets of a slider on each square along one kind of line. Bit j of an index
// stands for element (length - 1 - j) of the line.
static void FillLineAttacks(const Line* lines, const int* lineof, const int* rotated,
                            BitBoard table[64][256]) {
  for (int sq = 0; sq < 64; sq++) {
    const Line& line = lines[lineof[sq]];
    int at = rotated[sq] - line.first;
    for (int i = 0; i < 256; i++) {
      BitBoard b = 0;
      for (int k = at + 1; k < line.length; k++) {
        b |= BitPosArray[line.squares[k]];
        if (i & (1 << (line.length - 1 - k))) break;
      }
      for (int k = at - 1; k >= 0; k--) {
        b |= BitPosArray[line.squares[k]];
        if (i & (1 << (line.length - 1 - k))) break;
      }
      table[sq][i] = b;
    }
  }
}

// Diagonals of the a1-h8 direction are keyed from the one holding only h1 (file - rank
// = 7) to the one holding only a8; those of the a8-h1 direction from a1 to h8.
static int KeyRank(int sq) {
  return RANK(sq);
}
static int PosRank(int sq) {
  return FILE_OF(sq);
}
static int KeyFile(int sq) {
  return 7 - FILE_OF(sq);
}
static int PosFile(int sq) {
  return RANK(sq);
}
static int Key45(int sq) {
  return 7 - (FILE_OF(sq) - RANK(sq));
}
static int Pos45(int sq) {
  int d = FILE_OF(sq) - RANK(sq);
  return d > 0 ? RANK(sq) : FILE_OF(sq);
}
static int Key315(int sq) {
  return FILE_OF(sq) + RANK(sq);
}
static int Pos315(int sq) {
  int s = FILE_OF(sq) + RANK(sq);
  return s > 7 ? FILE_OF(sq) - (s - 7) : FILE_OF(sq);
}

// A diagonal's shift and mask for each square: its line's bits sit at the top of the rotated
// bitboard's word, as long as the line is.
static void DiagonalShifts(const Line* lines, const int* lineof, short* shift, int* mask) {
  for (int sq = 0; sq < 64; sq++) {
    const Line& line = lines[lineof[sq]];
    shift[sq] = 64 - line.first - line.length;
    mask[sq] = (1 << line.length) - 1;
  }
}

void InitRotAtak() {
  static Line lines[15];
  int lineof[64], rotated[64];

  NumberLines(8, KeyRank, PosRank, lines, rotated, lineof);
  for (int sq = 0; sq < 64; sq++) Rotated.Shift00[sq] = 56 - 8 * RANK(sq);
  FillLineAttacks(lines, lineof, rotated, Rotated.Rook00Atak);

  NumberLines(8, KeyFile, PosFile, lines, Rotated.r90, lineof);
  for (int sq = 0; sq < 64; sq++) Rotated.Shift90[sq] = 8 * FILE_OF(sq);
  FillLineAttacks(lines, lineof, Rotated.r90, Rotated.Rook90Atak);

  NumberLines(15, Key45, Pos45, lines, Rotated.r45, lineof);
  DiagonalShifts(lines, lineof, Rotated.Shift45, Rotated.Mask45);
  FillLineAttacks(lines, lineof, Rotated.r45, Rotated.Bishop45Atak);

  NumberLines(15, Key315, Pos315, lines, Rotated.r315, lineof);
  DiagonalShifts(lines, lineof, Rotated.Shift315, Rotated.Mask315);
  FillLineAttacks(lines, lineof, Rotated.r315, Rotated.Bishop315Atak);
}

void InitVars() {
  static const int back_rank[8] = {ROOK, KNIGHT, BISHOP, QUEEN, KING, BISHOP, KNIGHT, ROOK};
  memset(&board, 0, sizeof board);
  for (int file = 0; file < 8; file++) {
    board.pieces[WHITE][PAWN] |= BitPosArray[A2 + file];
    board.pieces[BLACK][PAWN] |= BitPosArray[A7 + file];
    board.pieces[WHITE][back_rank[file]] |= BitPosArray[A1 + file];
    board.pieces[BLACK][back_rank[file]] |= BitPosArray[A8 + file];
  }
  board.king_square[WHITE] = E1;
  board.king_square[BLACK] = E8;
  board.castling = WKINGCASTLE | WQUEENCASTLE | BKINGCASTLE | BQUEENCASTLE;
  ResetCastleFiles();
  Chess960 = 0;
  board.ep_square = -1;
  board.side = WHITE;

  GameCnt = -1;
  PromptNames(-1, WHITE);

  Settings.computer = 1;
  Settings.SearchTime = 5.0f;
  SET(USEHASH);
  SET(USENULL);
  // The tag and comment texts of a loaded game, and the start of the history.
  PGNClearTags();

  UpdateFriends();
  UpdateCBoard();
  UpdateRotatedBoards();

  TreePtr[0] = TreePtr[1] = Tree;
}

void NewPosition() {
  CLEAR(BOARD_WRONG);
  GameCnt = -1;
  PromptNamesMoveCount(-1);
}

}  // namespace frontend
