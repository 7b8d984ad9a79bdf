// A scratch directory for a book build, with the options at their defaults: the fixture of
// the book maker's tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "adapter/option.h"

namespace adapter_test {

class BookDir : public ::testing::Test {
 protected:
  // The tables are built once for the whole program (support.cpp).
  static void SetUpTestSuite() { adapter::option_init(); }

  void SetUp() override {
    char dir_template[] = "/tmp/zelvan-book-make-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    dir = dir_template;
    pgn = dir + "/games.pgn";
  }

  void TearDown() override { std::filesystem::remove_all(dir); }

  void write_pgn(const std::string& text) { std::ofstream(pgn, std::ios::binary) << text; }

  // The files of the directory other than the games: what a build left behind.
  std::vector<std::string> leftovers() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      std::string name = entry.path().filename();
      if (name != "games.pgn") names.push_back(name);
    }
    return names;
  }

  std::string dir, pgn;
};

}  // namespace adapter_test
