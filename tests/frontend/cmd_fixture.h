// Test fixture for the command interpreter: each line is handled by parse_input; what the
// adapter would receive and the rest of the result are kept in `res` (the automatic go is
// applied as NextUserCmd applies it), and what the user sees comes from standard output.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <initializer_list>
#include <string>

#include "frontend/cmd.h"
#include "frontend/common.h"
#include "frontend/components.h"
#include "frontend/engine.h"
#include "frontend/init.h"
#include "frontend/output.h"

using namespace frontend;

class Cmd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Initialize(); }

  // Each test runs in a fresh directory of its own, for the files commands write.
  void SetUp() override {
    ASSERT_NE(getcwd(home, sizeof home), nullptr);
    snprintf(dir, sizeof dir, "%s", "/tmp/zelvan-cmd-XXXXXX");
    ASSERT_NE(mkdtemp(dir), nullptr);
    ASSERT_EQ(chdir(dir), 0);
    flags = 0;
    preanalyze_flags = 0;
    ofp = stdout;
    InitVars();
    NewPosition();
    SetAutoGo(false);
    Replay.pgnloaded = 0;
    SetGameOver(0);
    Display.graphicmodeoutput = 0;
    Display.coords = 0;
    Settings.TCMove = Settings.TCinc = 0;
    Settings.TCTime = 0;
    Settings.myrating = Settings.opprating = 0;
    saved_progname = progname;
  }

  void TearDown() override {
    progname = saved_progname;
    unlink("game.log");
    EXPECT_EQ(chdir(home), 0);
    EXPECT_EQ(rmdir(dir), 0) << "files left in " << dir;
  }

  // Handles one line; returns what would be sent to the adapter, keeps the output in `out`.
  std::string run(const std::string& line) {
    fflush(stdout);
    testing::internal::CaptureStdout();
    res = parse_input((line + "\n").c_str());
    out = testing::internal::GetCapturedStdout();
    if (res.auto_go != AUTO_GO_KEEP) SetAutoGo(res.auto_go == AUTO_GO_ON);
    return res.to_adapter;
  }

  // The board display as ShowBoard draws the current position.
  static std::string board_text() {
    fflush(stdout);
    testing::internal::CaptureStdout();
    ShowBoard();
    return testing::internal::GetCapturedStdout();
  }

  // Plays moves typed by the user; false at the first one that is refused.
  bool play(std::initializer_list<const char*> moves) {
    for (const char* m : moves) {
      run(m);
      if (!res.is_move) return false;
    }
    return true;
  }

  command_result_t res;
  std::string out;
  char home[4096];
  char dir[64];
  const char* saved_progname = nullptr;
};
