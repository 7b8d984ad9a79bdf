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

#include <functional>
#include <vector>

// The legal moves of the side to move, in the order the generator and filter leave them.
std::vector<int> LegalMoves();

// Calls `visit` at every position of the legal-move tree down to `depth` plies, the root
// included; the visitor may use the move lists but must leave the position as it found it.
void ForEachPosition(int depth, const std::function<void()>& visit);

// Plays moves given as text the way the command layer does: validate, SAN, make, record.
// False (and the rest not played) at the first text that does not validate.
bool PlayMoves(const std::vector<const char*>& texts);

// The text ShowBoard, ShowGame or ShowMoveList writes to standard output.
std::string CaptureStdout(const std::function<void()>& show);
