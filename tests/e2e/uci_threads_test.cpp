// "zelvanchess -u" with several search threads: every limit, stop, isready and ponderhit work
// as with one, the lines and moves asked for still hold, and the counts sum the threads.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "harness/harness.h"

namespace {

// An engine without a book (a fresh data directory), set to four threads and ready.
proc_t start_threaded_engine() {
  std::string dir = harness_tempdir();
  proc_t p = harness_start({"-u"}, false, dir, {"ZELVANCHESS_PKGDATADIR=" + dir});
  EXPECT_TRUE(harness_expect(p, "Zelvan Chess " ZELVAN_VERSION "\n"));
  harness_send(p, "uci\nsetoption name Threads value 4\nisready\n");
  EXPECT_TRUE(harness_expect(p, "readyok\n")) << p.out;
  return p;
}

// Sends `lines` and returns everything up to and including the line that begins with `last`.
std::string exchange(proc_t& p, const std::string& lines, const std::string& last) {
  harness_send(p, lines);
  return harness_take_line(p, last, 60000);
}

std::string bestmove_of(const std::string& text) {
  static const std::regex best("(^|\n)bestmove ([a-h][1-8][a-h][1-8][nbrq]?)");
  std::smatch m;
  return std::regex_search(text, m, best) ? m[2].str() : "";
}

long long field_of(const std::string& line, const char* name) {
  std::smatch m;
  std::regex field(std::string(" ") + name + " (-?[0-9]+)( |$)");
  return std::regex_search(line, m, field) ? std::stoll(m[1]) : -1;
}

// The last line that begins with `prefix`.
std::string last_line(const std::string& text, const std::string& prefix) {
  std::string last;
  for (const auto& line : harness_lines(text)) {
    if (line.rfind(prefix, 0) == 0) last = line;
  }
  return last;
}

int count_prefix(const std::string& text, const std::string& prefix) {
  int n = 0;
  for (const auto& line : harness_lines(text)) n += line.rfind(prefix, 0) == 0;
  return n;
}

TEST(UciThreads, DepthLimitReportsEachIterationAndAMove) {
  proc_t p = start_threaded_engine();
  std::string text = exchange(
      p,
      "position fen r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3\ngo depth 8\n",
      "bestmove");
  ASSERT_FALSE(text.empty()) << p.out;
  EXPECT_NE(bestmove_of(text), "") << text;
  // Iterations 1 to 8 each end with their summary line, and the counts only grow.
  long long nodes = 0;
  for (int depth = 1; depth <= 8; depth++) {
    std::string summary = last_line(text, "info depth " + std::to_string(depth) + " seldepth");
    ASSERT_NE(summary, "") << depth << "\n" << text;
    long long now = field_of(summary, "nodes");
    EXPECT_GE(now, nodes) << summary;
    nodes = now;
  }
  EXPECT_EQ(text.find("info depth 9 "), std::string::npos) << text;
  EXPECT_GE(field_of(last_line(text, "info time "), "nodes"), nodes);
  harness_quit(p);
}

TEST(UciThreads, NodeLimitEndsCloseToIt) {
  proc_t p = start_threaded_engine();
  for (long long limit : {3000LL, 30000LL, 300000LL}) {
    std::string text =
        exchange(p, "position startpos\ngo nodes " + std::to_string(limit) + "\n", "bestmove");
    ASSERT_FALSE(text.empty()) << p.out;
    EXPECT_NE(bestmove_of(text), "") << text;
    long long nodes = field_of(last_line(text, "info time "), "nodes");
    EXPECT_GE(nodes, limit) << text;
    EXPECT_LE(nodes, limit + 5000) << text;
  }
  harness_quit(p);
}

TEST(UciThreads, MovetimeInfiniteStopAndIsreadyDuringTheSearch) {
  proc_t p = start_threaded_engine();
  std::string text = exchange(p, "position startpos moves e2e4\ngo movetime 200\n", "bestmove");
  ASSERT_FALSE(text.empty()) << p.out;
  EXPECT_NE(bestmove_of(text), "");

  // An infinite search answers isready at once and gives its move only after stop.
  harness_send(p, "position startpos\ngo infinite\n");
  ASSERT_TRUE(harness_expect(p, "info depth 3 seldepth")) << p.out;
  text = exchange(p, "isready\n", "readyok");
  EXPECT_EQ(text.find("bestmove"), std::string::npos) << text;
  text = exchange(p, "stop\n", "bestmove");
  EXPECT_NE(bestmove_of(text), "") << text;
  text = exchange(p, "isready\n", "readyok");
  EXPECT_EQ(text.find("bestmove"), std::string::npos) << "one bestmove per go\n" << text;

  // Pondering: ponderhit turns the search into one under the clock, which then ends.
  text = exchange(p,
                  "position startpos moves d2d4 d7d5\ngo ponder wtime 2000 btime 2000\n"
                  "ponderhit\n",
                  "bestmove");
  EXPECT_NE(bestmove_of(text), "") << text;
  harness_quit(p);
}

TEST(UciThreads, SearchmovesAndMultiPvHold) {
  proc_t p = start_threaded_engine();
  std::string text =
      exchange(p, "position startpos\ngo depth 6 searchmoves a2a3 h2h3\n", "bestmove");
  std::string move = bestmove_of(text);
  EXPECT_TRUE(move == "a2a3" || move == "h2h3") << text;

  text = exchange(p, "setoption name MultiPV value 3\nposition startpos\ngo depth 6\n", "bestmove");
  std::vector<std::string> moves;
  for (int k = 1; k <= 3; k++) {
    std::string tagged;
    for (const auto& l : harness_lines(text)) {
      if (l.rfind("info depth 6 ", 0) == 0 &&
          l.find(" multipv " + std::to_string(k) + " ") != std::string::npos) {
        tagged = l;
      }
    }
    ASSERT_NE(tagged, "") << k << "\n" << text;
    moves.push_back(tagged.substr(tagged.find(" pv ") + 4, 4));
  }
  EXPECT_EQ(moves[0], bestmove_of(text)) << text;
  EXPECT_NE(moves[0], moves[1]);
  EXPECT_NE(moves[1], moves[2]);
  EXPECT_NE(moves[0], moves[2]);
  EXPECT_EQ(count_prefix(text, "bestmove"), 1);
  harness_quit(p);
}

// Whichever thread's result is played, the last line reported is the one played: its first
// move is the best move and its second the ponder move.
TEST(UciThreads, TheLastLineReportedIsTheMovePlayed) {
  proc_t p = start_threaded_engine();
  const char* fens[] = {
      "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
      "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
  };
  static const std::regex pv_line(
      "^info depth .* pv ([a-h][1-8][a-h][1-8][nbrq]?)( ([a-h][1-8][a-h][1-8][nbrq]?))?");
  for (int round = 0; round < 4; round++) {
    for (const char* fen : fens) {
      std::string text =
          exchange(p, std::string("position fen ") + fen + "\ngo movetime 150\n", "bestmove");
      ASSERT_FALSE(text.empty()) << p.out;
      std::smatch m;
      std::string last;
      for (const auto& line : harness_lines(text)) {
        if (line.rfind("info depth ", 0) == 0 && line.find(" pv ") != std::string::npos)
          last = line;
      }
      ASSERT_TRUE(std::regex_search(last, m, pv_line)) << text;
      std::string best = last_line(text, "bestmove ");
      std::string expected = "bestmove " + m[1].str();
      if (m[3].matched) expected += " ponder " + m[3].str();
      EXPECT_EQ(best, expected) << fen << "\n" << text;
    }
  }
  harness_quit(p);
}

}  // namespace
