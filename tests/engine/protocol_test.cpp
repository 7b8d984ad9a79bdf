// The UCI loop's parsers and its line reader: go parameters, setoption, position with moves,
// and lines that arrive in pieces.
#include "engine/protocol.h"

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/fen.h"
#include "engine/move_legal.h"
#include "engine/option.h"
#include "engine/search.h"
#include "search_test_util.h"

using namespace engine;

namespace {

std::string fen_of(const board_t* board) {
  char fen[FEN_SIZE];
  board_to_fen(board, fen, sizeof fen);
  return fen;
}

TEST(Protocol, GoParametersAndTheirDefaults) {
  search_test::init_engine();
  parse_position("position startpos");  // the searchmoves are read on the board searched
  go_param_t p;
  parse_go(
      "go wtime 60000 btime 30000 winc 1000 binc 500 movestogo 20 depth 7 mate 3 movetime "
      "2500 nodes 100 searchmoves e2e4 d2d4 infinite ponder",
      &p);
  EXPECT_DOUBLE_EQ(p.wtime, 60.0);
  EXPECT_DOUBLE_EQ(p.btime, 30.0);
  EXPECT_DOUBLE_EQ(p.winc, 1.0);
  EXPECT_DOUBLE_EQ(p.binc, 0.5);
  EXPECT_DOUBLE_EQ(p.movetime, 2.5);
  EXPECT_EQ(p.movestogo, 20);
  EXPECT_EQ(p.depth, 7);
  EXPECT_EQ(p.mate, 3);
  EXPECT_TRUE(p.infinite);
  EXPECT_TRUE(p.ponder);

  parse_go("go", &p);
  EXPECT_EQ(p.wtime, -1.0);
  EXPECT_EQ(p.movetime, -1.0);
  EXPECT_EQ(p.depth, -1);
  EXPECT_EQ(p.mate, -1);
  EXPECT_EQ(p.movestogo, -1);
  EXPECT_FALSE(p.infinite);
  EXPECT_FALSE(p.ponder);
  // Integers read as atoi reads them; unknown words are skipped.
  parse_go("go foo depth 12abc bar", &p);
  EXPECT_EQ(p.depth, 12);
}

TEST(Protocol, SetoptionNeedsNameThenValue) {
  search_test::init_engine();
  const char* touched[] = {"Piece Activity", "BookFile",         "Hash",
                           "Ponder",         "NullMove Pruning", "MultiPV"};
  std::vector<std::string> saved;
  for (const char* name : touched) saved.push_back(option_get(name));
  parse_setoption("setoption name piece activity value 200");
  EXPECT_STREQ(option_get("Piece Activity"), "200");
  parse_setoption("setoption name BookFile value my book.bin");
  EXPECT_STREQ(option_get("BookFile"), "my book.bin");
  parse_setoption("setoption name BookFile");
  parse_setoption("setoption value x.bin name BookFile");
  EXPECT_STREQ(option_get("BookFile"), "my book.bin");
  parse_setoption("setoption name No Such Option value 1");  // answered, nothing changes
  // A value the type cannot take changes nothing; one it can is stored.
  option_set("Hash", "16");
  option_set("Ponder", "false");
  option_set("NullMove Pruning", "Fail High");
  static const struct {
    const char* line;
    const char* name;
    const char* value;
  } cases[] = {
      {"setoption name Hash value lots", "Hash", "16"},
      {"setoption name Hash value 12x", "Hash", "16"},
      {"setoption name Hash value", "Hash", "16"},
      {"setoption name Ponder value on", "Ponder", "false"},
      {"setoption name Ponder value TRUE", "Ponder", "TRUE"},
      {"setoption name NullMove Pruning value Sometimes", "NullMove Pruning", "Fail High"},
      {"setoption name NullMove Pruning value never", "NullMove Pruning", "never"},
      {"setoption name NullMove Pruning value Fail", "NullMove Pruning", "never"},
      // Out of range: taken, and read within the range (a Hash this small leaves the table).
      {"setoption name MultiPV value 500", "MultiPV", "500"},
      {"setoption name Hash value -2", "Hash", "-2"},
      {"setoption name BookFile value", "BookFile", ""},
  };
  for (const auto& c : cases) {
    parse_setoption(c.line);
    EXPECT_STREQ(option_get(c.name), c.value) << c.line;
  }
  EXPECT_EQ(option_get_int("MultiPV"), 64);
  for (size_t i = 0; i < saved.size(); i++) option_set(touched[i], saved[i].c_str());
}

TEST(Protocol, PositionStartposAndFenWithMovesAgree) {
  search_test::init_engine();
  parse_position("position startpos moves e2e4 e7e5 g1f3");
  std::string a = fen_of(SearchInput->board);
  uint64_t key_a = SearchInput->board->key;
  parse_position(
      "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves e2e4  e7e5 "
      "g1f3");
  EXPECT_EQ(fen_of(SearchInput->board), a);
  EXPECT_EQ(SearchInput->board->key, key_a);
  // A line that names no position, or a position that is refused, leaves the board as it was.
  for (const char* line : {"position whatever", "position", "position fen", "position fen x",
                           "position fen 8/8/8/8/8/8/8/8 w - - 0 1 moves e2e4"}) {
    EXPECT_FALSE(parse_position(line)) << line;
    EXPECT_EQ(fen_of(SearchInput->board), a) << line;
  }
  // The moves up to the first that is not legal are played, the rest are ignored.
  EXPECT_TRUE(parse_position("position startpos moves e2e4 e7e5 g1f3 e2e4 b8c6"));
  EXPECT_EQ(fen_of(SearchInput->board), a);
  EXPECT_TRUE(parse_position("position startpos moves e2e4 e7e5 g1f3 z9 b8c6"));
  EXPECT_EQ(fen_of(SearchInput->board), a);
  EXPECT_TRUE(parse_position("position startpos moves e2e4 e7e5 g1f3 b8c6b8c6"));
  EXPECT_EQ(fen_of(SearchInput->board), a);
  // Castling, en passant and promotion moves take their kinds from the board.
  parse_position(
      "position fen 4k3/P7/8/3pP3/8/8/8/R3K3 w Q d6 0 1 moves e5d6 e8f7 a7a8n f7g6 e1c1");
  EXPECT_EQ(fen_of(SearchInput->board), "N7/8/3P2k1/8/8/8/8/2KR4 b - - 2 1");
}

TEST(Protocol, LongGamesKeepTheKeyStackInBounds) {
  search_test::init_engine();
  // 6000 knight moves: more than the key stack holds, and the game is still sound.
  std::string line = "position startpos moves";
  const char* cycle[] = {" g1f3", " g8f6", " f3g1", " f6g8"};
  for (int i = 0; i < 6000; i++) line += cycle[i % 4];
  parse_position(line.c_str());
  board_t* board = SearchInput->board;
  EXPECT_EQ(fen_of(board), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 6000 1");
  EXPECT_LT(board->stack_size, STACK_SIZE);
  EXPECT_TRUE(board_is_repetition(board));
  // After a pawn move repetitions are counted afresh from the kept keys.
  std::string after = line + " e2e4 g8f6 g1f3 b8c6 f3g1";
  parse_position(after.c_str());
  EXPECT_FALSE(board_is_repetition(board));
  line += " e2e4 g8f6 g1f3 f6g8";
  parse_position(line.c_str());
  EXPECT_FALSE(board_is_repetition(board));
  line += " f3g1";
  parse_position(line.c_str());
  EXPECT_TRUE(board_is_repetition(board));
}

TEST(Protocol, LinesArriveInPiecesAndLongLinesAreReadWhole) {
  search_test::init_engine();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  protocol_set_input(fds[0]);
  std::string part1 = "isre", part2 = "ady\nstop\n";
  ASSERT_EQ(write(fds[1], part1.data(), part1.size()), (ssize_t)part1.size());
  EXPECT_FALSE(input_available()) << "half a line is not a line";
  ASSERT_EQ(write(fds[1], part2.data(), part2.size()), (ssize_t)part2.size());
  EXPECT_TRUE(input_available());
  const char* line = protocol_read_line();
  ASSERT_NE(line, nullptr);
  EXPECT_STREQ(line, "isready");
  EXPECT_TRUE(input_available()) << "the second line waits in the buffer";
  line = protocol_read_line();
  ASSERT_NE(line, nullptr);
  EXPECT_STREQ(line, "stop");
  EXPECT_FALSE(input_available());

  // Lines far longer than one read, and than 65535 characters, arrive whole and in order.
  std::string huge(70000, 'a');
  std::string larger(300000, 'b');
  std::string text = huge + "\nuci\n" + larger + "\n";
  std::string last = "quit";  // no newline before the end of input
  pid_t writer = fork();
  if (writer == 0) {
    close(fds[0]);
    ssize_t done = 0;
    while (done < (ssize_t)text.size()) {
      ssize_t n = write(fds[1], text.data() + done, text.size() - done);
      if (n <= 0) _exit(1);
      done += n;
    }
    if (write(fds[1], last.data(), last.size()) < 0) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  for (const std::string& expected : {huge, std::string("uci"), larger, last}) {
    line = protocol_read_line();
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line == expected) << "a line of " << expected.size() << " characters";
  }
  EXPECT_EQ(protocol_read_line(), nullptr) << "end of input";
  EXPECT_TRUE(input_available()) << "the end of input is news for the loop";
  int status = 0;
  waitpid(writer, &status, 0);
  EXPECT_EQ(status, 0);
  close(fds[0]);
  protocol_set_input(-1);
}

}  // namespace
