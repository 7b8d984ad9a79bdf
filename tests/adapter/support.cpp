// Shared helpers of the adapter tests: start-up of the adapter's tables, perft.
#include "support.h"

#include <gtest/gtest.h>

#include <sstream>

#include "adapter/attack.h"
#include "adapter/fen.h"
#include "adapter/hash.h"
#include "adapter/list.h"
#include "adapter/move.h"
#include "adapter/move_do.h"
#include "adapter/move_gen.h"
#include "adapter/move_legal.h"
#include "adapter/option.h"
#include "adapter/san.h"
#include "adapter/square.h"
#include "adapter/util.h"

namespace {

class AdapterEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    adapter::util_init();
    adapter::option_init();
    adapter::piece_init();
    adapter::square_init();
    adapter::attack_init();
    adapter::hash_init();
  }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new AdapterEnvironment);

}  // namespace

namespace adapter_test {

using namespace adapter;

uint64_t perft(const board_t* board, int depth) {
  list_t list[1];
  gen_legal_moves(list, board);
  if (depth <= 1) return depth == 1 ? (uint64_t)list_size(list) : 1;
  uint64_t nodes = 0;
  for (int i = 0; i < list_size(list); i++) {
    board_t copy = *board;
    move_do(&copy, list_move(list, i));
    nodes += perft(&copy, depth - 1);
  }
  return nodes;
}

std::string board_fault(const board_t* board) {
  int number[12] = {};
  for (int colour = Black; colour <= White; colour++) {
    int size = board->list_size[colour];
    if (board->list[colour][size] != SquareNone) return "list not terminated";
    for (int i = 0; i < size; i++) {
      int sq = board->list[colour][i];
      int piece = board->square[sq];
      if (!square_is_ok(sq) || !colour_equal(piece, colour)) return "list holds a wrong cell";
      if (board->pos[sq] != i) return "pos disagrees with the list";
      if ((i == 0) != piece_is_king(piece)) return "king not first in its list";
      number[piece_to_12(piece)]++;
    }
  }
  int men = 0;
  for (int i = 0; i < 64; i++) {
    int sq = square_from_64(i);
    if (board->square[sq] != PieceNone)
      men++;
    else if (board->pos[sq] != -1)
      return "pos set on an empty cell";
  }
  if (men != board->list_size[White] + board->list_size[Black]) return "men missing from lists";
  for (int i = 0; i < 12; i++) {
    if (number[i] != board->number[i]) return "number disagrees";
  }
  if (board->key != hash_key(board)) return "key disagrees";
  return "";
}

board_t board_of(const char* fen) {
  board_t board;
  char error[4096];
  bool ok = board_try_fen(&board, fen, error, sizeof error);
  EXPECT_TRUE(ok) << error;
  return board;
}

board_t play(const board_t& start, const std::string& moves) {
  board_t board = start;
  std::istringstream in(moves);
  std::string san;
  while (in >> san) {
    int move = move_from_san(san.c_str(), &board);
    EXPECT_TRUE(move != MoveNone && move_is_legal(move, &board)) << "move " << san;
    if (move == MoveNone) break;
    move_do(&board, move);
  }
  return board;
}

}  // namespace adapter_test
