// The adapter's book against small book files built byte by byte: lookup, choice, listing,
// learning, and the ways opening a book can fail.
#include "adapter/book.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "adapter/fen.h"
#include "adapter/move.h"
#include "harness/scratch.h"
#include "support.h"

using namespace adapter;
using adapter_test::board_of;
using adapter_test::play;

namespace {

// In ascending order the keys run KEY_E4_D5, KEY_START, KEY_E4, which is the order opening_book()
// lists them in.
constexpr uint64_t KEY_START = 0x463B96181691FC9CULL;
constexpr uint64_t KEY_E4 = 0x823C9B50FD114196ULL;
constexpr uint64_t KEY_E4_D5 = 0x0756B94461C50FB0ULL;

// A move is origin * 64 + destination, with a1 = 0 and h8 = 63: e2e4 is 12 * 64 + 28 = 796 =
// 0x031C. E2E5 fits the encoding but is not legal from the start position.
constexpr uint16_t E2E4 = 0x031C, D2D4 = 0x02DB, G1F3 = 0x0195, E2E5 = 0x0324, E7E5 = 0x0D24,
                   E4D5 = 0x0723;

// The fields stand in file order; 8 bytes of key and four 16-bit words make 16 bytes an entry.
struct raw_entry {
  uint64_t key;
  uint16_t move, count, n, sum;
};

// Encodes entries most significant byte first, so a move of 0x031C becomes 03 1C. It does not go
// through write_entry(), so a mistake there cannot hide in the expected bytes.
std::vector<unsigned char> bytes_of(const std::vector<raw_entry>& entries) {
  std::vector<unsigned char> bytes;
  for (const raw_entry& e : entries) {
    for (int i = 7; i >= 0; i--) bytes.push_back(static_cast<unsigned char>(e.key >> (8 * i)));
    for (uint16_t v : {e.move, e.count, e.n, e.sum}) {
      bytes.push_back(static_cast<unsigned char>(v >> 8));
      bytes.push_back(static_cast<unsigned char>(v));
    }
  }
  return bytes;
}

// The book functions take no book argument: the open book is state shared by the whole process.
// Each test therefore closes it in TearDown() and keeps its files in a directory of its own.
class AdapterBook : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zelvan-book-XXXXXX";
    // mkdtemp() writes the final name over the X's, so the pattern has to be a writable array, and
    // dir_ is copied from it only afterwards.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    book_clear();
  }
  void TearDown() override {
    // This also runs after tests that opened no book, such as EntryBytes.
    book_close();
    std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(system(command.c_str()), 0);
  }

  // Returns the path so that the call can be nested in open(). The file is closed first, so its
  // bytes are there for the next reader; no entries give a file of length zero.
  std::string write_book(const std::string& name, const std::vector<raw_entry>& entries) {
    std::string path = dir_ + "/" + name;
    FILE* file = fopen(path.c_str(), "wb");
    std::vector<unsigned char> bytes = bytes_of(entries);
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
    return path;
  }

  std::vector<unsigned char> read_file(const std::string& path) {
    std::vector<unsigned char> bytes;
    FILE* file = fopen(path.c_str(), "rb");
    // c is an int so that a byte of 0xFF, as in a saturated counter, is not taken for EOF.
    for (int c; (c = fgetc(file)) != EOF;) bytes.push_back(static_cast<unsigned char>(c));
    fclose(file);
    return bytes;
  }

  // A failed ASSERT leaves only this helper, not the test that called it. Opening a second book
  // needs no book_close() in between.
  void open(const std::string& path, int mode = BOOK_READ) {
    char error[512];
    ASSERT_TRUE(book_try_open(path.c_str(), mode, error, sizeof error)) << error;
  }

  // An empty string means that the open succeeded, and the book then stays open.
  std::string open_error(const std::string& path, int mode = BOOK_READ) {
    char error[512];
    if (book_try_open(path.c_str(), mode, error, sizeof error)) return "";
    return error;
  }

  std::string dir_;
};

// LearningUpdatesTheEntryInPlace refers to entries 2 (d2d4) and 4 (e7e5) by index, so a change of
// order here must be carried over there.
std::vector<raw_entry> opening_book() {
  return {
      {KEY_E4_D5, E4D5, 3, 0, 0}, {KEY_START, E2E4, 10, 0, 0}, {KEY_START, D2D4, 10, 0, 0},
      {KEY_START, G1F3, 0, 0, 0}, {KEY_E4, E7E5, 7, 0, 0},  // the last entry of the file
  };
}

TEST_F(AdapterBook, ChoicesAmongTheEntriesOfAPosition) {
  open(write_book("book.bin", opening_book()));
  board_t start = board_of(StartFen);
  EXPECT_TRUE(is_in_book(&start));
  // The second argument asks for a random choice weighted by count, the third for the worst move,
  // here the one with count 0; with both set the worst move still wins.
  EXPECT_EQ(book_move(&start, false), E2E4);  // first of the equal maxima
  EXPECT_EQ(book_move(&start, false, true), G1F3);
  EXPECT_EQ(book_move(&start, true, true), G1F3);

  srand(12345);
  int e4 = 0, d4 = 0;
  for (int i = 0; i < 2000; i++) {
    int move = book_move(&start, true);
    ASSERT_TRUE(move == E2E4 || move == D2D4) << move;
    (move == E2E4 ? e4 : d4)++;
  }
  // Each move holds 10 of the 20 points, so about 1000 draws of 2000 are expected. The standard
  // deviation is about 22, which puts 850 more than six deviations below.
  EXPECT_GT(e4, 850);
  EXPECT_GT(d4, 850);

  // The first and the last entry of the file are found as well.
  board_t after_e4 = play(start, "e4");
  EXPECT_TRUE(is_in_book(&after_e4));
  EXPECT_EQ(book_move(&after_e4, false), E7E5);
  board_t after_d5 = play(start, "e4 d5");
  EXPECT_EQ(book_move(&after_d5, true), E4D5);

  // Keys below the first, between entries and above the last are not in the book.
  for (const char* moves : {"e4 e5", "d4", "e4 d5 e5", "Nc3"}) {
    board_t board = play(start, moves);
    EXPECT_FALSE(is_in_book(&board)) << moves;
    EXPECT_EQ(book_move(&board, true), MoveNone) << moves;
  }
}

TEST_F(AdapterBook, ListingShowsTheShares) {
  open(write_book("book.bin", opening_book()));
  board_t start = board_of(StartFen);
  char text[1024];
  ASSERT_TRUE(book_list(&start, text, sizeof text));
  EXPECT_STREQ(text, " e4 (50%)\n d4 (50%)\n");
  board_t none = play(start, "a3");
  // A position without entries is not a failure: the call succeeds with an empty text.
  ASSERT_TRUE(book_list(&none, text, sizeof text));
  EXPECT_STREQ(text, "");

  testing::internal::CaptureStdout();
  book_disp(&start);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " e4 (50%)\n d4 (50%)\n\n");
}

TEST_F(AdapterBook, IllegalAndEmptyMovesAreNeverChosen) {
  open(write_book(
      "book.bin",
      {{KEY_START, 0, 90, 0, 0}, {KEY_START, E2E5, 30, 0, 0}, {KEY_START, E2E4, 10, 0, 0}}));
  board_t start = board_of(StartFen);
  EXPECT_EQ(book_move(&start, false), E2E4);
  EXPECT_EQ(book_move(&start, true), E2E4);
  EXPECT_EQ(book_move(&start, false, true), E2E4);
  char text[1024];
  ASSERT_TRUE(book_list(&start, text, sizeof text));
  // The total is 90 + 30 + 10 = 130, and 10 of 130 is 7.7%, shown rounded as 8%.
  EXPECT_STREQ(text, " e4 (8%)\n");  // the skipped weights still count in the total
}

TEST_F(AdapterBook, CountsOfZeroAndTheWorstLimit) {
  open(write_book("book.bin", {{KEY_START, G1F3, 0, 0, 0}, {KEY_START, E2E4, 10000, 0, 0}}));
  board_t start = board_of(StartFen);
  EXPECT_EQ(book_move(&start, false), E2E4);
  EXPECT_EQ(book_move(&start, false, true), G1F3);
  open(write_book("only.bin", {{KEY_START, G1F3, 0, 0, 0}}));
  // A count of 0 bars a move from the best and the random choice, even when it is the only one;
  // only the worst choice takes it.
  EXPECT_EQ(book_move(&start, false), MoveNone);
  EXPECT_EQ(book_move(&start, true), MoveNone);
  EXPECT_EQ(book_move(&start, true, true), G1F3);
  open(write_book("heavy.bin", {{KEY_START, E2E4, 10000, 0, 0}}));
  // A count of 10000 is too high for a worst move, so even a lone entry gives none.
  EXPECT_EQ(book_move(&start, false, true), MoveNone);
}

TEST_F(AdapterBook, LearningUpdatesTheEntryInPlace) {
  std::string path = write_book("book.bin", opening_book());
  open(path, BOOK_READ_WRITE);
  board_t start = board_of(StartFen);
  book_learn_move(&start, D2D4, +1);
  book_learn_move(&start, D2D4, -1);
  book_learn_move(&start, E2E5, +1);  // not in the book: nothing happens
  board_t after_e4 = play(start, "e4");
  book_learn_move(&after_e4, E7E5, 0);
  // read_file() reads through a stream of its own, so the learned counters must have left the
  // book's buffer first.
  book_flush();

  std::vector<raw_entry> expected = opening_book();
  // Each result adds 1 to n and result + 1 to sum: the win gives 2 and the loss 0, so d2d4 ends at
  // n 2, sum 2. The draw for e7e5 gives 1.
  expected[2].n = 2;
  expected[2].sum = 2;
  expected[4].n = 1;
  expected[4].sum = 1;
  // Comparing the whole file also shows that the other entries and the file's length are
  // unchanged.
  EXPECT_EQ(read_file(path), bytes_of(expected));
  // Learning leaves the weights alone, and the book reads on after the writes.
  EXPECT_EQ(book_move(&start, false), E2E4);
}

TEST_F(AdapterBook, LearningCountersSaturate) {
  std::string path = write_book("book.bin", {{KEY_START, E2E4, 5, 65535, 65534}});
  open(path, BOOK_READ_WRITE);
  board_t start = board_of(StartFen);
  book_learn_move(&start, E2E4, +1);
  book_flush();
  // A win would take sum from 65534 to 65536, which wraps to 0 in 16 bits; it stops at 65535, and
  // n stays at its maximum.
  EXPECT_EQ(read_file(path), bytes_of({{KEY_START, E2E4, 5, 65535, 65535}}));
}

TEST_F(AdapterBook, ReadOnlyBookIsNotWrittenByLearning) {
  std::string path = write_book("book.bin", opening_book());
  open(path, BOOK_READ);
  EXPECT_FALSE(book_is_writable());
  board_t start = board_of(StartFen);
  book_learn_move(&start, E2E4, +1);
  EXPECT_EQ(read_file(path), bytes_of(opening_book()));
}

TEST_F(AdapterBook, OpeningFailuresAreReported) {
  std::string missing = dir_ + "/missing.bin";
  EXPECT_EQ(open_error(missing),
            "book_open(): can't open file \"" + missing + "\": No such file or directory\n");
  EXPECT_FALSE(book_is_open());
  EXPECT_EQ(open_error(write_book("empty.bin", {})), "book_open(): empty file\n");
  EXPECT_FALSE(book_is_open());

  std::string read_only = write_book("read-only.bin", opening_book());
  chmod(read_only.c_str(), 0444);
  if (geteuid() != 0) {  // permissions do not hold the superuser back
    EXPECT_EQ(open_error(read_only, BOOK_READ_WRITE),
              "book_open(): file \"" + read_only + "\" is read only\n");
  }
  EXPECT_EQ(open_error(read_only, BOOK_READ), "");

  std::string long_name(300, 'x');
  EXPECT_EQ(open_error(long_name), "book_open(): file name too long\n");
}

TEST_F(AdapterBook, FallsBackToThePackageDataDirectory) {
  write_book("zelvan-fallback-test.bin", opening_book());
  // The bare file name is not in the working directory, so the open succeeds only through this
  // variable. When both places fail, the message names the path in the data directory.
  env_guard_t data_env("ZELVANCHESS_PKGDATADIR", dir_.c_str());
  open("zelvan-fallback-test.bin");
  board_t start = board_of(StartFen);
  EXPECT_EQ(book_move(&start, false), E2E4);
  EXPECT_NE(open_error("zelvan-absent-test.bin").find(dir_ + "/zelvan-absent-test.bin"),
            std::string::npos);
}

TEST_F(AdapterBook, EntryBytes) {
  std::string path = dir_ + "/entry.bin";
  FILE* file = fopen(path.c_str(), "wb+");
  entry_t entry = {KEY_START, E2E4, 5, 0, 0};
  write_entry(file, &entry, 0);
  entry_t second = {KEY_E4, E7E5, 1, 2, 3};
  write_entry(file, &second, 1);
  // The flush makes the bytes visible to read_file(), and C also requires a flush or a seek before
  // read_entry() may read from a stream just written.
  fflush(file);
  std::vector<unsigned char> expected = {0x46, 0x3B, 0x96, 0x18, 0x16, 0x91, 0xFC, 0x9C,
                                         0x03, 0x1C, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00};
  std::vector<unsigned char> bytes = read_file(path);
  ASSERT_EQ(bytes.size(), 32u);
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 16), expected);
  entry_t back;
  read_entry(file, &back, 1);
  EXPECT_EQ(back.key, KEY_E4);
  EXPECT_EQ(back.move, E7E5);
  EXPECT_EQ(back.n, 2);
  EXPECT_EQ(back.sum, 3);
  fclose(file);
}

TEST_F(AdapterBook, FatalOpenEndsTheProcess) {
  std::string missing = dir_ + "/missing.bin";
  // EXPECT_EXIT runs the call in a child process, so the exit does not end the test program. The
  // text is a regular expression matched against stderr, hence the escaped parentheses.
  EXPECT_EXIT(book_open(missing.c_str(), BOOK_READ), ::testing::ExitedWithCode(1),
              "book_open\\(\\): can't open file");
}

}  // namespace
