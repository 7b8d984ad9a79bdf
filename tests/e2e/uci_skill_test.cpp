// The strength dial through "zelvanchess -u": "Skill Level", "UCI_LimitStrength" and
// "UCI_Elo" give legal moves at every setting, keep the "go" limits, choose a move other than
// the best now and then (repeatably for a fixed seed), never hang a mate in one at the middle
// levels, leave full strength exactly as it was, and search the classic way when weakened.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "harness/harness.h"

namespace {

// An engine in a fresh directory with no book, its choices drawn from `seed`.
proc_t start_engine(const std::string& seed = "7") {
  std::string dir = harness_tempdir();
  proc_t p = harness_start({"-u"}, false, dir,
                           {"ZELVANCHESS_PKGDATADIR=" + dir, "ZELVANCHESS_SKILL_SEED=" + seed});
  EXPECT_TRUE(harness_expect(p, "Zelvan Chess " ZELVAN_VERSION "\n"));
  harness_send(p, "uci\nisready\n");
  EXPECT_TRUE(harness_expect(p, "readyok\n")) << p.out;
  return p;
}

std::string ask(proc_t& p, const std::string& lines, const std::string& last = "bestmove",
                int timeout_ms = 30000) {
  harness_send(p, lines);
  return harness_take_line(p, last, timeout_ms);
}

// The lines with a score, in order.
std::vector<std::string> score_lines(const std::string& text) {
  std::vector<std::string> found;
  for (const auto& line : harness_lines(text)) {
    if (line.find(" score ") != std::string::npos) found.push_back(line);
  }
  return found;
}

std::string first_pv_move(const std::string& line) {
  size_t at = line.find(" pv ");
  if (at == std::string::npos) return "";
  size_t end = line.find(' ', at + 4);
  return line.substr(at + 4, end == std::string::npos ? std::string::npos : end - at - 4);
}

// The deepest iteration started ("info depth N" alone on its line).
int deepest_iteration(const std::string& text) {
  static const std::regex start(R"(^info depth (\d+)$)");
  int deepest = 0;
  for (const auto& line : harness_lines(text)) {
    std::smatch m;
    if (std::regex_match(line, m, start)) deepest = std::max(deepest, std::stoi(m[1]));
  }
  return deepest;
}

std::string set_level(int level) {
  return "setoption name Skill Level value " + std::to_string(level) + "\n";
}

// Openings, middlegames and endings, a position in check with one reply, and a mate.
const char* const POSITIONS[] = {
    "startpos",
    "fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "fen r2q1rk1/pp2bppp/2n1pn2/3p4/3P4/2NBPN2/PP3PPP/R2Q1RK1 b - - 0 11",
    "fen 8/5k2/8/3K4/8/8/5P2/8 w - - 0 1",
    "fen 4k3/8/8/8/8/8/4q3/4K3 w - - 0 1",
    "fen 6k1/5ppp/8/8/8/8/5PPP/1r4K1 w - - 0 1",
};

// Every legal move of `position`, as the full-strength search lists them with many lines.
std::set<std::string> legal_moves(proc_t& p, const std::string& position) {
  std::string text =
      ask(p, "setoption name MultiPV value 64\nposition " + position + "\ngo depth 1\n");
  harness_send(p, "setoption name MultiPV value 1\n");
  std::set<std::string> moves;
  for (const auto& line : score_lines(text)) moves.insert(first_pv_move(line));
  return moves;
}

TEST(UciSkill, EveryLevelAndRatingPlaysALegalMove) {
  proc_t p = start_engine();
  std::vector<std::set<std::string>> legal;
  for (const char* position : POSITIONS) legal.push_back(legal_moves(p, position));
  // The checked king has one reply, the mated one none.
  ASSERT_EQ(legal[4].size(), 1u);
  ASSERT_TRUE(legal[5].empty());
  for (size_t i = 0; i < 4; i++) ASSERT_GT(legal[i].size(), 1u) << POSITIONS[i];

  std::vector<std::string> settings;
  for (int level = 0; level <= 20; level++) settings.push_back(set_level(level));
  for (int elo : {0, 1000, 1500, 2000, 3000}) {
    settings.push_back(
        "setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value " +
        std::to_string(elo) + "\n");
  }
  for (const auto& setting : settings) {
    harness_send(p, "setoption name UCI_LimitStrength value false\n" + setting);
    for (size_t i = 0; i < legal.size(); i++) {
      for (const char* go : {"go depth 3", "go wtime 2000 btime 2000 winc 20 binc 20"}) {
        std::string text = ask(p, "position " + std::string(POSITIONS[i]) + "\n" + go + "\n");
        ASSERT_FALSE(text.empty()) << setting << p.out;
        std::string move = harness_bestmove(text);
        if (legal[i].empty()) {
          EXPECT_EQ(move, "0000") << setting << POSITIONS[i];
        } else {
          EXPECT_TRUE(legal[i].count(move)) << setting << POSITIONS[i] << " gave " << move;
          // The last line reported is the move played.
          std::vector<std::string> lines = score_lines(text);
          ASSERT_FALSE(lines.empty()) << text;
          EXPECT_EQ(first_pv_move(lines.back()), move) << text;
        }
      }
    }
  }
  harness_quit(p);
}

TEST(UciSkill, GoLimitsHoldAndWeakLevelsStopEarly) {
  proc_t p = start_engine();
  const std::string position = "position " + std::string(POSITIONS[2]) + "\n";

  // A depth below the level's own cap is kept.
  harness_send(p, set_level(10));
  std::string text = ask(p, position + "go depth 2\n");
  EXPECT_EQ(deepest_iteration(text), 2) << text;

  // A node limit is kept as at full strength: within a thousand nodes past the first iteration.
  harness_send(p, set_level(16));
  text = ask(p, position + "go nodes 20000\n");
  static const std::regex nodes(R"(^info time \d+ nodes (\d+) )");
  long long counted = -1;
  for (const auto& line : harness_lines(text)) {
    std::smatch m;
    if (std::regex_search(line, m, nodes)) counted = std::stoll(m[1]);
  }
  EXPECT_GE(counted, 0) << text;
  EXPECT_LE(counted, 21000) << text;

  // With a clock or a fixed time per move, and in an infinite search, a weak level stops
  // at its own shallow depth instead of thinking for the time it was given. Under the clock
  // it then waits (see below): the "stop" after the last iteration takes its move.
  harness_send(p, set_level(2));
  for (const char* go : {"go wtime 600000 btime 600000", "go movetime 60000", "go infinite"}) {
    harness_send(p, position + go + "\n");
    ASSERT_TRUE(harness_expect(p, "info depth 2 seldepth", 20000)) << go << p.out;
    if (std::string(go) == "go infinite") {
      ASSERT_TRUE(harness_expect(p, "info depth 3\n", 20000));
    }
    harness_send(p, "stop\n");
    text = harness_take_line(p, "bestmove", 20000);
    ASSERT_FALSE(text.empty()) << go << p.out;
    // No iteration after the second.
    if (std::string(go) != "go infinite") {
      EXPECT_EQ(deepest_iteration(text), 0) << go << text;
    }
    // An infinite search goes on until "stop", but plays a move of the level's depth.
    std::vector<std::string> lines = score_lines(text);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("info depth 2 "), std::string::npos) << go << text;
  }
  harness_quit(p);
}

// A clock of 23 days: the time the clock gives a move is hours, so the human-like wait of a
// weak level is many minutes, far longer than any answer below may take.
const std::string HUGE_CLOCK = "wtime 2000000000 btime 2000000000";

// The move of the search of level 2 at depth 2, once the engine reports it done.
std::string take_move_after_stop(proc_t& p) {
  harness_send(p, "stop\n");
  return harness_bestmove(harness_take_line(p, "bestmove", 30000));
}

TEST(UciSkill, WeakLevelUnderAClockWaitsAndAnswersCommandsMeanwhile) {
  const std::string position = "position " + std::string(POSITIONS[2]) + "\n";
  proc_t p = start_engine();
  harness_send(p, set_level(2));
  std::string chosen;
  for (const std::string& go : {"go " + HUGE_CLOCK, std::string("go movetime 2000000000")}) {
    harness_send(p, position + go + "\n");
    // The last iteration's line (depth 2), its summary, then the line of the move played.
    ASSERT_TRUE(harness_expect(p, "info depth 2 seldepth", 20000)) << go << p.out;
    ASSERT_TRUE(harness_expect(p, " nps ", 20000)) << go << p.out;
    ASSERT_TRUE(harness_expect(p, " pv ", 20000)) << go << p.out;
    // The search is over, but no move comes for a while; commands are answered meanwhile.
    EXPECT_FALSE(harness_expect(p, "bestmove", 1500)) << go << p.out;
    harness_send(p, "isready\n");
    std::string ready = harness_take_line(p, "readyok", 30000);
    EXPECT_NE(ready, "") << go << p.out;
    EXPECT_EQ(ready.find("bestmove"), std::string::npos) << go << ready;
    // "stop" ends the wait long before the target and plays the move chosen.
    std::string move = take_move_after_stop(p);
    EXPECT_NE(move, "") << go << p.out;
    if (chosen.empty()) chosen = move;
    EXPECT_EQ(move, chosen) << go;
  }
  // "quit" ends a wait as well, and the program.
  harness_send(p, position + "go " + HUGE_CLOCK + "\n");
  ASSERT_TRUE(harness_expect(p, "info depth 2 seldepth", 20000)) << p.out;
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p, 30000), 0) << p.out;
  EXPECT_EQ(harness_rest(p).find("bestmove"), std::string::npos) << harness_rest(p);

  // The same move comes at once with the wait switched off (as the strength matches do),
  // and without waiting when the client limits the search otherwise or ends it itself.
  struct case_t {
    std::vector<std::string> env;
    std::string lines;  // before "go"
    std::string go;
    std::string after;  // sent once the search has reported its move
  };
  const case_t cases[] = {
      {{"ZELVANCHESS_SKILL_NO_WAIT=1"}, "", "go " + HUGE_CLOCK, ""},
      {{}, "", "go depth 2 " + HUGE_CLOCK, ""},
      {{}, "", "go nodes 100000 " + HUGE_CLOCK, ""},
      {{}, "setoption name UCI_AnalyseMode value true\n", "go " + HUGE_CLOCK, ""},
      {{}, "setoption name Ponder value true\n", "go ponder " + HUGE_CLOCK, "ponderhit\n"},
  };
  for (const case_t& c : cases) {
    std::string dir = harness_tempdir();
    std::vector<std::string> env = {"ZELVANCHESS_PKGDATADIR=" + dir, "ZELVANCHESS_SKILL_SEED=7"};
    env.insert(env.end(), c.env.begin(), c.env.end());
    proc_t q = harness_start({"-u"}, false, dir, env);
    harness_send(q, "uci\n" + set_level(2) + c.lines + position + c.go + "\n");
    if (!c.after.empty()) {
      ASSERT_TRUE(harness_expect(q, "info depth 2 seldepth", 20000)) << c.go << q.out;
      harness_send(q, c.after);
    }
    std::string text = harness_take_line(q, "bestmove", 30000);
    ASSERT_NE(text, "") << c.lines << c.go << q.out;
    if (c.after.empty()) {
      EXPECT_EQ(harness_bestmove(text), chosen) << c.lines << c.go;
    }
    harness_quit(q);
  }
}

TEST(UciSkill, WeakLevelSometimesPlaysAnotherMoveThanItsBestRepeatably) {
  const char* positions[] = {
      "startpos moves e2e4 e7e5",
      POSITIONS[1],
      POSITIONS[2],
      "fen r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7",
      "fen 2r2rk1/pp1bqppp/2n1pn2/3p4/3P4/P1NBPN2/1P1Q1PPP/2R2RK1 w - - 3 14",
      "fen 8/pp3kpp/2p5/3p4/3P1P2/2P5/PP4PP/6K1 w - - 0 30",
  };
  auto play = [&](const std::string& seed, int* differing) {
    proc_t p = start_engine(seed);
    harness_send(p, set_level(3));
    std::vector<std::string> moves;
    *differing = 0;
    for (const char* position : positions) {
      std::string text = ask(p, "position " + std::string(position) + "\ngo depth 8\n");
      std::vector<std::string> lines = score_lines(text);
      EXPECT_GE(lines.size(), 2u) << text;
      if (lines.size() < 2) continue;
      // The line before the last one is the best line of the last iteration.
      std::string best = first_pv_move(lines[lines.size() - 2]);
      moves.push_back(harness_bestmove(text));
      if (moves.back() != best) (*differing)++;
    }
    harness_quit(p);
    return moves;
  };
  int differing = 0, again_differing = 0;
  std::vector<std::string> first = play("12345", &differing);
  std::vector<std::string> again = play("12345", &again_differing);
  EXPECT_GT(differing, 0);
  EXPECT_LT(differing, (int)first.size()) << "every move differs from the best";
  EXPECT_EQ(first, again);
}

TEST(UciSkill, MiddleLevelsNeverLeaveAMateInOne) {
  // White's rook guards the back rank: its moves up the a-file let Re1 mate (but for a8, which
  // pins the black rook). No move of a middle level does, whatever the seed.
  const std::string position = "position fen 4r1k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1\n";
  const std::set<std::string> hanging = {"a1a2", "a1a3", "a1a4", "a1a5", "a1a6", "a1a7"};
  for (const char* seed : {"1", "2", "3", "4", "5"}) {
    proc_t p = start_engine(seed);
    for (int level : {5, 7, 10, 13}) {
      std::string text = ask(p, set_level(level) + position + "go depth 6\n");
      std::string move = harness_bestmove(text);
      EXPECT_NE(move, "") << text;
      EXPECT_FALSE(hanging.count(move)) << "level " << level << " seed " << seed << ": " << move;
    }
    harness_quit(p);
  }
}

// The lines of a search that do not depend on the clock: the iterations' lines without their
// times and speeds, and the best move. The node-count, hash-fill and current-move reports
// come on a timer, so a slow machine (a sanitizer build) shows them at other places.
std::string search_lines(const std::string& text) {
  static const std::regex timing(R"( (time|nps|cpuload) \d+)");
  std::string kept;
  for (const std::string& line : harness_lines(text))
    if (line.rfind("info depth ", 0) == 0 || line.rfind("bestmove", 0) == 0)
      kept += std::regex_replace(line, timing, "") + "\n";
  return kept;
}

TEST(UciSkill, FullStrengthIsUnchangedAndTheRatingDecidesWhenLimited) {
  // Times and speeds aside, the search of an engine set to full strength explicitly is the
  // default's, line for line.
  auto search = [](const std::string& setting) {
    proc_t p = start_engine();
    std::string text = ask(p, setting + "position " + std::string(POSITIONS[1]) + "\ngo depth 7\n");
    harness_quit(p);
    return search_lines(text);
  };
  std::string plain = search("");
  ASSERT_NE(plain.find("bestmove"), std::string::npos);
  EXPECT_EQ(search(set_level(20) +
                   "setoption name UCI_LimitStrength value false\nsetoption name UCI_Elo value "
                   "1000\n"),
            plain);
  EXPECT_NE(search(set_level(19)), plain);

  // With UCI_LimitStrength the rating rules over the level: the lowest rating searches one
  // ply, whatever the level says.
  proc_t p = start_engine();
  harness_send(p, "uci\n");
  std::string list = harness_take_line(p, "uciok");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      list, m, std::regex(R"(option name UCI_Elo type spin default (\d+) min (\d+) max (\d+))")))
      << list;
  std::string lowest = m[2];
  std::string text = ask(p, set_level(20) +
                                "setoption name UCI_LimitStrength value true\n"
                                "setoption name UCI_Elo value " +
                                lowest + "\nposition startpos\ngo depth 9\n");
  EXPECT_EQ(deepest_iteration(text), 1) << text;
  // Off again, the level is back in charge.
  text = ask(p, "setoption name UCI_LimitStrength value false\nposition startpos\ngo depth 4\n");
  EXPECT_EQ(deepest_iteration(text), 4) << text;
  harness_quit(p);
}

TEST(UciSkill, WeakenedLevelsSearchTheClassicWayUnderEitherSearch) {
  // The ratings of the levels were measured with the classic search: a weakened level uses it
  // whatever "Search" says, line for line, while full strength follows the option.
  auto search = [](const std::string& search_option, const std::string& setting) {
    proc_t p = start_engine();
    std::string text = ask(p, "setoption name Search value " + search_option + "\n" + setting +
                                  "position " + std::string(POSITIONS[2]) + "\ngo depth 8\n");
    harness_quit(p);
    return search_lines(text);
  };
  const std::string settings[] = {
      set_level(3),
      set_level(12),
      set_level(19),
      "setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 1700\n",
  };
  for (const auto& setting : settings) {
    std::string classic = search("Classic", setting);
    ASSERT_NE(classic.find("bestmove"), std::string::npos) << setting;
    EXPECT_EQ(search("Modern", setting), classic) << setting;
  }
  std::string full = set_level(20);
  std::string classic = search("Classic", full);
  std::string modern = search("Modern", full);
  ASSERT_NE(modern.find("bestmove"), std::string::npos);
  EXPECT_NE(modern, classic);
}

}  // namespace
