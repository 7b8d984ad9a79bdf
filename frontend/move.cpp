// Make and unmake on the front end's position with the game record, SAN output and the
// lenient move reader.
#include "frontend/move.h"

#include <cassert>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/atak.h"
#include "frontend/clock.h"
#include "frontend/common.h"
#include "frontend/components.h"
#include "frontend/debug.h"
#include "frontend/genmove.h"
#include "frontend/output.h"
#include "frontend/util.h"

namespace frontend {

// Keeps the bitboards, their rotated copies and the cboard array in step while moves are played
// and taken back, and turns moves into text and text into moves. MakeMove saves the en passant
// square and castling rights in a new Game record and stores the captured piece in the caller's
// move; UnmakeMove needs both, so calls must pair up in last-in, first-out order with that same
// move. SANMove plays its move briefly to look for check or mate. ValidateMove builds the legal
// list at ply 1, and the readers below it search that list through IsInMoveList.
GameRecord Game[MAXGAMEDEPTH + 4];
// Index of the last move played, not a count: -1 means no move, 0 means one.
int GameCnt = -1;
// Result of the latest SANMove, seven characters and a terminator; the next call overwrites it, so
// copy it to keep it.
char SANmv[8];

static inline void RotatedClear(int sq) {
  board.occupied_r90 &= NotBitPosArray[Rotated.r90[sq]];
  board.occupied_r45 &= NotBitPosArray[Rotated.r45[sq]];
  board.occupied_r315 &= NotBitPosArray[Rotated.r315[sq]];
}

static inline void RotatedSet(int sq) {
  board.occupied_r90 |= BitPosArray[Rotated.r90[sq]];
  board.occupied_r45 |= BitPosArray[Rotated.r45[sq]];
  board.occupied_r315 |= BitPosArray[Rotated.r315[sq]];
}

// Moves a man of `side` from `from` to the empty square `to`, in every representation.
static inline void Relocate(int side, int piece, int from, int to) {
  board.pieces[side][piece] = (board.pieces[side][piece] & NotBitPosArray[from]) | BitPosArray[to];
  RotatedClear(from);
  RotatedSet(to);
  cboard[from] = EMPTY;
  cboard[to] = piece;
}

// The caller must pass the man that really stands on `sq`, since nothing here checks it.
// board.friends is left to a later UpdateFriends, as in Relocate and Put.
static inline void Remove(int side, int piece, int sq) {
  board.pieces[side][piece] &= NotBitPosArray[sq];
  RotatedClear(sq);
  cboard[sq] = EMPTY;
}

// Expects an empty square: a man already there would lose its cboard entry but keep its bit in
// board.pieces.
static inline void Put(int side, int piece, int sq) {
  board.pieces[side][piece] |= BitPosArray[sq];
  RotatedSet(sq);
  cboard[sq] = piece;
}

// The rights that belong to a rook on `sq`: its colour's rights whose rook file it stands
// on, on that colour's first rank.
static inline int RookRights(int sq) {
  int side;
  if (sq <= H1)
    side = WHITE;
  else if (sq >= A8)
    side = BLACK;
  else
    return 0;
  int file = FILE_OF(sq), rights = 0;
  if (file == board.castle_file[side][KING_SIDE]) rights |= CastleRight(side, KING_SIDE);
  if (file == board.castle_file[side][QUEEN_SIDE]) rights |= CastleRight(side, QUEEN_SIDE);
  return rights;
}

// The squares of a castling move `m` of `side`: the king's and the rook's start and
// destination. The move's destination lies right of the king for the h-side castling, in
// both forms (e1g1, and the king taking its rook).
struct castle_squares_t {
  int king_from, king_to, rook_from, rook_to;
};

static inline castle_squares_t CastleSquares(int side, int m) {
  int f = FROMSQ(m), wing = TOSQ(m) > f ? KING_SIDE : QUEEN_SIDE;
  int home = side == WHITE ? A1 : A8;
  return {f, home + (wing == KING_SIDE ? 6 : 2), home + board.castle_file[side][wing],
          home + (wing == KING_SIDE ? 5 : 3)};
}

// Castling takes both men off before it puts them down: in Chess960 the king may land on
// the rook's square and the other way round, or stay where it stands.
static void MakeCastle(int side, int m) {
  castle_squares_t c = CastleSquares(side, m);
  Remove(side, KING, c.king_from);
  Remove(side, ROOK, c.rook_from);
  Put(side, KING, c.king_to);
  Put(side, ROOK, c.rook_to);
  board.king_square[side] = c.king_to;
}

static void UnmakeCastle(int side, int m) {
  castle_squares_t c = CastleSquares(side, m);
  Remove(side, KING, c.king_to);
  Remove(side, ROOK, c.rook_to);
  Put(side, KING, c.king_from);
  Put(side, ROOK, c.rook_from);
  board.king_square[side] = c.king_from;
}

void MakeMove(int side, int* move) {
  int m = *move;
  int f = FROMSQ(m), t = TOSQ(m);
  int piece = cboard[f], captured = cboard[t];
  int xside = 1 ^ side;
  assert(piece != EMPTY && (board.pieces[side][piece] & BitPosArray[f]));
  assert(GameCnt + 1 < MAXGAMEDEPTH + 4);

  if (m & CASTLING) {
    GameRecord& r = Game[++GameCnt];
    r.ep_square = board.ep_square;
    r.castling = board.castling;
    MakeCastle(side, m);
    board.castling &= ~(CastleRight(side, KING_SIDE) | CastleRight(side, QUEEN_SIDE));
    board.ep_square = -1;
    board.side = xside;
    UpdateFriends();
    r.move = m;
    return;
  }

  // The destination stays occupied on a capture, so only the origin leaves the rotated boards.
  board.pieces[side][piece] = (board.pieces[side][piece] & NotBitPosArray[f]) | BitPosArray[t];
  RotatedClear(f);
  RotatedSet(t);
  cboard[f] = EMPTY;
  cboard[t] = piece;

  GameRecord& r = Game[++GameCnt];
  r.ep_square = board.ep_square;
  r.castling = board.castling;
  // The record's comment is left alone: a temporary move (a legality test, SAN writing)
  // passes through the record after the last move, which in a replayed game holds the
  // next move's comment. A new move of the game drops it with ClearComment.

  if (piece == KING) board.king_square[side] = t;

  m &= ~(7 << 15);
  if (captured) {
    board.pieces[xside][captured] &= NotBitPosArray[t];
    m |= captured << 15;
  }
  *move = m;

  if (PROMOTEPIECE(m)) {
    board.pieces[side][PROMOTEPIECE(m)] |= BitPosArray[t];
    board.pieces[side][PAWN] &= NotBitPosArray[t];
    cboard[t] = PROMOTEPIECE(m);
  }

  if (m & ENPASSANT) Remove(xside, PAWN, side == WHITE ? t - 8 : t + 8);

  if (board.castling) {
    int own = side == WHITE ? WKINGCASTLE | WQUEENCASTLE : BKINGCASTLE | BQUEENCASTLE;
    int lost = 0;
    if (piece == KING) lost |= own;
    if (piece == ROOK) lost |= RookRights(f) & own;
    if (captured == ROOK) lost |= RookRights(t) & ~own;
    board.castling &= ~lost;
  }

  if (piece == PAWN && (t - f == 16 || f - t == 16))
    board.ep_square = (f + t) / 2;
  else
    board.ep_square = -1;

  board.side = xside;
  UpdateFriends();
  r.move = m;
}

// The record owns its comment as heap memory. Setting the pointer to null makes a repeated call
// harmless.
void ClearComment(int index) {
  free(Game[index].comments);
  Game[index].comments = nullptr;
}

void UnmakeMove(int side, int* move) {
  int m = *move;
  int f = FROMSQ(m), t = TOSQ(m);
  int mover = 1 ^ side;
  assert(GameCnt >= 0);
  const GameRecord& r = Game[GameCnt];

  if (m & CASTLING) {
    UnmakeCastle(mover, m);
    UpdateFriends();
    board.side = mover;
    board.ep_square = r.ep_square;
    board.castling = r.castling;
    GameCnt--;
    return;
  }

  int piece = cboard[t];
  assert(piece != EMPTY && (board.pieces[mover][piece] & BitPosArray[t]));
  Relocate(mover, piece, t, f);
  if (piece == KING) board.king_square[mover] = f;

  if (CAPTUREPIECE(m)) Put(side, CAPTUREPIECE(m), t);

  if (PROMOTEPIECE(m)) {
    board.pieces[mover][PROMOTEPIECE(m)] &= NotBitPosArray[f];
    board.pieces[mover][PAWN] |= BitPosArray[f];
    cboard[f] = PAWN;
  }

  if (m & ENPASSANT) Put(side, PAWN, mover == WHITE ? r.ep_square - 8 : r.ep_square + 8);

  UpdateFriends();
  board.side = mover;
  board.ep_square = r.ep_square;
  board.castling = r.castling;
  GameCnt--;
}

void SANMove(int move, int ply) {
  int f = FROMSQ(move), t = TOSQ(move);
  int side = board.side;
  int piece = cboard[f];
  char text[16];
  int n = 0;

  if (move & CASTLING) {
    strcpy(SANmv, t > f ? "O-O" : "O-O-O");
    return;
  }

  if (piece == PAWN) {
    if (cboard[t] || t == board.ep_square) {
      text[n++] = algbrfile[FILE_OF(f)];
      text[n++] = 'x';
    }
    text[n++] = algbr[t][0];
    text[n++] = algbr[t][1];
    if (PROMOTEPIECE(move)) {
      text[n++] = '=';
      text[n++] = notation[PROMOTEPIECE(move)];
    }
  } else {
    text[n++] = notation[piece];
    if (nbits(board.pieces[side][piece]) > 1) {
      // The standard rule: the origin's file if no rival shares it, else its rank if no
      // rival shares that, else both.
      bool rival = false, same_file = false, same_rank = false;
      for (leaf* p = TreePtr[ply]; p < TreePtr[ply + 1]; p++) {
        int of = FROMSQ(p->move);
        if (TOSQ(p->move) != t || of == f || cboard[of] != piece) continue;
        rival = true;
        if (FILE_OF(of) == FILE_OF(f)) same_file = true;
        if (RANK(of) == RANK(f)) same_rank = true;
      }
      if (rival) {
        if (!same_file) {
          text[n++] = algbr[f][0];
        } else if (!same_rank) {
          text[n++] = algbr[f][1];
        } else {
          text[n++] = algbr[f][0];
          text[n++] = algbr[f][1];
        }
      }
    }
    if (cboard[t]) text[n++] = 'x';
    text[n++] = algbr[t][0];
    text[n++] = algbr[t][1];
  }

  int copy = move;
  MakeMove(side, &copy);
  if (SqAtakd(board.king_square[1 ^ side], side)) {
    TreePtr[ply + 2] = TreePtr[ply + 1];
    int escapes = GenCheckEscapes(ply + 1);
    text[n++] = escapes == 0 ? '#' : '+';
    GenCnt -= escapes;
  }
  UnmakeMove(1 ^ side, &copy);

  // Seven characters are the most any SAN text needs ("Qa1xb2#", "exd8=Q+").
  if (n > static_cast<int>(sizeof SANmv) - 1) n = sizeof SANmv - 1;
  memcpy(SANmv, text, n);
  SANmv[n] = '\0';
}

// The order matters: SAN needs the position before the move, and the clock needs the side that is
// moving, which MakeMove flips. Afterwards GameCnt points at the new record, which receives the
// text.
void PlayGameMove(int* move) {
  SANMove(*move, 1);
  ClockMoveMade(board.side);
  MakeMove(board.side, move);
  ClearComment(GameCnt);
  strcpy(Game[GameCnt].san, SANmv);
}

void CoordinateMove(int move, char* out) {
  int from = FROMSQ(move), to = TOSQ(move), promotion = PROMOTEPIECE(move);
  out[0] = algbr[from][0];
  out[1] = algbr[from][1];
  out[2] = algbr[to][0];
  out[3] = algbr[to][1];
  out[4] = promotion ? lnotation[promotion] : '\0';
  out[5] = '\0';
}

// The buffer is shared between calls, so two results cannot be used in one printf.
const char* AlgbrMove(int move) {
  static char text[6];
  CoordinateMove(move, text);
  // The console shows the promotion piece in upper case.
  if (PROMOTEPIECE(move) && !FLAG(XBOARD)) text[4] = notation[PROMOTEPIECE(move)];
  return text;
}

leaf* IsInMoveList(int ply, int from, int to, char letter) {
  int key = MOVE(from, to);
  char want = static_cast<char>(toupper(static_cast<unsigned char>(letter)));
  for (leaf* p = TreePtr[ply]; p < TreePtr[ply + 1]; p++)
    if ((p->move & 0xfff) == key && notation[PROMOTEPIECE(p->move)] == want) return p;
  return nullptr;
}

static bool IsFileChar(char c) {
  return c >= 'a' && c <= 'h';
}
static bool IsRankChar(char c) {
  return c >= '1' && c <= '8';
}
static int SquareOf(char file, char rank) {
  return (rank - '1') * 8 + (file - 'a');
}
static int PieceOfLetter(char c) {
  const char* p = c ? strchr(notation + 1, c) : nullptr;
  return p ? static_cast<int>(p - notation) : 0;
}

static leaf* Ambiguous(const char* text, const char* s) {
  printf("Ambiguous move: %s %s\n", text, s);
  ShowBoard();
  return nullptr;
}

// A pawn move given by files only ("ed"): the one capture from file `from_file` onto a
// neighbouring file.
static leaf* PawnCaptureByFiles(const char* text, const char* s, int len) {
  int side = board.side;
  int f1 = s[0] - 'a', f2 = s[1] - 'a';
  if (f1 - f2 != 1 && f2 - f1 != 1) return nullptr;
  int fwd = side == WHITE ? 8 : -8;
  BitBoard targets = board.friends[1 ^ side];
  if (board.ep_square >= 0) targets |= BitPosArray[board.ep_square];
  BitBoard pawns = board.pieces[side][PAWN] & FileBit[f1];
  int found = 0, to = -1;
  while (pawns) {
    int sq = leadz(pawns);
    pawns &= NotBitPosArray[sq];
    // White "ed" with a pawn on e4: 28 + 8 - 1 = 35, which is d5. The return statement reverses
    // the sum to get 28 again.
    int t = sq + fwd + (f2 - f1);
    if (t < 0 || t > 63 || !(targets & BitPosArray[t])) continue;
    found++;
    to = t;
  }
  if (found == 0) return nullptr;
  if (found > 1) return Ambiguous(text, s);
  return IsInMoveList(1, to + (f1 - f2) - fwd, to, len == 3 ? s[2] : ' ');
}

static leaf* PawnMove(const char* text, const char* s, int len) {
  int side = board.side;
  int fwd = side == WHITE ? 8 : -8;
  if (IsRankChar(s[1])) {
    // Full coordinates work for any man, since IsInMoveList does not look at the piece: "g1f3"
    // moves a knight and "e1g1" castles.
    if (IsFileChar(s[2]) && IsRankChar(s[3]))
      return IsInMoveList(1, SquareOf(s[0], s[1]), SquareOf(s[2], s[3]), len == 5 ? s[4] : ' ');
    int to = SquareOf(s[0], s[1]);
    BitBoard pawns = board.pieces[side][PAWN];
    int from = to - fwd;
    if (from >= 1 && from <= 63 && (pawns & BitPosArray[from]))
      return IsInMoveList(1, from, to, len >= 3 ? s[2] : ' ');
    // White "e4" gives 28: e3 (20) is tried first, then e2 (12). A pawn on the wrong rank or a
    // blocked path needs no test here, because the list holds no such move.
    from = to - 2 * fwd;
    if (from < 1 || from > 63 || !(pawns & BitPosArray[from])) return nullptr;
    return IsInMoveList(1, from, to, ' ');
  }
  if (IsFileChar(s[1]) && IsRankChar(s[2])) {
    int to = SquareOf(s[1], s[2]);
    // "exd5" arrives as "ed5". For White, d5 is on rank index 4, so the pawn comes from index 3: 3
    // * 8 + 4 = 28, e4.
    int from_rank = RANK(to) - (side == WHITE ? 1 : -1);
    if (from_rank < 0 || from_rank > 7) return nullptr;
    return IsInMoveList(1, from_rank * 8 + (s[0] - 'a'), to, len == 4 ? s[3] : ' ');
  }
  if (IsFileChar(s[1])) return PawnCaptureByFiles(text, s, len);
  return nullptr;
}

// "NxB": every own piece of the first type against every enemy man of the second,
// tracing each pair tried.
static leaf* PieceTakesPiece(const char* text, const char* s, int len) {
  if (len > 2 && (!PieceOfLetter(s[2]) || len != 3)) return nullptr;
  int side = board.side;
  BitBoard own = board.pieces[side][PieceOfLetter(s[0])];
  leaf* match = nullptr;
  int count = 0;
  while (own) {
    int f = leadz(own);
    own &= NotBitPosArray[f];
    BitBoard enemy = board.pieces[1 ^ side][PieceOfLetter(s[1])];
    while (enemy) {
      int t = leadz(enemy);
      enemy &= NotBitPosArray[t];
      dbg_printf("Trying %s: ", AlgbrMove(MOVE(f, t)));
      leaf* p = IsInMoveList(1, f, t, ' ');
      if (p) {
        dbg_printf("Y  ");
        match = p;
        count++;
      } else {
        dbg_printf("N  ");
      }
    }
  }
  if (count > 1) return Ambiguous(text, s);
  return match;
}

// The letters between piece and destination narrow the candidates: "R1e2" by rank, "Nbd2" by file.
// `to` stays -1 when no destination can be read.
static leaf* PieceMove(const char* text, const char* s, int len) {
  if (PieceOfLetter(s[1])) return PieceTakesPiece(text, s, len);
  int side = board.side;
  BitBoard candidates = board.pieces[side][PieceOfLetter(s[0])];
  int to = -1;
  if (IsRankChar(s[1])) {
    candidates &= RankBit[s[1] - '1'];
    if (IsFileChar(s[2]) && IsRankChar(s[3])) to = SquareOf(s[2], s[3]);
  } else if (IsFileChar(s[1]) && IsFileChar(s[2])) {
    candidates &= FileBit[s[1] - 'a'];
    if (IsRankChar(s[3])) to = SquareOf(s[2], s[3]);
  } else if (IsFileChar(s[1]) && IsRankChar(s[2])) {
    // A full origin square before the destination ("Nb1d2") is what SAN writes when
    // neither the file nor the rank tells three like pieces apart.
    if (IsFileChar(s[3]) && IsRankChar(s[4])) {
      candidates &= BitPosArray[SquareOf(s[1], s[2])];
      to = SquareOf(s[3], s[4]);
    } else {
      to = SquareOf(s[1], s[2]);
    }
  }
  if (to < 0) return nullptr;
  leaf* match = nullptr;
  int count = 0;
  while (candidates) {
    int f = leadz(candidates);
    candidates &= NotBitPosArray[f];
    // The list holds legal moves, so a pinned twin does not make the text ambiguous.
    leaf* p = IsInMoveList(1, f, to, ' ');
    if (p) {
      match = p;
      count++;
    }
  }
  if (count > 1) return Ambiguous(text, s);
  return match;
}

// The legal castling move of level 1 on `wing`, whichever form it is written in.
static leaf* CastlingMove(int wing) {
  for (leaf* p = TreePtr[1]; p < TreePtr[2]; p++)
    if ((p->move & CASTLING) && (TOSQ(p->move) > FROMSQ(p->move)) == (wing == KING_SIDE)) return p;
  return nullptr;
}

// The legal castling move of level 1 that takes the king from `from` to `to`.
static leaf* CastlingTo(int from, int to) {
  int home = board.side == WHITE ? A1 : A8;
  for (leaf* p = TreePtr[1]; p < TreePtr[2]; p++) {
    if (!(p->move & CASTLING) || FROMSQ(p->move) != from) continue;
    int king_to = home + (TOSQ(p->move) > from ? 6 : 2);
    if (king_to == to) return p;
  }
  return nullptr;
}

leaf* ValidateMove(const char* input) {
  char text[128];
  snprintf(text, sizeof text, "%s", input);

  // Without both kings nothing can be validated, and the records must have room.
  if (!board.pieces[WHITE][KING] || !board.pieces[BLACK][KING] || GameCnt >= MAXGAMEDEPTH)
    return nullptr;

  TreePtr[2] = TreePtr[1];
  GenMoves(1);
  FilterIllegalMoves(1);

  char s[128];
  int len = 0;
  for (const char* c = text; *c; c++) {
    if (*c == 'x' || *c == '+' || *c == '=' || isspace(static_cast<unsigned char>(*c))) continue;
    s[len++] = *c;
  }
  s[len] = '\0';
  if (len > 0 && strchr("#+=", s[len - 1])) s[--len] = '\0';

  if (!strcmp(s, "O-O") || !strcmp(s, "o-o") || !strcmp(s, "0-0")) return CastlingMove(KING_SIDE);
  if (!strcmp(s, "O-O-O") || !strcmp(s, "o-o-o") || !strcmp(s, "0-0-0"))
    return CastlingMove(QUEEN_SIDE);

  if (IsFileChar(s[0])) {
    leaf* p = PawnMove(text, s, len);
    // In Chess960 castling is also read as the king's move to its destination ("e1g1"),
    // when no other move of the king goes there.
    if (p == nullptr && Chess960 && len == 4 && IsRankChar(s[1]) && IsFileChar(s[2]) &&
        IsRankChar(s[3]))
      p = CastlingTo(SquareOf(s[0], s[1]), SquareOf(s[2], s[3]));
    return p;
  }
  if (PieceOfLetter(s[0])) return PieceMove(text, s, len);
  return nullptr;
}

}  // namespace frontend
