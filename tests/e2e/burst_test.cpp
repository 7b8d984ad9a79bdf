// Bursts of input that outrun the engine, as a GUI stepping through a game sends them: every
// command must be answered, in order, within seconds, and quit must still end the program.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "harness/harness.h"

namespace {

// Kills the program when a test ends early on a failed assertion.
struct reaper_t {
  proc_t& p;
  ~reaper_t() { harness_kill(p); }
};

// Writes a burst while reading the program's output, so that the test itself never blocks
// on a full pipe in either direction; gives up when nothing moves for `stall_ms`.
bool send_burst(proc_t& p, const std::string& text, int stall_ms = 20000) {
  size_t done = 0;
  while (done < text.size()) {
    struct pollfd fds[2] = {{p.in_fd, POLLOUT, 0}, {p.out_fd, POLLIN, 0}};
    int ready = poll(fds, 2, harness_scaled(stall_ms));
    if (ready <= 0) return false;
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      char chunk[65536];
      ssize_t n = read(p.out_fd, chunk, sizeof chunk);
      if (n > 0) p.out.append(chunk, (size_t)n);
    }
    if (fds[0].revents & POLLOUT) {
      size_t piece = text.size() - done < 4096 ? text.size() - done : 4096;
      ssize_t n = write(p.in_fd, text.data() + done, piece);
      if (n > 0) done += (size_t)n;
    } else if (fds[0].revents & (POLLERR | POLLHUP)) {
      return false;
    }
  }
  return true;
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// Plays a game of up to `plies` half-moves at depth 1 through the UCI engine; returns its
// moves in coordinate form.
std::vector<std::string> engine_game(int plies) {
  proc_t p = harness_start({"-u"});
  reaper_t reaper{p};
  harness_send(p, "uci\nsetoption name OwnBook value false\nisready\n");
  EXPECT_TRUE(harness_expect(p, "readyok\n")) << p.out;
  std::vector<std::string> moves;
  std::string line = "position startpos moves";
  for (int i = 0; i < plies; i++) {
    harness_send(p, line + "\ngo depth 1\n");
    if (!harness_expect(p, "bestmove ")) break;
    size_t end = p.out.find_first_of(" \n", p.seen);
    while (end == std::string::npos) {
      harness_drain(p, 10);
      end = p.out.find_first_of(" \n", p.seen);
    }
    std::string move = p.out.substr(p.seen, end - p.seen);
    p.seen = end;
    if (move == "0000") break;
    moves.push_back(move);
    line += " " + move;
  }
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p), 0);
  return moves;
}

proc_t start_xboard() {
  proc_t p = harness_start({"-x"});
  harness_send(p, "xboard\nprotover 2\n");
  EXPECT_TRUE(harness_expect(p, "feature done=1\n")) << p.out;
  return p;
}

// Checks that the pongs of `ping 1` .. `ping n`, sent earlier, come back in order. How long
// the whole takes depends on the machine's load; a stall of `stall_ms` is the failure.
void expect_pongs_in_order(proc_t& p, int n, int stall_ms) {
  for (int i = 1; i <= n; i++)
    ASSERT_TRUE(harness_expect_progress(p, "pong " + std::to_string(i) + "\n", stall_ms))
        << "pong " << i << " missing; rest: " << harness_rest(p).substr(0, 2000);
}

// The engine may still be working through what the bursts queued for it (3,000 new games
// clear its table 3,000 times: seconds in a release build, longer under a sanitizer).
void quit_cleanly(proc_t& p) {
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p, 90000), 0);
}

TEST(Burst, XboardAnalysisJumpingThroughALongGame) {
  std::vector<std::string> game = engine_game(100);
  ASSERT_GE(game.size(), 60u);
  proc_t p = start_xboard();
  reaper_t reaper{p};
  std::string setup = "new\nforce\n";
  for (const auto& m : game) setup += "usermove " + m + "\n";
  harness_send(p, setup + "post\nanalyze\n");
  // Back to the start and forward again, each step a new analysis, all in one write.
  std::string burst;
  for (size_t i = 0; i < game.size(); i++) burst += "undo\n";
  for (const auto& m : game) burst += "usermove " + m + "\n";
  burst += "ping 1\n";
  ASSERT_TRUE(send_burst(p, burst)) << "the program stopped reading its input";
  expect_pongs_in_order(p, 1, 20000);
  harness_send(p, "exit\n");
  quit_cleanly(p);
}

TEST(Burst, XboardThousandsOfNewLevelGo) {
  proc_t p = start_xboard();
  reaper_t reaper{p};
  const int N = 3000;
  std::string burst;
  for (int i = 1; i <= N; i++) burst += "new\nlevel 40 5 0\ngo\nping " + std::to_string(i) + "\n";
  ASSERT_TRUE(send_burst(p, burst)) << "the program stopped reading its input";
  expect_pongs_in_order(p, N, 30000);
  quit_cleanly(p);
}

TEST(Burst, XboardAnalyzeWithThousandsOfUsermoveUndo) {
  proc_t p = start_xboard();
  reaper_t reaper{p};
  harness_send(p, "new\nforce\npost\nanalyze\n");
  const int N = 3000;
  std::string burst;
  for (int i = 1; i <= N; i++) burst += "usermove e2e4\nundo\n";
  burst += "ping 1\n";
  ASSERT_TRUE(send_burst(p, burst)) << "the program stopped reading its input";
  expect_pongs_in_order(p, 1, 30000);
  harness_send(p, "exit\n");
  quit_cleanly(p);
}

TEST(Burst, UciSteppingThroughAGameWithInfiniteSearches) {
  std::vector<std::string> game = engine_game(200);
  ASSERT_GE(game.size(), 60u);
  proc_t p = harness_start({"-u"});
  reaper_t reaper{p};
  harness_send(p, "uci\nisready\n");
  ASSERT_TRUE(harness_expect(p, "readyok\n")) << p.out;
  std::string burst, line = "position startpos moves";
  int searches = 0;
  // Forward through the game and back again, as a GUI stepping through a game of 2N plies.
  for (int pass = 0; pass < 2; pass++)
    for (size_t i = 0; i < game.size(); i++) {
      size_t upto = pass == 0 ? i + 1 : game.size() - i;
      std::string pos = line;
      for (size_t k = 0; k < upto; k++) pos += " " + game[k];
      burst += "stop\n" + pos + "\ngo infinite\n";
      searches++;
    }
  burst += "stop\nisready\n";
  ASSERT_TRUE(send_burst(p, burst)) << "the program stopped reading its input";
  ASSERT_TRUE(harness_expect_progress(p, "readyok\n", 30000)) << harness_rest(p).substr(0, 2000);
  harness_drain(p, 200);
  // Every search ends with exactly one bestmove; none is lost.
  EXPECT_EQ(count(p.out, "bestmove "), (size_t)searches);
  quit_cleanly(p);
}

TEST(Burst, UciThousandsOfInfiniteSearchesAndStops) {
  proc_t p = harness_start({"-u"});
  reaper_t reaper{p};
  harness_send(p, "uci\nisready\n");
  ASSERT_TRUE(harness_expect(p, "readyok\n")) << p.out;
  const int N = 5000;
  std::string burst = "position startpos\n";
  for (int i = 0; i < N; i++) burst += "go infinite\nstop\n";
  burst += "isready\n";
  ASSERT_TRUE(send_burst(p, burst)) << "the program stopped reading its input";
  ASSERT_TRUE(harness_expect_progress(p, "readyok\n", 30000)) << harness_rest(p).substr(0, 2000);
  EXPECT_EQ(count(p.out, "bestmove "), (size_t)N);
  quit_cleanly(p);
}

}  // namespace
