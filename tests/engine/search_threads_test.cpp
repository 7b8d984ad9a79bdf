// The search with several threads: a legal move and counts summed over the threads, and a
// one-thread search afterwards exactly as before.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "engine/list.h"
#include "engine/move.h"
#include "engine/move_gen.h"
#include "search_test_util.h"

using namespace engine;

namespace {

const char* const POSITIONS[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",  // mate in one at the back rank
};

// The iteration lines and the move, without their clock readings: the rest (a report each
// second, the root move after a second) depends on the speed of the run.
std::string without_times(const std::string& text) {
  static const std::regex clock(" (time|nps) [0-9]+");
  std::string kept;
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(from, end - from);
    if (line.rfind("info depth ", 0) == 0 || line.rfind("bestmove ", 0) == 0) {
      kept += std::regex_replace(line, clock, "") + "\n";
    }
    from = end + 1;
  }
  return kept;
}

std::string bestmove_of(const std::string& text) {
  size_t at = text.rfind("bestmove ");
  if (at == std::string::npos) return "";
  size_t end = text.find_first_of(" \n", at + 9);
  return text.substr(at + 9, end - at - 9);
}

TEST(SearchThreads, FourThreadsPlayALegalMoveAndSumTheirNodes) {
  search_test::init_engine();
  option_set("Threads", "4");
  for (const char* fen : POSITIONS) {
    std::string text = search_test::search_depth(fen, 7);
    board_t board[1];
    board_from_fen(board, fen);
    list_t legal[1];
    gen_legal_moves(legal, board);
    int move = move_from_string(bestmove_of(text).c_str(), board);
    EXPECT_TRUE(move != MOVE_NONE && list_contain(legal, move)) << fen << "\n" << text;
    EXPECT_GT(SearchMain->current->nodes_all, SearchMain->current->nodes) << fen;
    EXPECT_NE(text.find("\ninfo depth 7 seldepth"), std::string::npos) << text;
  }
  EXPECT_EQ(bestmove_of(search_test::search_depth(POSITIONS[2], 7)), "d1d8");
  option_set("Threads", "1");
}

TEST(SearchThreads, OneThreadAfterManyIsUnchanged) {
  search_test::init_engine();
  option_set("Threads", "1");
  std::string before = without_times(search_test::search_depth(POSITIONS[0], 6));
  int64_t nodes = SearchMain->current->nodes;
  option_set("Threads", "3");
  search_test::search_depth(POSITIONS[0], 6);
  option_set("Threads", "1");
  std::string after = without_times(search_test::search_depth(POSITIONS[0], 6));
  EXPECT_EQ(after, before);
  EXPECT_EQ(SearchMain->current->nodes, nodes);
  EXPECT_EQ(SearchMain->current->nodes_all, nodes);
}

}  // namespace
