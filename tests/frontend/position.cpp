// Test support for the front end's position model.
#include "position.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "frontend/common.h"
#include "frontend/components.h"
#include "frontend/epd.h"
#include "frontend/genmove.h"
#include "frontend/init.h"
#include "frontend/move.h"
#include "frontend/output.h"
#include "frontend/util.h"

using namespace frontend;

// Sets up the front end's shared position for tests and walks its legal-move tree. Setup builds
// the tables on the first call and resets the variables on each one; SetFen then overwrites the
// global board from text. The tree walkers generate moves into one array, Tree, in which TreePtr
// marks where each level starts. Board, move lists and game record are global, so a walker must
// unmake each move before trying the next.
void SetUpFrontend() {
  static bool built = false;
  if (!built) {
    Initialize();
    built = true;
  }
  flags = 0;
  Display.graphicmodeoutput = 0;
  Display.coords = 0;
  ofp = stdout;
  InitVars();
}

bool SetFen(const char* fen) {
  static const char letters[] = "PNBRQKpnbrqk";
  memset(&board, 0, sizeof board);
  ResetCastleFiles();
  int rank = 7, file = 0;
  const char* c = fen;
  for (; *c && *c != ' '; c++) {
    if (*c == '/') {
      rank--;
      file = 0;
    } else if (*c >= '1' && *c <= '8') {
      file += *c - '0';
    } else {
      // The loop ends at the terminator, so strchr cannot match the closing null of letters.
      const char* p = strchr(letters, *c);
      if (!p || file > 7 || rank < 0) return false;
      // Six white letters precede six black ones: 'n' at index 7 gives side 1, piece 2.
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
  // KQkq reads as X-FEN when the caller has set Chess960.
  int len = ReadCastling(c);
  if (len < 0) return false;
  c += len;
  // Stays -1 unless a square on rank 3 or 6 follows; d6 gives 5 * 8 + 3 = 43.
  board.ep_square = -1;
  if (*c == ' ' && c[1] >= 'a' && c[1] <= 'h' && (c[2] == '3' || c[2] == '6'))
    board.ep_square = (short)((c[2] - '1') * 8 + (c[1] - 'a'));
  UpdateFriends();
  UpdateCBoard();
  UpdateRotatedBoards();
  NewPosition();
  TreePtr[0] = TreePtr[1] = Tree;
  return true;
}

uint64_t Perft(int depth, int ply) {
  // Empties this level's list before the generator appends to it.
  TreePtr[ply + 1] = TreePtr[ply];
  GenMoves(ply);
  FilterIllegalMoves(ply);
  // The last level is counted without making its moves, so depth 0 counts like depth 1.
  if (depth <= 1) return TreePtr[ply + 1] - TreePtr[ply];
  uint64_t nodes = 0;
  for (leaf* p = TreePtr[ply]; p < TreePtr[ply + 1]; p++) {
    int side = board.side;
    MakeMove(side, &p->move);
    nodes += Perft(depth - 1, ply + 1);
    UnmakeMove(1 ^ side, &p->move);
  }
  return nodes;
}

std::vector<int> LegalMoves() {
  TreePtr[2] = TreePtr[1];
  GenMoves(1);
  FilterIllegalMoves(1);
  std::vector<int> moves;
  for (leaf* p = TreePtr[1]; p < TreePtr[2]; p++) moves.push_back(p->move);
  return moves;
}

void ForEachPosition(int depth, const std::function<void()>& visit) {
  visit();
  if (depth == 0) return;
  // LegalMoves returns a copy, so visit and deeper calls may overwrite level 1 meanwhile.
  for (int move : LegalMoves()) {
    int side = board.side;
    MakeMove(side, &move);
    ForEachPosition(depth - 1, visit);
    UnmakeMove(1 ^ side, &move);
  }
}

bool PlayMoves(const std::vector<const char*>& texts) {
  for (const char* text : texts) {
    leaf* p = ValidateMove(text);
    if (!p) return false;
    SANMove(p->move, 1);
    MakeMove(board.side, &p->move);
    // The text was made before the move, but its entry is indexed by the GameCnt that MakeMove
    // leaves.
    strcpy(Game[GameCnt].san, SANmv);
  }
  return true;
}

std::string CaptureStdout(const std::function<void()>& show) {
  // Flushing before and after the switch keeps earlier text out of the temporary file and the
  // shown text in it.
  fflush(stdout);
  FILE* tmp = tmpfile();
  int saved = dup(fileno(stdout));
  dup2(fileno(tmp), fileno(stdout));
  show();
  fflush(stdout);
  dup2(saved, fileno(stdout));
  close(saved);
  std::string text;
  rewind(tmp);
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, tmp)) > 0) text.append(buf, n);
  fclose(tmp);
  return text;
}
