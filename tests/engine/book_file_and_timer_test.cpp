// The engine's own book when a directory stands where the book file should be, and the
// search timer's real and processor clocks.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/book.h"
#include "engine/fen.h"
#include "engine/move.h"
#include "harness/scratch.h"
#include "search_test_util.h"

using namespace engine;

namespace {

// A one-entry book: the start position answered with e2e4 (book encoding 12 << 6 | 28).
void write_start_book(const std::string& path) {
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  const unsigned char entry[16] = {0x46, 0x3B, 0x96, 0x18, 0x16, 0x91, 0xFC, 0x9C,
                                   0x03, 0x1C, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00};
  ASSERT_EQ(fwrite(entry, 1, sizeof entry, file), sizeof entry);
  fclose(file);
}

TEST(AuditBook, ADirectoryIsNoBookFile) {
  static board_t board;
  search_test::init_engine();
  board_from_fen(&board, StartFen);
  scratch_dir_t data_dir("zelvan-audit"), here_dir("zelvan-audit");
  ASSERT_FALSE(data_dir.path.empty() || here_dir.path.empty());
  const std::string& data = data_dir.path;
  const std::string& here = here_dir.path;
  cwd_guard_t in_here(here);
  ASSERT_TRUE(in_here.entered);
  env_guard_t data_env("ZELVANCHESS_PKGDATADIR", data.c_str());

  // A directory named as the book opens for reading, but reading it fails: no book, no death.
  ASSERT_EQ(mkdir("shelf", 0700), 0);
  book_close();
  book_open("shelf");
  EXPECT_FALSE(book_is_open());
  EXPECT_EQ(book_move(&board), 0);
  book_open(here.c_str());
  EXPECT_FALSE(book_is_open());

  // A directory of that name in the current directory gives way to the data directory's file.
  write_start_book(data + "/shelf");
  book_open("shelf");
  EXPECT_TRUE(book_is_open());
  char text[MOVE_STRING_SIZE];
  move_to_string(book_move(&board), text, sizeof text);
  EXPECT_STREQ(text, "e2e4");

  book_close();
}

TEST(AuditSearch, TimerMeasuresRealAndProcessorTime) {
  my_timer_t timer[1];
  my_timer_reset(timer);
  EXPECT_EQ(my_timer_elapsed_real(timer), 0.0);
  EXPECT_EQ(my_timer_cpu_usage(timer), 0.0) << "no time yet: no usage";
  my_timer_start(timer);
  // Busy for about 30 ms, so that both clocks move.
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
  volatile long spin = 0;
  while (std::chrono::steady_clock::now() < until) spin = spin + 1;
  my_timer_stop(timer);
  double real = my_timer_elapsed_real(timer);
  EXPECT_GE(real, 0.025);
  EXPECT_LT(real, 5.0);
  EXPECT_GE(my_timer_elapsed_cpu(timer), 0.0);
  double usage = my_timer_cpu_usage(timer);
  EXPECT_GE(usage, 0.0);
  EXPECT_LE(usage, 1.0);
  // Stopped: the time no longer grows; started again it adds to what it had.
  usleep(20000);
  EXPECT_EQ(my_timer_elapsed_real(timer), real);
  my_timer_start(timer);
  usleep(20000);
  EXPECT_GE(my_timer_elapsed_real(timer), real + 0.015);
  my_timer_reset(timer);
  EXPECT_EQ(my_timer_elapsed_real(timer), 0.0);
}

}  // namespace
