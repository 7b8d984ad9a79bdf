// A graphical interface drives the program over the xboard protocol: the feature list, a
// game under a time control with thinking output, ping, move now, force and go, analysis,
// and pondering with a hit and a miss. Replies are checked line by line.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "game_support.h"
#include "harness/harness.h"

using namespace game_test;

namespace {

const std::vector<std::string> FEATURES = {
    "feature done=0",      "feature analyze=1",  "feature colors=0",
    "feature draw=1",      "feature ics=1",      "feature myname=\"Zelvan Chess\"",
    "feature name=1",      "feature pause=0",    "feature ping=1",
    "feature playother=1", "feature reuse=1",    "feature san=0",
    "feature setboard=1",  "feature sigint=0",   "feature sigterm=0",
    "feature time=1",      "feature usermove=1", "feature variants=\"normal,fischerandom\"",
};

proc_t start_gui(const std::string& dir) {
  proc_t p = harness_start({"-x"}, false, dir);
  EXPECT_TRUE(harness_expect(p, "Chess\n")) << p.out;
  harness_send(p, "xboard\nprotover 2\n");
  for (const auto& f : FEATURES) EXPECT_TRUE(harness_expect(p, f + "\n")) << f << "\n" << p.out;
  EXPECT_TRUE(harness_expect(p, "feature done=1\n")) << p.out;
  return p;
}

// Waits for the program's move; returns its text as sent ("e7e5"), empty on time-out.
std::string expect_move(proc_t& p, int timeout_ms = 30000) {
  if (!harness_expect(p, "My move is : ", timeout_ms)) return "";
  size_t end = p.out.find('\n', p.seen);
  for (long deadline = now_ms() + 2000; end == std::string::npos && now_ms() < deadline;) {
    harness_drain(p, 20);
    end = p.out.find('\n', p.seen);
  }
  if (end == std::string::npos) return "";
  std::string move = p.out.substr(p.seen, end - p.seen);
  p.seen = end + 1;
  return move;
}

const std::regex COORDINATE("^[a-h][1-8][a-h][1-8][nbrq]?$");
const std::regex THINKING("\n[0-9]+ [-+][0-9]+ [0-9]+ [0-9]+ [^\n]*\n");

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// Waits for a thinking line after the output consumed so far, that is, for a search under
// way; consumes the output up to its end.
bool expect_thinking(proc_t& p, int timeout_ms = 10000) {
  std::smatch m;
  for (long deadline = now_ms() + timeout_ms; now_ms() < deadline;) {
    std::string rest = p.out.substr(p.seen);
    if (std::regex_search(rest, m, THINKING)) {
      p.seen += m.position(0) + m.length(0) - 1;  // keep the newline: it may start the next
      return true;
    }
    harness_drain(p, 20);
  }
  return false;
}

}  // namespace

TEST(XboardSession, ScriptedGame) {
  std::string dir = logged_dir();
  proc_t p = start_gui(dir);

  harness_send(p, "new\nrandom\nlevel 40 5 0\nsd 3\npost\nhard\ntime 30000\notim 30000\n");
  size_t start = p.seen;
  harness_send(p, "usermove e2e4\n");
  std::string reply = expect_move(p);
  ASSERT_TRUE(std::regex_match(reply, COORDINATE)) << reply << "\n" << harness_rest(p);
  std::string game = p.out.substr(start, p.seen - start);
  EXPECT_TRUE(std::regex_search(game, THINKING)) << "no thinking output:\n" << game;
  EXPECT_NE(game.find("1. ... " + reply + "\n"), std::string::npos) << game;
  std::string log = adapter_log(dir);
  EXPECT_NE(log.find("> ENGINE go wtime 300000 btime 300000 movestogo 40 depth 3\n"),
            std::string::npos);

  // ping is answered once, by the adapter, after the lines before it.
  harness_send(p, "ping 7\n");
  ASSERT_TRUE(harness_expect(p, "pong 7\n"));
  // A second pong 7 would come before the answer to a later ping.
  harness_send(p, "ping 8\n");
  ASSERT_TRUE(harness_expect(p, "pong 8\n"));
  EXPECT_EQ(count(p.out, "pong 7"), 1u);

  // Force mode: the GUI's moves for both sides; then go for the side to move.
  harness_send(p, "force\nusermove a2a3\n");
  expect_same_position(p, dir, "force and a2a3", false);
  harness_send(p, "go\n");
  std::string second = expect_move(p);
  ASSERT_TRUE(std::regex_match(second, COORDINATE)) << second << "\n" << harness_rest(p);

  // Move now: a long fixed time, then "?" brings the move at once.
  harness_send(p, "force\nusermove h2h3\nsd 60\nst 60\ngo\n");
  ASSERT_TRUE(expect_thinking(p)) << "no search under way:\n" << harness_rest(p);
  long asked = now_ms();
  harness_send(p, "?\n");
  std::string third = expect_move(p, 10000);
  EXPECT_TRUE(std::regex_match(third, COORDINATE)) << third << "\n" << harness_rest(p);
  EXPECT_LT(now_ms() - asked, 5000);

  // Analysis: infinite search with thinking output until exit.
  harness_send(p, "force\nanalyze\n");
  ASSERT_TRUE(expect_thinking(p)) << "no analysis under way:\n" << harness_rest(p);
  harness_send(p, ".\n");
  EXPECT_TRUE(harness_expect(p, "stat01: ")) << harness_rest(p);
  // The adapter answers the ping only after it has handled exit.
  harness_send(p, "exit\nping 9\n");
  ASSERT_TRUE(harness_expect(p, "pong 9\n")) << harness_rest(p);
  log = adapter_log(dir);
  EXPECT_NE(log.find("> ENGINE go infinite\n"), std::string::npos);
  size_t exit_at = log.find("< XBOARD exit\n");
  ASSERT_NE(exit_at, std::string::npos);
  EXPECT_NE(log.find("> ENGINE stop\n", exit_at), std::string::npos);

  // Lines the adapter refuses are answered, and change nothing.
  harness_send(p, "usermove e2e5\n");
  EXPECT_TRUE(expect_any(p, {"Illegal move", "Invalid move"}, 5000) >= 0) << harness_rest(p);
  expect_same_position(p, dir, "a refused move", false);
  harness_quit(p);
}

TEST(XboardSession, PonderHitAndMissEachGiveAMoveAtOnce) {
  // The engine's own book would answer the opening moves with no search to ponder on.
  std::string dir = logged_dir("", "OwnBook = false\n");
  proc_t p = start_gui(dir);
  harness_send(p, "new\nhard\npost\nst 2\n");
  harness_send(p, "usermove e2e4\n");
  ASSERT_FALSE(expect_move(p).empty()) << harness_rest(p);

  // The ponder search's thinking lines name the predicted move in parentheses.
  const std::regex PONDERING("\n[0-9]+ [-+][0-9]+ [0-9]+ [0-9]+ \\(([^)]+)\\)");
  auto predicted = [&]() -> std::string {
    std::smatch m;
    for (long deadline = now_ms() + 10000; now_ms() < deadline;) {
      std::string rest = p.out.substr(p.seen);
      if (std::regex_search(rest, m, PONDERING)) return m[1];
      harness_drain(p, 20);
    }
    return "";
  };

  std::string hit = predicted();
  ASSERT_FALSE(hit.empty()) << "no pondering:\n" << harness_rest(p);
  long sent = now_ms();
  harness_send(p, "usermove " + hit + "\n");
  ASSERT_FALSE(expect_move(p, 10000).empty()) << harness_rest(p);
  EXPECT_LT(now_ms() - sent, 4000);
  std::string log = adapter_log(dir);
  EXPECT_NE(log.find("VANTOR PONDER -> THINK (*** HIT ***)"), std::string::npos);
  EXPECT_NE(log.find("> ENGINE ponderhit\n"), std::string::npos);

  std::string guess = predicted();
  ASSERT_FALSE(guess.empty()) << "no pondering:\n" << harness_rest(p);
  bool played = false;
  for (const char* move : {"a3", "h3", "a4", "h4", "b3", "g3", "Kf1", "Ke2"}) {
    if (guess == move) continue;
    sent = now_ms();
    harness_send(p, std::string("usermove ") + move + "\n");
    int r = expect_any(p, {"Illegal move", "Invalid move", "My move is : "}, 10000);
    if (r == 2) {
      played = true;
      break;
    }
  }
  ASSERT_TRUE(played) << harness_rest(p);
  EXPECT_LT(now_ms() - sent, 5000);
  log = adapter_log(dir);
  EXPECT_NE(log.find("VANTOR PONDER -> THINK (miss)"), std::string::npos);
  harness_quit(p);
}

TEST(XboardSession, SetupPositionsResultsAndRefusedBoards) {
  std::string dir = logged_dir();
  proc_t p = start_gui(dir);
  // Mate in one for White: the program finds it and the game ends with the result line.
  harness_send(p, "new\nsd 2\nsetboard 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1\ngo\n");
  EXPECT_EQ(expect_move(p), "a1a8") << harness_rest(p);
  EXPECT_TRUE(harness_expect(p, "1-0 {White mates}\n")) << harness_rest(p);
  std::string log = adapter_log(dir);
  EXPECT_NE(log.find("> ENGINE position fen 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1\n"),
            std::string::npos);

  // Boards nobody can play never reach the adapter, which keeps the game it had (the
  // front end marks its own board as wrong until a good one comes).
  harness_send(p, "setboard 8/8/8/8/8/8/8/8 w - - 0 1\n");
  harness_send(p, "setboard rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n");
  harness_send(p, "ping 5\n");
  ASSERT_TRUE(harness_expect(p, "pong 5\n")) << harness_rest(p);
  EXPECT_EQ(p.out.find("move ", p.seen), std::string::npos);
  EXPECT_EQ(adapter_core(dir), "R5k1/5ppp/8/8/8/8/5PPP/6K1 b -");

  // The result reaches the adapter; a new game after it plays normally.
  harness_send(p, "result 1-0 {White mates}\nnew\nsd 2\nusermove d2d4\n");
  EXPECT_FALSE(expect_move(p).empty()) << harness_rest(p);
  expect_same_position(p, dir, "new game", false);
  EXPECT_NE(adapter_log(dir).find("< XBOARD result 1-0 {White mates}\n"), std::string::npos);
  harness_quit(p);
}
