// Building a book with -a through the real binary: concurrent builds in one directory, what
// the program prints, and how a failed build is reported.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Runs the program in `dir` with standard output and standard error kept apart.
int run_apart(const std::string& dir, const std::string& args, std::string& out, std::string& err) {
  std::string command =
      "cd '" + dir + "' && '" ZELVAN_BINARY "' " + args + " </dev/null >stdout.txt 2>stderr.txt";
  int status = system(command.c_str());
  out = read_all(dir + "/stdout.txt");
  err = read_all(dir + "/stderr.txt");
  std::filesystem::remove(dir + "/stdout.txt");
  std::filesystem::remove(dir + "/stderr.txt");
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

TEST(Addbook, PrintsOnlyWhatTheBookMakerPrints) {
  std::string dir = book_dir();
  std::string out, err;
  EXPECT_EQ(run_apart(dir, "-a games.pgn", out, err), 0);
  EXPECT_EQ(out,
            "inserting games ...\n"
            "allocating 1.5MB ...\n"
            "allocating 3MB ...\n"
            "allocating 6MB ...\n"
            "2000 games.\n"
            "181645 entries.\n"
            "filtering entries ...\n"
            "667 entries.\n"
            "sorting entries ...\n"
            "saving entries ...\n"
            "all done!\n");
  EXPECT_EQ(err, "");
  std::filesystem::remove_all(dir);
}

TEST(Addbook, FailedBuildReportsOnceOnStandardErrorAndKeepsTheOldBook) {
  std::string dir = book_dir();
  write_all(dir + "/book.bin", "earlier book");
  write_all(dir + "/bad.pgn", "[Result \"1-0\"]\n\n1. e4 e5 2. Ke3 1-0\n");
  std::string out, err;
  EXPECT_EQ(run_apart(dir, "-a bad.pgn", out, err), 1);
  EXPECT_EQ(out, "inserting games ...\n");
  EXPECT_EQ(err, "book_insert(): illegal move \"Ke3\" at line 3, column 12\n");
  EXPECT_EQ(read_all(dir + "/book.bin"), "earlier book");

  EXPECT_EQ(run_apart(dir, "-a missing.pgn", out, err), 1);
  EXPECT_EQ(out, "inserting games ...\n");
  EXPECT_EQ(err, "pgn_open(): can't open file \"missing.pgn\": No such file or directory\n");
  EXPECT_EQ(read_all(dir + "/book.bin"), "earlier book");
  std::filesystem::remove_all(dir);
}

// A build killed while it wrote its book leaves its temporary file; the next build in the
// directory removes it, and only it: not the file of a build still running, nor names of
// another shape or of another book.
TEST(Addbook, BookLeftHalfWrittenByAKilledBuildIsRemoved) {
  std::string dir = book_dir();
  pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  waitpid(child, nullptr, 0);  // its process id now names no process
  std::string dead = std::to_string((long)child), live = std::to_string((long)getpid());
  const std::vector<std::string> kept = {"book.bin.new." + live + ".3.tmp", "book.bin.new.x.tmp",
                                         "other.bin.new." + dead + ".0.tmp",
                                         "book.bin.new." + dead + ".0.tmp.keep"};
  for (const auto& name : kept) write_all(dir + "/" + name, "partial");
  write_all(dir + "/book.bin.new." + dead + ".0.tmp", "partial");
  std::string out;
  ASSERT_EQ(harness_run({"-q", "-a", "games.pgn"}, "", out, 60000, dir), 0) << out;
  std::vector<std::string> expected = kept;
  expected.insert(expected.end(), {"book.bin", "games.pgn", "zelvanchess.ini"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in(dir), expected);
  std::filesystem::remove_all(dir);
}

// A -a run builds the book without the engine: its log holds no line to or from the engine,
// and a configuration's engine section is checked but not needed.
TEST(Addbook, BuildsWithoutStartingTheEngine) {
  std::string dir = book_dir();
  write_all(dir + "/zelvanchess.ini",
            "Book = false\nLog = true\nLogFile = build.log\n[Engine]\nHash = 64\n");
  std::string out, err;
  EXPECT_EQ(run_apart(dir, "-a games.pgn", out, err), 0);
  EXPECT_NE(out.find("all done!\n"), std::string::npos) << out;
  EXPECT_EQ(err, "");
  std::string log = read_all(dir + "/build.log");
  EXPECT_NE(log.find("VANTOR *** START ***"), std::string::npos) << log;
  EXPECT_EQ(log.find("ENGINE"), std::string::npos) << log;
  EXPECT_EQ(log.find("XBOARD"), std::string::npos) << log;
  std::filesystem::remove_all(dir);
}
