// The front end's PGN scanner on arbitrary bytes, as pgnload reads a file: one game is scanned
// and its moves played. Nothing may overflow; the moves recorded must take back to the
// position the history starts from, and the history text for the adapter must fit or be
// refused.
#include <cstdlib>

#include "frontend/epd.h"
#include "frontend/lexpgn.h"
#include "frontend/pgn.h"
#include "frontend/util.h"
#include "frontend_check.h"

using namespace frontend;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  frontend_fuzz_init();
  for (GameRecord& r : Game) {
    free(r.comments);
    r.comments = nullptr;
  }
  InitVars();
  NewPosition();
  std::string text = fuzz_text(data, size);
  LexPGNInput(text.data(), text.size());
  yylex();
  LexPGNError();
  LexPGNInput(nullptr, 0);
  // A refused FEN tag stops the load with the board marked wrong; moves are refused then.
  if (flags & BOARD_WRONG) {
    ValidateMove("e4");
    return 0;
  }

  static char history[1 << 16];
  AdapterHistoryText(history, sizeof history);
  if (GameCnt >= MAXGAMEDEPTH) fuzz_fail("game record overflows", "");

  // Back to the start of the history: the board must be the start position's.
  while (GameCnt >= 0) {
    int move = Game[GameCnt].move;
    UnmakeMove(board.side, &move);
  }
  char here[256];
  BoardToEPD(here, sizeof here);
  if (strncmp(start_fen, here, strlen(here)) != 0)
    fuzz_fail("moves taken back do not reach the start position",
              std::string(here) + " / " + start_fen);
  return 0;
}
