// The front end's EPD/FEN reader on arbitrary text. A position it accepts that passes the board
// check the position commands make must write back to the same position, and all its legal
// moves must make and unmake cleanly.
#include "frontend/epd.h"
#include "frontend/util.h"
#include "frontend_check.h"

using namespace frontend;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  frontend_fuzz_init();
  std::string text = fuzz_text(data, size);
  std::string work = text;
  if (ParseEPD(work.data()) != 0) return 0;
  if (BoardWrong()) return 0;

  char fen[256];
  BoardToEPD(fen, sizeof fen);
  if (strnlen(fen, sizeof fen) >= sizeof fen) fuzz_fail("BoardToEPD overflows", text);
  Board first = board;
  std::string again = std::string(fen) + " 0 1";
  if (ParseEPD(again.data()) != 0) fuzz_fail("own EPD refused", fen);
  if (memcmp(&board, &first, sizeof board) != 0) fuzz_fail("EPD round trip changes the board", fen);
  frontend_check_moves(fen);
  return 0;
}
