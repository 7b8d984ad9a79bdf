// The engine's own book: file lookup with the data directory, bisection to the position,
// weighted choice, and the translation of castling and promotion moves.
#include "engine/book.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/fen.h"
#include "engine/move.h"
#include "harness/scratch.h"
#include "search_test_util.h"

using namespace engine;

namespace {

struct book_entry_t {
  uint64_t key;
  int move;
  int count;
};

// Book move text in the book's own encoding: squares as 64-indexes, promotion 1..4 in bits 12-14.
int book_code(const char* text) {
  int from = (text[0] - 'a') + 8 * (text[1] - '1');
  int to = (text[2] - 'a') + 8 * (text[3] - '1');
  int promote = 0;
  if (text[4] != '\0') promote = std::string("nbrq").find(text[4]) + 1;
  return (promote << 12) | (from << 6) | to;
}

// Writes the entries sorted by key, big-endian, 16 bytes each.
void write_book(const std::string& path, std::vector<book_entry_t> entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const book_entry_t& a, const book_entry_t& b) { return a.key < b.key; });
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  for (const auto& e : entries) {
    for (int i = 7; i >= 0; i--) fputc((int)((e.key >> (8 * i)) & 0xFF), file);
    int fields[4] = {e.move, e.count, 0, 0};
    for (int f : fields) {
      fputc((f >> 8) & 0xFF, file);
      fputc(f & 0xFF, file);
    }
  }
  fclose(file);
}

board_t* board_of(const char* fen) {
  static board_t board;
  search_test::init_engine();
  board_from_fen(&board, fen);
  return &board;
}

std::string text_of(int move) {
  char text[MOVE_STRING_SIZE];
  if (move == 0) return "none";
  move_to_string(move, text, sizeof text);
  return text;
}

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

TEST(Book, DataDirectoryIsTheFallback) {
  scratch_dir_t data_dir("zelvan-book"), here_dir("zelvan-book");
  ASSERT_FALSE(data_dir.path.empty() || here_dir.path.empty());
  const std::string& data = data_dir.path;
  const std::string& here = here_dir.path;
  uint64_t start_key = board_of(START)->key;
  EXPECT_EQ(start_key, 0x463B96181691FC9Cull) << "the engine's key is the book key";
  write_book(data + "/test_book.bin", {{start_key, book_code("e2e4"), 5}});

  cwd_guard_t in_here(here);
  ASSERT_TRUE(in_here.entered);
  env_guard_t data_env("ZELVANCHESS_PKGDATADIR", data.c_str());
  book_close();
  book_open("test_book.bin");
  EXPECT_TRUE(book_is_open());
  EXPECT_EQ(book_size(), 1);
  EXPECT_EQ(text_of(book_move(board_of(START))), "e2e4");

  // A copy in the current directory comes first.
  write_book(here + "/test_book.bin", {{start_key, book_code("d2d4"), 5}});
  book_close();
  book_open("test_book.bin");
  EXPECT_EQ(text_of(book_move(board_of(START))), "d2d4");

  // Missing everywhere: no book, no message.
  book_close();
  book_open("no_such_book.bin");
  EXPECT_FALSE(book_is_open());
  EXPECT_EQ(book_move(board_of(START)), 0);
  // A path too long for the name buffer is no book either.
  book_open(std::string(5000, 'x').c_str());
  EXPECT_FALSE(book_is_open());
  book_close();
}

TEST(Book, WeightsDecideTheChoice) {
  scratch_dir_t scratch("zelvan-book");
  const std::string& dir = scratch.path;
  board_t* board = board_of(START);
  uint64_t key = board->key;
  // Neighbours before and after so that the bisection has work to do.
  write_book(dir + "/weights.bin", {{key - 5, book_code("a2a3"), 9},
                                    {key, book_code("e2e4"), 1},
                                    {key, book_code("d2d4"), 3},
                                    {key, book_code("g1f3"), 0},
                                    {key + 7, book_code("h2h3"), 9}});
  book_close();
  book_open((dir + "/weights.bin").c_str());
  int e4 = 0, d4 = 0, other = 0;
  my_random_seed(12345);
  for (int i = 0; i < 4000; i++) {
    std::string move = text_of(book_move(board));
    if (move == "e2e4") {
      e4++;
    } else if (move == "d2d4") {
      d4++;
    } else {
      other++;
    }
  }
  EXPECT_EQ(other, 0) << "a count of 0 is never chosen";
  EXPECT_GT(d4, 2700);  // three in four, with a wide margin
  EXPECT_LT(d4, 3300);
  EXPECT_EQ(e4 + d4, 4000);
  book_close();

  // Only entries of count 0: no book move.
  write_book(dir + "/zero.bin", {{key, book_code("e2e4"), 0}, {key, book_code("d2d4"), 0}});
  book_open((dir + "/zero.bin").c_str());
  EXPECT_EQ(book_move(board), 0);
  book_close();
}

TEST(Book, KeyAtTheLastEntryIsFound) {
  scratch_dir_t scratch("zelvan-book");
  const std::string& dir = scratch.path;
  board_t* board = board_of(START);
  std::vector<book_entry_t> entries;
  for (int i = 1; i <= 20; i++) entries.push_back({board->key - (uint64_t)i * 1000, 1, 1});
  entries.push_back({board->key, book_code("c2c4"), 2});
  write_book(dir + "/last.bin", entries);
  book_close();
  book_open((dir + "/last.bin").c_str());
  EXPECT_EQ(book_size(), 21);
  EXPECT_EQ(text_of(book_move(board)), "c2c4");
  // A position the book does not hold: nothing.
  board = board_of("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
  EXPECT_EQ(book_move(board), 0);
  book_close();
}

TEST(Book, CastlingAndPromotionMoves) {
  struct {
    const char* fen;
    const char* book;
    const char* engine;
  } cases[] = {
      // The book's king-takes-rook castling becomes the king's two-square move.
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", "e1g1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1a1", "e1c1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8h8", "e8g8"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8a8", "e8c8"},
      // Without the right the same text is no move at all.
      {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", "e1h1", "none"},
      // A queen on e1 going to h1 is a queen move, not castling.
      {"4k3/4p3/8/8/8/8/8/3KQ3 w - - 0 1", "e1h1", "e1h1"},
      // Promotions match their piece; a pawn move to the last rank without one matches none.
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", "a7a8q"},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8n", "a7a8n"},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8", "none"},
      {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", "a2a4", "a2a4"},
  };
  for (const auto& c : cases) {
    board_t* board = board_of(c.fen);
    EXPECT_EQ(text_of(book_move_to_engine(book_code(c.book), board)), c.engine)
        << c.fen << " " << c.book;
  }
}

// 40,000 entries of the largest count for one position: the sum of counts passes 2^31 after
// 32,768 of them, and the entries after that point must still be chosen at their weight.
TEST(Book, SumOfCountsBeyondThirtyTwoBits) {
  scratch_dir_t scratch("zelvan-book");
  const std::string& dir = scratch.path;
  std::string path = dir + "/heavy.bin";
  uint64_t key = board_of(START)->key;
  std::vector<book_entry_t> entries(32768, {key, book_code("a2a3"), 65535});
  entries.insert(entries.end(), 7232, {key, book_code("h2h3"), 65535});
  write_book(path, entries);
  book_close();
  book_open(path.c_str());
  ASSERT_EQ(book_size(), 40000);
  my_random_seed(7);
  int late = 0, early = 0;
  for (int i = 0; i < 30; i++) {
    std::string move = text_of(book_move(board_of(START)));
    late += move == "h2h3";
    early += move == "a2a3";
  }
  EXPECT_EQ(late + early, 30);
  EXPECT_GT(late, 0) << "the entries past the 32-bit sum are never chosen";  // 18 % each time
  EXPECT_GT(early, late);
  book_close();
  unlink(path.c_str());
  rmdir(dir.c_str());
}

// A book cut short or replaced in place while the engine runs: every lookup sees the file
// as it is now, and a read that fails costs the book move, never the process.
TEST(Book, BookChangedOnDiskDuringPlay) {
  scratch_dir_t scratch("zelvan-book");
  const std::string& dir = scratch.path;
  std::string path = dir + "/live.bin";
  board_t* board = board_of(START);
  std::vector<book_entry_t> entries;
  for (int i = 1; i <= 20; i++) entries.push_back({board->key - (uint64_t)i * 1000, 1, 1});
  entries.push_back({board->key, book_code("c2c4"), 2});
  write_book(path, entries);
  book_close();
  int probe = dup(0);  // the book's descriptor will be the lowest free one: this one
  close(probe);
  book_open(path.c_str());
  ASSERT_EQ(text_of(book_move(board)), "c2c4");

  // Cut short in the middle of an entry: the position's entry has gone, the rest is read.
  ASSERT_EQ(truncate(path.c_str(), 6 * 16 + 4), 0);
  EXPECT_EQ(book_move(board), 0);
  EXPECT_EQ(book_size(), 6);
  entry_t entry;
  EXPECT_TRUE(read_entry(&entry, 5));
  EXPECT_FALSE(read_entry(&entry, 6)) << "a short read is a failure, not an exit";

  // Rewritten in place with another book (as cp does): its moves are played.
  write_book(path, {{board->key, book_code("g1f3"), 1}});
  EXPECT_EQ(text_of(book_move(board)), "g1f3");

  // A read that fails outright: the descriptor now stands for a directory.
  int dir_fd = open(dir.c_str(), O_RDONLY);
  ASSERT_GE(dir_fd, 0);
  struct stat book_info, probe_info;
  ASSERT_EQ(stat(path.c_str(), &book_info), 0);
  ASSERT_EQ(fstat(probe, &probe_info), 0);
  ASSERT_EQ(book_info.st_ino, probe_info.st_ino) << "the probe is the book's descriptor";
  ASSERT_EQ(dup2(dir_fd, probe), probe);
  close(dir_fd);
  testing::internal::CaptureStderr();
  EXPECT_EQ(book_move(board), 0);
  std::string message = testing::internal::GetCapturedStderr();
  EXPECT_EQ(message.rfind("book_move(): cannot read the book (", 0), 0u) << message;
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << "one message";
  book_close();
  unlink(path.c_str());
  rmdir(dir.c_str());
}

}  // namespace
