// The engine's FEN reader on arbitrary text. A refused FEN is answered with false and must
// never reach the fatal path; a FEN it accepts must give a consistent board that writes back
// to a FEN reading to the same board, and whose legal moves all make and unmake back to the
// same position.
#include <cstring>

#include "engine/attack.h"
#include "engine/board.h"
#include "engine/fen.h"
#include "engine/hash.h"
#include "engine/list.h"
#include "engine/move.h"
#include "engine/move_do.h"
#include "engine/move_gen.h"
#include "engine/move_legal.h"
#include "engine/option.h"
#include "engine/piece.h"
#include "engine/pst.h"
#include "engine/square.h"
#include "engine/vector.h"
#include "fuzz_support.h"
#include "tests/engine/tables.h"

using namespace engine;

static board_t Board, Copy, Again;

struct fen_job_t {
  const char* text;
  board_t* board;
  bool accepted;
};

static void read_fen(void* arg) {
  fen_job_t* job = static_cast<fen_job_t*>(arg);
  char error[FEN_ERROR_SIZE];
  job->accepted = board_from_fen(job->board, job->text, error, sizeof error);
}

static bool same_position(const board_t* a, const board_t* b) {
  return memcmp(a->squares, b->squares, sizeof a->squares) == 0 && a->turn == b->turn &&
         a->castle_flags == b->castle_flags && a->ep_square == b->ep_square && a->key == b->key &&
         a->pawn_key == b->pawn_key && a->material_key == b->material_key &&
         a->opening == b->opening && a->endgame == b->endgame &&
         a->piece_count[0] == b->piece_count[0] && a->piece_count[1] == b->piece_count[1];
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  engine_test::init_tables();
  std::string text = fuzz_text(data, size);
  fen_job_t job = {text.c_str(), &Board, false};
  if (!fuzz_guard(read_fen, &job)) fuzz_fail("a FEN reached the fatal path", text);
  if (!job.accepted) return 0;
  if (!board_is_consistent(&Board)) fuzz_fail("FEN set up inconsistently", text);

  char fen[FEN_SIZE + 64];
  if (!board_to_fen(&Board, fen, sizeof fen)) fuzz_fail("board_to_fen failed", text);
  fen_job_t again = {fen, &Again, false};
  if (!fuzz_guard(read_fen, &again) || !again.accepted) fuzz_fail("own FEN refused", fen);
  if (!same_position(&Board, &Again)) fuzz_fail("FEN round trip changes the board", fen);

  list_t list[1];
  gen_legal_moves(list, &Board);
  if (list->move_count < 0 || list->move_count > LIST_SIZE) fuzz_fail("legal list overflows", fen);
  Copy = Board;
  for (int i = 0; i < list->move_count; i++) {
    int move = list->moves[i];
    undo_t undo[1];
    move_do(&Board, move, undo);
    if (!board_is_legal(&Board)) fuzz_fail("a legal move leaves the king attacked", fen);
    move_undo(&Board, move, undo);
    if (!same_position(&Board, &Copy)) fuzz_fail("make/unmake does not restore the board", fen);
  }
  return 0;
}
