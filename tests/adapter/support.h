// Shared helpers of the adapter tests.
#pragma once

#include <cstdint>
#include <string>

#include "adapter/board.h"
#include "tables.h"

namespace adapter_test {

// The FEN of the initial position.
constexpr const char START_FEN[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Empty when the derived fields (piece lists, positions, counts, key) agree with the cells,
// else a description of the first disagreement.
std::string board_fault(const adapter::board_t* board);

// Reads a FEN that must be valid.
adapter::board_t board_of(const char* fen);

// Plays SAN moves separated by spaces from the board; fails the test on a move that is no legal
// move.
adapter::board_t play(const adapter::board_t& board, const std::string& moves);

}  // namespace adapter_test
