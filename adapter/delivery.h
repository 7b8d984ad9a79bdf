// Move delivery: the engine's move to the front end with its thinking and kibitz lines,
// resignation, and the move recorded on the game.
#pragma once

#include <cstdint>

namespace adapter {

// A new session: no predicted reply.
void delivery_reset();
// The engine's move: its thinking line, "move M", resignation, then the game moves on.
void comp_move(int move);
// Records a legal move on the game (an illegal one is fatal).
void move_step(int move);
// Sends the game's result once the game is over.
void board_update();
// The thinking and kibitz lines of the engine's best line so far.
void send_pv();
// The reply the engine predicted to its last move, if the position `key` is the one after it;
// MoveNone otherwise.
int predicted_move(uint64_t key);

}  // namespace adapter
