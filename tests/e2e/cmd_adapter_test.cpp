// Commands whose answer comes from the adapter and the engine behind it.
#include <gtest/gtest.h>

#include <string>

#include "harness/harness.h"

namespace {

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) n++;
  return n;
}

TEST(ConsoleAgainstEngine, EveryNotationIsUnderstoodByTheAdapter) {
  // Pe4 and 0-0 are front-end notations the adapter does not read: it gets coordinates.
  proc_t p = harness_start({"-q"}, true);
  ASSERT_TRUE(harness_expect(p, "White (1) : ")) << p.out;
  harness_send(p, "st 1\n");
  ASSERT_TRUE(harness_expect(p, "White (1) : "));
  harness_send(p, "Pe4\n");
  EXPECT_TRUE(harness_expect(p, "1. Pe4\n"));
  EXPECT_TRUE(harness_expect(p, "Thinking...\n"));
  EXPECT_TRUE(harness_expect(p, "\nMy move is : ", 15000)) << harness_rest(p);
  EXPECT_TRUE(harness_expect(p, "White (2) : ")) << harness_rest(p);
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p), 0);
  harness_kill(p);
  EXPECT_EQ(p.out.find("Error (unknown command)"), std::string::npos) << p.out;
  EXPECT_EQ(p.out.find("Illegal move"), std::string::npos) << p.out;
}

TEST(ConsoleAgainstEngine, FinishedGameStillGivesThePrompt) {
  proc_t p = harness_start({"-q", "-m"}, true);
  ASSERT_TRUE(harness_expect(p, "White (1) : ")) << p.out;
  for (const char* m : {"f3", "e5", "g4"}) {
    harness_send(p, std::string(m) + "\n");
    ASSERT_TRUE(harness_expect(p, " : ")) << harness_rest(p);
  }
  harness_send(p, "Qh4#\n");
  EXPECT_TRUE(harness_expect(p, "0-1 {Black mates}\n")) << harness_rest(p);
  // The adapter has nothing to say in a finished game: go must not wait for it.
  harness_send(p, "go\n");
  EXPECT_TRUE(harness_expect(p, "White (3) : ", 5000)) << harness_rest(p);
  harness_send(p, "version\n");
  EXPECT_TRUE(harness_expect(p, "White (3) : ", 5000)) << harness_rest(p);
  // Taking a move back reopens the game.
  harness_send(p, "undo\n");
  EXPECT_TRUE(harness_expect(p, "Black (2) : ", 5000)) << harness_rest(p);
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p), 0);
  harness_kill(p);
}

TEST(XboardAgainstAdapter, PingIsAnsweredOnceAfterTheEarlierCommands) {
  proc_t p = harness_start({"-x"}, false);
  ASSERT_TRUE(harness_expect(p, "Chess\n"));
  harness_send(p, "protover 2\nping 7\n");
  EXPECT_TRUE(harness_expect(p, "pong 7\n", 15000)) << harness_rest(p);
  harness_send(p, "force\ne2e4\nping 8\n");
  EXPECT_TRUE(harness_expect(p, "pong 8\n")) << harness_rest(p);
  // Any second answer to either ping would come before the answer to a later one.
  harness_send(p, "ping 9\n");
  EXPECT_TRUE(harness_expect(p, "pong 9\n")) << harness_rest(p);
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p), 0);
  harness_kill(p);
  EXPECT_EQ(count(p.out, "pong 7\n"), 1u) << p.out;
  EXPECT_EQ(count(p.out, "pong 8\n"), 1u) << p.out;
  // The pong follows every feature line: the adapter had handled protover first.
  EXPECT_GT(p.out.find("pong 7\n"), p.out.find("feature usermove=1"));
}

TEST(XboardAgainstAdapter, UnknownGuiCommandsReachTheAdapter) {
  proc_t p = harness_start({"-x"}, false);
  ASSERT_TRUE(harness_expect(p, "Chess\n"));
  harness_send(p, "nosuchcommand\n");
  EXPECT_TRUE(harness_expect(p, "Error (unknown command): nosuchcommand\n")) << harness_rest(p);
  harness_send(p, "force\nusermove e2e5\n");
  EXPECT_TRUE(harness_expect(p, "Illegal move: e2e5\n")) << harness_rest(p);
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p), 0);
  harness_kill(p);
  EXPECT_EQ(p.out.find("Invalid move"), std::string::npos) << p.out;
}

TEST(XboardAgainstAdapter, CommandOutputIsNotHeldBack) {
  // Standard output is a pipe here, so nothing reaches the GUI unless it is flushed.
  proc_t p = harness_start({"-x"}, false);
  ASSERT_TRUE(harness_expect(p, "Chess\n"));
  harness_send(p, "version\n");
  EXPECT_TRUE(harness_expect(p, "Chess\n", 3000)) << harness_rest(p);
  harness_send(p, "hash\n");
  EXPECT_TRUE(harness_expect(p, "Hashing is on.\n", 3000)) << harness_rest(p);
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p), 0);
  harness_kill(p);
}

}  // namespace
