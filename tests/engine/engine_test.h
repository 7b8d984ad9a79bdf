// Shared set-up of the engine unit tests: tables built once, boards from FEN, moves by text.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/attack.h"
#include "engine/board.h"
#include "engine/colour.h"
#include "engine/fen.h"
#include "engine/hash.h"
#include "engine/list.h"
#include "engine/move.h"
#include "engine/move_do.h"
#include "engine/move_gen.h"
#include "engine/option.h"
#include "engine/piece.h"
#include "engine/pst.h"
#include "engine/square.h"
#include "engine/vector.h"
#include "tables.h"

namespace engine_test {

// Boards are large (key stack): tests keep them static, one per use site or fixture.
inline engine::board_t* board_from(const char* fen) {
  static engine::board_t board;
  init_tables();
  char error[engine::FEN_ERROR_SIZE] = "";
  EXPECT_TRUE(engine::board_from_fen(&board, fen, error, sizeof error)) << fen << ": " << error;
  return &board;
}

inline std::string move_text(int move) {
  char text[engine::MOVE_STRING_SIZE];
  engine::move_to_string(move, text, sizeof text);
  return text;
}

inline std::string list_text(const engine::list_t* list) {
  std::string text;
  for (int i = 0; i < list->move_count; i++) {
    if (i > 0) text += ' ';
    text += move_text(list->moves[i]);
  }
  return text;
}

inline std::string fen_of(const engine::board_t* board) {
  char fen[engine::FEN_SIZE];
  engine::board_to_fen(board, fen, sizeof fen);
  return fen;
}

// Calls `visit(board)` at every position of the legal-move tree down to `depth` plies, the root
// included, and leaves the board as it found it; a fatal failure stops the walk.
template <typename visit_t>
void for_each_position(engine::board_t* board, int depth, const visit_t& visit) {
  visit(board);
  if (depth == 0 || ::testing::Test::HasFatalFailure()) return;
  engine::list_t list;
  engine::gen_legal_moves(&list, board);
  for (int i = 0; i < list.move_count; i++) {
    engine::undo_t undo;
    engine::move_do(board, list.moves[i], &undo);
    for_each_position(board, depth - 1, visit);
    engine::move_undo(board, list.moves[i], &undo);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// Plays a move given as text; it must be one of the legal moves.
inline void play(engine::board_t* board, const char* text, engine::undo_t* undo) {
  int move = engine::move_from_string(text, board);
  engine::list_t list;
  engine::gen_legal_moves(&list, board);
  ASSERT_TRUE(engine::list_contain(&list, move)) << text;
  engine::move_do(board, move, undo);
}

}  // namespace engine_test
