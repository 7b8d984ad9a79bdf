// Score constants of the engine and the exchange values of the men.
#pragma once

namespace engine {

constexpr int VALUE_NONE = -32767;
constexpr int VALUE_DRAW = 0;
constexpr int VALUE_MATE = 30000;  // mated at height h scores -VALUE_MATE + h
constexpr int VALUE_INF = VALUE_MATE;
constexpr int VALUE_EVAL_INF = VALUE_MATE - 256;  // largest score that is not a mate

constexpr int VALUE_PAWN = 100;
constexpr int VALUE_KNIGHT = 325;
constexpr int VALUE_BISHOP = 325;
constexpr int VALUE_ROOK = 500;
constexpr int VALUE_QUEEN = 1000;
constexpr int VALUE_KING = 10000;

// Exchange value by piece code: 0 for the empty and the border code, -1 for non-codes.
extern int ValuePiece[256];

void value_init();

}  // namespace engine
