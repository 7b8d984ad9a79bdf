// Bursts of requests to "zelvanchess -x" that each cost the engine time (table sizes, hint
// searches): repeated ones are merged, every request still gets its answer, and "quit" or
// the end of input behind them ends the program at once. The time limits are generous, far
// above what the program needs, and far below what the work would take one request at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/harness.h"

namespace {

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// 100 pairs of a large and a small table, each a new table in the engine when done one by
// one (half a minute of work then); 512 MB keeps the tests' own memory moderate.
std::string memory_storm() {
  std::string storm;
  for (int i = 0; i < 100; i++) storm += "memory 512\nmemory 4\n";
  return storm;
}

}  // namespace

TEST(AdapterQueue, MemoryStormThenQuitEndsAtOnce) {
  proc_t p = harness_start_xboard();
  harness_send(p, memory_storm() + "quit\n");
  EXPECT_EQ(harness_wait(p, 10000), 0) << harness_rest(p);
  // Every "memory" still got its answer, with the size of its time.
  EXPECT_EQ(count_of(p.out, "Current HashSize is 512 MB\n"), 100) << p.out;
  EXPECT_EQ(count_of(p.out, "Current HashSize is 4 MB\n"), 100) << p.out;
}

TEST(AdapterQueue, MemoryStormThenEndOfInputEndsAtOnce) {
  proc_t p = harness_start_xboard();
  harness_send(p, memory_storm());
  harness_close_input(p);
  EXPECT_EQ(harness_wait(p, 10000), 0) << harness_rest(p);
}

// The storm is carried out, not dropped: the program answers and plays afterwards.
TEST(AdapterQueue, MemoryStormLeavesAWorkingProgram) {
  proc_t p = harness_start_xboard();
  harness_send(p, memory_storm() + "ping 1\n");
  ASSERT_TRUE(harness_expect(p, "pong 1\n", 10000)) << harness_rest(p);
  harness_send(p, "new\nsd 2\nusermove e2e4\n");
  EXPECT_TRUE(harness_expect(p, "My move is : ", 10000)) << harness_rest(p);
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p, 10000), 0) << harness_rest(p);
}

// A hint asked again in the same position is answered at once, with the same move.
TEST(AdapterQueue, HintBurstIsAnsweredByOneSearch) {
  proc_t p = harness_start_xboard();
  std::string burst = "force\nsetboard 4k3/pp3ppp/2n5/8/3P4/2N5/PP3PPP/4K3 w - - 0 20\n";
  for (int i = 0; i < 100; i++) burst += "hint\n";
  harness_send(p, burst + "ping 1\n");
  ASSERT_TRUE(harness_expect(p, "pong 1\n", 10000)) << harness_rest(p);
  std::vector<std::string> hints;
  for (const std::string& line : harness_lines(p.out))
    if (line.rfind("Hint: ", 0) == 0) hints.push_back(line);
  ASSERT_EQ(hints.size(), 100u) << p.out;
  for (const std::string& hint : hints) EXPECT_EQ(hint, hints[0]);
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p, 10000), 0) << harness_rest(p);
}

// Hints in 84 different positions, each a search of its own, and "quit" behind them: the
// program ends without searching for the hints still waiting.
TEST(AdapterQueue, QuitBehindHintsInManyPositionsEndsAtOnce) {
  proc_t p = harness_start_xboard();
  std::string burst = "force\n";
  int positions = 0;
  // A white rook on a file from a to g and a rank from 2 to 7, the kings in the corners.
  for (int col = 0; col < 7; col++) {
    for (int row = 1; row < 7; row++) {
      std::string fen;
      for (int r = 7; r >= 0; r--) {
        if (r < 7) fen += '/';
        if (r == 7) {
          fen += "7k";
        } else if (r == 0) {
          fen += "K7";
        } else if (r != row) {
          fen += '8';
        } else {
          if (col > 0) fen += (char)('0' + col);
          fen += 'R';
          fen += (char)('0' + 7 - col);
        }
      }
      burst += "setboard " + fen + " w - - 0 1\nhint\nsetboard " + fen + " b - - 0 1\nhint\n";
      positions += 2;
    }
  }
  ASSERT_EQ(positions, 84);
  harness_send(p, burst + "quit\n");
  EXPECT_EQ(harness_wait(p, 10000), 0) << harness_rest(p);
}
