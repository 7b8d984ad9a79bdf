// The option "Search" from every entry point: UCI, the configuration file and the console
// command "search"; the modern search plays through the real binary.
#include <gtest/gtest.h>

#include <string>

#include "game_support.h"
#include "harness/harness.h"

using namespace game_test;

namespace {

// The last line of what harness_take_line returned.
std::string last_line(const std::string& text) {
  std::vector<std::string> lines = harness_lines(text);
  return lines.empty() ? "" : lines.back();
}

// Waits until the adapter's log holds `text` (the adapter writes it when it sends the line).
bool log_gets(const std::string& dir, const std::string& text, int timeout_ms = 10000) {
  long deadline = now_ms() + harness_scaled(timeout_ms);
  while (now_ms() < deadline) {
    if (adapter_log(dir).find(text) != std::string::npos) return true;
    usleep(20000);
  }
  return false;
}

TEST(SearchOption, UciModernFindsMatesAndHonoursTheLimits) {
  proc_t p = harness_start({"-u"});
  harness_send(p,
               "uci\nsetoption name OwnBook value false\nsetoption name Search value Modern\n"
               "isready\n");
  ASSERT_TRUE(harness_expect(p, "readyok\n")) << p.out;
  // Mate in two (three plies), found and reported as such.
  harness_send(p,
               "position fen r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1\n"
               "go depth 6\n");
  std::string text = harness_take_line(p, "bestmove ");
  EXPECT_EQ(last_line(text), "bestmove d5f6 ponder g7f6") << text;
  EXPECT_NE(text.find(" score mate 2 "), std::string::npos) << text;
  // A depth limit ends on its iteration; a node limit within a small overrun.
  harness_send(p, "position startpos moves e2e4 e7e5\ngo depth 9\n");
  text = harness_take_line(p, "bestmove ");
  EXPECT_NE(text.find("info depth 9 seldepth "), std::string::npos) << text;
  EXPECT_EQ(text.find("info depth 10\n"), std::string::npos) << text;
  harness_send(p, "position startpos\ngo nodes 20000\n");
  ASSERT_FALSE(harness_take_line(p, "bestmove ").empty()) << harness_rest(p);
  // Only the moves asked for are searched.
  harness_send(p, "position startpos\ngo depth 6 searchmoves a2a3 h2h4\n");
  std::string line = last_line(harness_take_line(p, "bestmove "));
  EXPECT_TRUE(line.rfind("bestmove a2a3", 0) == 0 || line.rfind("bestmove h2h4", 0) == 0) << line;
  harness_quit(p);
}

TEST(SearchOption, ConfigurationFileSetsIt) {
  std::string dir = logged_dir("", "Search = Modern\n");
  proc_t p = harness_start({"-q", "-e"}, true, dir);
  ASSERT_TRUE(harness_expect(p, "White (1) : ")) << p.out;
  EXPECT_TRUE(log_gets(dir, "> ENGINE setoption name Search value Modern\n")) << adapter_log(dir);
  // The engine plays under it.
  harness_send(p, "depth 4\ne4\n");
  EXPECT_TRUE(harness_expect(p, "\nMy move is : ", 30000)) << harness_rest(p);
  harness_quit(p);
}

TEST(SearchOption, ConsoleCommandSetsIt) {
  std::string dir = logged_dir();
  proc_t p = harness_start({"-q", "-e"}, true, dir);
  ASSERT_TRUE(harness_expect(p, "White (1) : ")) << p.out;
  harness_send(p, "search modern\n");
  EXPECT_TRUE(harness_expect(p, "Search is Modern.\n")) << harness_rest(p);
  EXPECT_TRUE(log_gets(dir, "> ENGINE setoption name Search value Modern\n")) << adapter_log(dir);
  harness_send(p, "search classic\n");
  EXPECT_TRUE(harness_expect(p, "Search is Classic.\n")) << harness_rest(p);
  EXPECT_TRUE(log_gets(dir, "> ENGINE setoption name Search value Classic\n")) << adapter_log(dir);
  harness_send(p, "search fastest\n");
  EXPECT_TRUE(harness_expect(p, "Incorrect search option: classic or modern\n")) << harness_rest(p);
  harness_send(p, "help search\n");
  EXPECT_TRUE(harness_expect(p,
                             " modern - the engine uses its stronger, more selective search\n"
                             " A weakened strength always plays the classic search it was "
                             "measured with.\n"))
      << harness_rest(p);
  harness_quit(p);
}

}  // namespace
