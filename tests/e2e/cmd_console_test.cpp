// A person at the terminal: commands and a whole game played in force mode through the
// real program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/harness.h"

namespace {

// The heading gives the side to move and the castling rights, then the ranks run from 8 down to 1,
// Black in lower case. Each rank ends in a blank and the text in an empty line, so a comparison
// against this board holds only while coordinates are off.
const std::string START_BOARD =
    "\nwhite  KQkq\n"
    "\nr n b q k b n r "
    "\np p p p p p p p "
    "\n. . . . . . . . "
    "\n. . . . . . . . "
    "\n. . . . . . . . "
    "\n. . . . . . . . "
    "\nP P P P P P P P "
    "\nR N B Q K B N R "
    "\n\n";

// In xboard mode `version` is answered with "Chess\n" alone. Here the version number follows the
// word, so neither answer can pass for the other, and the tests use that to tell which mode is on.
const std::string VERSION_LINE = std::string("Zelvan Chess ") + ZELVAN_VERSION + "\n";

// Starts the program quietly at the console and waits for the first prompt.
proc_t start_console(const std::vector<std::string>& args = {"-q"}) {
  proc_t p = harness_start(args, true);
  // An EXPECT, since ASSERT macros return without a value and so cannot be used in a function that
  // returns proc_t. After a failure the caller still gets the process and goes on with it.
  EXPECT_TRUE(harness_expect(p, "White (1) : ")) << p.out;
  return p;
}

// Seven half-moves lead to mate, then the game is walked back to the start: `undo` takes one
// half-move and `remove` two, so 7 becomes 6, 4, 2 and 0, with the prompts White (4), (3), (2) and
// (1).
TEST(ConsoleGame, WholeGameInForceMode) {
  proc_t p = start_console();
  harness_say(p, "manual", {"White (1) : "});
  // After a double pawn step the heading also names the en passant square, here e3.
  harness_say(p, "e4",
              {"1. e4\n"
               "\nblack  KQkq  e3\n"
               "\nr n b q k b n r "
               "\np p p p p p p p "
               "\n. . . . . . . . "
               "\n. . . . . . . . "
               "\n. . . . P . . . "
               "\n. . . . . . . . "
               "\nP P P P . P P P "
               "\nR N B Q K B N R "
               "\n\n",
               "Black (1) : "});
  // The echo repeats the move as it was typed, while `show game` further down lists the same move
  // in SAN, as e5.
  harness_say(p, "e7e5", {"1. e7e5\n", "White (2) : "});
  harness_say(p, "Bc4", {"2. Bc4\n", "Black (2) : "});
  harness_say(p, "b8c6", {"2. b8c6\n", "White (3) : "});
  harness_say(p, "Qh5", {"3. Qh5\n", "Black (3) : "});
  harness_say(p, "Nf6", {"3. Nf6\n", "White (4) : "});
  harness_say(p, "Qxf7#",
              {"4. Qxf7#\n"
               "\nblack  KQkq\n"
               "\nr . b q k b . r "
               "\np p p p . Q p p "
               "\n. . n . . n . . "
               "\n. . . . p . . . "
               "\n. . B . P . . . "
               "\n. . . . . . . . "
               "\nP P P P . P P P "
               "\nR N B . K . N R "
               "\n\n",
               "Black (4) : "});
  // Mate: Black has no move left.
  harness_say(p, "a6", {"Invalid move: a6\n", "Black (4) : "});
  // White's move fills 8 columns and Black's 7, so a row without a reply ends in blanks: Qxf7# has
  // 5 characters and 10 spaces follow it.
  harness_say(p, "show game",
              {"      White   Black\n"
               "  1.  e4      e5     \n"
               "  2.  Bc4     Nc6    \n"
               "  3.  Qh5     Nf6    \n"
               "  4.  Qxf7#          \n\n",
               "Black (4) : "});
  harness_say(p, "show moves", {"No. of moves generated = ", "Black (4) : "});
  // Only the mating capture is taken back: the queen stands on h5 again, seen in the row of rank
  // 5.
  harness_say(p, "undo", {"\nwhite  KQkq\n", ". . . . p . . Q ", "White (4) : "});
  // Takes back 3. Qh5 and 3... Nf6 together. The knight on c6 stays, and f6 is empty again.
  harness_say(p, "remove", {"\nwhite  KQkq\n", ". . n . . . . . ", "White (3) : "});
  // Each remove keeps the game so far in game.log, asking before it replaces the file.
  const std::string question = "File with name game.log already exists.\nOverwrite file? [y/n]: ";
  // Back to the position after 1. e4 e7e5, whose en passant square e6 must return with it. The
  // question comes in place of the prompt, because the previous `remove` has already written
  // game.log.
  harness_say(p, "remove", {"\nwhite  KQkq  e6\n", question});
  // An empty line counts as neither yes nor no, so the question is put again and the program keeps
  // waiting for an answer.
  harness_say(p, "", {"Invalid answer! Overwrite file? [y/n]: "});
  harness_say(p, "y", {"File game.log is overwritten.\n", "White (2) : "});
  harness_say(p, "remove", {START_BOARD, question});
  // Refusing to overwrite the file does not cancel the take-back: the prompt is White's first
  // move.
  harness_say(p, "n", {"File not saved.\n", "White (1) : "});
  // A single move is taken back alone, with no board.
  harness_say(p, "e4", {"1. e4\n", "Black (1) : "});
  harness_say(p, "remove", {"White (1) : "});
  harness_say(p, "e4", {"1. e4\n", "Black (1) : "});
  harness_say(p, "undo", {START_BOARD, "White (1) : "});
  // With nothing to take back, `undo` still shows the board after its message, while `remove`
  // gives the message alone.
  harness_say(p, "undo", {"No moves to undo!\n" + START_BOARD, "White (1) : "});
  harness_say(p, "remove", {"No moves to undo!\n", "White (1) : "});
  harness_say(p, "show board", {START_BOARD, "White (1) : "});
  harness_quit(p);
}

TEST(ConsoleGame, CastlingAndRefusedMoves) {
  proc_t p = start_console({"-q", "-m"});
  // At the start the bishop on f1 and the knight on g1 stand between king and rook, so castling is
  // refused and White stays to move.
  harness_say(p, "O-O", {"Invalid move: O-O\n", "White (1) : "});
  for (const char* m : {"e4", "e5", "Nf3", "Nf6", "Bc4", "Bc5"}) harness_say(p, m, {" : "});
  // Castling removes only the mover's rights, leaving kq. After Black castles too, the field is
  // empty and the heading ends in its two blanks.
  harness_say(p, "0-0", {"4. 0-0\n", "\nblack  kq\n", "Black (4) : "});
  harness_say(p, "O-O", {"4. O-O\n", "\nwhite  \n", "White (5) : "});
  // Capitalised Go is no command: it is tried as a move.
  harness_say(p, "Go", {"Invalid move: Go\n", "White (5) : "});
  harness_say(p, "e2-e4", {"Invalid move: e2-e4\n", "White (5) : "});
  harness_say(p, "usermove d2d3", {"5. d2d3\n", "Black (5) : "});
  // However the moves were typed, the record is in SAN: 0-0 becomes O-O and d2d3 becomes d3.
  harness_say(p, "show game", {"  4.  O-O     O-O    \n  5.  d3             \n\n"});
  harness_quit(p);
}

TEST(ConsoleCommands, PositionAndGameRecordCommandsAreReached) {
  proc_t p = start_console({"-q", "-m"});
  harness_say(p, "next", {"Error: PGN file not loaded!\n", "White (1) : "});
  harness_say(p, "setboard 4k3/8/8/8/8/8/8/4K2R w K - 0 1", {"White (1) : "});
  harness_say(p, "show board", {"\nwhite  K\n", "White (1) : "});
  harness_say(p, "O-O", {"1. O-O\n", ". . . . . R K . ", "Black (1) : "});
  harness_say(p, "pgnsave g.pgn", {"Black (1) : "});
  harness_say(p, "new", {"White (1) : "});
  // `new` has cleared the board, so the king on e1 and the rook on h1 can only come from the
  // starting position kept in the saved file. The replay begins there, and `last` then jumps to
  // the position after castling.
  harness_say(p, "pgnreplay g.pgn", {"\nwhite  K\n", ". . . . K . . R "});
  harness_say(p, "last", {"1. O-O\n", ". . . . . R K . "});
  harness_say(p, "list ?", {"name    - list known players alphabetically\n"});
  // The file does not exist; an answer that names it is enough to show that the command was
  // reached.
  harness_say(p, "solve nosuch.epd", {"nosuch.epd"});
  harness_quit(p);
}

TEST(ConsoleCommands, HelpTexts) {
  proc_t p = start_console();
  harness_say(p, "help",
              {"List of commands: (help COMMAND to get more help)\nquit  exit  help  book  ",
               "test  bk  graphic  nographic  coords  nocoords  draw  ?  accepted  \n"
               "rejected  analyze  easy  hard  edit  hint  ics  list  otim  ping  \n"
               "protover  random  setboard  st  usermove  variant  chess960  \n"
               "strength  search  \n",
               "White (1) : "});
  // An abbreviation is enough: p finds `previous`. The prompt is part of the same expected text,
  // so nothing may come between the help and the prompt.
  harness_say(p, "help p", {"previous\n Backs up one move in pgn loaded game.\nWhite (1) : "});
  harness_say(p, "help hint",
              {"hint\n Suggests a move for the side to move: the book's move, else the reply\n"
               " the program expects, else the best move of a short search.\nWhite (1) : "});
  harness_say(p, "help st",
              {"st SECONDS\n Sets the program to think SECONDS seconds on every move; fractions\n"
               " such as 1.5 are accepted.\nWhite (1) : "});
  harness_say(p, "help draw",
              {"draw\n Offers the program a draw. It accepts when no side can mate any more, and\n"
               " when its last two searches scored the game at +0.25 or less for itself;\n"
               " otherwise it declines. At the terminal it says which.\nWhite (1) : "});
  harness_say(
      p, "help nosuch",
      {"Help for command nosuch not found\n\nList of commands: (help COMMAND to get more help)\n",
       "White (1) : "});
  harness_say(p, "version", {VERSION_LINE, "White (1) : "});
  harness_say(p, "usage",
              {"\nUsage: ", "Play the game of chess\n\n", std::string("<") + ZELVAN_BUGREPORT + ">",
               "White (1) : "});
  harness_quit(p);
}

TEST(ConsoleCommands, SettingsReportWhatTheySet) {
  proc_t p = start_console();
  // The base time is given in minutes and reported in seconds: 5 minutes are 300.00.
  harness_say(
      p, "level 40 5 0",
      {"Time Control: 40 moves in 300.00 secs\nFischer increment of 0 seconds\n", "White (1) : "});
  harness_say(p, "level 0 0 12", {"Fischer increment of 12 seconds\n", "White (1) : "});
  harness_say(p, "st 10", {"Search time set to 10 seconds.\n", "White (1) : "});
  harness_say(p, "depth 6", {"Search to a depth of 6\n", "White (1) : "});
  harness_say(p, "hash", {"Hashing is on.\n", "White (1) : "});
  harness_say(p, "hash off", {"Hashing is off.\n", "White (1) : "});
  harness_say(p, "null off", {"Null-move heuristic is off.\n", "White (1) : "});
  harness_say(p, "book", {"Incorrect book option\n", "White (1) : "});
  harness_say(p, "book prefer", {"book is now on\n"});
  harness_say(p, "book add missing.pgn",
              {"The syntax to add a new book is:\n\n\tbook add file.pgn\n"});
  // The program's own rating comes first and the opponent's second; `show rating` reads both back.
  harness_say(p, "rating 2000 1900", {"my rating = 2000, opponent rating = 1900\n"});
  harness_say(p, "show rating", {"My rating = 2000\nOpponent rating = 1900\n"});
  harness_say(p, "ping 7", {"pong 7\n"});
  harness_say(p, "graphic", {"Graphic mode is enabled.\n"});
  harness_say(p, "nographic", {"Graphic mode is disabled.\n"});
  harness_say(p, "coords", {"Coordinate display enabled.\n"});
  // With coordinates on, the heading is indented by two blanks and each rank starts with its
  // number, so START_BOARD would not match here.
  harness_say(p, "show board", {"\n  white  KQkq\n\n8 r n b q k b n r \n"});
  harness_say(p, "nocoords", {"Coordinate display disabled.\n"});
  harness_say(p, "activate", {"Command 'activate' is currently not supported.\n"});
  harness_quit(p);
}

TEST(ConsoleCommands, XboardModeOnAndOff) {
  proc_t p = start_console();
  // Switching modes is expected to print nothing, so the `version` that follows is what proves the
  // switch.
  harness_say(p, "xboard", {});
  harness_say(p, "version", {"Chess\n"});
  // A move in xboard mode shows only its echo line, no board.
  harness_say(p, "force", {});
  harness_say(p, "e2e4", {"1. e2e4\n"});
  harness_say(p, "xboard off", {});
  harness_say(p, "version", {VERSION_LINE});
  harness_say(p, "xboard on", {});
  harness_say(p, "version", {"Chess\n"});
  harness_say(p, "e7e5", {"1. e7e5\n"});
  harness_say(p, "xboard off", {});
  harness_say(p, "version", {VERSION_LINE});
  harness_say(p, "Nf3", {"2. Nf3\n", "\nblack  KQkq\n"});
  harness_quit(p);
  // This heading would follow 1. e2e4 if a board were drawn. The board shown after 2. Nf3 cannot
  // be mistaken for it, as a knight move leaves no en passant square.
  EXPECT_EQ(p.out.find("\nblack  KQkq  e3\n"), std::string::npos) << "no board in xboard mode";
}

TEST(ConsoleCommands, AnalyzeThenExitKeepsTheModes) {
  // Force mode survives the analysis: the prompt still comes back at once after a move.
  proc_t p = start_console({"-q", "-m"});
  harness_say(p, "analyze", {"White (1) : "});
  harness_say(p, "exit", {"White (1) : "});
  harness_say(p, "e4", {"1. e4\n", "Black (1) : "});
  harness_quit(p);

  // So does xboard mode.
  p = start_console();
  harness_say(p, "xboard", {});
  harness_say(p, "analyze", {});
  harness_say(p, "exit", {});
  harness_say(p, "version", {"Chess\n"});
  harness_quit(p);

  // Outside analysis, exit ends the program.
  p = start_console();
  // Nothing is expected in reply, only that the program ends by itself with status 0.
  harness_send(p, "exit\n");
  EXPECT_EQ(harness_wait(p), 0);
  harness_kill(p);
}

}  // namespace
