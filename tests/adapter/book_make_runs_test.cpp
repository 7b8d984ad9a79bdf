// The book maker under a memory budget: the table spills sorted runs to temporary files and
// merges them, and the book must be byte for byte the one built in memory, halving included.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "adapter/attack.h"
#include "adapter/board.h"
#include "adapter/book_make.h"
#include "adapter/hash.h"
#include "adapter/list.h"
#include "adapter/move_do.h"
#include "adapter/move_gen.h"
#include "adapter/option.h"
#include "adapter/piece.h"
#include "adapter/san.h"
#include "adapter/square.h"
#include "book_dir_fixture.h"

using namespace adapter;

namespace {

constexpr size_t IN_MEMORY = static_cast<size_t>(1) << 30;
constexpr size_t TABLE_BYTES = 24;  // an entry and its two slots

std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void ignore(const char*) {}

std::vector<std::string> Lines;

void collect(const char* line) {
  Lines.push_back(line);
}

// Games of `plies` moves in SAN. At each ply the first legal move in generation order is
// taken with probability `bias`, otherwise any legal move: a few lines are played very often,
// the rest spreads wide. `first` forces the first move's index when not negative.
std::string random_games(int count, int plies, double bias, int first, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  static const char* results[] = {"1-0", "0-1", "1/2-1/2", "*"};
  std::string text;
  for (int g = 0; g < count; g++) {
    const char* result = results[random() % 4];
    text += std::string("[Result \"") + result + "\"]\n\n";
    board_t board;
    board_start(&board);
    for (int ply = 0; ply < plies; ply++) {
      list_t list;
      gen_legal_moves(&list, &board);
      if (list_size(&list) == 0) break;
      int index = unit(random) < bias ? 0 : static_cast<int>(random() % list_size(&list));
      if (ply == 0 && first >= 0) index = first;
      int move = list_move(&list, index);
      char san[256];
      EXPECT_TRUE(move_to_san(move, &board, san, sizeof san));
      if (ply % 2 == 0) text += std::to_string(ply / 2 + 1) + ". ";
      text += std::string(san) + " ";
      move_do(&board, move);
    }
    text += std::string(result) + "\n\n";
  }
  return text;
}

class BookMakeRuns : public adapter_test::BookDir {
 protected:
  // Builds `input` in memory and with each budget; every book must equal the first.
  void expect_same_books(const std::string& input, const std::vector<size_t>& budgets) {
    std::string reference = dir + "/reference.bin";
    ASSERT_TRUE(book_make(input.c_str(), reference.c_str(), ignore, &info, IN_MEMORY))
        << info.error;
    ASSERT_EQ(info.runs, 0);
    int pairs = info.pairs;
    std::string expected = read_bytes(reference);
    ASSERT_GT(expected.size(), 0u);
    for (size_t budget : budgets) {
      std::string book = dir + "/book.bin";
      ASSERT_TRUE(book_make(input.c_str(), book.c_str(), ignore, &info, budget)) << info.error;
      EXPECT_GE(info.runs, 2) << budget;
      EXPECT_EQ(info.pairs, pairs) << budget;
      EXPECT_TRUE(read_bytes(book) == expected) << "budget " << budget;
      runs.push_back(info.runs);
      recounted.push_back(info.recounted);
      std::filesystem::remove(book);
    }
    std::filesystem::remove(reference);
    EXPECT_EQ(leftovers(), std::vector<std::string>{}) << "temporary files left";
  }

  book_make_info_t info;
  std::vector<int> runs, recounted;
};

}  // namespace

TEST_F(BookMakeRuns, SampleFileGivesTheSameBookUnderAnyBudget) {
  std::string sample = std::string(ZELVAN_TEST_DATA) + "/sample-2000.pgn";
  // 256 entries make hundreds of runs, merged 64 at a time while the games are read.
  expect_same_books(sample, {TABLE_BYTES * 256, TABLE_BYTES * 32768});
  EXPECT_GT(runs[0], 64);
}

TEST_F(BookMakeRuns, HalvedCountersOfPositionsMetFromTheStartStayExact) {
  // The main line's first positions are met about 20,000 times each, so their counters are
  // halved; they are frequent from the first run on and stay in the table.
  write_pgn(random_games(22000, 6, 0.95, -1, 1));
  expect_same_books(pgn, {TABLE_BYTES * 512, TABLE_BYTES * 1024});
  EXPECT_EQ(recounted, (std::vector<int>{0, 0}));
}

TEST_F(BookMakeRuns, PositionsFrequentOnlyLaterAreCountedAgain) {
  // The first games open with another move and spread wide, filling the first runs; the main
  // line only starts afterwards, so its positions' halving spans runs.
  write_pgn(random_games(3000, 8, 0.0, 1, 2) + random_games(20000, 6, 0.95, 0, 3));
  expect_same_books(pgn, {TABLE_BYTES * 64, TABLE_BYTES * 1024});
  for (int count : recounted) EXPECT_GT(count, 0);
}

TEST_F(BookMakeRuns, FailureAfterRunsLeavesNoFile) {
  std::string book = dir + "/book.bin";
  write_pgn(random_games(500, 20, 0.0, -1, 4) + "[Result \"*\"]\n\n1. e4 e5 2. Ke3 *\n");
  EXPECT_FALSE(book_make(pgn.c_str(), book.c_str(), ignore, &info, TABLE_BYTES * 64));
  EXPECT_GT(info.runs, 64);
  EXPECT_EQ(std::string(info.error).substr(0, 32), "book_insert(): illegal move \"Ke3");
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_F(BookMakeRuns, BudgetFromTheEnvironment) {
  std::string book = dir + "/book.bin";
  write_pgn(random_games(200, 6, 0.9, -1, 5));
  struct {
    const char* value;
    bool built;
  } cases[] = {{"1", true},   {"64", true},   {"0", false},
               {"-5", false}, {"12x", false}, {"99999999999999999999", false}};
  for (const auto& c : cases) {
    setenv(BookMakeMemoryVariable, c.value, 1);
    EXPECT_EQ(book_make(pgn.c_str(), book.c_str(), ignore, &info), c.built) << c.value;
    if (!c.built) {
      EXPECT_EQ(std::string(info.error),
                std::string("book_make(): ZELVANCHESS_BOOK_MEMORY must be a number of megabytes, "
                            "at least 1, not \"") +
                    c.value + "\"");
    }
  }
  unsetenv(BookMakeMemoryVariable);
  std::filesystem::remove(book);
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_F(BookMakeRuns, AnyNumberOfReplayThreadsGivesTheSameBookAndMessages) {
  // Halved counters, runs, set-up games skipped with their notice, all in the file's order.
  std::string setup = "[Result \"1-0\"]\n[FEN \"4k3/8/8/8/8/8/8/4K2R w K - 0 1\"]\n\n1. O-O *\n\n";
  write_pgn(random_games(3000, 8, 0.0, 1, 6) + setup + random_games(20000, 6, 0.95, 0, 7));
  std::string reference = dir + "/reference.bin";
  std::vector<std::string> expected_lines;
  std::string expected;
  for (const char* threads : {"1", "2", "4", "8"}) {
    setenv(BookMakeThreadsVariable, threads, 1);
    Lines.clear();
    ASSERT_TRUE(book_make(pgn.c_str(), reference.c_str(), collect, &info, TABLE_BYTES * 1024))
        << info.error;
    EXPECT_GT(info.recounted, 0);
    EXPECT_EQ(info.skipped, 1);
    if (expected.empty()) {
      expected = read_bytes(reference);
      expected_lines = Lines;
    }
    EXPECT_TRUE(read_bytes(reference) == expected) << threads << " threads";
    EXPECT_EQ(Lines, expected_lines) << threads << " threads";
  }

  // The first illegal move of the file stops the build, with the same message.
  write_pgn(random_games(300, 8, 0.0, -1, 8) + "[Result \"*\"]\n\n1. e4 e5 2. Ke3 *\n\n" +
            random_games(300, 8, 0.0, -1, 9) + "1. e4 { never closed\n");
  for (const char* threads : {"1", "4"}) {
    setenv(BookMakeThreadsVariable, threads, 1);
    EXPECT_FALSE(book_make(pgn.c_str(), reference.c_str(), ignore, &info, TABLE_BYTES * 64));
    EXPECT_EQ(std::string(info.error).substr(0, 32), "book_insert(): illegal move \"Ke3")
        << threads;
  }
  // A read error later in a game whose move was illegal: the illegal move is told, with any
  // number of threads. A set-up game cut off by an error gets its notice first.
  struct {
    std::string tail;
    std::vector<std::string> last_lines;
  } broken[] = {
      {"[Result \"*\"]\n\n1. e4 e5 2. Ke3 Nf6 { never closed\n",
       {"book_insert(): illegal move \"Ke3\" at line 1203, column 12"}},
      {"[FEN \"4k3/8/8/8/8/8/8/4K2R w K - 0 1\"]\n\n1. O-O { never closed\n",
       {"book_insert(): game at line 1201 skipped: it starts from a set-up position (FEN tag)",
        "pgn_skip_blanks(): EOF in comment at line 1203, column 7"}},
  };
  for (const auto& c : broken) {
    write_pgn(random_games(300, 8, 0.0, -1, 8) + c.tail);
    for (const char* threads : {"1", "4"}) {
      setenv(BookMakeThreadsVariable, threads, 1);
      Lines.clear();
      EXPECT_FALSE(book_make(pgn.c_str(), reference.c_str(), collect, &info, TABLE_BYTES * 64));
      ASSERT_GE(Lines.size(), c.last_lines.size());
      EXPECT_EQ(std::vector<std::string>(Lines.end() - c.last_lines.size(), Lines.end()),
                c.last_lines)
          << threads;
    }
  }
  for (const char* bad : {"0", "65", "x"}) {
    setenv(BookMakeThreadsVariable, bad, 1);
    EXPECT_FALSE(book_make(pgn.c_str(), reference.c_str(), ignore, &info));
    EXPECT_EQ(std::string(info.error),
              std::string("book_make(): ZELVANCHESS_BOOK_THREADS must be a number of threads "
                          "from 1 to 64, not \"") +
                  bad + "\"");
  }
  unsetenv(BookMakeThreadsVariable);
  std::filesystem::remove(reference);
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}
