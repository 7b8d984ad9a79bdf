// The adapter's game record: cursor, replay and status with its result strings.
#include "adapter/game.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "adapter/fen.h"
#include "adapter/move.h"
#include "adapter/move_legal.h"
#include "adapter/san.h"
#include "support.h"

using namespace adapter;

namespace {

// A FEN that game_init refuses is recorded as a test failure, but the game is still returned, so a
// test must pass a FEN it expects to be accepted.
std::unique_ptr<game_t> new_game(const char* fen = StartFen) {
  auto game = std::make_unique<game_t>();
  EXPECT_TRUE(game_init(game.get(), fen));
  return game;
}

// Each SAN word is read against game->board, which game_add_move has just advanced, so the words
// must form one continuous line of play. The legality test is needed as well as the MoveNone test
// because move_from_san can return a move that is not legal. A failed ASSERT leaves this helper,
// not the test that called it.
void add_moves(game_t* game, const std::string& moves) {
  std::istringstream in(moves);
  std::string san;
  while (in >> san) {
    int move = move_from_san(san.c_str(), &game->board);
    ASSERT_TRUE(move != MoveNone && move_is_legal(move, &game->board)) << san;
    game_add_move(game, move);
  }
}

TEST(AdapterGame, RepetitionNeedsAThirdOccurrence) {
  auto game = new_game();
  add_moves(game.get(), "Nf3 Nf6 Ng1 Ng8");
  EXPECT_EQ(game_status(game.get()), PLAYING);
  // The first four plies brought back the start position for its second occurrence. These three
  // repeat the positions after Nf3, Nf6 and Ng1, each for the second time, so no draw yet; the
  // next Ng8 makes the third start position.
  add_moves(game.get(), "Nf3 Nf6 Ng1");
  EXPECT_EQ(game_status(game.get()), PLAYING);
  add_moves(game.get(), "Ng8");
  EXPECT_EQ(game_status(game.get()), DRAW_REPETITION);
  EXPECT_STREQ(game_result_string(game_status(game.get())), "1/2-1/2 {Draw by repetition}");
}

TEST(AdapterGame, RepetitionWindowStartsAtTheLastIrreversibleMove) {
  // The position after 1. Nf3 Nf6 2. Ng1 Ng8 recurs, but a pawn move lies between.
  auto game = new_game();
  add_moves(game.get(), "Nf3 Nf6 Ng1 Ng8 e3 e6 Nf3 Nf6 Ng1 Ng8");
  EXPECT_EQ(game_status(game.get()), PLAYING);
  // The position after e3 e6 has occurred twice by now, and this shuffle brings the third
  // occurrence.
  add_moves(game.get(), "Nf3 Nf6 Ng1 Ng8");
  EXPECT_EQ(game_status(game.get()), DRAW_REPETITION);
}

TEST(AdapterGame, StatusRules) {
  struct {
    const char* fen;
    int status;
  } cases[] = {
      {"4k3/8/8/8/8/8/8/4KB2 w - - 0 1", DRAW_MATERIAL},
      {"4k3/8/8/8/8/8/8/4K3 b - - 0 1", DRAW_MATERIAL},
      {"4k3/8/8/8/8/8/8/3NKN2 w - - 0 1", PLAYING},
      {"4kb2/8/8/8/8/8/8/2B1K3 w - - 0 1", DRAW_MATERIAL},  // both bishops on light squares
      {"4k1b1/8/8/8/8/8/8/2B1K3 w - - 0 1", PLAYING},       // bishops on different colours
      {"4kb2/8/8/8/8/8/8/3NK3 w - - 0 1", PLAYING},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 100 80", DRAW_FIFTY},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 99 80", PLAYING},
      {"R3k3/8/4K3/8/8/8/8/8 b - - 120 90", WHITE_MATES},  // mate wins over the fifty-move rule
      {"r3K3/8/4k3/8/8/8/8/8 w - - 0 1", BLACK_MATES},
      {"k7/8/1Q6/8/8/8/8/7K b - - 0 1", STALEMATE},
  };
  // Each row gets a fresh game, so status comes from the FEN alone. The halfmove clock draws at
  // 100 but not at 99, and a clock of 120 still yields to mate.
  for (const auto& c : cases) {
    auto game = new_game(c.fen);
    EXPECT_EQ(game_status(game.get()), c.status) << c.fen;
  }
  EXPECT_STREQ(game_result_string(WHITE_MATES), "1-0 {White mates}");
  EXPECT_STREQ(game_result_string(BLACK_MATES), "0-1 {Black mates}");
  EXPECT_STREQ(game_result_string(STALEMATE), "1/2-1/2 {Stalemate}");
  EXPECT_STREQ(game_result_string(DRAW_MATERIAL), "1/2-1/2 {Draw by insufficient material}");
  EXPECT_STREQ(game_result_string(DRAW_FIFTY), "1/2-1/2 {Draw by fifty-move rule}");
  // A running game has no result text, so a caller must test for null before using the string.
  EXPECT_EQ(game_result_string(PLAYING), nullptr);
}

TEST(AdapterGame, CursorGotoRemoveAndBoards) {
  auto game = new_game();
  add_moves(game.get(), "e4 e5 Nf3 Nc6");
  // Copied by value, because game->board changes whenever the cursor moves.
  board_t after4 = game->board;
  EXPECT_EQ(game_size(game.get()), 4);
  EXPECT_EQ(game_move_nb(game.get()), 2);

  // Going back keeps the later moves: the position is 2 while the size stays 4.
  game_goto(game.get(), 2);
  EXPECT_EQ(game_pos(game.get()), 2);
  EXPECT_EQ(game_size(game.get()), 4);
  EXPECT_EQ(game_turn(game.get()), White);
  board_t board;
  // Boards are fetched by ply whatever the cursor is: from cursor 2, both ply 4 ahead and ply 1
  // behind can be read.
  game_get_board(game.get(), &board, 4);
  EXPECT_TRUE(board_equal(&board, &after4));
  game_get_board(game.get(), &board, 1);
  EXPECT_EQ(board.turn, Black);
  game_goto(game.get(), 4);
  EXPECT_TRUE(board_equal(&game->board, &after4));

  game_goto(game.get(), 0);
  EXPECT_TRUE(board_equal(&game->board, &game->start_board));
  // Adding a move behind the end discards what followed the cursor: four stored moves become one.
  add_moves(game.get(), "d4");
  EXPECT_EQ(game_size(game.get()), 1);
  EXPECT_EQ(game_pos(game.get()), 1);

  game_rem_move(game.get());
  EXPECT_EQ(game_size(game.get()), 0);
  EXPECT_TRUE(board_equal(&game->board, &game->start_board));
  EXPECT_TRUE(game_is_ok(game.get()));
}

TEST(AdapterGame, BadFenLeavesTheGameAlone) {
  auto game = new_game();
  add_moves(game.get(), "e4");
  // The first FEN has no kings, the second an en passant square off the board. Both are refused
  // and the stored e4 survives.
  EXPECT_FALSE(game_init(game.get(), "8/8/8/8/8/8/8/8 w - - 0 1"));
  EXPECT_FALSE(game_init(game.get(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e9 0 1"));
  EXPECT_EQ(game_size(game.get()), 1);
}

TEST(AdapterGameDeathTest, OverflowIsFatal) {
  auto game = new_game();
  int shuffle[4];
  const char* moves[4] = {"Nf3", "Nf6", "Ng1", "Ng8"};
  board_t board = game->board;
  for (int i = 0; i < 4; i++) {
    shuffle[i] = move_from_san(moves[i], &board);
    game_add_move(game.get(), shuffle[i]);
    board = game->board;
  }
  // The shuffle returns to the same position every four plies, so the four encoded moves can be
  // reused by index modulo 4. Moves are accepted past the repetition draw, up to exactly
  // GAME_SIZE.
  for (int i = 4; i < GAME_SIZE; i++) game_add_move(game.get(), shuffle[i % 4]);
  EXPECT_EQ(game_size(game.get()), GAME_SIZE);
  // The fatal call runs in a child process, which leaves this process alive to check the exit code
  // and message.
  EXPECT_EXIT(game_add_move(game.get(), shuffle[0]), ::testing::ExitedWithCode(1),
              "game_add_move\\(\\): game overflow");
}

}  // namespace
