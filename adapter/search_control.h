// Search control: the state machine (WAIT, THINK, PONDER, ANALYSE) that decides what the
// engine does, the engine's lines that move it on, and the position and go commands.
#pragma once

namespace adapter {

// The longest time, in seconds, a clock or a go command can hold.
constexpr double GO_SECONDS_MAX = 1000000.0;

// The game holds as many moves as it can: no more may be played.
bool game_is_full();
// The game is Chess960 (the option Chess960): no book, castling as the king takes its rook.
bool chess960();

// Reads one engine line and handles what it reports (readyok, a thinking line, bestmove).
void engine_step();
// Something other than a move changed: any search is void and the state is chosen afresh.
void mess();
// A move was played (by either side): the state moves on from the current one.
void no_mess(int move);
// Starts what the state asks for: a book move, or the engine's search.
void search_update();
// Sends "position" for the game (in PONDER with the predicted move after it), from the last
// irreversible move once the game is too long for one line.
void send_position();

}  // namespace adapter
