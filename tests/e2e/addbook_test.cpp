// Building a book with -a through the real binary: concurrent builds in one directory, what
// the program prints, and how a failed build is reported.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness/harness.h"

namespace {

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_all(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A scratch directory with a configuration file, so that start-up has nothing to report,
// and a copy of the sample games.
std::string book_dir() {
  std::string dir = harness_tempdir();
  write_all(dir + "/zelvanchess.ini", "Book = false\n[Engine]\n");
  std::filesystem::copy_file(std::string(ZELVAN_TEST_DATA) + "/sample-2000.pgn",
                             dir + "/games.pgn");
  return dir;
}

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(Addbook, ConcurrentBuildsInOneDirectoryLeaveOneWholeBook) {
  std::string reference_dir = book_dir();
  std::string out;
  ASSERT_EQ(harness_run({"-q", "-a", "games.pgn"}, "", out, 60000, reference_dir), 0) << out;
  std::string reference = read_all(reference_dir + "/book.bin");
  ASSERT_GT(reference.size(), 0u);

  std::string dir = book_dir();
  std::vector<proc_t> builds;
  for (int i = 0; i < 4; i++)
    builds.push_back(harness_start({"-q", "-a", "games.pgn"}, false, dir));
  for (proc_t& p : builds) {
    EXPECT_EQ(harness_wait(p, 60000), 0) << p.out;
    EXPECT_NE(p.out.find("all done!"), std::string::npos) << p.out;
  }
  EXPECT_EQ(read_all(dir + "/book.bin"), reference);
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"book.bin", "games.pgn", "zelvanchess.ini"}));
  std::filesystem::remove_all(reference_dir);
  std::filesystem::remove_all(dir);
}
