// The book maker: counts, scores, filter, halving, order and byte layout of the book it writes,
// and builds that fail without touching an earlier book.
#include "adapter/book_make.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "adapter/attack.h"
#include "adapter/board.h"
#include "adapter/hash.h"
#include "adapter/move.h"
#include "adapter/move_do.h"
#include "adapter/move_legal.h"
#include "adapter/option.h"
#include "adapter/pgn.h"
#include "adapter/piece.h"
#include "adapter/san.h"
#include "adapter/square.h"
#include "book_dir_fixture.h"

using namespace adapter;

namespace {

constexpr uint64_t START_KEY = 0x463B96181691FC9CULL;
constexpr uint64_t AFTER_E4_KEY = 0x823C9B50FD114196ULL;
constexpr int E2E4 = 0x031C;
constexpr int E7E5 = 0x0D24;  // origin 52, destination 36
constexpr int D2D4 = 0x02DB;  // origin 11, destination 27

struct book_entry_t {
  uint64_t key;
  int move, count, n, sum;
  bool operator==(const book_entry_t&) const = default;
};

std::ostream& operator<<(std::ostream& out, const book_entry_t& e) {
  return out << std::hex << "{0x" << e.key << ", 0x" << e.move << std::dec << ", " << e.count
             << ", " << e.n << ", " << e.sum << "}";
}

std::vector<std::string> Lines;

void collect(const char* line) {
  Lines.push_back(line);
}

// Reads the book file back, entry by entry, decoding the big-endian fields by hand.
std::vector<book_entry_t> read_book(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.size() % 16, 0u);
  std::vector<book_entry_t> book;
  for (size_t i = 0; i + 16 <= bytes.size(); i += 16) {
    auto byte = [&](size_t k) {
      return static_cast<uint64_t>(static_cast<unsigned char>(bytes[i + k]));
    };
    uint64_t key = 0;
    for (size_t k = 0; k < 8; k++) key = key << 8 | byte(k);
    auto word = [&](size_t k) { return static_cast<int>(byte(k) << 8 | byte(k + 1)); };
    book.push_back({key, word(8), word(10), word(12), word(14)});
  }
  return book;
}

uint64_t key_after(const std::vector<const char*>& moves) {
  board_t board;
  board_start(&board);
  for (const char* san : moves) {
    int move = move_from_san(san, &board);
    EXPECT_TRUE(move != MoveNone && move_is_legal(move, &board)) << san;
    move_do(&board, move);
  }
  return hash_key(&board);
}

std::string games(const std::string& moves, const char* result, int count) {
  std::string text;
  for (int i = 0; i < count; i++) {
    text += std::string("[Event \"g\"]\n[Result \"") + result + "\"]\n\n" + moves + " " + result +
            "\n\n";
  }
  return text;
}

class BookMake : public adapter_test::BookDir {
 protected:
  void SetUp() override {
    BookDir::SetUp();
    book = dir + "/book.bin";
    Lines.clear();
  }

  bool make() { return book_make(pgn.c_str(), book.c_str(), collect, &info); }

  std::string book;
  book_make_info_t info;
};

}  // namespace

TEST_F(BookMake, ThreeGamesGiveOneEntryWithTheirSummedScore) {
  write_pgn(
      "[Result \"1-0\"]\n1. e4 e5 1-0\n\n[Result \"0-1\"]\n1. e4 c5 0-1\n\n"
      "[Result \"1/2-1/2\"]\n1. e4 e6 1/2-1/2\n");
  ASSERT_TRUE(make()) << info.error;
  // e2e4 seen 3 times with 2 + 0 + 1 points; each black reply once, dropped by the filter.
  EXPECT_EQ(read_book(book), (std::vector<book_entry_t>{{START_KEY, E2E4, 3, 0, 0}}));
  EXPECT_EQ(Lines, (std::vector<std::string>{
                       "inserting games ...", "3 games.", "4 entries.", "filtering entries ...",
                       "1 entries.", "sorting entries ...", "saving entries ...", "all done!"}));
  EXPECT_EQ(info.games, 3);
  EXPECT_EQ(info.pairs, 4);
  EXPECT_EQ(info.entries, 1);
  EXPECT_EQ(leftovers(), (std::vector<std::string>{"book.bin"}));
}

TEST_F(BookMake, UnfinishedAndUntaggedResultsCountAsDraws) {
  // "*" and a missing Result tag both give each side 1 point per move.
  write_pgn(games("1. e4 e5", "*", 2) + "1. e4 e5 *\n");
  ASSERT_TRUE(make()) << info.error;
  EXPECT_EQ(read_book(book),
            (std::vector<book_entry_t>{{START_KEY, E2E4, 3, 0, 0}, {AFTER_E4_KEY, E7E5, 3, 0, 0}}));
  EXPECT_EQ(Lines[1], "3 games.");
}

TEST_F(BookMake, ScoresAreSeenFromTheSideToMoveAndSortedBestFirst) {
  // White wins the d4 games and loses the e4 games; Black's replies score the other way.
  write_pgn(games("1. e4 e5", "0-1", 4) + games("1. d4 d5", "1-0", 3) +
            games("1. e4 c5", "1/2-1/2", 2));
  ASSERT_TRUE(make()) << info.error;
  // d5 scored 0 three times: its weight would be 0, so it is dropped; c5 was seen twice only.
  std::vector<book_entry_t> expected = {
      {START_KEY, D2D4, 6, 0, 0},  // 3 games x 2
      {START_KEY, E2E4, 2, 0, 0},  // 4 x 0 + 2 x 1
      {AFTER_E4_KEY, E7E5, 8, 0, 0},
  };
  EXPECT_EQ(read_book(book), expected);
}

TEST_F(BookMake, PairSeen16384TimesHalvesEveryMoveOfItsPosition) {
  write_pgn(games("1. d4 d5", "1/2-1/2", 11) + games("1. e4 e5", "1-0", 16384));
  ASSERT_TRUE(make()) << info.error;
  uint64_t after_d4 = key_after({"d4"});
  // e2e4: n 16384 and sum 32768 halve to 8192 and 16384; d2d4 of the same position from 11 and
  // 11 to 6 and 6, rounding up; d7d5 belongs to another position and keeps its 11.
  std::vector<book_entry_t> expected = {{START_KEY, E2E4, 16384, 0, 0}, {START_KEY, D2D4, 6, 0, 0}};
  book_entry_t d5 = {after_d4, 0x0CE3, 11, 0, 0};  // origin 51, destination 35
  if (after_d4 < START_KEY) {
    expected.insert(expected.begin(), d5);
  } else {
    expected.push_back(d5);
  }
  EXPECT_EQ(read_book(book), expected);
  EXPECT_EQ(Lines[1], "10000 games ...");
  EXPECT_EQ(info.games, 16395);
}

TEST_F(BookMake, NoHalvingBelowTheLimit) {
  write_pgn(games("1. d4 d5", "1/2-1/2", 11) + games("1. e4 e5", "1-0", 16383));
  ASSERT_TRUE(make()) << info.error;
  std::vector<book_entry_t> book_read = read_book(book);
  ASSERT_GE(book_read.size(), 2u);
  std::vector<book_entry_t> start;
  for (const auto& e : book_read) {
    if (e.key == START_KEY) start.push_back(e);
  }
  EXPECT_EQ(start, (std::vector<book_entry_t>{{START_KEY, E2E4, 32766, 0, 0},
                                              {START_KEY, D2D4, 11, 0, 0}}));
}

TEST_F(BookMake, OnlyTheFirst1024PliesOfAGameCount) {
  // 257 knight round trips are 1028 plies; the last four, and the nonsense after them, are
  // read but not used.
  std::string moves;
  for (int i = 0; i < 257; i++) moves += "Nf3 Nf6 Ng1 Ng8 ";
  moves += "Qxh8";
  write_pgn(games(moves, "1/2-1/2", 3));
  ASSERT_TRUE(make()) << info.error;
  std::vector<book_entry_t> book_read = read_book(book);
  ASSERT_EQ(book_read.size(), 4u);
  for (const auto& e : book_read) EXPECT_EQ(e.count, 3 * 256) << e;
}

TEST_F(BookMake, MisspelledMoveStopsWithItsPositionAndKeepsTheOldBook) {
  {
    std::ofstream old(book);
    old << "earlier book";
  }
  write_pgn(games("1. e4 e5", "1-0", 3) +
            "[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6\n3. Bb5 a6 "
            "4. Bxc6 dxc6 5. O-O Bg5 1-0\n");
  EXPECT_FALSE(make());
  std::string message = "book_insert(): illegal move \"Bg5\" at line 19, column 30";
  EXPECT_STREQ(info.error, message.c_str());
  EXPECT_EQ(Lines.back(), message);
  std::ifstream old(book);
  std::string content;
  std::getline(old, content);
  EXPECT_EQ(content, "earlier book");
  EXPECT_EQ(leftovers(), (std::vector<std::string>{"book.bin"}));
}

TEST_F(BookMake, FailuresWriteNoBook) {
  struct {
    std::string pgn;
    std::string error;
  } cases[] = {
      {games("1. e4 e5", "1-0", 3) + "1. e4 { never closed\n",
       "pgn_skip_blanks(): EOF in comment at line 16, column 6"},
      {games("1. e4 e5", "1-0", 3) + "1. e4 0-0 *\n",
       "book_insert(): illegal move \"0-0\" at line 16, column 6"},
      {games("1. e4 e5", "1-0", 3) + "1. e4 e5 2. Nf3\n",
       "pgn_next_move(): malformed move at line 17, column 0"},
      // Too few games for any entry: an empty book could not be opened, so none is written.
      {games("1. e4 e5", "1-0", 2),
       "book_make(): no entry is frequent enough, \"" + book + "\" not written"},
  };
  for (const auto& c : cases) {
    write_pgn(c.pgn);
    Lines.clear();
    EXPECT_FALSE(make());
    EXPECT_EQ(info.error, c.error);
    EXPECT_EQ(Lines.back(), c.error);
    EXPECT_TRUE(leftovers().empty());
  }

  std::string missing = dir + "/missing.pgn";
  EXPECT_FALSE(book_make(missing.c_str(), book.c_str(), collect, &info));
  EXPECT_EQ(std::string(info.error),
            "pgn_open(): can't open file \"" + missing + "\": No such file or directory");

  write_pgn(games("1. e4 e5", "1-0", 3));
  std::string unwritable = dir + "/no/such/dir/book.bin";
  EXPECT_FALSE(book_make(pgn.c_str(), unwritable.c_str(), collect, &info));
  EXPECT_EQ(std::string(info.error), "book_save(): can't open file \"" + unwritable +
                                         "\" for writing: No such file or directory");
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(BookMake, SetUpGamesAreSkippedAndCounted) {
  write_pgn(games("1. e4 e5", "1-0", 3) +
            "[Result \"1-0\"]\n[FEN \"4k3/8/8/8/8/8/8/4K2R w K - 0 1\"]\n\n1. O-O Kd7 1-0\n\n"
            "[FEN \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\"]\n\n1. e4 *\n");
  ASSERT_TRUE(make()) << info.error;
  EXPECT_EQ(Lines[1],
            "book_insert(): game at line 16 skipped: it starts from a set-up "
            "position (FEN tag)");
  EXPECT_EQ(Lines[2], "4 games.");
  EXPECT_EQ(Lines[3], "1 game skipped (set-up position).");
  EXPECT_EQ(info.skipped, 1);
  // The game whose FEN tag is the initial position counts: e2e4 now has 4 games.
  EXPECT_EQ(read_book(book), (std::vector<book_entry_t>{{START_KEY, E2E4, 7, 0, 0}}));
}

TEST_F(BookMake, LargerFileMatchesCountsMadeIndependently) {
  std::string sample = std::string(ZELVAN_TEST_DATA) + "/sample-2000.pgn";
  ASSERT_TRUE(book_make(sample.c_str(), book.c_str(), collect, &info)) << info.error;

  // Replays every game with full key computation and counts the pairs in an ordered map.
  std::map<std::pair<uint64_t, int>, std::pair<int, int>> pairs;  // (key, move) -> (n, sum)
  pgn_t in;
  ASSERT_TRUE(pgn_open(&in, sample.c_str()));
  int game_count = 0;
  char san[256];
  while (pgn_next_game(&in)) {
    game_count++;
    std::string result = in.result;
    int score = result == "1-0" ? 2 : result == "0-1" ? 0 : 1;
    board_t board;
    board_start(&board);
    while (pgn_next_move(&in, san, sizeof san)) {
      int move = move_from_san(san, &board);
      ASSERT_TRUE(move != MoveNone && move_is_legal(move, &board)) << san;
      auto& stats = pairs[{hash_key(&board), move}];
      stats.first++;
      stats.second += score;
      score = 2 - score;
      move_do(&board, move);
    }
  }
  ASSERT_FALSE(in.error) << in.error_string;
  pgn_close(&in);

  std::vector<book_entry_t> expected;
  for (const auto& [pair, stats] : pairs) {
    ASSERT_LE(stats.first, 16383);  // no halving in this file
    if (stats.first >= 3 && stats.second > 0) {
      expected.push_back({pair.first, pair.second, stats.second, 0, 0});
    }
  }
  // Within a position the best weight comes first, then the lower move.
  std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
    return a.key != b.key ? a.key < b.key : a.count > b.count;
  });
  EXPECT_GT(expected.size(), 100u);
  EXPECT_EQ(read_book(book), expected);
  EXPECT_EQ(info.games, game_count);
  EXPECT_EQ(info.pairs, static_cast<int>(pairs.size()));
  EXPECT_EQ(Lines[1], "allocating 1.5MB ...");
  EXPECT_NE(std::find(Lines.begin(), Lines.end(), "2000 games."), Lines.end());
  EXPECT_NE(std::find(Lines.begin(), Lines.end(), std::to_string(pairs.size()) + " entries."),
            Lines.end());
}

TEST_F(BookMake, EveryKindOfIllegalMoveStopsTheBuild) {
  // Texts that name a move but not a legal one: onto an own piece, through a blocker, not the
  // piece's step, the opponent's piece, an empty origin, a pinned piece, a king into check.
  const char* cases[][2] = {
      {"1. g1e2 *", "g1e2"},
      {"1. f1c4 *", "f1c4"},
      {"1. d1d3 *", "d1d3"},
      {"1. a1a3 *", "a1a3"},
      {"1. b1b3 *", "b1b3"},
      {"1. e1e2 *", "e1e2"},
      {"1. e2e5 *", "e2e5"},
      {"1. e7e5 *", "e7e5"},
      {"1. g8f6 *", "g8f6"},
      {"1. e3e4 *", "e3e4"},
      {"1. e2e4 e7e5 2. c1e3 *", "c1e3"},
      {"1. d4 c6 2. c4 Qa5+ 3. Nd2 e6 4. d2f3 *", "d2f3"},
      {"1. d4 c6 2. c4 Qa5+ 3. Nd2 e6 4. Ndf3 *", "Ndf3"},
      {"1. e4 e5 2. Ke2 Qh4 3. Kf3 Qf4+ 4. Kg4 *", "Kg4"},
  };
  for (const auto& c : cases) {
    write_pgn(games("1. e4 e5", "1-0", 3) + c[0] + "\n");
    Lines.clear();
    EXPECT_FALSE(make()) << c[0];
    std::string prefix = std::string("book_insert(): illegal move \"") + c[1] + "\" at line 16";
    EXPECT_EQ(std::string(info.error).substr(0, prefix.size()), prefix) << info.error;
    EXPECT_TRUE(leftovers().empty());
  }

  // The same notation is read when the moves are legal.
  write_pgn(games("1. g1f3 b8c6 2. e2e4", "1-0", 3));
  ASSERT_TRUE(make()) << info.error;
  std::vector<book_entry_t> book_read = read_book(book);
  EXPECT_NE(
      std::find(book_read.begin(), book_read.end(), book_entry_t{START_KEY, 6 * 64 + 21, 6, 0, 0}),
      book_read.end());  // g1f3
}

TEST_F(BookMake, LinksBesideTheBookAreNeverWrittenThrough) {
  // A link planted at the old fixed temporary name, and the book itself a link: the build
  // writes neither linked file and leaves a plain book file of its own.
  std::string victim = dir + "/victim";
  std::string other = dir + "/other";
  for (const std::string& name : {victim, other}) {
    std::ofstream out(name);
    out << "keep me";
  }
  ASSERT_EQ(symlink(victim.c_str(), (book + ".tmp").c_str()), 0);
  ASSERT_EQ(symlink(other.c_str(), book.c_str()), 0);
  write_pgn(games("1. e4 e5", "1-0", 3));
  ASSERT_TRUE(make()) << info.error;

  for (const std::string& name : {victim, other}) {
    std::ifstream in(name);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "keep me") << name;
  }
  EXPECT_FALSE(std::filesystem::is_symlink(book));
  EXPECT_EQ(read_book(book), (std::vector<book_entry_t>{{START_KEY, E2E4, 6, 0, 0}}));
  std::vector<std::string> names = leftovers();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"book.bin", "book.bin.tmp", "other", "victim"}));
}
