// Game records through the real program at the terminal: PGN games loaded and replayed,
// EPD positions loaded and saved, set-up positions, the log slots of `name`, the player
// database, and the questions that read the terminal. After every line that changes the
// position, the adapter's position must equal the front end's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_support.h"
#include "harness/harness.h"

using namespace game_test;

namespace {

// Five full moves, so the loaded game ends with White to move at move 6. White has castled by then
// and Black has not, which leaves only Black's castling rights. There are no rating tags, and the
// replay heading shows "Unknown" for both players.
const char GAME[] =
    "[Event \"e2e\"]\n[White \"Ann\"]\n[Black \"Bob\"]\n[Result \"*\"]\n\n"
    "1. e4 {open} e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 *\n";

// The prompt is checked with EXPECT because ASSERT returns without a value, which does not compile
// in a function that returns the process. A failed start is therefore recorded and the test still
// goes on with the handle.
proc_t start_console(const std::string& dir) {
  proc_t p = harness_start({"-q", "-e"}, true, dir);
  EXPECT_TRUE(harness_expect(p, "White (1) : ")) << p.out;
  return p;
}

// Waits for the texts one after another, in list order. Ending the list with the prompt (" : ")
// makes the next line go out only after this one has been dealt with. A failed ASSERT leaves only
// this helper; the calling test carries on.
void say(proc_t& p, const std::string& line, const std::vector<std::string>& texts) {
  harness_send(p, line + "\n");
  for (const auto& text : texts)
    ASSERT_TRUE(harness_expect(p, text)) << "after '" << line << "' expected '" << text << "' in:\n"
                                         << harness_rest(p);
}

// A move typed by the user and the program's answer to it.
void move_and_reply(proc_t& p, const std::string& move) {
  say(p, move, {"Thinking..."});
  ASSERT_TRUE(harness_expect(p, "\nMy move is : ", 30000)) << harness_rest(p);
  // Waiting for the prompt after the reply means the program has finished its turn before a caller
  // compares positions.
  ASSERT_TRUE(harness_expect(p, " : ")) << harness_rest(p);
}

TEST(RecordsConsole, PgnLoadGivesTheAdapterTheGame) {
  std::string dir = logged_dir();
  write_file(dir + "/game.pgn", GAME);
  proc_t p = start_console(dir);
  say(p, "depth 2", {"Search to a depth of 2\n", " : "});
  say(p, "pgnload game.pgn", {"\nwhite  kq\n", "White (6) : "});
  expect_same_position(p, dir, "pgnload");
  // The adapter knows the history too: a take-back lands on the same position.
  say(p, "undo", {" : "});
  expect_same_position(p, dir, "undo after pgnload");
  // The undo took back 5... Be7, so Black is to move and the same move can be typed again; the
  // program then answers for White.
  move_and_reply(p, "Be7");
  expect_same_position(p, dir, "reply after pgnload");
  harness_quit(p);
}

TEST(RecordsConsole, PgnReplayStepsTheAdapterAlong) {
  std::string dir = logged_dir();
  write_file(dir + "/game.pgn", GAME);
  proc_t p = start_console(dir);
  say(p, "depth 2", {" : "});
  // Unlike pgnload, which ends on the last position, the replay begins at the initial one and
  // waits for stepping commands.
  say(p, "pgnreplay game.pgn", {"Ann (Unknown) x Bob (Unknown) - *\n", "White (1) : "});
  expect_same_position(p, dir, "pgnreplay");
  say(p, "next", {"1. e4\n", "Black (1) : "});
  say(p, "n", {"1. e5\n", " : "});
  say(p, "next", {"2. Nf3\n", "Black (2) : "});
  expect_same_position(p, dir, "next");
  // Stepping back from 2. Nf3 prints the move that is now the last one played, 1. e5, and not the
  // move taken back.
  say(p, "previous", {"1. e5\n", "White (2) : "});
  expect_same_position(p, dir, "previous");
  say(p, "last", {"5. Be7\n", "White (6) : "});
  // Stepping past either end only prints a message. The later "next" from the start must still
  // give 1. e4.
  say(p, "next", {"No more moves. Game reached the end.\n", " : "});
  say(p, "first", {"White (1) : "});
  say(p, "p", {"Initial position reached. There are no earlier moves.\n", " : "});
  say(p, "next", {"1. e4\n", "Black (1) : "});
  expect_same_position(p, dir, "first then next");
  // Leaving the replay with a move: the program answers on the same position.
  move_and_reply(p, "c5");
  expect_same_position(p, dir, "move after replay");
  harness_quit(p);
}

TEST(RecordsConsole, EpdLoadAndSave) {
  std::string dir = logged_dir();
  // The remark and the blank line are not counted, so position 1 is the third line of the file.
  // Position 3 has no black king.
  write_file(dir + "/suite.epd",
             "# remark: the first line is no position\n\n"
             "4k3/8/8/8/8/8/4P3/4K3 w - - bm e4; id \"one\";\n"
             "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - bm O-O; id \"two\";\n"
             "8/8/8/8/8/8/8/4K3 w - - bm Kd2; id \"no king\";\n");
  proc_t p = start_console(dir);
  say(p, "load suite.epd",
      {"\nPosition 1 of suite.epd\nBest move: e4\nId: one\n\nwhite  \n", "White (1) : "});
  expect_same_position(p, dir, "load");
  say(p, "load next",
      {"\nPosition 2 of suite.epd\nBest move: O-O\nId: two\n\nblack  KQkq\n", "Black (1) : "});
  expect_same_position(p, dir, "load next");
  say(p, "load suite.epd 7", {"File position exceeded\n", " : "});
  expect_same_position(p, dir, "load past the end");
  // A position the engine cannot take is refused, and the adapter keeps its game.
  say(p, "load suite.epd 3", {"Board is wrong!\nBoard is wrong!\n", " : "});
  say(p, "setboard r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", {" : "});
  expect_same_position(p, dir, "setboard");
  say(p, "save saved.epd", {"Position saved to saved.epd.\n", " : "});
  // Clears the board first, so that the position compared below can only have come from the saved
  // file.
  say(p, "new", {" : "});
  // The mark every saved position carries says nothing and is not shown.
  say(p, "epdload saved.epd", {"\nPosition 1 of saved.epd\n\nblack  KQkq\n", "Black (1) : "});
  expect_same_position(p, dir, "save then load");
  EXPECT_EQ(read_file(dir + "/saved.epd"), "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - bm 1; id 1;\n");
  harness_quit(p);
}

TEST(RecordsConsole, BadSetboardIsNotSent) {
  std::string dir = logged_dir();
  proc_t p = start_console(dir);
  say(p, "depth 2", {" : "});
  move_and_reply(p, "e4");
  // Two different faults: the first board has no black king, the second has a black pawn on h1, a
  // rank where no pawn can stand.
  say(p, "setboard 8/8/8/8/8/8/8/4K3 w - - 0 1", {"Board is wrong!\n", " : "});
  say(p, "setboard 4k3/8/8/8/8/8/8/4K2p w - - 0 1", {"Board is wrong!\n", " : "});
  say(p, "setboard 4k3/8/8/8/8/8/4P3/4K3 w - - 0 40", {" : "});
  expect_same_position(p, dir, "good setboard");
  // White is to move, so "go" makes the program play White, although it answered as Black before.
  // The prompt counts from 1 after a setboard, even though the FEN says move 40.
  say(p, "go", {"\nMy move is : ", "Black (1) : "});
  expect_same_position(p, dir, "go after setboard");
  harness_quit(p);
}

TEST(RecordsConsole, SavedGameFromASetUpPositionLoadsBack) {
  std::string dir = logged_dir();
  proc_t p = start_console(dir);
  say(p, "manual", {" : "});
  // Black to move at move 40 tests the numbering in the saved file: Kd7 must be written as "40..."
  // and e4 as 41. The two-step pawn move also leaves the en passant square e3, which the reload
  // below has to show.
  say(p, "setboard 4k3/8/8/8/8/8/4P3/4K3 b - - 0 40", {" : "});
  say(p, "Kd7", {" : "});
  say(p, "e4", {" : "});
  say(p, "pgnsave setup.pgn", {" : "});
  std::string text = read_file(dir + "/setup.pgn");
  EXPECT_NE(text.find("[FEN \"4k3/8/8/8/8/8/4P3/4K3 b - - 0 40\"]"), std::string::npos) << text;
  EXPECT_NE(text.find("\n40... Kd7 41. e4 *\n"), std::string::npos) << text;
  say(p, "new", {" : "});
  say(p, "pgnload setup.pgn", {"\nblack    e3\n", " : "});
  expect_same_position(p, dir, "pgnload of a set-up game");
  harness_quit(p);
}

TEST(RecordsConsole, OverwriteQuestion) {
  std::string dir = harness_tempdir();
  write_file(dir + "/g.pgn", "old");
  proc_t p = start_console(dir);
  say(p, "manual", {" : "});
  say(p, "e4", {" : "});
  say(p, "pgnsave g.pgn", {"File with name g.pgn already exists.\nOverwrite file? [y/n]: "});
  // Here "n" answers the question; it is not the short form of "next" used in a replay. The old
  // contents must survive it.
  say(p, "n", {"File not saved.\n", " : "});
  EXPECT_EQ(read_file(dir + "/g.pgn"), "old");
  say(p, "pgnsave g.pgn", {"Overwrite file? [y/n]: "});
  // An empty answer and a wrong letter both repeat the question, but the texts differ by one space
  // after the exclamation mark, so each is matched exactly.
  say(p, "", {"Invalid answer! Overwrite file? [y/n]: "});
  say(p, "x", {"Invalid answer!Overwrite file? [y/n]: "});
  say(p, "Yes", {"File g.pgn is overwritten.\n", " : "});
  EXPECT_NE(read_file(dir + "/g.pgn").find("1. e4 *"), std::string::npos);
  harness_quit(p);
}

TEST(RecordsConsole, TwoRunsTakeDifferentSlotsAndShareThePlayerFile) {
  std::string dir = harness_tempdir();
  // Occupies slot 000, so the two runs must end up with 001 and 002.
  write_file(dir + "/log.000", "");
  proc_t a = start_console(dir);
  proc_t b = start_console(dir);
  say(a, "name Jane Doe", {" : "});
  say(b, "name Jane Doe", {" : "});
  // The expected text stops before the last digit, so it fits whichever of the two slots the run
  // holds.
  say(a, "result 1/2-1/2", {"Save to game.00", " : "});
  say(b, "result 0-1", {"Save to game.00", " : "});
  harness_quit(a);
  harness_quit(b);
  EXPECT_NE(read_file(dir + "/log.001").find("result: "), std::string::npos);
  EXPECT_NE(read_file(dir + "/log.002").find("result: "), std::string::npos);
  EXPECT_NE(read_file(dir + "/game.001").find("[White \"Jane Doe\"]"), std::string::npos);
  EXPECT_NE(read_file(dir + "/game.002").find("[White \"Jane Doe\"]"), std::string::npos);
  // One draw and one win for the program, which played Black.
  EXPECT_EQ(read_file(dir + "/players.dat"), "JaneDoe 1 0 1\n");
}

TEST(RecordsConsole, ListPausesAfterEveryTenRecords) {
  std::string dir = harness_tempdir();
  std::string players;
  // Records P100 to P124 make pages of ten, ten and five, the pages ending at P109, P119 and P124.
  for (int i = 0; i < 25; i++) {
    char line[32];
    snprintf(line, sizeof line, "P%d 1 0 0\n", 100 + i);
    players += line;
  }
  write_file(dir + "/players.dat", players);
  proc_t p = start_console(dir);
  say(p, "list", {"P109 100% 1 0 0\n[Type a character to continue.]\n"});
  say(p, "", {"P119 100% 1 0 0\n[Type a character to continue.]\n"});
  say(p, "", {"P124 100% 1 0 0\n", "White (1) : "});
  // The last page is followed by the prompt, with no further request to continue.
  EXPECT_EQ(harness_rest(p).find("[Type"), std::string::npos);
  say(p, "list ?", {"reverse - list by Zelvan worst result first\n", " : "});
  harness_quit(p);
}

// A graphical interface sets positions; one the engine cannot take is refused with a
// message the interface shows, and the adapter is not told about it.
TEST(RecordsXboard, SetboardFromTheInterface) {
  std::string dir = logged_dir();
  proc_t p = harness_start({"-x"}, false, dir);
  ASSERT_TRUE(harness_expect(p, "Chess\n")) << p.out;
  harness_send(p, "xboard\nprotover 2\n");
  ASSERT_TRUE(harness_expect(p, "feature done=1\n")) << p.out;
  // "force" keeps the engine from replying, so the position compared is exactly the one that was
  // set.
  harness_send(p, "force\nsetboard r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 12\n");
  expect_same_position(p, dir, "setboard", false);
  harness_send(p, "setboard 4k3/8/8/8/8/8/8/4K2p w - - 0 1\n");
  // Wait for the refusal before reading the adapter's log; otherwise the search could pass merely
  // because the line had not been handled yet.
  ASSERT_TRUE(harness_expect(p, "telluser Board is wrong!\n")) << harness_rest(p);
  EXPECT_EQ(adapter_log(dir).find("4K2p"), std::string::npos);
  // Shows that the refused board did no harm: a good one is still taken, and a move is played on
  // it.
  harness_send(p, "setboard 4k3/8/8/8/8/8/4P3/4K3 w - - 0 40\nusermove e2e4\n");
  expect_same_position(p, dir, "setboard and a move", false);
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p, 20000), 0);
  harness_kill(p);
}

}  // namespace
