// Hostile configuration files ("zelvanchess.ini" in the current directory): binary bytes,
// over-long lines and values, missing or unknown sections, options out of range. The program
// either starts and answers, or ends at once with its message and status 1; never a crash or
// a hang.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "harness/harness.h"

namespace {

std::string dir_with_ini(const std::string& text) {
  std::string dir = harness_tempdir();
  FILE* f = fopen((dir + "/zelvanchess.ini").c_str(), "wb");
  EXPECT_NE(f, nullptr);
  if (f != nullptr) {
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
  }
  return dir;
}

}  // namespace

TEST(HostileConfig, FatalFilesEndAtOnceWithTheirMessage) {
  // Every byte value, with no "[" so that no section line can appear by chance.
  std::string binary;
  for (int i = 0; i < 3000; i++) binary += (char)((i * 131 + 7) % 256);
  for (char& c : binary)
    if (c == '[') c = 'x';
  struct {
    std::string ini;
    const char* message;
  } cases[] = {
      {binary, "parse_option(): missing [Engine] section"},
      {"Log=true\n", "parse_option(): missing [Engine] section"},
      {std::string(1000, 'x') + "=y\n[Engine]\nHash=" + std::string(400, '9') + "\n[Other]\n",
       "parse_option(): unknown section [Other]"},
  };
  for (const auto& c : cases) {
    std::string out;
    int status = harness_run({"-q"}, "quit\n", out, 10000, dir_with_ini(c.ini));
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
  }
}

TEST(HostileConfig, OddValuesStillGiveAWorkingProgram) {
  const std::string long_name(500, 'a');
  const char* inis[] = {
      "[Engine]\nHash = 99999999999\nNullMove Pruning = garbage\nNo Such Option = 1\n",
      "Book = true\nBookFile = /nonexistent/book.bin\nResignMoves = -5\nMateScore = x\n[Engine]\n",
      "; only comments # here\n   =   \n = value\nname =\n[engine]\nHash=-1\n",
  };
  for (const char* ini : inis) {
    std::string text = std::string(ini) + "BookFile=" + long_name + "\n";
    std::string out;
    int status = harness_run({"-q", "-m"}, "e4\nquit\n", out, 20000, dir_with_ini(text));
    EXPECT_EQ(status, 0) << ini << out;
    EXPECT_NE(out.find("1. e4"), std::string::npos) << ini << out;
  }
}
