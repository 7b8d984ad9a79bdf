// The adapter's move readers on arbitrary text: the first byte picks a position, then every
// line is read with move_from_san (and move_from_can, when the first finds nothing). Nothing may
// read past the text; a move found that is legal is played and the board must stay consistent.
#include <cstring>

#include "adapter/fen.h"
#include "adapter/list.h"
#include "adapter/move.h"
#include "adapter/move_do.h"
#include "adapter/move_gen.h"
#include "adapter/move_legal.h"
#include "adapter/san.h"
#include "adapter_check.h"
#include "fuzz_support.h"

using namespace adapter;

static const char* const Positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "1k6/1P6/8/3N1N2/8/3N1N2/8/4K3 w - - 0 1",
    "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2",
    "1R5R/8/8/2Q5/8/8/k7/4K2R w K - 0 1",
};

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  adapter_fuzz_init();
  if (size == 0) return 0;
  board_t board;
  board_from_fen(&board, Positions[data[0] % (sizeof Positions / sizeof Positions[0])]);
  std::string text = fuzz_text(data + 1, size - 1);

  size_t start = 0;
  for (int line = 0; line < 64 && start <= text.size(); line++) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(start, end - start);
    start = end + 1;
    for (int reader = 0; reader < 2; reader++) {
      int move =
          reader == 0 ? move_from_san(word.c_str(), &board) : move_from_can(word.c_str(), &board);
      if (move == MoveNone) continue;
      // Both readers only find the move the text names; their callers test legality.
      if (!move_is_legal(move, &board)) continue;
      move_do(&board, move);
      if (const char* fault = board_fault(&board))
        fuzz_fail(("bad board after " + word + ": " + fault).c_str(), text);
      break;
    }
  }
  return 0;
}
