// The engine's UCI input on arbitrary bytes: the bytes go through a pipe into the engine's line
// reader, and every line that starts with "position", "setoption" or "go" goes to its parser
// (searches are not started). No line may reach the engine's fatal path; after every position
// line (accepted or refused) the board must be legal and consistent and every legal move must
// make and unmake back to it.
#include <unistd.h>

#include <cstring>
#include <string>

#include "engine/attack.h"
#include "engine/board.h"
#include "engine/hash.h"
#include "engine/list.h"
#include "engine/move_do.h"
#include "engine/move_gen.h"
#include "engine/option.h"
#include "engine/piece.h"
#include "engine/protocol.h"
#include "engine/pst.h"
#include "engine/search.h"
#include "engine/square.h"
#include "engine/vector.h"
#include "fuzz_support.h"
#include "tests/engine/tables.h"

using namespace engine;

static char* Line;
static board_t Copy;

static void run_line(void*) {
  if (strncmp(Line, "position", 8) == 0) {
    parse_position(Line);
  } else if (strncmp(Line, "setoption", 9) == 0) {
    parse_setoption(Line);
  } else if (strncmp(Line, "go", 2) == 0) {
    go_param_t param;
    parse_go(Line, &param);
  }
}

static void check_board(const char* line) {
  board_t* board = SearchInput->board;
  if (!board_is_legal(board)) fuzz_fail("position leaves the side not to move in check", line);
  if (!board_is_consistent(board)) fuzz_fail("position set up inconsistently", line);
  list_t list[1];
  gen_legal_moves(list, board);
  Copy = *board;
  for (int i = 0; i < list->move_count; i++) {
    undo_t undo[1];
    move_do(board, list->moves[i], undo);
    move_undo(board, list->moves[i], undo);
    if (memcmp(board->squares, Copy.squares, sizeof Copy.squares) != 0 || board->key != Copy.key)
      fuzz_fail("make/unmake does not restore the position", line);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  engine_test::init_tables();
  if (size > 60000) return 0;  // one pipe's worth, written before reading
  int fds[2];
  if (pipe(fds) != 0) fuzz_fail("pipe failed", "");
  if (size > 0 && write(fds[1], data, size) != (ssize_t)size) fuzz_fail("pipe write failed", "");
  close(fds[1]);
  protocol_set_input(fds[0]);
  // The position the engine starts with, as its loop sets it; a refused one leaves it.
  parse_position("position startpos");
  for (int lines = 0; lines < 256 && (Line = protocol_read_line()) != nullptr; lines++) {
    bool position = strncmp(Line, "position", 8) == 0;
    std::string line = Line;  // the reader's buffer is reused by the next line
    if (!fuzz_guard(run_line, nullptr)) fuzz_fail("a UCI line reached the fatal path", line);
    if (position) check_board(line.c_str());
  }
  close(fds[0]);
  protocol_set_input(-1);
  return 0;
}
