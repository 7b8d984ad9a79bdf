// A person at the terminal meets what the program says: the time-control echoes and what
// the engine is then asked, messages of loading and saving, draw offers, the end of a
// game, the thinking lines and the book listing, through the real program on a
// pseudo-terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_support.h"
#include "harness/harness.h"

using namespace game_test;

namespace {

// Starts the program quietly at the console in `dir` and waits for the first prompt.
proc_t start_in(const std::string& dir, const std::vector<std::string>& args = {"-q"}) {
  proc_t p = harness_start(args, true, dir);
  EXPECT_TRUE(harness_expect(p, "White (1) : ")) << p.out;
  return p;
}

// Sends one line and waits for each text in turn.
void say(proc_t& p, const std::string& line, const std::vector<std::string>& texts,
         int timeout_ms = 10000) {
  harness_send(p, line + "\n");
  for (const auto& text : texts)
    EXPECT_TRUE(harness_expect(p, text, timeout_ms))
        << "after '" << line << "' expected '" << text << "' in:\n"
        << harness_rest(p);
}

// The lines the adapter sent the engine that begin with `prefix`.
std::vector<std::string> engine_lines(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& line : harness_lines(adapter_log(dir))) {
    std::string head = "> ENGINE " + prefix;
    if (line.compare(0, head.size(), head) == 0) found.push_back(line.substr(9));
  }
  return found;
}

// The echo of level and st, show time and the engine's go line all tell the same numbers.
TEST(ConsoleSession, TimeControlEchoesWhatTheEngineIsAsked) {
  std::string dir = logged_dir();
  proc_t p = start_in(dir, {"-q", "-e"});  // no pondering: one go line per move
  say(p, "level 0 1 0.5",
      {"Time Control: whole game in 60.00 secs\nFischer increment of 0.5 seconds\n",
       "White (1) : "});
  say(p, "show time",
      {"Time control: whole game in 1:00, increment 0.5 s\nWhite: 1:00.0", "White (1) : "});
  say(p, "e4", {"My move is : ", "White (2) : "}, 30000);
  say(p, "level 40 0:30 0",
      {"Time Control: 39 moves in 30.00 secs\nFischer increment of 0 seconds\n", "White (2) : "});
  say(p, "show time", {"Time control: 40 moves in 0:30, increment 0 s\n", "White (2) : "});
  say(p, "d4", {"My move is : ", "White (3) : "}, 30000);
  say(p, "st 1.5", {"Search time set to 1.5 seconds.\n", "White (3) : "});
  say(p, "show time", {"Time control: 1.5 s per move\n", "White (3) : "});
  say(p, "Nc3", {"My move is : ", "White (4) : "}, 30000);
  harness_quit(p);
  std::vector<std::string> go = engine_lines(dir, "go ");
  ASSERT_EQ(go.size(), 3u) << adapter_log(dir);
  EXPECT_EQ(go[0].rfind("go wtime 60000 btime 60000 winc 500 binc 500", 0), 0u) << go[0];
  // Both clocks start again at 30 seconds for the 39 moves left of the control.
  EXPECT_EQ(go[1], "go wtime 30000 btime 30000 movestogo 39");
  EXPECT_EQ(go[2], "go movetime 1455");
}

// Saving says which file was written, a failure is one line, and loading shows where the
// position came from, what its operations say and the board.
TEST(ConsoleSession, SavingAndLoadingSayWhatHappened) {
  std::string dir = harness_tempdir();
  proc_t p = start_in(dir, {"-q", "-m"});
  say(p, "e4", {"1. e4\n", "Black (1) : "});
  say(p, "save pos.epd", {"Position saved to pos.epd.\nBlack (1) : "});
  say(p, "pgnsave game.pgn", {"Game saved to game.pgn.\nBlack (1) : "});
  say(p, "pgnsave", {"Invalid filename.\nBlack (1) : "});
  say(p, "pgnsave no/such/dir/game.pgn",
      {"Cannot write to file no/such/dir/game.pgn\nBlack (1) : "});
  say(p, "save no/such/dir/pos.epd", {"Cannot write to file no/such/dir/pos.epd\nBlack (1) : "});
  say(p, "new", {"White (1) : "});
  say(p, "load pos.epd", {"\nPosition 1 of pos.epd\n\nblack  KQkq  e3\n", "Black (1) : "});
  say(p, "load missing.epd",
      {"Error opening file missing.epd\nError opening file missing.epd\n\nblack  KQkq  e3\n",
       "Error reading file 'missing.epd'\nBlack (1) : "});
  say(p, "pgnload game.pgn", {"Black (1) : "});
  harness_quit(p);
  EXPECT_EQ(read_file(dir + "/pos.epd"),
            "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 bm 1; id 1;\n");
  EXPECT_NE(read_file(dir + "/game.pgn").find("\n1. e4 *\n"), std::string::npos);
  EXPECT_EQ(p.out.find("Error:"), std::string::npos) << p.out;
}

// The positions of the draw offers: the engine (Black) moves, the user answers, the engine
// moves again, and the user offers a draw.
struct draw_case_t {
  const char* what;
  const char* fen;
  const char* user_move;  // SAN at the console; its coordinates in xboard mode
  const char* user_coord;
  bool accepted;
};
const draw_case_t DRAW_CASES[] = {
    // Rook against rook: the engine scores it 0.00.
    {"level rook ending", "8/8/4k3/8/8/4K3/r7/7R b - - 0 1", "Kd3", "e3d3", true},
    // Two queens down: lost for the engine.
    {"lost for the engine", "4k3/8/8/8/8/8/3QQ3/4K3 b - - 0 1", "Kd1", "e1d1", true},
    // A rook up: lost for the player, whom the engine declines.
    {"won for the engine", "r3k3/5ppp/8/8/8/8/5PPP/4K3 b - - 0 1", "g3", "g2g3", false},
};

TEST(ConsoleSession, DrawOffersFollowTheEnginesScores) {
  for (const auto& c : DRAW_CASES) {
    SCOPED_TRACE(c.what);
    proc_t p = start_in(harness_tempdir(), {"-q", "-e"});
    say(p, "depth 5", {"White (1) : "});
    say(p, std::string("setboard ") + c.fen, {"Black (1) : "});
    say(p, "go", {"\nMy move is : ", "White (1) : "}, 30000);
    say(p, c.user_move, {"\nMy move is : ", "White (2) : "}, 30000);
    say(p, "draw",
        {c.accepted ? "Draw offer accepted.\nWhite (2) : " : "Draw offer declined.\nWhite (2) : "});
    harness_quit(p);
  }
}

TEST(XboardSession, DrawOffersFollowTheEnginesScores) {
  for (const auto& c : DRAW_CASES) {
    SCOPED_TRACE(c.what);
    proc_t p = harness_start({"-x"}, false, harness_tempdir());
    harness_send(
        p, std::string("xboard\nprotover 2\nnew\neasy\nforce\nsd 5\nsetboard ") + c.fen + "\ngo\n");
    ASSERT_TRUE(harness_expect(p, "\nMy move is : ", 30000)) << harness_rest(p);
    harness_send(p, std::string("usermove ") + c.user_coord + "\n");
    ASSERT_TRUE(harness_expect(p, "\nMy move is : ", 30000)) << harness_rest(p);
    harness_send(p, "draw\nping 9\n");
    ASSERT_TRUE(harness_expect(p, "pong 9\n")) << harness_rest(p);
    size_t offer = p.out.find("offer draw\n", p.out.rfind("\nMy move is : "));
    EXPECT_EQ(offer != std::string::npos, c.accepted) << p.out;
    harness_send(p, "quit\n");
    EXPECT_EQ(harness_wait(p), 0);
  }
}

// The move that ends the game brings no "Thinking...", nor do moves or go after it, and the
// prompt names the side to move: here the mated Black, though the player had White.
TEST(ConsoleSession, AfterTheEndNoThinkingAndThePromptNamesTheSideToMove) {
  proc_t p = start_in(harness_tempdir(), {"-q", "-e"});
  say(p, "setboard k7/8/1K6/8/8/8/8/7R b - - 0 1", {"Black (1) : "});
  say(p, "force", {"Black (1) : "});
  say(p, "go", {"Thinking...\n", "\nMy move is : Kb8\n", "White (1) : "}, 30000);
  say(p, "Rh8", {"1. Rh8\n", "\n1-0 {White mates}\nBlack (2) : "});
  say(p, "go", {"Black (2) : "});
  say(p, "show board", {"\nblack  \n", "Black (2) : "});
  harness_quit(p);
  size_t mate = p.out.find("1. Rh8");
  ASSERT_NE(mate, std::string::npos);
  EXPECT_EQ(p.out.find("Thinking...", mate), std::string::npos) << p.out.substr(mate);
  EXPECT_EQ(p.out.find("White (2)", mate), std::string::npos) << p.out.substr(mate);
}

// How often `text` occurs in `s`.
size_t count(const std::string& s, const std::string& text) {
  size_t n = 0;
  for (size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + 1)) n++;
  return n;
}

// Thinking lines on the player's time (pondering) and in analysis come without a prompt
// after each; the prompt comes back after the program's move and after the analysis stop.
TEST(ConsoleSession, ThinkingLinesBringNoPrompt) {
  proc_t p = start_in(harness_tempdir());
  say(p, "post", {"White (1) : "});
  say(p, "st 1", {"White (1) : "});
  say(p, "e4", {"\nMy move is : ", "White (2) : "}, 30000);
  size_t pondering = p.out.size();
  harness_drain(p, 1500);
  EXPECT_EQ(count(p.out.substr(pondering), "White (2) : "), 0u) << p.out.substr(pondering);

  say(p, "analyze", {"White (2) : "});
  size_t analysing = p.seen;
  harness_drain(p, 1500);
  std::string lines = p.out.substr(analysing);
  EXPECT_GE(count(lines, "\n"), 3u) << "no thinking lines: " << lines;
  EXPECT_EQ(count(lines, "White (2) : "), 0u) << lines;
  // The prompt comes back once the analysis has stopped, after its last lines.
  say(p, "exit", {"White (2) : "});
  size_t back = p.seen;
  harness_drain(p, 500);
  EXPECT_EQ(p.out.size(), back) << "after the prompt: " << p.out.substr(back);
  say(p, "nopost", {"White (2) : "});
  harness_quit(p);
}

// bk with the book off says so in one line; with it on, the listing comes, and out of the
// book one line says there is no move.
TEST(ConsoleSession, BookListingSaysWhenThereIsNone) {
  proc_t p = start_in(harness_tempdir(), {"-q", "-m"});
  size_t from = p.out.size();
  say(p, "bk", {"White (1) : "});
  EXPECT_EQ(p.out.substr(from), " Book is off.\nWhite (1) : ");
  say(p, "book on", {"book is now on\nWhite (1) : "});
  say(p, "bk", {" e4 (", " d4 (", "%)\nWhite (1) : "});
  say(p, "setboard 8/8/4k3/8/8/4K3/r7/7R b - - 0 1", {"Black (1) : "});
  say(p, "bk", {" No book move for this position.\nBlack (1) : "});
  harness_quit(p);
}

}  // namespace
