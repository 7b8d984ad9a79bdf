// Test support: the front end's tables once per test program, positions set up from FEN,
// and perft over the front end's legal moves.
#pragma once

#include <cstdint>
#include <string>

// Builds the tables (once) and sets the start position.
void SetUpFrontend();

// Sets the position from the first four FEN fields; false if they do not parse.
bool SetFen(const char* fen);

// Legal-move tree size below the current position, at move-list level `ply`.
uint64_t Perft(int depth, int ply = 1);

// The text ShowBoard, ShowGame or ShowMoveList writes to standard output.
std::string CaptureStdout(void (*show)());
