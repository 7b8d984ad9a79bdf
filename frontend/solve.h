// Solve mode: runs the positions of an EPD test suite through the engine, one after
// another, and keeps a running score of the moves it finds.
#pragma once

#include <stddef.h>

namespace frontend {

// Runs every position of the file and prints a score line after each; a file that cannot
// be opened prints the open error and no score.
void Solve(const char* file);

// Sends the position of `epdline` and the search request to the adapter, waits for the
// engine's move and plays it; its SAN goes to `move`. Returns 1 when a move was played,
// 0 when the adapter answered without one or the wait ran out (`move` is then empty).
int SolvePosition(char* move, size_t size, const char* epdline);

// 1 when the engine's move (SAN) names one of the blank-separated moves of `answers`;
// check, mate and comment marks at the end of either text do not count.
int SolveMoveMatches(const char* move, const char* answers);

// Milliseconds SolvePosition waits for the engine's move with `seconds` per position.
long SolveWaitLimit(int seconds);

// The clock of that wait, in milliseconds (monotonic); tests put a faster one in its place.
extern long (*SolveClock)();

}  // namespace frontend
