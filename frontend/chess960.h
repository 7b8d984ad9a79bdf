// Chess960 start positions by their standard number (0 to 959; 518 is the normal start).
#pragma once

#include <stddef.h>

namespace frontend {

constexpr int CHESS960_POSITIONS = 960;
constexpr int CHESS960_NORMAL_START = 518;

// The back rank of start position `n` in upper-case piece letters, "RNBQKBNR" for 518;
// `out` holds at least 9 bytes.
void Chess960BackRank(int n, char* out);
// The FEN of start position `n`, castling written KQkq (X-FEN); false when `n` is out of
// range or the text does not fit.
bool Chess960StartFen(int n, char* fen, size_t size);

// What the adapter has been told of the variant: `new` makes it normal chess, `variant`
// names it.
void AdapterVariantIs(int chess960);
// The line that brings the adapter to the game's variant before a position is sent, with
// its newline ("variant fischerandom\n", "variant normal\n"), or "" when it knows it; the
// adapter is then taken to know it.
const char* AdapterVariantLine();

}  // namespace frontend
