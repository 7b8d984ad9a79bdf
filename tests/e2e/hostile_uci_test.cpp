// Hostile input to "zelvanchess -u": overlong, binary, empty and split lines, command storms,
// huge move lists and garbage positions. The engine must stay responsive ("isready" still
// answered, one "bestmove" per "go") and never end of its input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/harness.h"

namespace {

proc_t start_engine() {
  std::string dir = harness_tempdir();
  proc_t p = harness_start({"-u"}, false, dir, {"ZELVANCHESS_PKGDATADIR=" + dir});
  EXPECT_TRUE(harness_expect(p, "Zelvan Chess " ZELVAN_VERSION "\n"));
  return p;
}

// Sends "isready" and waits for its answer.
bool still_ready(proc_t& p, int timeout_ms = 20000) {
  harness_send(p, "isready\n");
  return harness_expect(p, "readyok\n", timeout_ms);
}

size_t count_lines_beginning(const std::string& text, const std::string& word) {
  size_t n = 0;
  if (text.compare(0, word.size(), word) == 0) n++;
  for (size_t at = text.find("\n" + word); at != std::string::npos;
       at = text.find("\n" + word, at + 1))
    n++;
  return n;
}

// A move list of knight moves out and back: legal at every length, and back at the start
// position after every four moves.
std::string knight_shuffle(int cycles) {
  std::string moves;
  for (int i = 0; i < cycles; i++) moves += " g1f3 g8f6 f3g1 f6g8";
  return moves;
}

}  // namespace

TEST(HostileUci, OverlongBinaryEmptyAndSplitLines) {
  proc_t p = start_engine();
  // Unknown lines of every length around the buffer sizes, one past the longest line kept.
  for (size_t len : {127, 128, 4095, 4096, 4097, 16383, 16384, 16385, 65535, 65536, 70000}) {
    harness_send(p, std::string(len, 'x') + "\n");
    ASSERT_TRUE(still_ready(p)) << "after a line of " << len << " bytes";
  }
  // Every byte value but the newline, NUL bytes, carriage returns, empty lines.
  std::string binary;
  for (int c = 0; c < 256; c++)
    if (c != '\n') binary += (char)c;
  harness_send(p, binary + "\n" + std::string("\0\0\0\n", 4) + "\n\n\r\n\r\r\n");
  ASSERT_TRUE(still_ready(p));
  // A command split over two writes is read as one line.
  harness_send(p, "isre");
  harness_drain(p, 200);
  harness_send(p, "ady\n");
  EXPECT_TRUE(harness_expect(p, "readyok\n"));
  // A second answer would come before the answer to the next command.
  size_t answered = p.seen;
  harness_send(p, "uci\n");
  EXPECT_TRUE(harness_expect(p, "uciok\n"));
  EXPECT_EQ(p.out.substr(answered, p.seen - answered).find("readyok"), std::string::npos)
      << "one answer only";
  // The engine still searches after all that.
  harness_send(p, "position startpos moves e2e4\ngo depth 3\n");
  EXPECT_TRUE(harness_expect(p, "bestmove "));
  harness_quit(p);
}

TEST(HostileUci, HugeMoveListsAreReadWhole) {
  // Move lists beyond 4096 and 16384 bytes, and beyond the 4096 moves of a game: the engine
  // must search the position they reach (the start position) and answer a legal move.
  for (int cycles : {300, 850, 1100}) {
    proc_t p = start_engine();
    harness_send(p, "position startpos moves" + knight_shuffle(cycles) + "\ngo depth 2\n");
    ASSERT_TRUE(harness_expect(p, "bestmove ", 20000)) << cycles << " cycles\n" << harness_rest(p);
    ASSERT_TRUE(harness_expect(p, "\n"));
    std::string line = p.out.substr(p.out.rfind("bestmove "));
    // From the start position: a pawn or knight move of White.
    EXPECT_NE(std::string("abcdefgh").find(line[9]), std::string::npos) << line;
    EXPECT_TRUE(line[10] == '2' || line[10] == '1') << line;
    EXPECT_TRUE(still_ready(p));
    harness_quit(p);
  }
}

TEST(HostileUci, GoStopAndPositionStorms) {
  proc_t p = start_engine();
  const int n = 100;
  std::string storm;
  for (int i = 0; i < n; i++) storm += "position startpos moves e2e4\ngo depth 30\nstop\n";
  size_t from = p.out.size();
  harness_send(p, storm);
  ASSERT_TRUE(still_ready(p, 60000)) << harness_rest(p);
  EXPECT_EQ(count_lines_beginning(p.out.substr(from), "bestmove "), (size_t)n);

  // Commands during a search: a second go, a garbage position and many stops; the search
  // in progress answers once.
  harness_send(p, "position startpos\ngo infinite\n");
  ASSERT_TRUE(harness_expect(p, "info depth 2\n"));
  from = p.out.size();
  std::string noise = "go depth 1\nposition fen garbage\nposition startpos moves z9z9\n";
  for (int i = 0; i < 50; i++) noise += "stop\n";
  harness_send(p, noise);
  ASSERT_TRUE(still_ready(p)) << harness_rest(p);
  EXPECT_EQ(count_lines_beginning(p.out.substr(from), "bestmove "), 1u);

  // Pondering searches ended by ponderhit and stop, over and over.
  std::string ponder;
  for (int i = 0; i < n; i++)
    ponder +=
        "position startpos moves e2e4 e7e5\ngo ponder wtime 1000 btime 1000\nponderhit\nstop\n";
  from = p.out.size();
  harness_send(p, ponder);
  ASSERT_TRUE(still_ready(p, 60000)) << harness_rest(p);
  EXPECT_EQ(count_lines_beginning(p.out.substr(from), "bestmove "), (size_t)n);

  // Option changes in a storm, Hash among them.
  std::string options;
  for (int i = 0; i < 20; i++)
    options += "setoption name Hash value " + std::to_string(4 << (i % 4)) +
               "\nsetoption name NullMove Pruning value Never\nsetoption name Nonsense value 1\n";
  harness_send(p, options + "position startpos\ngo depth 2\n");
  EXPECT_TRUE(harness_expect(p, "bestmove ", 60000));
  EXPECT_TRUE(still_ready(p));
  harness_quit(p);
}

// Refused set-ups are answered in uci_robust_test.cpp; here the odd fields that are taken.
TEST(HostileUci, OddButValidFenFieldsAreTaken) {
  // Odd but valid fields are taken: clocks far beyond the fifty-move rule, a castling right
  // without its rook, an en-passant square no pawn can use.
  for (const char* fen : {"4k3/8/8/8/8/8/8/4K2R w K - 99999 99999",
                          "4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", "4k3/8/8/8/8/8/8/4K3 w - e6 0 1"}) {
    std::string out;
    int status = harness_run({"-u"}, std::string("position fen ") + fen + "\ngo depth 3\n", out,
                             20000, harness_tempdir());
    EXPECT_EQ(status, 0) << fen << out;
    EXPECT_NE(out.find("bestmove "), std::string::npos) << fen << out;
    EXPECT_EQ(out.find("info string"), std::string::npos) << fen << out;
  }
}
