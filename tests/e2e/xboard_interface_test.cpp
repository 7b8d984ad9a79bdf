// The lines the front end sends the adapter: every typed command reaches the adapter as the
// xboard line the adapter understands (read back from the adapter's log), and the two
// positions stay equal throughout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_support.h"
#include "harness/harness.h"

using namespace game_test;

namespace {

// Waits until the adapter has logged the line as received from the front end.
bool adapter_received(const std::string& dir, proc_t& p, const std::string& line) {
  std::string wanted = "< XBOARD ";
  wanted += line;
  wanted += '\n';
  for (long deadline = now_ms() + 5000; now_ms() < deadline;) {
    if (adapter_log(dir).find(wanted) != std::string::npos) return true;
    harness_drain(p, 20);
  }
  return false;
}

}  // namespace

TEST(XboardInterface, TypedCommandsReachTheAdapterAsXboardLines) {
  std::string dir = logged_dir();
  proc_t p = harness_start({"-q", "-m", "-e"}, true, dir);
  ASSERT_TRUE(harness_expect(p, "White (1) : ")) << p.out;
  EXPECT_TRUE(adapter_received(dir, p, "easy"));
  EXPECT_TRUE(adapter_received(dir, p, "force"));

  struct {
    const char* typed;
    const char* sent;
    bool moves;  // the line changes the game
  } lines[] = {
      {"e4", "e2e4", true},
      {"e7e5", "e7e5", true},
      {"Nf3", "g1f3", true},
      {"undo", "undo", true},
      {"Nf3", "g1f3", true},
      {"Nc6", "b8c6", true},
      {"remove", "remove", true},
      {"depth 3", "sd 3", false},
      {"st 2", "st 2", false},
      {"level 40 5 0", "level 40 5 0", false},
      {"post", "post", false},
      {"nopost", "nopost", false},
      {"hash off", "hashoff", false},
      {"hash on", "hashon", false},
      {"null off", "nulloff", false},
      {"null on", "nullon", false},
      {"book on", "book on", false},
      {"book off", "book off", false},
      {"time 1000", "time 1000", false},
      {"otim 1000", "otim 1000", false},
      {"new", "new", true},
      // Castling crosses as the king's two-square move.
      {"manual", "force", false},
      {"e4", "e2e4", true},
      {"e5", "e7e5", true},
      {"Nf3", "g1f3", true},
      {"Nc6", "b8c6", true},
      {"Bc4", "f1c4", true},
      {"Bc5", "f8c5", true},
      {"O-O", "e1g1", true},
  };
  for (const auto& l : lines) {
    harness_send(p, std::string(l.typed) + "\n");
    ASSERT_TRUE(harness_expect(p, " : ")) << l.typed << "\n" << harness_rest(p);
    EXPECT_TRUE(adapter_received(dir, p, l.sent)) << l.typed << " -> " << l.sent;
    if (l.moves) expect_same_position(p, dir, l.typed);
  }
  harness_send(p, "memory 32\n");
  EXPECT_TRUE(harness_expect(p, "Current HashSize is 32 MB\n")) << harness_rest(p);
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p, 20000), 0);
  EXPECT_NE(adapter_log(dir).find("< XBOARD quit\n"), std::string::npos);
  harness_kill(p);
}
