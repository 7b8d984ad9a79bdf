// The adapter's FEN reader on arbitrary text: it must never take its fatal path, and a position
// it accepts must be consistent, write back to the same FEN, and play every legal move into a
// consistent position whose SAN and coordinate texts read back as the same move.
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

struct fen_job_t {
  const char* text;
  board_t* board;
  bool ok;
};

static void read_fen(void* arg) {
  fen_job_t* job = static_cast<fen_job_t*>(arg);
  char error[512];
  job->ok = board_try_fen(job->board, job->text, error, sizeof error);
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  adapter_fuzz_init();
  std::string text = fuzz_text(data, size);
  board_t board;
  fen_job_t job = {text.c_str(), &board, false};
  if (!fuzz_guard(read_fen, &job)) fuzz_fail("board_try_fen took the fatal path", text);
  if (!job.ok) return 0;

  if (const char* fault = board_fault(&board))
    fuzz_fail((std::string("accepted FEN gives a bad board: ") + fault).c_str(), text);

  char fen[FEN_SIZE + 64];
  if (!board_to_fen(&board, fen, sizeof fen)) fuzz_fail("board_to_fen failed", text);
  board_t again;
  char error[512];
  if (!board_try_fen(&again, fen, error, sizeof error)) fuzz_fail("own FEN refused", fen);
  if (!board_equal(&board, &again)) fuzz_fail("FEN round trip changes the board", fen);

  list_t list[1];
  gen_legal_moves(list, &board);
  for (int i = 0; i < list_size(list); i++) {
    int move = list_move(list, i);
    char san[64], can[64];
    if (!move_to_san(move, &board, san, sizeof san)) fuzz_fail("move_to_san failed", fen);
    if (move_from_san(san, &board) != move)
      fuzz_fail("SAN does not read back", std::string(fen) + " " + san);
    if (!move_to_can(move, &board, can, sizeof can)) fuzz_fail("move_to_can failed", fen);
    if (move_from_can(can, &board) != move)
      fuzz_fail("coordinates do not read back", std::string(fen) + " " + can);
    board_t next = board;
    move_do(&next, move);
    if (const char* fault = board_fault(&next))
      fuzz_fail((std::string("move_do leaves a bad board: ") + fault).c_str(),
                std::string(fen) + " " + san);
  }
  return 0;
}
