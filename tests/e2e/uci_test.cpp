// The engine as a UCI engine through "zelvanchess -u": hand-shake, searches and their info
// lines, pondering, time limits, mates, option changes and the answers to bad input.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "harness/harness.h"

namespace {

using clock_type = std::chrono::steady_clock;

// An engine in a fresh directory whose data directory is that directory too, so that no
// installed book answers in place of the search.
proc_t start_engine() {
  std::string dir = harness_tempdir();
  proc_t p = harness_start({"-u"}, false, dir, {"ZELVANCHESS_PKGDATADIR=" + dir});
  // The front end's version line comes first.
  EXPECT_TRUE(harness_expect(p, "Zelvan Chess " ZELVAN_VERSION "\n"));
  return p;
}

// Waits for `text` and returns everything from the last expectation up to and including it.
std::string take_until(proc_t& p, const std::string& text, int timeout_ms = 20000) {
  size_t from = p.seen;
  if (!harness_expect(p, text, timeout_ms)) return "";
  return p.out.substr(from, p.seen - from);
}

// The last "score" line of a search's output.
std::string last_score_line(const std::string& text) {
  std::string found;
  for (const auto& line : harness_lines(text)) {
    if (line.find(" score ") != std::string::npos) found = line;
  }
  return found;
}

long elapsed_ms(clock_type::time_point since) {
  return (long)std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - since)
      .count();
}

TEST(Uci, HandshakeListsTheOptionsInOrder) {
  proc_t p = start_engine();
  harness_send(p, "uci\n");
  std::string text = take_until(p, "uciok\n");
  ASSERT_FALSE(text.empty()) << p.out;
  const char* expected =
      "id author Zelvan Chess team\n"
      "option name Hash type spin default 16 min 4 max 1024\n"
      "option name Ponder type check default false\n"
      "option name OwnBook type check default true\n"
      "option name BookFile type string default book_small.bin\n"
      "option name NullMove Pruning type combo default Fail High var Always var Fail High var "
      "Never\n"
      "option name NullMove Reduction type spin default 3 min 1 max 3\n"
      "option name Verification Search type combo default Endgame var Always var Endgame var "
      "Never\n"
      "option name Verification Reduction type spin default 5 min 1 max 6\n"
      "option name History Pruning type check default true\n"
      "option name History Threshold type spin default 60 min 0 max 100\n"
      "option name Futility Pruning type check default false\n"
      "option name Futility Margin type spin default 100 min 0 max 500\n"
      "option name Delta Pruning type check default false\n"
      "option name Delta Margin type spin default 50 min 0 max 500\n"
      "option name Quiescence Check Plies type spin default 1 min 0 max 2\n"
      "option name Material type spin default 100 min 0 max 400\n"
      "option name Piece Activity type spin default 100 min 0 max 400\n"
      "option name King Safety type spin default 100 min 0 max 400\n"
      "option name Pawn Structure type spin default 100 min 0 max 400\n"
      "option name Passed Pawns type spin default 100 min 0 max 400\n"
      "option name Move Overhead type spin default 10 min 0 max 5000\n"
      "option name UCI_AnalyseMode type check default false\n"
      "option name UCI_Chess960 type check default false\n"
      "option name Clear Hash type button\n"
      "option name MultiPV type spin default 1 min 1 max 64\n"
      "option name Threads type spin default 1 min 1 max 64\n"
      "option name Skill Level type spin default 20 min 0 max 20\n"
      "option name UCI_LimitStrength type check default false\n"
      "option name UCI_Elo type spin default 1500 min 250 max 1950\n"
      "option name Search type combo default Classic var Classic var Modern\n"
      "uciok\n";
  size_t id = text.find("id name Zelvan Chess " ZELVAN_VERSION "\n");
  ASSERT_NE(id, std::string::npos) << text;
  EXPECT_EQ(text.substr(text.find("id author")), expected);
  // The default shown is the current value.
  harness_send(p, "setoption name hash value 64\nuci\n");
  text = take_until(p, "uciok\n");
  EXPECT_NE(text.find("option name Hash type spin default 64 min 4 max 1024\n"), std::string::npos)
      << text;
  harness_quit(p);
}

TEST(Uci, GoDepthOnePrintsTheIterationAndTheFinalLines) {
  proc_t p = start_engine();
  harness_send(p, "position startpos moves e2e4\ngo depth 1\n");
  std::string text = harness_take_line(p, "bestmove ");
  std::vector<std::string> lines = harness_lines(text);
  ASSERT_GE(lines.size(), 6u) << text;
  EXPECT_EQ(lines[0], "info depth 1");
  std::regex score(
      R"(info depth 1 seldepth \d+ score cp -?\d+ time \d+ nodes \d+ pv [a-h][1-8][a-h][1-8])");
  std::regex summary(R"(info depth 1 seldepth \d+ time \d+ nodes \d+ nps \d+)");
  std::regex final_time(R"(info time \d+ nodes \d+ nps \d+ cpuload \d+)");
  std::regex hashfull(R"(info hashfull \d+)");
  std::regex bestmove(R"(bestmove [a-h][1-8][a-h][1-8])");
  size_t n = lines.size();
  for (size_t i = 1; i + 4 < n; i++) EXPECT_TRUE(std::regex_match(lines[i], score)) << lines[i];
  EXPECT_TRUE(std::regex_match(lines[n - 4], summary)) << lines[n - 4];
  EXPECT_TRUE(std::regex_match(lines[n - 3], final_time)) << lines[n - 3];
  EXPECT_TRUE(std::regex_match(lines[n - 2], hashfull)) << lines[n - 2];
  EXPECT_TRUE(std::regex_match(lines[n - 1], bestmove)) << lines[n - 1];
  // The move of the last score line is the best move.
  std::string best = lines[n - 1].substr(9);
  EXPECT_EQ(lines[n - 5].substr(lines[n - 5].size() - best.size()), best);
  harness_quit(p);
}

// A search shorter than a second reports its node rate: nodes * 1000 / time, 0 only on a
// line whose time reads 0.
TEST(Uci, ShortSearchesReportTheirNodeRate) {
  proc_t p = start_engine();
  static const std::regex rate(R"( time (\d+) nodes (\d+) nps (\d+))");
  for (const char* go : {"go depth 5", "go movetime 50"}) {
    harness_send(p, std::string("position startpos moves e2e4\n") + go + "\n");
    std::string text = harness_take_line(p, "bestmove ");
    ASSERT_NE(text, "") << go << "\n" << p.out;
    int rated = 0;
    for (const auto& line : harness_lines(text)) {
      std::smatch m;
      if (!std::regex_search(line, m, rate)) continue;
      long long ms = std::stoll(m[1]), nodes = std::stoll(m[2]), nps = std::stoll(m[3]);
      if (ms == 0) {
        EXPECT_EQ(nps, 0) << line;
        continue;
      }
      EXPECT_LE(std::llabs(nps - nodes * 1000 / ms), 1) << line;
      rated += nps > 0;
    }
    EXPECT_GT(rated, 0) << go << "\n" << text;
  }
  harness_quit(p);
}

TEST(Uci, IsreadyDuringASearchIsAnsweredAtOnce) {
  proc_t p = start_engine();
  harness_send(p, "position startpos\ngo infinite\n");
  ASSERT_TRUE(harness_expect(p, "info depth 4\n")) << p.out;
  auto sent = clock_type::now();
  harness_send(p, "isready\n");
  ASSERT_TRUE(harness_expect(p, "readyok\n", 5000)) << harness_rest(p);
  EXPECT_LT(elapsed_ms(sent), 1000);
  // The search goes on: several lines in a row are all answered, none lost.
  harness_send(p, "isready\nisready\nisready\n");
  for (int i = 0; i < 3; i++) ASSERT_TRUE(harness_expect(p, "readyok\n", 5000)) << i;
  harness_drain(p, 100);
  EXPECT_EQ(harness_rest(p).find("bestmove"), std::string::npos);
  harness_send(p, "stop\n");
  EXPECT_TRUE(harness_expect(p, "bestmove ", 5000));
  harness_quit(p);
}

TEST(Uci, GoInfiniteWaitsForStop) {
  proc_t p = start_engine();
  harness_send(p, "stop\nposition startpos\ngo infinite\n");
  ASSERT_TRUE(harness_expect(p, "info depth 2\n")) << p.out;
  harness_drain(p, 700);
  EXPECT_EQ(harness_rest(p).find("bestmove"), std::string::npos) << "stop when idle says nothing";
  harness_send(p, "stop\n");
  std::string text = take_until(p, "bestmove ", 5000);
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.find("info time "), std::string::npos);
  EXPECT_NE(text.find("info hashfull "), std::string::npos);
  // A second stop has nothing left to answer.
  harness_send(p, "stop\nisready\n");
  std::string after = take_until(p, "readyok\n");
  EXPECT_EQ(after.find("bestmove"), std::string::npos) << after;
  harness_quit(p);
}

TEST(Uci, InfiniteSearchThatEndsKeepsItsBestMoveUntilStop) {
  proc_t p = start_engine();
  // No legal move: the search ends at once but must not answer before "stop".
  harness_send(p, "position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1\ngo infinite\nisready\n");
  ASSERT_TRUE(harness_expect(p, "readyok\n"));
  EXPECT_EQ(p.out.find("bestmove"), std::string::npos);
  harness_send(p, "stop\n");
  EXPECT_TRUE(harness_expect(p, "bestmove 0000\n", 5000)) << p.out;
  harness_quit(p);
}

TEST(Uci, PonderhitLetsTheTimeLimitsApply) {
  proc_t p = start_engine();
  harness_send(p, "position startpos moves e2e4\ngo ponder wtime 3000 btime 3000\n");
  ASSERT_TRUE(harness_expect(p, "info depth 2\n")) << p.out;
  harness_drain(p, 600);
  EXPECT_EQ(harness_rest(p).find("bestmove"), std::string::npos) << "pondering never ends alone";
  harness_send(p, "ponderhit\n");
  // About 1.8 s remain: the search ends by itself well inside that.
  EXPECT_TRUE(harness_expect(p, "bestmove ", 5000)) << harness_rest(p);

  // A ponder search that has finished answers the ponderhit at once.
  harness_send(p, "position startpos\ngo ponder depth 2\nisready\n");
  ASSERT_TRUE(harness_expect(p, "readyok\n"));
  EXPECT_EQ(harness_rest(p).find("bestmove"), std::string::npos);
  harness_send(p, "ponderhit\n");
  EXPECT_TRUE(harness_expect(p, "bestmove ", 2000));
  harness_quit(p);
}

TEST(Uci, MovetimeAnswersNearTheTime) {
  proc_t p = start_engine();
  harness_send(p, "isready\n");
  ASSERT_TRUE(harness_expect(p, "readyok\n"));
  auto sent = clock_type::now();
  harness_send(p, "position startpos\ngo movetime 500\n");
  ASSERT_TRUE(harness_expect(p, "bestmove ", 10000));
  long ms = elapsed_ms(sent);
  EXPECT_GE(ms, 400);
  EXPECT_LE(ms, 3000);
  harness_quit(p);
}

TEST(Uci, SingleLegalMoveStopsAfterDepthFour) {
  proc_t p = start_engine();
  harness_send(p, "position fen 7k/8/8/8/8/8/6q1/K7 w - - 0 1\ngo wtime 600000 btime 600000\n");
  std::string text = take_until(p, "bestmove a1b1");
  ASSERT_FALSE(text.empty()) << p.out;
  EXPECT_NE(text.find("info depth 4\n"), std::string::npos);
  EXPECT_EQ(text.find("info depth 5\n"), std::string::npos) << text;
  harness_quit(p);
}

TEST(Uci, NoLegalMoveAnswersTheNullMove) {
  const char* positions[] = {
      "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",                                 // stalemate
      "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",  // checkmate
  };
  proc_t p = start_engine();
  for (const char* fen : positions) {
    harness_send(p, std::string("position fen ") + fen + "\ngo depth 3\n");
    std::string text = harness_take_line(p, "bestmove ");
    ASSERT_FALSE(text.empty()) << fen;
    EXPECT_EQ(text.substr(text.size() - 14), "bestmove 0000\n") << fen;
    EXPECT_EQ(text.find(" score "), std::string::npos) << text;
  }
  harness_quit(p);
}

TEST(Uci, MatesAreFoundWithTheirDistance) {
  struct {
    const char* fen;
    int depth;
    const char* best;
    const char* score;
  } cases[] = {
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 2, "a1a8", "score mate 1 "},
      {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", 4, "d5f6",
       "score mate 2 "},
      {"r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", 6, "f8c5",
       "score mate 3 "},
      {"8/8/8/8/8/2k5/8/K1q5 w - - 0 1", 3, "a1a2", "score mate -1 "},
  };
  proc_t p = start_engine();
  for (const auto& c : cases) {
    harness_send(
        p, std::string("position fen ") + c.fen + "\ngo depth " + std::to_string(c.depth) + "\n");
    std::string text = take_until(p, std::string("bestmove ") + c.best);
    ASSERT_FALSE(text.empty()) << c.fen << "\n" << harness_rest(p);
    EXPECT_NE(last_score_line(text).find(c.score), std::string::npos) << text;
  }
  // "go mate 2" searches three plies, enough for the mate in two.
  harness_send(p, std::string("position fen ") + cases[1].fen + "\ngo mate 2\n");
  std::string text = take_until(p, "bestmove d5f6");
  EXPECT_NE(text.find("info depth 3\n"), std::string::npos);
  EXPECT_EQ(text.find("info depth 4\n"), std::string::npos) << text;
  harness_quit(p);
}

// The fill rate of the table after a fixed search, from the last "info hashfull" line.
int hashfull_after_search(proc_t& p) {
  harness_send(p, "ucinewgame\nposition startpos moves d2d4 d7d5 c2c4 e7e6\ngo depth 7\n");
  std::string text = take_until(p, "bestmove ");
  size_t at = text.rfind("info hashfull ");
  if (at == std::string::npos) return -1;
  return std::stoi(text.substr(at + 14));
}

TEST(Uci, HashChangeAfterInitialisationReallocatesTheTable) {
  proc_t p = start_engine();
  harness_send(p, "setoption name Hash value 4\nisready\n");
  ASSERT_TRUE(harness_expect(p, "readyok\n"));
  int small = hashfull_after_search(p);
  ASSERT_GT(small, 0);
  harness_send(p, "setoption name Hash value 64\nisready\n");
  ASSERT_TRUE(harness_expect(p, "readyok\n"));
  int large = hashfull_after_search(p);
  ASSERT_GE(large, 0);
  // Sixteen times the entries: the same search fills a far smaller share.
  EXPECT_LT(large * 4, small) << small << " " << large;
  // A value below 4 is stored but leaves the table as it is.
  harness_send(p, "setoption name Hash value 2\n");
  EXPECT_EQ(hashfull_after_search(p), large);
  harness_quit(p);
}

TEST(Uci, PositionMovesAndFenGiveTheSameSearch) {
  proc_t p = start_engine();
  harness_send(p, "hashoff\nposition startpos moves e2e4 e7e5\ngo depth 4\n");
  std::string a = last_score_line(take_until(p, "bestmove "));
  harness_send(p,
               "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves e2e4 "
               "e7e5\ngo depth 4\n");
  std::string b = last_score_line(take_until(p, "bestmove "));
  ASSERT_FALSE(a.empty());
  // Same score and variation (times and counts aside).
  auto key = [](const std::string& line) {
    return line.substr(line.find(" score "), line.find(" time ") - line.find(" score ")) +
           line.substr(line.find(" pv "));
  };
  EXPECT_EQ(key(a), key(b));
  harness_quit(p);
}

// What once ended the process is answered with one line, and the engine goes on.
TEST(Uci, BadInputIsAnsweredAndTheEngineGoesOn) {
  struct {
    const char* input;
    const char* message;
  } cases[] = {
      {"position startpos moves e2e4 e7e8Q\n",
       "info string position: move 2 (e7e8Q) is not legal here; it and the moves after it are "
       "ignored\n"},
      {"position startpos moves i2i4\n", "info string position: move 1 (i2i4) is not legal here"},
      // Converts (two squares on the board) but is not a legal move here.
      {"position startpos moves e2e5\n", "info string position: move 1 (e2e5) is not legal here"},
      {"position startpos moves e2e4 e2e4\n", "info string position: move 2 (e2e4)"},
      {"position startpos moves e2\n", "info string position: move 1 (e2)"},
      {"position startpos\ngo wtime\n", "info string go: wtime needs a value, ignored\n"},
      {"position startpos\ngo depth 3 movestogo\n",
       "info string go: movestogo needs a value, ignored\n"},
  };
  for (const auto& c : cases) {
    std::string out;
    std::string dir = harness_tempdir();
    int status = harness_run({"-u"}, std::string(c.input) + "isready\nquit\n", out, 10000, dir);
    EXPECT_EQ(status, 0) << c.input << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.input << out;
    EXPECT_NE(out.find("readyok"), std::string::npos) << c.input << out;
  }
}

TEST(Uci, QuitDuringASearchEndsAtOnce) {
  proc_t p = start_engine();
  harness_send(p, "position startpos\ngo infinite\n");
  ASSERT_TRUE(harness_expect(p, "info depth 1\n"));
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p, 5000), 0);
  EXPECT_EQ(p.out.find("bestmove"), std::string::npos);
}

TEST(Uci, IgnoredCommandsWhileSearchingAndUnknownLines) {
  proc_t p = start_engine();
  // Lines with a carriage return (from other systems) and unknown commands.
  harness_send(p, "nonsense\r\nisready\r\n");
  ASSERT_TRUE(harness_expect(p, "readyok\n"));
  harness_send(p, "position startpos\ngo infinite\n");
  ASSERT_TRUE(harness_expect(p, "info depth 2\n"));
  // A position sent during the search does not change what is searched.
  harness_send(p, "position startpos moves e2e4\ngo depth 1\nstop\n");
  std::string text = harness_take_line(p, "bestmove ");
  ASSERT_FALSE(text.empty());
  std::string best = text.substr(text.rfind("bestmove ") + 9, 4);
  // After 1. e4 it would be Black's move; the answer is a White move from the start position.
  EXPECT_TRUE(best[1] == '1' || best[1] == '2') << best;
  harness_quit(p);
}

TEST(Uci, DelayedBestmoveStateIgnoresSetupCommands) {
  proc_t p = start_engine();
  // No legal move: the infinite search ends at once and owes its bestmove.
  harness_send(p, "position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1\ngo infinite\nisready\n");
  ASSERT_TRUE(harness_expect(p, "readyok\n"));
  // Position, go, setoption and ucinewgame wait for nothing and change nothing; uci and isready
  // are answered.
  harness_send(p,
               "position startpos\ngo depth 1\nsetoption name Hash value 64\nucinewgame\nuci\n"
               "isready\n");
  std::string text = take_until(p, "readyok\n");
  ASSERT_FALSE(text.empty()) << harness_rest(p);
  EXPECT_NE(text.find("option name Hash type spin default 16 min 4 max 1024\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("uciok\n"), std::string::npos);
  EXPECT_EQ(text.find("bestmove"), std::string::npos) << text;
  EXPECT_EQ(text.find("info depth"), std::string::npos) << "the go was not run: " << text;
  harness_send(p, "stop\n");
  EXPECT_TRUE(harness_expect(p, "bestmove 0000\n", 5000));
  // Back to idle: the position sent during the wait was dropped, so the next search is still
  // on the stalemate.
  harness_send(p, "go depth 1\n");
  EXPECT_TRUE(harness_expect(p, "bestmove 0000\n", 5000)) << harness_rest(p);
  harness_quit(p);
}

TEST(Uci, EvaluationWeightsAreTakenAtTheDeferredInitialisation) {
  // The node count of a fixed search shows which weights the evaluation uses.
  auto nodes = [](const std::string& input) {
    proc_t p = start_engine();
    harness_send(p, input + "position startpos\ngo depth 6\n");
    std::string text = harness_take_line(p, "info depth 6 seldepth ");
    size_t at = text.rfind(" nodes ");
    harness_quit(p);
    if (at == std::string::npos) return std::string();
    return text.substr(at, text.find(" nps", at) - at);
  };
  std::string plain = nodes("isready\n");
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(nodes("isready\nsetoption name piece activity value 0\n"), plain)
      << "after the initialisation the weight changes nothing";
  EXPECT_NE(nodes("setoption name piece activity value 0\nisready\n"), plain)
      << "before it, the weight is the one used";
}

}  // namespace
