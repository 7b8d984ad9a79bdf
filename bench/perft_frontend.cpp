// Perft of the front end's move generator: its pseudo-legal generator, the legality filter
// and make/unmake, as the front end uses them.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "bench/bench.h"
#include "frontend/common.h"
#include "frontend/genmove.h"
#include "frontend/init.h"
#include "frontend/move.h"
#include "frontend/util.h"

using namespace frontend;

// Sets the front end's position from the board, side, castling and en-passant fields.
static bool set_fen(const char* fen) {
  static const char letters[] = "PNBRQKpnbrqk";
  memset(&board, 0, sizeof board);
  int rank = 7, file = 0;
  const char* c = fen;
  for (; *c && *c != ' '; c++) {
    if (*c == '/') {
      rank--;
      file = 0;
    } else if (*c >= '1' && *c <= '8') {
      file += *c - '0';
    } else {
      const char* p = strchr(letters, *c);
      if (!p || file > 7 || rank < 0) return false;
      int side = (int)(p - letters) / 6, piece = (int)(p - letters) % 6 + 1;
      int sq = rank * 8 + file++;
      board.pieces[side][piece] |= BitPosArray[sq];
      if (piece == KING) board.king_square[side] = sq;
    }
  }
  if (*c++ != ' ' || (*c != 'w' && *c != 'b')) return false;
  board.side = *c == 'b' ? BLACK : WHITE;
  c++;
  if (*c == ' ') c++;
  for (; *c && *c != ' '; c++) {
    if (*c == 'K') board.castling |= WKINGCASTLE;
    if (*c == 'Q') board.castling |= WQUEENCASTLE;
    if (*c == 'k') board.castling |= BKINGCASTLE;
    if (*c == 'q') board.castling |= BQUEENCASTLE;
  }
  board.ep_square = -1;
  if (*c == ' ' && c[1] >= 'a' && c[1] <= 'h' && (c[2] == '3' || c[2] == '6'))
    board.ep_square = (short)((c[2] - '1') * 8 + (c[1] - 'a'));
  UpdateFriends();
  UpdateCBoard();
  UpdateRotatedBoards();
  NewPosition();
  TreePtr[0] = TreePtr[1] = Tree;
  return ValidateBoard() != 0;
}

static uint64_t perft(int depth, int ply) {
  TreePtr[ply + 1] = TreePtr[ply];
  GenMoves(ply);
  FilterIllegalMoves(ply);
  if (depth <= 1) return (uint64_t)(TreePtr[ply + 1] - TreePtr[ply]);
  uint64_t nodes = 0;
  for (leaf* p = TreePtr[ply]; p < TreePtr[ply + 1]; p++) {
    int side = board.side;
    MakeMove(side, &p->move);
    nodes += perft(depth - 1, ply + 1);
    UnmakeMove(1 ^ side, &p->move);
  }
  return nodes;
}

int bench_perft_frontend(const char* fen, int depth) {
  Initialize();
  if (!set_fen(fen)) {
    fprintf(stderr, "perft frontend: bad position: %s\n", fen);
    return 1;
  }
  // The move lists of all levels share one array; a depth beyond that is refused.
  if (depth < 1 || depth > 20) {
    fprintf(stderr, "perft frontend: depth must be 1 to 20\n");
    return 1;
  }
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  uint64_t nodes = perft(depth, 1);
  clock_gettime(CLOCK_MONOTONIC, &end);
  double seconds = (double)(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9;
  printf("nodes %llu\n", (unsigned long long)nodes);
  printf("time %.3f s\n", seconds);
  printf("nps %.0f\n", seconds > 0 ? nodes / seconds : 0.0);
  return 0;
}
