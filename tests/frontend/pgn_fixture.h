// Test fixture for the game-record units: the front end's tables, a fresh start position
// and a scratch directory that is the current directory for the test.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/cmd.h"
#include "frontend/common.h"
#include "frontend/components.h"
#include "frontend/engine.h"
#include "frontend/epd.h"
#include "frontend/init.h"
#include "frontend/move.h"
#include "frontend/pgn.h"
#include "position.h"

using namespace frontend;

class RecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpFrontend();
    NewPosition();
    Replay.pgnloaded = 0;
    Replay.pgncnt = 0;
    cmd = command_result_t();
    SetGameOver(0);
    Settings.myrating = Settings.opprating = 0;
    GameLog.name[0] = '\0';
    ASSERT_NE(getcwd(old_dir, sizeof old_dir), nullptr);
    char tmpl[] = "/tmp/zelvan-records-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    ASSERT_EQ(chdir(dir.c_str()), 0);
  }

  void TearDown() override {
    ReadEPDFile("", 1);
    // Making a move over a record drops its comment without freeing it; the records are
    // cleared here so that one test's comments are not reported as another's leak.
    for (GameRecord& record : Game) {
      free(record.comments);
      record.comments = nullptr;
    }
    if (ofp != stdout) fclose(ofp);
    ofp = stdout;
    EXPECT_EQ(chdir(old_dir), 0);
    remove_tree(dir);
  }

  static void remove_tree(const std::string& path) {
    DIR* d = opendir(path.c_str());
    if (d == nullptr) return;
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n == "." || n == "..") continue;
      std::string full = path + "/" + n;
      if (unlink(full.c_str()) != 0) remove_tree(full);
    }
    closedir(d);
    rmdir(path.c_str());
  }

  static void write_file(const std::string& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
  }

  static std::string read_file(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  static bool exists(const std::string& file) { return access(file.c_str(), F_OK) == 0; }

  // The four position fields of the current board.
  static std::string epd() {
    char buf[128];
    BoardToEPD(buf, sizeof buf);
    return buf;
  }

  // ParseEPD on a copy of the text.
  static int parse(std::string text) { return ParseEPD(text.data()); }

  // Runs `action` and returns what it printed.
  static std::string output_of(const std::function<void()>& action) {
    fflush(stdout);
    testing::internal::CaptureStdout();
    action();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }

  static std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);) lines.push_back(line);
    return lines;
  }

  // What the commands under test ask the front end to do, as parse_input would return it.
  command_result_t cmd;
  char old_dir[4096];
  std::string dir;
};
