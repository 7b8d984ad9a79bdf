// The adapter's log of its state machine line by line, the configuration file's Hash, and
// set-up positions as the log records them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "adapter/adapter.h"
#include "adapter/main.h"
#include "adapter/option.h"
#include "adapter/uci.h"
#include "adapter/util.h"
#include "support.h"
#include "xboard_fixture.h"

using namespace adapter;
using adapter_test::AdapterTest;
using strings = std::vector<std::string>;

namespace {

class AdapterAuditTest : public AdapterTest {
 protected:
  void TearDown() override {
    my_log_close();
    AdapterTest::TearDown();
  }
  void open_log() { my_log_open("audit.log"); }
  // The adapter's own log lines ("VANTOR ...") written since the last call, without the
  // positions logged after every change.
  strings vantor() {
    std::ifstream in("audit.log");
    strings lines;
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
      if (n++ < read_ || line.rfind("VANTOR ", 0) != 0) continue;
      if (line.rfind("VANTOR POSITION ", 0) == 0) continue;
      lines.push_back(line);
    }
    read_ = n;
    return lines;
  }
  int read_ = 0;
};

}  // namespace

// Every transition of the search state logs its own line, in the order things happen.
TEST_F(AdapterAuditTest, StateTransitionsAreLogged) {
  start();
  open_log();
  xb("e2e4");
  EXPECT_EQ(vantor(),
            (strings{"VANTOR MOVE e4", "VANTOR WAIT -> THINK", "VANTOR START SEARCH",
                     "VANTOR FEN rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"}));
  eng("bestmove e7e5 ponder g1f3");
  strings log = vantor();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0], "VANTOR MOVE e5");
  EXPECT_EQ(log[1], "VANTOR THINK -> PONDER");
  EXPECT_EQ(log[2], "VANTOR START SEARCH");
  xb("g1f3");
  EXPECT_EQ(vantor(), (strings{"VANTOR MOVE Nf3", "VANTOR PONDER -> THINK (*** HIT ***)"}));
  eng("bestmove b8c6 ponder f1b5");
  vantor();
  xb("d2d4");
  strings miss = vantor();
  ASSERT_GE(miss.size(), 4u);
  EXPECT_EQ(miss[0], "VANTOR MOVE d4");
  EXPECT_EQ(miss[1], "VANTOR PONDER -> THINK (miss)");
  EXPECT_EQ(miss[2], "VANTOR STOP SEARCH");
  EXPECT_EQ(miss[3], "VANTOR START SEARCH");
  xb("result 1-0 {White resigns}");
  EXPECT_EQ(vantor(), (strings{"VANTOR GAME END", "VANTOR STOP SEARCH", "VANTOR WAIT"}));
  xb("new");
  EXPECT_EQ(vantor(), (strings{"VANTOR NEW GAME", "VANTOR WAIT"}));
  xb("quit");
  EXPECT_EQ(vantor(), (strings{"VANTOR *** \"quit\" from XBoard ***", "VANTOR *** QUIT ***"}));
}

// "setboard" logs the position as it was received, trailing operations included.
TEST_F(AdapterAuditTest, SetupPositionIsLoggedAsReceived) {
  start();
  open_log();
  const std::string fen = "4k3/8/8/8/8/8/8/R3K3 w KQ - 0 1 bm Ra8#;";
  xb("setboard " + fen);
  strings log = vantor();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0], "VANTOR FEN " + fen);
}

// A Hash size from the configuration file is held inside the engine's declared range, as
// "memory" holds it: what the adapter reports is what the engine uses.
TEST_F(AdapterAuditTest, ConfiguredHashIsClampedToTheDeclaredRange) {
  std::ofstream("zelvanchess.ini") << "[Engine]\nHash = 5000\n";
  option_set("OptionFile", "zelvanchess.ini");
  std::string handshake = adapter_test::FakeEngineHandshake;
  ASSERT_EQ(write(pipefd_e2a[1], handshake.data(), handshake.size()),
            static_cast<ssize_t>(handshake.size()));
  parse_option(&channels_);
  EXPECT_EQ(HashSize, 1024);
  EXPECT_EQ(to_engine(), (strings{"uci", "setoption name Hash value 1024", "isready"}));
}

// A "book on" whose book cannot be opened leaves the book off, the engine's own book too.
TEST_F(AdapterAuditTest, FailedBookOnLeavesEveryBookOff) {
  start();
  xb("book off");
  EXPECT_EQ(to_engine(), strings{"setoption name OwnBook value false"});
  option_set("BookFile", "nosuch.bin");
  xb("book on");
  EXPECT_FALSE(option_get_bool("Book"));
  EXPECT_EQ(to_engine(), strings{});
}

// Option names of the engine section are matched without regard to case, Hash included.
TEST_F(AdapterAuditTest, ConfiguredHashInAnyCaseSetsTheReportedSize) {
  std::ofstream("zelvanchess.ini") << "[Engine]\nhash = 64\n";
  option_set("OptionFile", "zelvanchess.ini");
  std::string handshake = adapter_test::FakeEngineHandshake;
  ASSERT_EQ(write(pipefd_e2a[1], handshake.data(), handshake.size()),
            static_cast<ssize_t>(handshake.size()));
  parse_option(&channels_);
  EXPECT_EQ(HashSize, 64);
  EXPECT_EQ(to_engine(), (strings{"uci", "setoption name Hash value 64", "isready"}));
}

// The engine's answers the adapter cannot play end the program with their messages; an
// illegal move has been passed on and logged by then.
TEST_F(AdapterAuditTest, UnplayableBestmoveIsFatal) {
  start();
  my_fatal_hook(quit_fatal);  // as the adapter's start-up sets it: queued lines go out first
  xb("easy");
  xb("e2e4");
  to_engine();
  EXPECT_EXIT(eng("bestmove"), ::testing::ExitedWithCode(1),
              "parse_bestmove\\(\\): missing argument");
  EXPECT_EXIT(eng("bestmove zz99"), ::testing::ExitedWithCode(1),
              "parse_bestmove\\(\\): not a move \"zz99\"");
  open_log();
  EXPECT_EXIT(eng("bestmove e2e4"), ::testing::ExitedWithCode(1),
              "move_step\\(\\): illegal move \"e2e4\"");
  EXPECT_EQ(to_xboard(), strings{"move e2e4"});
  strings log = vantor();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0], "VANTOR ILLEGAL MOVE \"e2e4\"");
  my_fatal_hook(nullptr);
}

// A take-back right after the first half-move returns to the start on the adapter's side,
// the search for the reply is void, and the log shows the position after every command.
TEST_F(AdapterAuditTest, RemoveAfterTheFirstHalfMoveAndThePositionAfterEachCommand) {
  const std::string start_fen = adapter_test::START_FEN;
  const std::string after_e4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
  start();
  open_log();
  auto positions = [&]() {
    std::ifstream in("audit.log");
    strings lines;
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("VANTOR POSITION ", 0) == 0) lines.push_back(line.substr(16));
    }
    return lines;
  };
  xb("e2e4");  // the engine plays Black and starts thinking
  xb("remove");
  EXPECT_EQ(fen(), start_fen);
  eng("bestmove e7e5");  // the stopped search's answer is not played
  EXPECT_EQ(fen(), start_fen);
  xb("ping 1");
  EXPECT_EQ(to_xboard(), strings{"pong 1"});
  xb("e2e4");
  EXPECT_EQ(fen(), after_e4);
  EXPECT_EQ(positions(), (strings{after_e4, start_fen, start_fen, after_e4}));
}
