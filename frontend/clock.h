// The console's own view of the time control and of both players' clocks, shown by
// `show time`. The adapter keeps the clocks the engine plays by; these follow the same
// settings and the moves as the front end sees them.
#pragma once

namespace frontend {

// `level`: moves per control (0: the whole game), base time and increment in seconds.
void ClockLevel(int moves, double base, double inc);
// `st`: a fixed time per move, in seconds.
void ClockFixed(double seconds);
// `depth`: a depth limit in plies (0: none).
void ClockDepth(int plies);
// `new`: both clocks back to the base time, no depth limit, White's clock running.
void ClockNewGame();
// A move has been played by `mover` (0 White, 1 Black): its clock stops, takes the
// increment (and a new control's time), and the other clock runs.
void ClockMoveMade(int mover);
// Prints the time control and both clocks.
void ClockShow();

// The monotonic clock, read by every time-out and clock of the front end.
double MonotonicSeconds();
long MonotonicMs();

}  // namespace frontend
