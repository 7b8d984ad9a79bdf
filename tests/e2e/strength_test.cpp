// The playing strength set from the console ("strength", "show strength"), the command line
// (-S, --strength), zelvanchess.ini ("Strength"), and from an xboard interface, which is
// offered the engine's options as "feature option" lines and sets them with "option". What
// reaches the engine is read from the adapter's log.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "harness/harness.h"

namespace {

// A program in a fresh directory whose configuration file logs the adapter's traffic, after
// the lines `adapter` of its own section.
struct session_t {
  std::string dir;
  proc_t p;
};

session_t start(const std::vector<std::string>& args, const std::string& adapter = "") {
  session_t s;
  s.dir = harness_tempdir();
  std::ofstream(s.dir + "/zelvanchess.ini") << "Log = true\n" << adapter << "[Engine]\n";
  s.p = harness_start(args, false, s.dir, {"ZELVANCHESS_PKGDATADIR=" + s.dir});
  return s;
}

std::string read_log(const session_t& s) {
  std::ifstream in(s.dir + "/adapter.log");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void finish(session_t& s) {
  harness_send(s.p, "quit\n");
  EXPECT_EQ(harness_wait(s.p), 0) << s.p.out;
}

TEST(Strength, ConsoleCommandSetsAndShowsTheStrength) {
  session_t s = start({});
  struct step_t {
    const char* line;
    const char* answer;
  };
  const step_t steps[] = {
      {"strength\n", "Strength: full\n"},
      {"strength 5\n", "Strength: level 5\n"},
      {"show strength\n", "Strength: level 5\n"},
      {"strength elo 1700\n", "Strength: 1700 Elo\n"},
      {"strength elo1300\n", "Strength: 1300 Elo\n"},
      // Above the engine's range the rating is held at its top.
      {"strength elo 9000\n", "Strength: 1950 Elo\n"},
      {"strength 21\n", "Usage: strength [LEVEL | elo N | full], LEVEL from 0 to 20\n"},
      {"strength elo\n", "Usage: strength"},
      {"strength five\n", "Usage: strength"},
      {"strength 0\n", "Strength: level 0\n"},
      {"strength full\n", "Strength: full\n"},
      {"help strength\n", "strength [LEVEL | elo N | full]\n Sets the playing strength"},
  };
  for (const auto& step : steps) {
    harness_send(s.p, step.line);
    EXPECT_TRUE(harness_expect(s.p, step.answer)) << step.line << harness_rest(s.p);
  }
  finish(s);
  // The engine got each change as its options, in order; a refused line sent nothing.
  std::string log = read_log(s);
  const char* sent[] = {
      "> ENGINE setoption name Skill Level value 5\n",
      "> ENGINE setoption name UCI_Elo value 1700\n",
      "> ENGINE setoption name UCI_LimitStrength value true\n",
      "> ENGINE setoption name UCI_Elo value 1300\n",
      "> ENGINE setoption name UCI_Elo value 1950\n",
      "> ENGINE setoption name UCI_LimitStrength value false\n",
      "> ENGINE setoption name Skill Level value 0\n",
      "> ENGINE setoption name Skill Level value 20\n",
  };
  size_t at = 0;
  for (const char* line : sent) {
    size_t found = log.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << log;
    if (found != std::string::npos) at = found + 1;
  }
}

TEST(Strength, CommandLineAndConfigurationFileSetTheStrength) {
  struct case_t {
    std::vector<std::string> args;
    const char* ini;
    const char* shown;
  };
  const case_t cases[] = {
      {{"-S", "7"}, "", "Strength: level 7\n"},
      {{"--strength=elo1200"}, "", "Strength: 1200 Elo\n"},
      {{}, "Strength = 3 ; after a comment\n", "Strength: level 3\n"},
      {{}, "Strength = elo 1600\n", "Strength: 1600 Elo\n"},
      // The command line comes after the file.
      {{"-S", "full"}, "Strength = 3\n", "Strength: full\n"},
      {{}, "Strength = strong\n", "Strength: full\n"},
  };
  for (const auto& c : cases) {
    session_t s = start(c.args, c.ini);
    harness_send(s.p, "strength\n");
    EXPECT_TRUE(harness_expect(s.p, c.shown)) << c.ini << harness_rest(s.p);
    finish(s);
    if (std::string(c.ini) == "Strength = strong\n") {
      EXPECT_NE(s.p.out.find("Strength \"strong\" is not a level from 0 to 20, elo N or full - "
                             "ignored\n"),
                std::string::npos)
          << s.p.out;
    }
  }
  // A level off the dial is refused before anything starts.
  for (const char* bad : {"21", "-1", "elo0", "elo", "fast"}) {
    std::string out;
    EXPECT_EQ(harness_run({"-S", bad}, "", out), 1) << bad;
    EXPECT_NE(out.find("Strength must be a level from 0 to 20, eloN or full"), std::string::npos)
        << out;
  }
}

TEST(Strength, XboardInterfaceIsOfferedAndSetsTheEngineOptions) {
  session_t s = start({"-x"});
  harness_send(s.p, "xboard\nprotover 2\n");
  ASSERT_TRUE(harness_expect(s.p, "feature done=1\n")) << s.p.out;
  std::vector<std::string> lines = harness_lines(s.p.out);
  size_t variants = 0, done = 0;
  std::vector<std::string> options;
  for (size_t i = 0; i < lines.size(); i++) {
    if (lines[i].rfind("feature variants=", 0) == 0) variants = i;
    if (lines[i] == "feature done=1") done = i;
    if (lines[i].rfind("feature option=", 0) == 0) {
      EXPECT_GT(i, variants) << lines[i];
      options.push_back(lines[i]);
    }
  }
  EXPECT_GT(done, variants);
  // Every kind mapped, in the engine's order; what the adapter drives is not offered.
  const char* expected[] = {
      "feature option=\"NullMove Pruning -combo Always /// *Fail High /// Never\"",
      "feature option=\"History Pruning -check 1\"",
      "feature option=\"Clear Hash -button\"",
      "feature option=\"MultiPV -spin 1 1 64\"",
      "feature option=\"Threads -spin 1 1 64\"",
      "feature option=\"Skill Level -spin 20 0 20\"",
      "feature option=\"UCI_LimitStrength -check 0\"",
  };
  size_t at = 0;
  for (const char* line : expected) {
    size_t found = at;
    while (found < options.size() && options[found] != line) found++;
    EXPECT_LT(found, options.size()) << line;
    at = found < options.size() ? found + 1 : at;
  }
  for (const auto& line : options) {
    for (const char* driven :
         {"\"Hash ", "\"Ponder ", "\"OwnBook ", "\"BookFile ", "\"UCI_AnalyseMode "}) {
      EXPECT_EQ(line.find(driven), std::string::npos) << line;
    }
  }

  // Values in the interface's form go to the engine in its own; refusals change nothing.
  harness_send(s.p,
               "option Skill Level=5\noption UCI_LimitStrength=1\noption UCI_Elo=1234\n"
               "option NullMove Pruning=Never\noption Clear Hash\noption Threads=99\n"
               "option Hash=64\noption UCI_LimitStrength=yes\noption NullMove Pruning=Sometimes\n"
               "option Skill Level=many\nping 7\n");
  ASSERT_TRUE(harness_expect(s.p, "pong 7\n")) << s.p.out;
  std::string rest = s.p.out;
  for (const char* error :
       {"Error (unknown option): Hash=64\n", "Error (unknown option): UCI_LimitStrength=yes\n",
        "Error (unknown option): NullMove Pruning=Sometimes\n",
        "Error (unknown option): Skill Level=many\n"}) {
    EXPECT_NE(rest.find(error), std::string::npos) << error << rest;
  }
  finish(s);
  std::string log = read_log(s);
  const char* sent[] = {
      "> ENGINE setoption name Skill Level value 5\n",
      "> ENGINE setoption name UCI_LimitStrength value true\n",
      "> ENGINE setoption name UCI_Elo value 1234\n",
      "> ENGINE setoption name NullMove Pruning value Never\n",
      "> ENGINE setoption name Clear Hash\n",
      "> ENGINE setoption name Threads value 64\n",  // held inside the declared range
  };
  at = 0;
  for (const char* line : sent) {
    size_t found = log.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << log;
    if (found != std::string::npos) at = found + 1;
  }
  EXPECT_EQ(log.find("setoption name Hash value 64"), std::string::npos);
}

TEST(Strength, XboardOptionChangesThePlay) {
  // At level 0 the engine looks one ply ahead, whatever depth the interface allows.
  session_t s = start({"-x"});
  harness_send(s.p, "xboard\nprotover 2\n");
  ASSERT_TRUE(harness_expect(s.p, "feature done=1\n")) << s.p.out;
  harness_send(s.p, "option Skill Level=0\nnew\nsd 6\npost\ne2e4\n");
  ASSERT_TRUE(harness_expect(s.p, "My move is : ", 30000)) << s.p.out;
  // Thinking lines: depth, score, time, nodes, moves.
  static const std::regex thought(R"(^\d+ [-+]?\d+ \d+ \d+ .*)");
  std::vector<std::string> thinking;
  for (const auto& line : harness_lines(s.p.out)) {
    if (std::regex_match(line, thought)) thinking.push_back(line);
  }
  ASSERT_FALSE(thinking.empty()) << s.p.out;
  for (const auto& line : thinking) EXPECT_EQ(line.rfind("1 ", 0), 0u) << line;
  finish(s);
}

}  // namespace
