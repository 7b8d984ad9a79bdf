// A person plays the program at the terminal: moves and the program's replies, take-backs,
// go from force mode, the time and depth settings, book hints and listings from a book built
// with -a, and the configuration file. After every line that changes the game, the front
// end's position must equal the adapter's.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "game_support.h"
#include "harness/harness.h"

using namespace game_test;

namespace {

// Candidate moves for White that stay legal for the first moves whatever Black answers.
const std::vector<std::string> WHITE_MOVES = {"a3", "h3", "a4", "h4", "b3", "g3", "Nc3", "Nf3"};

proc_t start_console(const std::string& dir, std::vector<std::string> args = {"-q", "-e"}) {
  proc_t p = harness_start(args, true, dir);
  EXPECT_TRUE(harness_expect(p, "White (1) : ")) << p.out;
  return p;
}

// One user move and the program's reply: "Thinking..." once, the board, "My move is : ",
// then the next prompt.
void move_and_reply(proc_t& p, const std::string& dir, std::vector<std::string>& candidates,
                    bool auto_go = false) {
  int i = play_first_legal(p, candidates, "Thinking...");
  ASSERT_GE(i, 0) << "no candidate move was accepted:\n" << harness_rest(p);
  std::string move = candidates[i];
  candidates.erase(candidates.begin() + i);
  size_t start = p.seen;
  ASSERT_TRUE(harness_expect(p, "\nMy move is : ", 30000)) << move << "\n" << harness_rest(p);
  std::string between = p.out.substr(start, p.seen - start);
  // (After undo the front end adds a go of its own, which prints a second notice.)
  if (!auto_go) {
    EXPECT_EQ(between.find("Thinking..."), std::string::npos) << "a second notice";
  }
  EXPECT_FALSE(display_core(between).empty()) << "no board before the program's move";
  ASSERT_TRUE(harness_expect(p, "White (")) << harness_rest(p);
  ASSERT_TRUE(harness_expect(p, " : "));
  expect_same_position(p, dir, move);
}

}  // namespace

TEST(GameConsole, MovesRepliesAndTakeBacks) {
  std::string dir = logged_dir();
  proc_t p = start_console(dir);
  harness_send(p, "depth 2\n");
  ASSERT_TRUE(harness_expect(p, "Search to a depth of 2\n"));
  ASSERT_TRUE(harness_expect(p, " : "));

  std::vector<std::string> moves = WHITE_MOVES;
  for (int i = 0; i < 3; i++) move_and_reply(p, dir, moves);

  harness_send(p, "remove\n");
  ASSERT_TRUE(harness_expect(p, "White (3) : ")) << harness_rest(p);
  expect_same_position(p, dir, "remove");

  harness_send(p, "undo\n");
  ASSERT_TRUE(harness_expect(p, "Black (2) : ")) << harness_rest(p);
  expect_same_position(p, dir, "undo");

  // After undo the program is in force mode: the next move gets an automatic go, and the
  // program answers for White.
  harness_send(p, "undo\n");
  ASSERT_TRUE(harness_expect(p, "White (2) : ")) << harness_rest(p);
  expect_same_position(p, dir, "second undo");
  move_and_reply(p, dir, moves, true);
  harness_quit(p);
}

TEST(GameConsole, GoFromForceMode) {
  std::string dir = logged_dir();
  proc_t p = start_console(dir);
  for (const char* line : {"depth 2", "manual", "e4", "e5"}) {
    harness_send(p, std::string(line) + "\n");
    ASSERT_TRUE(harness_expect(p, " : ")) << line << "\n" << harness_rest(p);
  }
  expect_same_position(p, dir, "e4 e5 in force mode");
  harness_send(p, "go\n");
  ASSERT_TRUE(harness_expect(p, "\nMy move is : ", 30000)) << harness_rest(p);
  ASSERT_TRUE(harness_expect(p, "Black (2) : ")) << harness_rest(p);
  expect_same_position(p, dir, "go");
  harness_quit(p);
}

TEST(GameConsole, TimeAndDepthSettingsReachTheEngine) {
  std::string dir = logged_dir();
  proc_t p = start_console(dir);
  std::vector<std::string> moves = WHITE_MOVES;

  harness_send(p, "depth 2\n");
  ASSERT_TRUE(harness_expect(p, " : "));
  move_and_reply(p, dir, moves);
  EXPECT_NE(adapter_log(dir).find("> ENGINE go wtime 300000 btime 300000 depth 2\n"),
            std::string::npos);

  harness_send(p, "st 1\n");
  ASSERT_TRUE(harness_expect(p, " : "));
  move_and_reply(p, dir, moves);
  EXPECT_NE(adapter_log(dir).find("> ENGINE go movetime 970 depth 2\n"), std::string::npos);

  // level replaces the fixed time per move.
  harness_send(p, "level 40 5 0\n");
  ASSERT_TRUE(harness_expect(p, " : "));
  move_and_reply(p, dir, moves);
  std::string log = adapter_log(dir);
  size_t last_go = log.rfind("> ENGINE go ");
  ASSERT_NE(last_go, std::string::npos);
  std::string go = log.substr(last_go, log.find('\n', last_go) - last_go);
  EXPECT_NE(go.find(" movestogo 38 depth 2"), std::string::npos) << go;
  EXPECT_EQ(go.find("movetime"), std::string::npos) << go;
  harness_quit(p);
}

TEST(GameConsole, BookBuiltWithAddbookGivesHintsListingsAndMoves) {
  std::string dir = logged_dir();
  std::string games;
  for (int i = 0; i < 3; i++) {
    games += "[Event \"t\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1-0\n\n";
  }
  games += "[Event \"t\"]\n[Result \"0-1\"]\n\n1. d4 d5 0-1\n\n";
  write_file(dir + "/games.pgn", games);

  std::string out;
  EXPECT_EQ(harness_run({"-q", "-a", "games.pgn"}, "", out, 30000, dir), 0) << out;
  EXPECT_NE(out.find("all done!"), std::string::npos) << out;
  struct stat st;
  ASSERT_EQ(stat((dir + "/book.bin").c_str(), &st), 0);
  // White's three moves of the three won games survive the filter: Black's scored nothing,
  // and d4 d5 was played once.
  EXPECT_EQ(st.st_size, 3 * 16);

  proc_t p = start_console(dir);
  for (const char* line : {"book on", "manual"}) {
    harness_send(p, std::string(line) + "\n");
    ASSERT_TRUE(harness_expect(p, " : "));
  }
  harness_send(p, "hint\n");
  EXPECT_TRUE(harness_expect(p, "Hint: e4\n")) << harness_rest(p);
  harness_send(p, "bk\n");
  EXPECT_TRUE(harness_expect(p, " e4 (100%)\n")) << harness_rest(p);
  // The program plays its book move at once, without a search.
  harness_send(p, "go\n");
  ASSERT_TRUE(harness_expect(p, "\nMy move is : e4\n", 10000)) << harness_rest(p);
  ASSERT_TRUE(harness_expect(p, "Black (1) : ")) << harness_rest(p);
  std::string log = adapter_log(dir);
  EXPECT_NE(log.find("VANTOR *BOOK MOVE*"), std::string::npos);
  EXPECT_EQ(log.find("> ENGINE go "), std::string::npos) << "the engine was asked";
  expect_same_position(p, dir, "book move");
  harness_quit(p);
}

TEST(GameConsole, AddbookOfAMissingFileKeepsNoBook) {
  std::string dir = harness_tempdir();
  std::string out;
  int status = harness_run({"-q", "-a", "nosuch.pgn"}, "", out, 30000, dir);
  EXPECT_NE(status, -1) << "hung";
  struct stat st;
  EXPECT_NE(stat((dir + "/book.bin").c_str(), &st), 0);
}

TEST(GameConsole, ConfigurationFileWithEngineSection) {
  std::string dir = logged_dir("Book = true ; no such book here\nBookFile = none.bin\n",
                               "Hash = 32\nNo Such Option = 1\n");
  proc_t p = harness_start({"-q", "-e"}, true, dir);
  // The missing book was reported and switched off; the program goes on.
  EXPECT_TRUE(harness_expect(p, "Error (cannot open book): ")) << p.out;
  harness_send(p, "memory\n");
  EXPECT_TRUE(harness_expect(p, "Current HashSize is 32 MB\n")) << harness_rest(p);
  EXPECT_NE(adapter_log(dir).find("> ENGINE setoption name Hash value 32\n"), std::string::npos);
  harness_quit(p);
}

TEST(GameConsole, ConfigurationFileWithoutEngineSection) {
  std::string dir = harness_tempdir();
  write_file(dir + "/zelvanchess.ini", "Book = false\n");
  std::string out;
  EXPECT_EQ(harness_run({"-q"}, "quit\n", out, 10000, dir), 1);
  EXPECT_NE(out.find("parse_option(): missing [Engine] section\n"), std::string::npos) << out;
}

TEST(GameConsole, MateEndsTheGameWithTheResultLine) {
  std::string dir = logged_dir();
  proc_t p = start_console(dir);
  for (const char* line : {"manual", "f3", "e5", "g4"}) {
    harness_send(p, std::string(line) + "\n");
    ASSERT_TRUE(harness_expect(p, " : ")) << line << "\n" << harness_rest(p);
  }
  harness_send(p, "Qh4\n");
  EXPECT_TRUE(harness_expect(p, "0-1 {Black mates}\n")) << harness_rest(p);
  // The result comes after the prompt of force mode, which then follows it again.
  EXPECT_TRUE(harness_expect(p, "White (3) : ")) << harness_rest(p);
  expect_same_position(p, dir, "mate");
  // A finished game starts no search; a new one plays again.
  harness_send(p, "new\n");
  ASSERT_TRUE(harness_expect(p, "White (1) : ")) << harness_rest(p);
  std::vector<std::string> moves = WHITE_MOVES;
  harness_send(p, "depth 2\n");
  ASSERT_TRUE(harness_expect(p, " : "));
  move_and_reply(p, dir, moves);
  // No search between the mate and the new game.
  std::string log = adapter_log(dir);
  size_t mate = log.find("< XBOARD d8h4\n");
  ASSERT_NE(mate, std::string::npos);
  EXPECT_GT(log.find("> ENGINE go", mate), log.find("< XBOARD new\n", mate));
  harness_quit(p);
}
