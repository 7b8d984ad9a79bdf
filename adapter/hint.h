// The "hint" command: the book's move, the move the engine expects, or a short search of
// its own while the engine is idle.
#pragma once

namespace adapter {

// A new session: no hint remembered.
void hint_reset();
// Sends "Hint: SAN" when a move is found, else nothing.
void send_hint();

}  // namespace adapter
