// The adapter's book during play: a book cut or replaced on disk, counts whose sum outgrows
// an int, and a book of more than 2^31 entries.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "adapter/adapter.h"
#include "adapter/book.h"
#include "adapter/move.h"
#include "adapter/option.h"
#include "support.h"
#include "xboard_fixture.h"

using namespace adapter;
using adapter_test::AdapterTest;
using adapter_test::write_book;
using strings = std::vector<std::string>;

namespace {

class BookRuntime : public AdapterTest {};

// Cut to nothing while the program runs: no book move, one message, the engine plays; a
// book copied over it afterwards is used as it now is.
TEST_F(BookRuntime, BookCutOrReplacedDuringPlay) {
  start();
  write_book("book.bin", {{adapter_test::START_FEN, "d2d4", 5}});
  xb("book on");
  xb("easy");
  ASSERT_EQ(to_xboard(), strings{});
  ASSERT_EQ(truncate("book.bin", 0), 0);
  xb("go");
  EXPECT_EQ(to_xboard(), strings{"Error (book read failed): the file is empty"});
  strings e = to_engine();
  ASSERT_FALSE(e.empty());
  EXPECT_EQ(e.back().rfind("go ", 0), 0u);  // the engine is asked
  eng("bestmove e2e4");
  EXPECT_EQ(to_xboard(), strings{"move e2e4"});
  xb("bk");
  eng_queue("bestmove e7e5");
  xb("hint");  // from a short search now
  xb("ping 1");
  strings out = to_xboard();
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), "pong 1");
  for (const auto& line : out) EXPECT_EQ(line.find("book read failed"), std::string::npos);

  // Another book copied over the same file: read as it now is.
  const char* after_e4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
  {
    FILE* file = fopen("book.bin", "r+b");
    ASSERT_NE(file, nullptr);
    board_t board = adapter_test::board_of(after_e4);
    entry_t entry = {board.key, static_cast<uint16_t>(move_from_can("c7c5", &board)), 7, 0, 0};
    write_entry(file, &entry, 0);
    fclose(file);
  }
  xb("new");
  xb("force");
  xb("e2e4");
  xb("hint");
  EXPECT_EQ(to_xboard(), strings{"Hint: c5"});
}

// 40,000 entries of the highest count for one position: the sum of the counts outgrows an
// int, and the random choice still weighs them right.
TEST_F(BookRuntime, CountSumBeyondAnInt) {
  start();
  board_t start_board = adapter_test::board_of(adapter_test::START_FEN);
  {
    FILE* file = fopen("book.bin", "wb");
    ASSERT_NE(file, nullptr);
    entry_t entry = {start_board.key, static_cast<uint16_t>(move_from_can("e2e4", &start_board)),
                     65535, 0, 0};
    for (int i = 0; i < 40000; i++) write_entry(file, &entry, i);
    entry.move = static_cast<uint16_t>(move_from_can("d2d4", &start_board));
    entry.count = 1;
    write_entry(file, &entry, 40000);
    fclose(file);
  }
  xb("book on");
  xb("book random");
  int e4 = move_from_can("e2e4", &start_board);
  for (int i = 0; i < 3; i++) EXPECT_EQ(book_move(&start_board, true), e4);
  xb("go");
  EXPECT_EQ(to_xboard(), strings{"move e2e4"});
}

// A sparse book of 32 GB: 2^31 empty entries, then one for the start position beyond them.
TEST_F(BookRuntime, BookOfMoreThanTwoToTheThirtyOneEntries) {
  const int64_t empty = int64_t(1) << 31;
  {
    int fd = open("book.bin", O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(empty * ENTRY_SIZE)), 0) << "no sparse files here";
    close(fd);
    FILE* file = fopen("book.bin", "r+b");
    ASSERT_NE(file, nullptr);
    board_t board = adapter_test::board_of(adapter_test::START_FEN);
    unsigned char bytes[ENTRY_SIZE] = {};
    for (int i = 0; i < 8; i++) bytes[i] = static_cast<unsigned char>(board.key >> (56 - 8 * i));
    int move = move_from_can("e2e4", &board);
    bytes[8] = static_cast<unsigned char>(move >> 8);
    bytes[9] = static_cast<unsigned char>(move);
    bytes[11] = 1;
    ASSERT_EQ(fseeko(file, static_cast<off_t>(empty * ENTRY_SIZE), SEEK_SET), 0);
    ASSERT_EQ(fwrite(bytes, 1, sizeof bytes, file), sizeof bytes);
    fclose(file);
  }
  start();
  xb("book on");
  xb("hint");
  EXPECT_EQ(to_xboard(), strings{"Hint: e4"});
  unlink("book.bin");
}

}  // namespace
