// The book maker's PGN reader on arbitrary bytes: games and move texts are read to the end of
// the stream or the first error; nothing may overflow, the texts delivered fit their buffers,
// and the moves replayed from the start position keep the board consistent.
#include <cstdio>
#include <cstring>

#include "adapter/board.h"
#include "adapter/move.h"
#include "adapter/move_do.h"
#include "adapter/move_legal.h"
#include "adapter/pgn.h"
#include "adapter/san.h"
#include "adapter_check.h"
#include "fuzz_support.h"

using namespace adapter;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  adapter_fuzz_init();
  FILE* file = fmemopen(const_cast<unsigned char*>(data), size, "rb");
  if (file == nullptr) {
    if (size == 0) return 0;
    fuzz_fail("fmemopen failed", "");
  }
  pgn_t pgn[1];
  pgn_open_stream(pgn, file);
  char move[16];
  while (pgn_next_game(pgn)) {
    if (strnlen(pgn->result, PGN_STRING_SIZE) >= PGN_STRING_SIZE)
      fuzz_fail("result unterminated", "");
    if (strnlen(pgn->fen, PGN_STRING_SIZE) >= PGN_STRING_SIZE) fuzz_fail("FEN unterminated", "");
    // The moves are replayed as the book maker does, up to the first that is not legal.
    board_t board[1];
    board_start(board);
    bool playing = pgn->fen[0] == '\0';
    while (pgn_next_move(pgn, move, sizeof move)) {
      if (strnlen(move, sizeof move) >= sizeof move) fuzz_fail("move text overflows", "");
      if (!playing) continue;
      int m = move_from_san(move, board);
      if (m == MoveNone || !move_is_legal(m, board)) {
        playing = false;
        continue;
      }
      move_do(board, m);
      if (const char* fault = board_fault(board))
        fuzz_fail((std::string("bad board after a PGN move: ") + fault).c_str(), move);
    }
    if (pgn->error) break;
  }
  pgn_close(pgn);
  return 0;
}
