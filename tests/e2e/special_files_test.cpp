// Files named by the console that are not regular files (a FIFO, a link to /dev/zero, a
// directory) through the real program: each gets its command's error once, is left as it
// was, and the program goes on answering; and a game leaves only its own files behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "game_support.h"
#include "harness/harness.h"

using namespace game_test;

namespace {

enum special_t { FIFO, ZERO_LINK, DIRECTORY };

const char* kind_name(special_t kind) {
  return kind == FIFO ? "FIFO" : kind == ZERO_LINK ? "link to /dev/zero" : "directory";
}

// Puts a special file of `kind` at `path`; a directory gets a file inside that must stay.
void make_special(special_t kind, const std::string& path) {
  switch (kind) {
    case FIFO:
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
      break;
    case ZERO_LINK:
      ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0) << path;
      break;
    case DIRECTORY:
      ASSERT_EQ(mkdir(path.c_str(), 0700), 0) << path;
      write_file(path + "/keep", "kept");
      break;
  }
}

// The special file is still there, of its kind, with what it held.
void expect_untouched(special_t kind, const std::string& path) {
  struct stat st;
  ASSERT_EQ(lstat(path.c_str(), &st), 0) << path << " is gone";
  switch (kind) {
    case FIFO:
      EXPECT_TRUE(S_ISFIFO(st.st_mode)) << path;
      break;
    case ZERO_LINK:
      EXPECT_TRUE(S_ISLNK(st.st_mode)) << path;
      EXPECT_EQ(std::filesystem::read_symlink(path).string(), "/dev/zero");
      break;
    case DIRECTORY:
      EXPECT_TRUE(S_ISDIR(st.st_mode)) << path;
      EXPECT_EQ(read_file(path + "/keep"), "kept");
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path),
                              std::filesystem::directory_iterator()),
                1);
      break;
  }
}

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

std::set<std::string> entries(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.insert(e.path().filename().string());
  return names;
}

// Each command that names a file, with the special file's name and the error it must print.
struct file_case_t {
  const char* file;
  const char* commands;
  const char* error;
};

const file_case_t FILE_CASES[] = {
    {"players.dat", "name Kim\nresult 1-0\n",
     "players.dat is not a regular file; it is left as it is.\n"
     "The result against Kim is not counted.\n"},
    {"players.dat", "list\n", "players.dat is not a regular file; it is left as it is.\n"},
    {"game.000", "name Kim\nresult 1-0\n", "Save to game.000\nCannot write to file game.000\n"},
    {"x.pgn", "e4\npgnsave x.pgn\n", "Cannot write to file x.pgn\n"},
    {"game.log", "e4\ne5\nremove\n", "Cannot write to file game.log\n"},
    {"x.pgn", "pgnload x.pgn\n", "Cannot open file x.pgn\n"},
    {"x.pgn", "pgnreplay x.pgn\n", "Cannot open file x.pgn\n"},
    // A position file that cannot be opened reports it as a missing one does: twice, since
    // the command opens it once to check it and again to read.
    {"x.epd", "load x.epd\n", "Error opening file x.epd\nError opening file x.epd\n"},
    {"x.epd", "epdload x.epd 2\n",
     "Error opening file x.epd\nError opening file x.epd\nFile position exceeded\n"},
    {"x.epd", "e4\nsave x.epd\n", "Cannot write to file x.epd\n"},
    {"x.epd", "solve x.epd\n", "Error opening file x.epd\n"},
};

TEST(SpecialFiles, EachIsRefusedOnceAndLeftAloneAndNothingBlocks) {
  for (special_t kind : {FIFO, ZERO_LINK, DIRECTORY}) {
    for (const file_case_t& c : FILE_CASES) {
      SCOPED_TRACE(std::string(kind_name(kind)) + " as " + c.file + ": " + c.commands);
      std::string dir = harness_tempdir();
      make_special(kind, dir + "/" + c.file);
      // Force mode: the moves typed are not answered, so the output is the commands' own.
      proc_t p = harness_start({"-q", "-m"}, false, dir);
      ASSERT_TRUE(harness_expect(p, "White (1) : ")) << p.out;
      harness_send(p, c.commands);
      EXPECT_TRUE(harness_expect(p, c.error)) << harness_rest(p);
      // The program still answers at once: no open blocked, no read runs on for ever.
      harness_send(p, "ping 17\n");
      EXPECT_TRUE(harness_expect(p, "pong 17\n")) << harness_rest(p);
      harness_send(p, "quit\n");
      EXPECT_EQ(harness_wait(p), 0);
      harness_kill(p);
      // The error as often as the command prints it, no more.
      std::string error = c.error;
      std::string first_line = error.substr(0, error.find('\n'));
      EXPECT_EQ(count_of(p.out, first_line), count_of(error, first_line)) << p.out;
      expect_untouched(kind, dir + "/" + c.file);
    }
  }
}

TEST(SpecialFiles, OversizedPlayerFileIsNeitherReadNorReplaced) {
  std::string dir = harness_tempdir();
  std::string path = dir + "/players.dat";
  // A sparse file just over the limit, with a record at its start.
  write_file(path, "Kim 1 0 0\n");
  std::filesystem::resize_file(path, (16u << 20) + 1);
  proc_t p = harness_start({"-q", "-m"}, false, dir);
  ASSERT_TRUE(harness_expect(p, "White (1) : ")) << p.out;
  harness_send(p, "list\nname Kim\nresult 0-1\n");
  EXPECT_TRUE(harness_expect(p, "players.dat is larger than 16 MB; it is left as it is.\n"));
  EXPECT_TRUE(harness_expect(p,
                             "players.dat is larger than 16 MB; it is left as it is.\n"
                             "The result against Kim is not counted.\n"))
      << harness_rest(p);
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p), 0);
  EXPECT_EQ(std::filesystem::file_size(path), (16u << 20) + 1);
  EXPECT_EQ(read_file(path).substr(0, 10), "Kim 1 0 0\n");
}

// Two games against named opponents, each ended with a result: the directory then holds the
// two logs, the two game files and the player file, and nothing else (no lock file).
TEST(SpecialFiles, GamesLeaveOnlyTheirOwnFiles) {
  std::string dir = harness_tempdir();
  proc_t p = harness_start({"-q"}, false, dir);
  ASSERT_TRUE(harness_expect(p, "White (1) : ")) << p.out;
  harness_send(p, "name Kim\ne4\n");
  ASSERT_TRUE(harness_expect(p, "My move is : ", 30000)) << harness_rest(p);
  harness_send(p, "result 1-0\n");
  ASSERT_TRUE(harness_expect(p, "Save to game.000\n")) << harness_rest(p);
  harness_send(p, "new\nname Lee\nd4\n");
  ASSERT_TRUE(harness_expect(p, "My move is : ", 30000)) << harness_rest(p);
  harness_send(p, "result 1/2-1/2\n");
  ASSERT_TRUE(harness_expect(p, "Save to game.001\n")) << harness_rest(p);
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p), 0);
  EXPECT_EQ(entries(dir),
            (std::set<std::string>{"game.000", "game.001", "log.000", "log.001", "players.dat"}));
  // Kim won as White against the program (Black); Lee drew.
  EXPECT_EQ(read_file(dir + "/players.dat"), "Kim 0 1 0\nLee 0 0 1\n");
}

}  // namespace
