// The adapter's option store, fatal-error path and utilities.
#include "adapter/util.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "adapter/option.h"
#include "harness/scratch.h"

using namespace adapter;

namespace {

// Checks the adapter's option store, its string, number, path and file helpers, the log, the
// fatal-error exit and the random generator. The options live in one table shared by the whole
// process, so tests that change them set them back or run option_init() again before they end.
// Code that ends the process runs inside EXPECT_EXIT, in a child process, so a log or hook set
// there does not reach the other tests.
TEST(AdapterOption, TableAndDefaults) {
  int count = 0;
  // The table ends at an entry with a null name, so the count must be changed whenever an option
  // is added or removed.
  for (const option_t* opt = Option; opt->name != nullptr; opt++) count++;
  EXPECT_EQ(count, 26);
  EXPECT_STREQ(option_get("bookfile"), "book.bin");
  EXPECT_STREQ(option_get_string("EngineName"), "Zelvan Chess");
  EXPECT_STREQ(option_get("KibitzCommand"), "tellall");
  EXPECT_EQ(option_get_int("ResignScore"), 600);
  EXPECT_EQ(option_get_int("MateScore"), 10000);
  EXPECT_TRUE(option_get_bool("BookRandom"));
  EXPECT_FALSE(option_get_bool("PromoteWorkAround"));
  EXPECT_STREQ(option_get("Strength"), "full");
  EXPECT_TRUE(option_exists("SYNCSTOP"));
  EXPECT_FALSE(option_exists("Hash"));
}

TEST(AdapterOption, SettingAndReading) {
  // Setting an unknown name returns false and adds nothing, while reading one ends the process, as
  // the death test below shows.
  EXPECT_FALSE(option_set("NoSuchOption", "1"));
  EXPECT_FALSE(option_exists("NoSuchOption"));

  struct {
    const char* text;
    bool value;
  } bools[] = {{"true", true}, {"Yes", true}, {"YES", true}, {"1", true}, {"TRUE", true},
               {"on", false},  {"no", false}, {"0", false},  {"", false}, {"false", false}};
  for (const auto& b : bools) {
    // The setter takes any text; it is judged when read, so "on" is stored without complaint and
    // then reads as false.
    ASSERT_TRUE(option_set("Resign", b.text));
    EXPECT_EQ(option_get_bool("Resign"), b.value) << b.text;
  }
  option_set("Resign", "false");

  option_set("KibitzDelay", "12abc");
  EXPECT_EQ(option_get_int("KibitzDelay"), 12);
  option_set("KibitzDelay", "abc");
  EXPECT_EQ(option_get_int("KibitzDelay"), 0);
  option_set("KibitzDelay", "2.5");
  EXPECT_DOUBLE_EQ(option_get_double("KibitzDelay"), 2.5);
  // The new value may be the very string being replaced, so the setter must copy it before
  // releasing the old one.
  option_set("kibitzdelay", option_get("KibitzDelay"));  // a value replaced by itself
  EXPECT_STREQ(option_get("KibitzDelay"), "2.5");
  option_set("KibitzDelay", "5");
}

TEST(AdapterOption, ConfigurationFileFallsBackToTheDataDirectory) {
  {  // in a scratch directory, with the variable set
    // Locals are destroyed in reverse order, so both guards end before the directory object they
    // depend on.
    scratch_dir_t dir("zelvan-option");
    cwd_guard_t in_dir(dir.path);
    ASSERT_TRUE(in_dir.entered);
    env_guard_t data_env("ZELVANCHESS_PKGDATADIR", "/opt/zelvan-data");
    // The scratch directory holds no zelvanchess.ini yet, so the data directory from the
    // environment is used.
    option_init();
    EXPECT_STREQ(option_get("OptionFile"), "/opt/zelvan-data/zelvanchess.ini");
    EXPECT_STREQ(compute_pkgdatadir(), "/opt/zelvan-data");
    // An empty file is enough: its presence in the working directory decides, not its content.
    fclose(fopen("zelvanchess.ini", "w"));
    option_init();
    EXPECT_STREQ(option_get("OptionFile"), "zelvanchess.ini");
    unsetenv("ZELVANCHESS_PKGDATADIR");
    EXPECT_STREQ(compute_pkgdatadir(), ZELVAN_PKGDATADIR);
  }
  // Works out OptionFile again outside the scratch directory, so that later tests do not keep the
  // path found there.
  option_init();
}

TEST(AdapterUtil, StringsNumbersAndRandom) {
  EXPECT_TRUE(my_string_empty(nullptr));
  EXPECT_TRUE(my_string_empty(""));
  EXPECT_FALSE(my_string_empty("x"));
  EXPECT_TRUE(my_string_case_equal("BookFile", "bookFILE"));
  EXPECT_FALSE(my_string_case_equal("Book", "BookFile"));
  EXPECT_FALSE(my_string_equal("Book", "book"));
  const char* text = nullptr;
  my_string_set(&text, "one");
  my_string_set(&text, "two");
  EXPECT_STREQ(text, "two");
  my_string_clear(&text);
  EXPECT_EQ(text, nullptr);
  // The value does not fit in 32 bits, and reading stops at the space.
  EXPECT_EQ(my_atoll("-9000000000 x"), -9000000000LL);
  EXPECT_EQ(my_atoll("x"), 0);
  EXPECT_EQ(my_round(2.5), 3);
  // Halves go up, not away from zero: -2.5 gives -2, where std::round would give -3.
  EXPECT_EQ(my_round(-2.5), -2);
  EXPECT_EQ(my_round(1.49), 1);
  my_random_init();
  for (int i = 0; i < 1000; i++) {
    int r = my_random_int(3);
    ASSERT_TRUE(r >= 0 && r < 3);
    double d = my_random_double();
    ASSERT_TRUE(d >= 0.0 && d < 1.0);
  }
  // An empty range gives 0 rather than a division by zero.
  EXPECT_EQ(my_random_int(0), 0);

  char path[MAX_FILE_NAME_SIZE + 1];
  EXPECT_TRUE(my_path_join(path, sizeof path, "/usr/share/zelvanchess", "book.bin"));
  EXPECT_STREQ(path, "/usr/share/zelvanchess/book.bin");
  // 250 characters, a slash and the 8 of "book.bin" make 259, plus the terminator, which is more
  // than the buffer holds. The result is an empty string, not a cut-off path that might name
  // another file.
  EXPECT_FALSE(my_path_join(path, sizeof path, std::string(250, 'd').c_str(), "book.bin"));
  EXPECT_STREQ(path, "");
}

TEST(AdapterUtil, ReadingLinesDropsCarriageReturns) {
  FILE* file = tmpfile();
  fputs("Book=true\r\n[Engine]\nHash=64", file);
  // A stream must be repositioned between writing and reading.
  rewind(file);
  char line[64];
  ASSERT_TRUE(my_file_read_line(file, line, sizeof line));
  EXPECT_STREQ(line, "Book=true");
  ASSERT_TRUE(my_file_read_line(file, line, sizeof line));
  EXPECT_STREQ(line, "[Engine]");
  // The last line has no newline and must still be returned; only the call after it reports the
  // end.
  ASSERT_TRUE(my_file_read_line(file, line, sizeof line));
  EXPECT_STREQ(line, "Hash=64");
  EXPECT_FALSE(my_file_read_line(file, line, sizeof line));
  fclose(file);
}

// Opening files by name: a regular file as fopen opens it, anything else refused with its
// reason, and never a wait on a FIFO that nobody writes or reads.
TEST(AdapterUtil, FileOpenTakesRegularFilesOnly) {
  scratch_dir_t dir;
  ASSERT_FALSE(dir.path.empty());
  const std::string small = dir.path + "/small", fifo = dir.path + "/fifo";
  std::ofstream(small) << "0123456789";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  // A max_size of 0 means no limit. The limit itself is allowed: the 10-byte file opens with 10
  // and is refused with 9.
  struct {
    std::string name;
    const char* mode;
    int64_t max_size;
    const char* reason;  // nullptr: opened
  } cases[] = {
      {small, "r", 0, nullptr},
      {small, "rb+", 10, nullptr},
      {small, "r", 9, "File too large"},
      {dir.path + "/new.log", "a", 0, nullptr},
      {dir.path + "/missing", "r", 0, "No such file or directory"},
      {dir.path, "r", 0, "Is a directory"},
      {dir.path, "a", 0, "Is a directory"},
      {fifo, "r", 0, "not a regular file"},
      {fifo, "rb+", 0, "not a regular file"},
      {fifo, "a", 0, "not a regular file"},  // no reader: the open itself is refused
      {"/dev/null", "r", 0, "not a regular file"},
  };
  for (const auto& c : cases) {
    // A refusal that forgot to give its reason would leave this text and fail the comparison.
    const char* reason = "unset";
    FILE* file = my_file_open(c.name.c_str(), c.mode, c.max_size, &reason);
    if (c.reason == nullptr) {
      EXPECT_NE(file, nullptr) << c.name << " " << c.mode << ": " << reason;
    } else {
      EXPECT_EQ(file, nullptr) << c.name << " " << c.mode;
      EXPECT_STREQ(reason, c.reason) << c.name << " " << c.mode;
    }
    if (file != nullptr) fclose(file);
  }
  // The stream of a regular file reads as usual, blocking mode and all.
  const char* reason;
  FILE* file = my_file_open(small.c_str(), "r", 0, &reason);
  ASSERT_NE(file, nullptr);
  char line[32];
  ASSERT_TRUE(my_file_read_line(file, line, sizeof line));
  EXPECT_STREQ(line, "0123456789");
  fclose(file);
  EXPECT_EQ(my_file_special(small.c_str()), nullptr);
  // Null also comes back for a missing file, so it does not tell that the path exists.
  EXPECT_EQ(my_file_special((dir.path + "/missing").c_str()), nullptr);
  EXPECT_STREQ(my_file_special(fifo.c_str()), "not a regular file");
  EXPECT_STREQ(my_file_special(dir.path.c_str()), "Is a directory");
}

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Serves as a fatal hook that fails itself, so my_fatal is entered a second time while the first
// call is still running.
void fatal_again() {
  my_fatal("quit(): failed as well\n");
}

TEST(AdapterUtilDeathTest, FatalErrorsEndTheProcessWithStatusOne) {
  // The anchors in the pattern require the message to be the whole error output, with nothing
  // added before or after it.
  EXPECT_EXIT(my_fatal("book_open(): empty file\n"), ::testing::ExitedWithCode(1),
              "^book_open\\(\\): empty file\n$");
  EXPECT_EXIT(option_get("NoSuchOption"), ::testing::ExitedWithCode(1),
              "option_get\\(\\): unknown option \"NoSuchOption\"");
  EXPECT_EXIT(option_get_bool("Nope"), ::testing::ExitedWithCode(1), "unknown option \"Nope\"");
  // A message is text, never a format.
  EXPECT_EXIT(my_fatal("%s", "100%s %d %n\n"), ::testing::ExitedWithCode(1), "100%s %d %n");
}

TEST(AdapterUtilDeathTest, FatalErrorsAreLoggedAndRecursionEnds) {
  char pattern[] = "/tmp/zelvan-fatal-log-XXXXXX";
  int fd = mkstemp(pattern);
  ASSERT_GE(fd, 0);
  // The file only has to exist under this name; the child opens it again by path, and the parent
  // reads it once the child has ended.
  close(fd);
  EXPECT_EXIT(
      {
        my_log_open(pattern);
        my_fatal_hook(fatal_again);
        my_fatal("game_add_move(): game overflow\n");
      },
      ::testing::ExitedWithCode(1), "game overflow\nquit\\(\\): failed as well\n");
  std::string log = read_text(pattern);
  // The first message is logged, then the hook runs and its own error is logged. The nested call
  // does not run the hook again but writes the recursion line and exits, which keeps the two from
  // calling each other forever.
  EXPECT_EQ(log,
            "game_add_move(): game overflow\nquit(): failed as well\n"
            "VANTOR *** RECURSIVE ERROR ***\n");
  unlink(pattern);
}

TEST(AdapterUtil, LogIsOffUntilOpened) {
  EXPECT_FALSE(my_log_is_open());
  my_log("VANTOR nothing happens %d\n", 1);
  // A log that cannot be opened is not fatal; logging just stays off.
  my_log_open("/nonexistent-dir/adapter.log");
  EXPECT_FALSE(my_log_is_open());
}

}  // namespace

// The adapter's random numbers are its own: a seed gives the same sequence whatever the C
// library's rand is asked meanwhile, and the values spread over the whole range.
TEST(AdapterRandom, OwnRepeatableSequenceUntouchedByRand) {
  my_random_seed(42);
  std::vector<double> first;
  for (int i = 0; i < 100; i++) first.push_back(my_random_double());
  my_random_seed(42);
  for (int i = 0; i < 100; i++) {
    // If the generator drew on rand, reseeding it here would change the sequence. Exact comparison
    // of doubles is right because the same seed repeats the same arithmetic.
    srand(static_cast<unsigned>(i));
    (void)rand();
    ASSERT_EQ(my_random_double(), first[i]) << i;
  }
  my_random_seed(43);
  EXPECT_NE(my_random_double(), first[0]) << "nearby seeds give other sequences";

  my_random_seed(7);
  int counts[3] = {0, 0, 0};
  double low = 1.0, high = 0.0;
  for (int i = 0; i < 3000; i++) {
    counts[my_random_int(3)]++;
    double d = my_random_double();
    low = std::min(low, d);
    high = std::max(high, d);
  }
  // 3000 draws over three values average 1000 each with a standard deviation of about 26, so the
  // bounds are wide. The fixed seed makes the counts the same on every run.
  for (int c : counts) EXPECT_TRUE(c > 850 && c < 1150) << c;
  EXPECT_LT(low, 0.01);
  EXPECT_GT(high, 0.99);
}
