// The front end's xboard commands: the command table, one handler per command, and the
// answers that are not moves (features, the analysis status line).
#pragma once

namespace adapter {

// Reads one line of the front end and handles it: a command of the table, else a move.
void xboard_step();

}  // namespace adapter
