// Shared helpers of the adapter tests: the adapter's tables built before any test (tables.h),
// boards from FEN and SAN.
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
#include "tables.h"

namespace {

// Builds the adapter's tables once, before the first test runs, so single tests need not call
// init_tables() before they use boards or moves.
class AdapterEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { adapter_test::init_tables(); }
};

// Registered while the program's static objects are set up, ahead of main(). GoogleTest takes
// ownership of the object, so it is not deleted here.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new AdapterEnvironment);

}  // namespace

namespace adapter_test {

using namespace adapter;

// Turns the adapter's null for "no fault" into an empty string, since a std::string must not be
// built from null.
std::string board_fault(const board_t* board) {
  const char* fault = adapter::board_fault(board);
  return fault != nullptr ? fault : "";
}

// A bad FEN is recorded as a failure with the parser's message, but the function still returns.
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
    // Each SAN text is read against the board reached so far, as its meaning depends on the
    // position.
    int move = move_from_san(san.c_str(), &board);
    EXPECT_TRUE(move != MoveNone && move_is_legal(move, &board)) << "move " << san;
    // Without a move there is nothing to play, so the position reached up to here is returned.
    if (move == MoveNone) break;
    move_do(&board, move);
  }
  return board;
}

}  // namespace adapter_test
