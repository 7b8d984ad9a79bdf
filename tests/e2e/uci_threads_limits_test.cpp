// "zelvanchess -u" with 2 and 4 search threads: every limit ends the search, over and over.
// Endings where the helper threads soon see much deeper than the engine thread (king and
// queen or rook against king) once stalled a depth or mate limit for many seconds; the test
// fails on a search that does not end, not on one that is slow.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "harness/harness.h"

namespace {

constexpr int REPEATS = 6;
constexpr int STALL_MS = 60000;

struct limit_case_t {
  const char* fen;
  const char* go;    // the search, or its start when `then` follows
  const char* then;  // sent once the search runs ("stop", "ponderhit"), or nullptr
  const char* mate;  // the score the last line must report, or nullptr
};

const limit_case_t CASES[] = {
    {"8/8/8/4k3/8/8/3QK3/8 w - - 0 1", "go depth 8", nullptr, nullptr},
    {"8/8/8/4k3/8/8/3QK3/8 w - - 0 1", "go depth 9", nullptr, nullptr},
    {"8/8/8/4k3/8/8/3QK3/8 w - - 0 1", "go mate 5", nullptr, nullptr},
    {"8/8/8/4k3/8/8/8/R3K3 w - - 0 1", "go depth 12", nullptr, nullptr},
    {"r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", "go mate 3", nullptr,
     "score mate 3 "},
    {"8/8/8/4k3/8/8/3QK3/8 w - - 0 1", "go nodes 200000", nullptr, nullptr},
    {"8/8/8/4k3/8/8/8/R3K3 w - - 0 1", "go movetime 100", nullptr, nullptr},
    {"8/8/8/4k3/8/8/3QK3/8 w - - 0 1", "go infinite", "stop", nullptr},
    {"8/8/8/4k3/8/8/8/R3K3 w - - 0 1", "go ponder wtime 2000 btime 2000", "ponderhit", nullptr},
};

// The last line of `text` that begins with `prefix`.
std::string last_line(const std::string& text, const std::string& prefix) {
  std::string last;
  for (const auto& line : harness_lines(text)) {
    if (line.rfind(prefix, 0) == 0) last = line;
  }
  return last;
}

TEST(UciThreadsLimits, EveryLimitEndsTheSearchWithManyThreads) {
  static const std::regex bestmove(
      "^bestmove [a-h][1-8][a-h][1-8]( ponder [a-h][1-8][a-h][1-8])?$");
  for (int threads : {2, 4}) {
    std::string dir = harness_tempdir();
    proc_t p = harness_start({"-u"}, false, dir, {"ZELVANCHESS_PKGDATADIR=" + dir});
    ASSERT_TRUE(harness_expect(p, "Zelvan Chess " ZELVAN_VERSION "\n"));
    harness_send(p, "setoption name Threads value " + std::to_string(threads) + "\nisready\n");
    ASSERT_TRUE(harness_expect(p, "readyok\n"));
    for (int round = 0; round < REPEATS; round++) {
      for (const limit_case_t& c : CASES) {
        std::string what = std::to_string(threads) + " threads, round " + std::to_string(round) +
                           ": " + c.fen + ", " + c.go;
        // A fresh table each time: the stall came from what the threads of one search store.
        harness_send(p, std::string("ucinewgame\nposition fen ") + c.fen + "\n" + c.go + "\n");
        if (c.then != nullptr) {
          ASSERT_TRUE(harness_expect(p, "info depth 2\n", STALL_MS)) << what;
          harness_send(p, std::string(c.then) + "\n");
        }
        std::string text = harness_take_line(p, "bestmove ", STALL_MS);
        ASSERT_NE(text, "") << what << "\n" << harness_rest(p);
        std::string best = last_line(text, "bestmove ");
        EXPECT_TRUE(std::regex_match(best, bestmove)) << what << "\n" << best;
        if (c.mate != nullptr) {
          std::string score;
          for (const auto& line : harness_lines(text)) {
            if (line.find(" pv ") != std::string::npos) score = line;
          }
          EXPECT_NE(score.find(c.mate), std::string::npos) << what << "\n" << text;
        }
      }
    }
    // Still answering, and one bestmove per search.
    harness_send(p, "isready\n");
    EXPECT_TRUE(harness_expect(p, "readyok\n"));
    int answers = 0;
    for (const auto& line : harness_lines(p.out)) answers += line.rfind("bestmove ", 0) == 0;
    EXPECT_EQ(answers, REPEATS * (int)(sizeof CASES / sizeof CASES[0]));
    harness_send(p, "quit\n");
    EXPECT_EQ(harness_wait(p), 0);
  }
}

}  // namespace
