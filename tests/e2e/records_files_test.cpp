// The game records' files through the real program when the file system says no: long
// paths, names the system refuses, and a full disk (a tiny file system of its own, where
// the machine lets a test mount one).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game_support.h"
#include "harness/harness.h"

using namespace game_test;

namespace {

struct scratch_t {
  std::string dir = harness_tempdir();
  ~scratch_t() { std::filesystem::remove_all(dir); }
};

std::string console(const std::string& dir, const std::string& input) {
  std::string out;
  EXPECT_EQ(harness_run({"-q", "-m"}, input + "quit\n", out, 20000, dir), 0) << out;
  return out;
}

// Runs the program in xboard mode on a full 64 KB file system mounted at `dir` in a mount
// namespace of its own: `setup` prepares the files first, the disk is then filled, and
// `after` runs once the program has ended (its output follows the program's). Returns
// false when the machine does not let the test mount one.
bool run_on_full_disk(const std::string& dir, const std::string& setup, const std::string& input,
                      const std::string& after, std::string& out) {
  if (system("unshare -r -m true >/dev/null 2>&1") != 0) return false;
  std::string in_file = dir + "/input", out_file = dir + "/output";
  std::string mnt = dir + "/disk";
  mkdir(mnt.c_str(), 0700);
  write_file(in_file, input);
  std::string script = "mount -t tmpfs -o size=64k tmpfs \"$1\" && cd \"$1\" && " + setup +
                       " && { cat /dev/zero > fill 2>/dev/null; true; } && \"$2\" -x < \"$3\"; " +
                       "echo \"status $?\"; " + after;
  std::string command = "unshare -r -m sh -c '" + script + "' sh '" + mnt + "' '" + ZELVAN_BINARY +
                        "' '" + in_file + "' > '" + out_file + "' 2>&1";
  int rc = system(command.c_str());
  out = read_file(out_file);
  return WIFEXITED(rc) && out.find("status ") != std::string::npos;
}

// A path longer than any fixed buffer saves where it says and touches no other file, even
// one named like the path cut short.
TEST(RecordsFiles, LongPathSavesAndDeletesNothingElse) {
  scratch_t scratch;
  std::string parent = "sub/" + std::string(200, 'a');
  std::string path = parent + "/" + std::string(115, 'b');
  ASSERT_EQ(path.size(), 320u);
  std::filesystem::create_directories(scratch.dir + "/" + parent);
  std::string unrelated = path.substr(0, 299);
  write_file(scratch.dir + "/" + unrelated, "unrelated");
  // A name at the system's limit of 255 characters is saved too: its temporary name is
  // shortened.
  std::string longest(255, 'e');
  std::string out = console(scratch.dir, "e4\npgnsave " + path + "\npgnsave " + longest + "\n");
  EXPECT_NE(read_file(scratch.dir + "/" + longest).find("1. e4 *"), std::string::npos);
  EXPECT_EQ(out.find("Cannot write"), std::string::npos) << out;
  EXPECT_NE(read_file(scratch.dir + "/" + path).find("1. e4 *"), std::string::npos);
  EXPECT_EQ(read_file(scratch.dir + "/" + unrelated), "unrelated");
  // Nothing but the two files is in the directory.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(scratch.dir + "/" + parent)) {
    (void)e;
    files++;
  }
  EXPECT_EQ(files, 2);
}

// A name the system refuses, or a device that takes nothing, is reported in one line.
TEST(RecordsFiles, RefusedPathGetsAClearError) {
  scratch_t scratch;
  std::string too_long_name = std::string(300, 'c');
  write_file(scratch.dir + "/f", "a file");
  std::string out = console(scratch.dir, "e4\npgnsave " + too_long_name + "\npgnsave f/g.pgn\n" +
                                             "pgnsave .\nsave /dev/full\n");
  for (const std::string& name :
       {too_long_name, std::string("f/g.pgn"), std::string("."), std::string("/dev/full")}) {
    EXPECT_NE(out.find("Cannot write to file " + name + "\nBlack (1) : "), std::string::npos)
        << name << ":\n"
        << out;
  }
  // Only the file made by the test is in the directory.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.dir),
                          std::filesystem::directory_iterator()),
            1);
}

// On a full disk the old game stays whole and the failure is said; so it does under a
// path of 299 characters, which once made the temporary name the game's own.
TEST(RecordsFiles, FullDiskKeepsTheOldGame) {
  scratch_t scratch;
  std::string dir = std::string(200, 'a'), path = dir + "/" + std::string(98, 'b');
  ASSERT_EQ(path.size(), 299u);
  std::string out;
  if (!run_on_full_disk(
          scratch.dir,
          "printf \"old game\\n\" > old.pgn && mkdir " + dir + " && printf \"long\\n\" > " + path,
          "xboard\nprotover 2\nforce\nusermove e2e4\npgnsave old.pgn\npgnsave " + path + "\nquit\n",
          "cat old.pgn " + path + "; ls", out))
    GTEST_SKIP() << "no file system of its own for the test: " << out;
  EXPECT_NE(out.find("Cannot write to file old.pgn\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Cannot write to file " + path + "\n"), std::string::npos);
  EXPECT_EQ(out.find("Error"), std::string::npos) << out;
  EXPECT_NE(out.find("status 0\nold game\nlong\n" + dir + "\nfill\nold.pgn\n"), std::string::npos)
      << out;
}

// On a full disk the game log's failure is reported once, however many moves follow, and
// the game file and the player file are each reported.
TEST(RecordsFiles, FullDiskLogFailureIsReportedOnce) {
  scratch_t scratch;
  std::string out;
  if (!run_on_full_disk(scratch.dir, "true",
                        "xboard\nprotover 2\nforce\nname Kim\nusermove e2e4\nusermove e7e5\n"
                        "usermove g1f3\nusermove b8c6\nresult 1-0\nquit\n",
                        "ls", out))
    GTEST_SKIP() << "no file system of its own for the test: " << out;
  EXPECT_EQ(out.find("Error"), std::string::npos) << out;
  const std::string full = "\n";
  size_t first = out.find("Cannot write to file log.000" + full);
  EXPECT_NE(first, std::string::npos) << out;
  EXPECT_EQ(out.find("Cannot write to file log.000", first + 1), std::string::npos) << out;
  EXPECT_NE(out.find("Cannot write to file game.000" + full), std::string::npos) << out;
  EXPECT_NE(out.find("Cannot write to file players.dat" + full), std::string::npos) << out;
  // Nothing but the empty log and the filler is left: no lock file, no empty database.
  size_t status = out.find("status 0\n");
  ASSERT_NE(status, std::string::npos) << out;
  EXPECT_EQ(out.substr(status), "status 0\nfill\nlog.000\n") << out;
}

// Temporary files left by programs that were killed are removed at start-up; those of a
// program still running, and every other file, stay.
TEST(RecordsFiles, StaleTemporaryFilesAreRemovedAtStart) {
  scratch_t scratch;
  pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  std::string dead = std::to_string(child), live = std::to_string(getpid());
  std::vector<std::string> stale = {"game.003." + dead + ".tmp", "players.dat." + dead + ".tmp",
                                    "players.dat." + dead + ".2.tmp"};
  std::vector<std::string> kept = {"game.004." + live + ".tmp", "game.log." + dead + ".tmp",
                                   "mine." + dead + ".tmp",     "game.003." + dead + ".tmp.bak",
                                   "game.03." + dead + ".tmp",  "players.dat"};
  for (const auto& name : stale) write_file(scratch.dir + "/" + name, "half");
  for (const auto& name : kept) write_file(scratch.dir + "/" + name, "keep");
  std::string out;
  ASSERT_EQ(harness_run({"-q"}, "quit\n", out, 20000, scratch.dir), 0) << out;
  for (const auto& name : stale)
    EXPECT_NE(access((scratch.dir + "/" + name).c_str(), F_OK), 0) << name;
  for (const auto& name : kept) EXPECT_EQ(read_file(scratch.dir + "/" + name), "keep") << name;
}

}  // namespace
