// The front end's move input on arbitrary text: every line is given to ValidateMove on the
// game so far. A move it accepts must be legal, its SAN and coordinate texts must validate to
// the same move, and it is played; at the end every move is taken back and the position must
// be the start position again. Enough lines reach the end of the game record.
#include <cstdio>
#include <cstring>
#include <string>

#include "frontend/common.h"
#include "frontend/components.h"
#include "frontend/genmove.h"
#include "frontend/init.h"
#include "frontend/move.h"
#include "frontend/util.h"
#include "fuzz_support.h"

using namespace frontend;

static bool legal_here(int move) {
  TreePtr[2] = TreePtr[1];
  GenMoves(1);
  FilterIllegalMoves(1);
  for (leaf* p = TreePtr[1]; p < TreePtr[2]; p++) {
    if (p->move == move) return true;
  }
  return false;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  static bool built = false;
  if (!built) {
    Initialize();
    built = true;
  }
  flags = 0;
  ofp = stdout;
  InitVars();
  Board start = board;
  int start_cboard[64];
  memcpy(start_cboard, cboard, sizeof cboard);

  std::string text = fuzz_text(data, size);
  size_t from = 0;
  int played = 0;
  for (int line = 0; line < 700 && from <= text.size(); line++) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(from, end - from);
    from = end + 1;
    if (word.empty()) continue;

    leaf* p = ValidateMove(word.c_str());
    if (p == nullptr) continue;
    int move = p->move;
    if (!legal_here(move)) fuzz_fail("accepted move is not legal", word);

    SANMove(move, 1);
    std::string san = SANmv;
    leaf* q = ValidateMove(san.c_str());
    if (q == nullptr || q->move != move)
      fuzz_fail("own SAN does not validate to the move", word + " -> " + san);
    std::string coordinates = AlgbrMove(move);
    q = ValidateMove(coordinates.c_str());
    if (q == nullptr || q->move != move)
      fuzz_fail("coordinates do not validate to the move", word + " -> " + coordinates);

    MakeMove(board.side, &move);
    snprintf(Game[GameCnt].san, sizeof Game[GameCnt].san, "%s", san.c_str());
    played++;
  }

  for (; played > 0; played--) {
    int move = Game[GameCnt].move;
    UnmakeMove(board.side, &move);
  }
  if (memcmp(&board, &start, sizeof board) != 0 || memcmp(cboard, start_cboard, sizeof cboard) != 0)
    fuzz_fail("taking every move back does not give the start position", text);
  return 0;
}
