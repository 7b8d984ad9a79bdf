// The PGN scanner: reads one game's tags, comments, variations and moves, playing the
// moves on the front end's position and storing tags and comments for the PGN writer.
#pragma once

#include <stddef.h>

namespace frontend {

// Makes `text` (not copied; it must outlive the scan) the scanner's input, from its start.
void LexPGNInput(const char* text, size_t len);
// Scans one game: 0 at its end (a result or the next game's tags), 1 at an error or at the
// end of the input after a game, 2 at the end of an input holding no game.
int yylex();
// 1 when the last scan stopped at an error (an illegal or over-long move, a bad tag, ...).
int LexPGNError();

}  // namespace frontend
