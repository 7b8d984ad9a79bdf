// The player database: counting results from the program's side, exact names, the sort
// orders of `list`, and a file that is replaced whole or not at all.
#include "frontend/players.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "pgn_fixture.h"

using namespace frontend;

namespace {

using Players = RecordsTest;

// A new file of `size` bytes (a sparse one: no disk is used for it).
int truncate_new(const char* path, off_t size) {
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return -1;
  int r = ftruncate(fd, size);
  close(fd);
  return r;
}

TEST_F(Players, CountsFromTheProgramsSide) {
  struct {
    int computer;
    const char* result;
    const char* file;
  } cases[] = {
      {1, "1-0", "Kim 0 1 0\n"},  // the program plays Black by default
      {1, "0-1 {mate}", "Kim 1 1 0\n"}, {0, "1-0", "Kim 2 1 0\n"}, {0, "0-1", "Kim 2 2 0\n"},
      {0, "1/2-1/2", "Kim 2 2 1\n"},    {1, "*", "Kim 2 2 2\n"},
  };
  for (const auto& c : cases) {
    Settings.computer = c.computer;
    EXPECT_EQ(DBUpdatePlayer("Kim", c.result), 1);
    EXPECT_EQ(read_file("players.dat"), c.file) << c.result;
  }
}

TEST_F(Players, NamesLoseTheirBlanksAndMatchExactly) {
  DBUpdatePlayer("Jane Doe", "0-1");
  DBUpdatePlayer(" Jane\tDoe ", "0-1");
  DBUpdatePlayer("John", "1-0");
  DBUpdatePlayer("Johnny", "1-0");
  DBUpdatePlayer("", "1-0");
  EXPECT_EQ(read_file("players.dat"), "JaneDoe 2 0 0\nJohn 0 1 0\nJohnny 0 1 0\nUnknown 0 1 0\n");
}

TEST_F(Players, FileIsKeptInScoreOrder) {
  write_file("players.dat", "Low 0 3 0\nMid 1 1 0\nHigh 3 0 1\n");
  DBUpdatePlayer("New", "1/2-1/2");
  // Fractions with half draws rounded down: Low 0, Mid 1/2, High 3/4, New 0/1.
  EXPECT_EQ(read_file("players.dat"), "High 3 0 1\nMid 1 1 0\nLow 0 3 0\nNew 0 0 1\n");
}

TEST_F(Players, ListOrders) {
  write_file("players.dat", "Bea 1 1 0\nAl 3 1 0\nCy 0 2 0\nDot 0 0 0\n");
  auto list = [&](const char* args) { return output_of([&] { ListCommand(args); }); };
  EXPECT_EQ(list(""), "Bea 50% 1 1 0\nAl 75% 3 1 0\nCy  0% 0 2 0\nDot  0% 0 0 0\n");
  EXPECT_EQ(list("name"), "Al 75% 3 1 0\nBea 50% 1 1 0\nCy  0% 0 2 0\nDot  0% 0 0 0\n");
  EXPECT_EQ(list("score"), "Al 75% 3 1 0\nBea 50% 1 1 0\nCy  0% 0 2 0\nDot  0% 0 0 0\n");
  EXPECT_EQ(list("reverse"), "Al 75% 3 1 0\nBea 50% 1 1 0\nCy  0% 0 2 0\nDot  0% 0 0 0\n");
  EXPECT_EQ(list("?"),
            "name    - list known players alphabetically\n"
            "score   - list by Zelvan best result first \n"
            "reverse - list by Zelvan worst result first\n");
  remove("players.dat");
  EXPECT_EQ(list(""), "");
}

TEST_F(Players, LargeFilesAndOddLinesAreKept) {
  std::string text;
  for (int i = 0; i < 700; i++) {
    char line[32];
    snprintf(line, sizeof line, "P%d 0 %d 0\n", i, i);
    text += line;
  }
  text += "this line is not a record\n";
  write_file("players.dat", text);
  DBUpdatePlayer("P699", "0-1");
  EXPECT_EQ(PlayerDB.totalplayers, 700);
  std::vector<std::string> lines = lines_of(read_file("players.dat"));
  ASSERT_EQ(lines.size(), 701u);
  // The one record with a win goes first; the rest keep their order.
  EXPECT_EQ(lines[0], "P699 1 699 0");
  EXPECT_EQ(lines[1], "P0 0 0 0");
  EXPECT_EQ(lines[699], "P698 0 698 0");
  EXPECT_EQ(lines[700], "this line is not a record");
}

TEST_F(Players, FileThatIsNoDatabaseIsLeftAsItIs) {
  // Neither read (a FIFO would block, a device never end) nor replaced by the new table.
  struct {
    const char* kind;
    std::function<void()> make;
    const char* reason;
  } cases[] = {
      {"directory",
       [] {
         ASSERT_EQ(mkdir("players.dat", 0700), 0);
         write_file("players.dat/keep", "kept");
       },
       "players.dat is not a regular file; it is left as it is.\n"},
      {"FIFO", [] { ASSERT_EQ(mkfifo("players.dat", 0600), 0); },
       "players.dat is not a regular file; it is left as it is.\n"},
      {"link to /dev/zero", [] { ASSERT_EQ(symlink("/dev/zero", "players.dat"), 0); },
       "players.dat is not a regular file; it is left as it is.\n"},
      {"file over 16 MB", [] { ASSERT_EQ(truncate_new("players.dat", (16 << 20) + 1), 0); },
       "players.dat is larger than 16 MB; it is left as it is.\n"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all("players.dat");
    c.make();
    struct stat before;
    ASSERT_EQ(lstat("players.dat", &before), 0) << c.kind;
    std::string out = output_of([] { EXPECT_EQ(DBUpdatePlayer("Kim", "0-1"), 0); });
    EXPECT_EQ(out, std::string(c.reason) + "The result against Kim is not counted.\n") << c.kind;
    out = output_of([] { DBListPlayer("name"); });
    EXPECT_EQ(out, c.reason) << c.kind;
    struct stat after;
    ASSERT_EQ(lstat("players.dat", &after), 0) << c.kind;
    EXPECT_EQ(after.st_ino, before.st_ino) << c.kind;
    EXPECT_EQ(after.st_mode, before.st_mode) << c.kind;
    EXPECT_EQ(after.st_size, before.st_size) << c.kind;
    if (S_ISDIR(after.st_mode)) {
      EXPECT_EQ(read_file("players.dat/keep"), "kept");
    }
    // No temporary file is left behind.
    std::string tmp = "players.dat." + std::to_string(getpid()) + ".tmp";
    EXPECT_NE(access(tmp.c_str(), F_OK), 0) << c.kind;
  }
}

TEST_F(Players, TheLockIsOnTheFileAndLeavesNothingBehind) {
  // A first result makes the file; no lock file or empty file stays beside it.
  EXPECT_EQ(DBUpdatePlayer("Kim", "0-1"), 1);
  EXPECT_EQ(read_file("players.dat"), "Kim 1 0 0\n");
  size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    EXPECT_EQ(e.path().filename(), "players.dat");
    entries++;
  }
  EXPECT_EQ(entries, 1u);

  // While another holder has the file locked, the update waits for it; once that holder
  // has replaced the file, the update counts on the new one, not the file it waited on.
  int held = open("players.dat", O_RDWR);
  ASSERT_GE(held, 0);
  struct flock whole = {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(held, F_SETLK, &whole), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(held);
    _exit(DBUpdatePlayer("Kim", "0-1") == 1 && read_file("players.dat") == "Kim 1 0 1\n" ? 0 : 1);
  }
  usleep(200000);
  // The child's result is not in: it still waits.
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, WNOHANG), 0);
  write_file("players.dat.new", "Kim 0 0 1\n");
  ASSERT_EQ(rename("players.dat.new", "players.dat"), 0);
  close(held);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(read_file("players.dat"), "Kim 1 0 1\n");
}

TEST_F(Players, TakenTemporaryNameIsLeftAlone) {
  write_file("players.dat", "Kim 1 0 0\n");
  // Whatever holds the temporary name is not removed: another name is taken.
  std::string tmp = "players.dat." + std::to_string(getpid()) + ".tmp";
  ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
  write_file(tmp + "/keep", "kept");
  EXPECT_EQ(DBUpdatePlayer("Kim", "0-1"), 1);
  EXPECT_EQ(read_file("players.dat"), "Kim 2 0 0\n");
  EXPECT_EQ(read_file(tmp + "/keep"), "kept");
}

}  // namespace
