// Hostile input at the console (standard input on a pipe, as from a script): overlong, binary
// and empty lines, garbage positions and moves. Every line gets its answer and the prompt
// comes back; a refused position leaves no board that moves can be played on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/harness.h"

namespace {

proc_t start_console() {
  proc_t p = harness_start({"-q", "-m"});
  EXPECT_TRUE(harness_expect(p, "White (1) : ")) << p.out;
  return p;
}

// Sends `text` and waits for `answer` and then the prompt `prompt`.
void say(proc_t& p, const std::string& text, const std::string& answer,
         const std::string& prompt = "White (1) : ") {
  harness_send(p, text);
  std::string shown = text.substr(0, 40);
  if (!answer.empty()) {
    EXPECT_TRUE(harness_expect(p, answer))
        << "after '" << shown << "' expected '" << answer << "' in:\n"
        << harness_rest(p);
  }
  EXPECT_TRUE(harness_expect(p, prompt)) << "no prompt after '" << shown << "' in:\n"
                                         << harness_rest(p);
}

}  // namespace

TEST(HostileConsole, LongBinaryAndEmptyLinesAreAnswered) {
  proc_t p = start_console();
  // Lines longer than the input thread's 127-byte pieces arrive whole.
  for (size_t len : {127, 128, 300, 4000}) {
    std::string word(len, 'x');
    say(p, word + "\n", "Invalid move: " + word + "\n");
  }
  std::string binary;
  for (int c = 1; c < 256; c++)
    if (c != '\n') binary += (char)c;
  say(p, binary + "\n", "Invalid move: ");
  say(p, "\n", "");
  say(p, "\r\n", "");
  say(p, "   \n", "");
  // The program still plays.
  say(p, "e4\n", "1. e4\n", "Black (1) : ");
  harness_quit(p);
}

TEST(HostileConsole, GarbagePositionsAreRefused) {
  proc_t p = start_console();
  for (const char* fen :
       {"garbage", "", "8/8/8/8/8/8/8/8 w - - 0 1", "QQQQQQQQ/QQQQQQQQ/8/8/8/8/8/k6K w - - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 extra words here",
        "k7/8/8/8/8/8/8/KP6 w - - 0 1", "kr6/8/8/8/8/8/8/K6r b - - 0 1",
        "4k3/8/8/8/8/8/8/4K3 w - e3 0 1", "4k3/8/8/8/8/8/8/4K3 w - - 0 1 9/9/9"}) {
    std::string line = std::string("setboard ") + fen + "\n";
    harness_send(p, line);
    // The prompt names the side of the refused set-up when it got that far.
    ASSERT_TRUE(harness_expect(p, " (1) : ")) << line << harness_rest(p);
  }
  // An en-passant square held by a man of the side to move is refused, and the capture onto
  // it is not on offer (it would wipe out the pawn on d6).
  say(p, "setboard rk6/8/PPPPPK2/3pP3/8/8/8/8 w - d6 0 1\n", "Board is wrong!\n", " (1) : ");
  size_t from = p.out.size();
  say(p, "e5d6\n", "", " (1) : ");
  EXPECT_EQ(p.out.find("1. e5d6", from), std::string::npos) << p.out.substr(from);
  // Whatever the last set-up did, a garbage position is never played on: refused outright.
  say(p, "setboard 8/8/8/8/8/8/8/8 w - - 0 1\n", "Board is wrong!\n");
  say(p, "e4\n", "Board is wrong!\n");
  say(p, "Ke2\n", "Board is wrong!\n");
  // A new game gives a board that plays again.
  say(p, "new\n", "");
  say(p, "manual\n", "");
  say(p, "e4\n", "1. e4\n", "Black (1) : ");
  // Garbage moves on a good board.
  for (const char* move : {"z9z9", "e2e5", "e7e4", "Qxh8", "O-O-O-O", "e1g1", "P@e4", "--"}) {
    say(p, std::string(move) + "\n", std::string("Invalid move: ") + move + "\n", "Black (1) : ");
  }
  say(p, "e5\n", "1. e5\n", "White (2) : ");
  harness_quit(p);
}

// A console line of 4095 bytes or more with its newline does not fit the front end's line
// buffer: it is dropped with "Line too long." and the prompt comes back for the next line.
TEST(HostileConsole, LineBeyondTheBufferKeepsTheProgramResponsive) {
  for (size_t len : {4095, 4096, 16384, 70000}) {
    proc_t p = start_console();
    say(p, std::string(len, 'x') + "\n", "Line too long.\n");
    say(p, "e4\n", "1. e4\n", "Black (1) : ");
    harness_quit(p);
  }
}

TEST(HostileConsole, LinesTypedDuringASearchWaitTheirTurn) {
  // The reply to e4 is searched while more lines arrive: they are handled after the program's
  // move, in order, and d4 is White's second move.
  proc_t p = harness_start({"-q"});
  ASSERT_TRUE(harness_expect(p, "White (1) : ")) << p.out;
  harness_send(p, "st 1\ne4\nversion\nshow board\nd4\n");
  EXPECT_TRUE(harness_expect(p, "My move is : ", 20000)) << harness_rest(p);
  EXPECT_TRUE(harness_expect(p, "White (2) : Zelvan Chess", 20000)) << harness_rest(p);
  EXPECT_TRUE(harness_expect(p, "2. d4\n", 20000)) << harness_rest(p);
  EXPECT_TRUE(harness_expect(p, "My move is : ", 20000)) << harness_rest(p);
  EXPECT_TRUE(harness_expect(p, "White (3) : ", 20000)) << harness_rest(p);
  harness_quit(p);
}

// A NUL byte inside a console line: the line still ends at its own newline, and the next
// line is a command of its own.
TEST(HostileConsole, NulByteDoesNotSwallowTheNextLine) {
  proc_t p = start_console();
  say(p, std::string("e4\0junk\n", 8), "", "Black (1) : ");  // played, in force mode
  say(p, "version\n", "Zelvan Chess ", " (1) : ");
  harness_quit(p);
}
