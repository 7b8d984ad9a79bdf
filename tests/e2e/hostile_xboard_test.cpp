// Hostile input to "zelvanchess -x" as a graphical interface might send it: overlong, binary,
// empty and split lines, garbage positions and moves, commands during a search and command
// storms. The program answers with its error lines and "ping" is always answered by "pong",
// and moves and positions that are refused never reach the game the engine plays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/harness.h"

namespace {

int Ping = 0;

// Sends a ping and waits for its pong.
bool pong(proc_t& p, int timeout_ms = 20000) {
  std::string n = std::to_string(++Ping);
  harness_send(p, "ping " + n + "\n");
  return harness_expect(p, "pong " + n + "\n", timeout_ms);
}

// Waits for the program's move line "My move is : X" and returns X, empty on time-out.
std::string next_move(proc_t& p, int timeout_ms = 30000) {
  const std::string mark = "My move is : ";
  if (!harness_expect(p, mark, timeout_ms)) return "";
  if (!harness_expect(p, "\n", 2000)) return "";
  size_t start = p.out.rfind(mark, p.seen) + mark.size();
  return p.out.substr(start, p.seen - 1 - start);
}

}  // namespace

TEST(HostileXboard, OverlongBinaryEmptyAndSplitLines) {
  proc_t p = harness_start_xboard();
  for (size_t len : {127, 128, 4094, 4095, 4096, 4097, 16383, 16384, 16385, 70000}) {
    harness_send(p, std::string(len, 'x') + "\n");
    ASSERT_TRUE(pong(p)) << "after a line of " << len << " bytes:\n" << harness_rest(p);
  }
  std::string binary;
  for (int c = 1; c < 256; c++)
    if (c != '\n') binary += (char)c;
  harness_send(p, binary + "\n" + std::string("\0\0\0\n", 4) + "\n\n\r\n   \n");
  ASSERT_TRUE(pong(p)) << harness_rest(p);
  // A line split over two writes.
  harness_send(p, "pi");
  harness_drain(p, 200);
  harness_send(p, "ng 777\n");
  EXPECT_TRUE(harness_expect(p, "pong 777\n")) << harness_rest(p);
  // Still plays: the engine answers a move with a legal Black reply.
  harness_send(p, "new\nsd 2\nusermove e2e4\n");
  std::string move = next_move(p);
  ASSERT_EQ(move.size(), 4u) << harness_rest(p);
  EXPECT_TRUE(move[1] == '7' || move[1] == '8') << move;
  harness_quit(p);
}

TEST(HostileXboard, GarbagePositionsAndMovesAreRefused) {
  proc_t p = harness_start_xboard();
  harness_send(p, "new\nforce\nusermove e2e4\n");
  ASSERT_TRUE(pong(p));
  for (const char* move : {"z9z9", "e2e5", "e1e2", "e7e8q", "a2a4", "0000", "@@@@", ""}) {
    size_t from = p.out.size();
    harness_send(p, std::string("usermove ") + move + "\n");
    ASSERT_TRUE(pong(p)) << move;
    std::string answer = p.out.substr(from);
    EXPECT_TRUE(answer.find("Illegal move") != std::string::npos ||
                answer.find("Error") != std::string::npos)
        << move << ": " << answer;
  }
  // The game is still 1. e4 with Black to move: the engine's move is a Black one.
  harness_send(p, "sd 2\ngo\n");
  std::string move = next_move(p);
  ASSERT_EQ(move.size(), 4u) << harness_rest(p);
  EXPECT_TRUE(move[1] == '7' || move[1] == '8') << move;

  harness_send(p, "force\n");
  for (const char* fen :
       {"garbage", "", "8/8/8/8/8/8/8/8 w - - 0 1", "QQQQQQQQ/QQQQQQQQ/8/8/8/8/8/k6K w - - 0 1",
        "k7/8/8/8/8/8/8/KP6 w - - 0 1", "kr6/8/8/8/8/8/8/K6r b - - 0 1",
        "4k3/8/8/8/8/8/8/4K3 w - e3 0 1", "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRR w KQkq - 0 1"}) {
    size_t from = p.out.size();
    harness_send(p, std::string("setboard ") + fen + "\n");
    ASSERT_TRUE(pong(p)) << fen << "\n" << harness_rest(p);
    std::string answer = p.out.substr(from);
    EXPECT_TRUE(answer.find("Board is wrong") != std::string::npos ||
                answer.find("Illegal position") != std::string::npos)
        << fen << ": " << answer;
  }
  // A good position afterwards is played from.
  harness_send(p, "setboard 4k3/8/8/8/8/8/4P3/4K3 b - - 0 1\ngo\n");
  move = next_move(p);
  ASSERT_EQ(move.size(), 4u) << harness_rest(p);
  EXPECT_EQ(move.substr(0, 2), "e8") << "only the black king can move";
  harness_quit(p);
}

TEST(HostileXboard, CommandsDuringASearchAndStorms) {
  proc_t p = harness_start_xboard();
  // A long search, with commands arriving while it runs.
  harness_send(p, "new\npost\nst 2\nusermove e2e4\n");
  ASSERT_TRUE(harness_expect(p, "\n1 ", 10000)) << harness_rest(p);
  std::string noise;
  for (int i = 0; i < 20; i++)
    noise += "ping " + std::to_string(1000 + i) + "\nnopost\npost\nhard\neasy\nlevel 0 1 0\n";
  harness_send(p, noise + "?\n");
  std::string move = next_move(p, 20000);
  ASSERT_EQ(move.size(), 4u) << harness_rest(p);
  for (int i = 0; i < 20; i++)
    EXPECT_NE(p.out.find("pong " + std::to_string(1000 + i) + "\n"), std::string::npos) << i;

  // Games started and abandoned in a storm.
  std::string storm;
  for (int i = 0; i < 50; i++) storm += "new\nsd 3\nusermove e2e4\n?\nforce\nremove\nundo\n";
  harness_send(p, storm);
  ASSERT_TRUE(pong(p, 60000)) << harness_rest(p);
  // A clean game afterwards.
  harness_send(p, "new\nforce\nusermove d2d4\nusermove d7d5\nsd 2\ngo\n");
  move = next_move(p);
  ASSERT_EQ(move.size(), 4u) << harness_rest(p);
  EXPECT_TRUE(move[1] == '1' || move[1] == '2') << "White to move: " << move;
  harness_quit(p);
}

// After a refused setboard the adapter keeps the previous game while the front end's board
// is marked wrong; a "go" must still be answered.
TEST(HostileXboard, GoAfterARefusedPositionIsAnswered) {
  proc_t p = harness_start_xboard();
  harness_send(p, "new\nforce\nusermove e2e4\nsetboard garbage\nsd 2\ngo\n");
  EXPECT_TRUE(harness_expect(p, "Error (board is wrong): go\n")) << harness_rest(p);
  harness_quit(p);
}
