// The front end's move input on arbitrary text: every line is given to ValidateMove on the
// game so far. A move it accepts must be legal, its SAN and coordinate texts must validate to
// the same move, and it is played; at the end every move is taken back and the position must
// be the start position again. Enough lines reach the end of the game record.
#include <cstdio>
#include <cstring>
#include <string>

#include "frontend/util.h"
#include "frontend_check.h"

using namespace frontend;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  frontend_fuzz_init();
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
    if (!frontend_is_legal(move)) fuzz_fail("accepted move is not legal", word);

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
    if (const char* fault = BoardFault()) fuzz_fail(fault, word);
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
