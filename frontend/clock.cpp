// The console's time control and clocks, for `show time`.
#include "frontend/clock.h"

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

namespace frontend {

// The program's time control until `level` says otherwise: the whole game in five minutes.
static constexpr double DEFAULT_BASE = 300.0;

// The time control as the console last set it, and both clocks as the front end sees the
// moves.
struct clock_view_t {
  int mps;  // moves per control, 0: the whole game
  double base;
  double inc;
  double fixed;  // seconds per move of `st`, 0 when `level` rules
  int depth;
  double left[2];
  int moves[2];
  int running;  // the side whose clock runs
  double since;
  bool started;  // the clocks start with the program's first look at them
};

static clock_view_t Clock = {.mps = 0,
                             .base = DEFAULT_BASE,
                             .inc = 0.0,
                             .fixed = 0.0,
                             .depth = 0,
                             .left = {DEFAULT_BASE, DEFAULT_BASE},
                             .moves = {0, 0},
                             .running = 0,
                             .since = 0.0,
                             .started = false};

static void restart() {
  Clock.started = true;
  Clock.left[0] = Clock.left[1] = Clock.base;
  Clock.moves[0] = Clock.moves[1] = 0;
  Clock.running = 0;
  Clock.since = MonotonicSeconds();
}

void ClockLevel(int moves, double base, double inc) {
  Clock.mps = moves < 0 ? 0 : moves;
  Clock.base = base < 0.0 ? 0.0 : base;
  Clock.inc = inc < 0.0 ? 0.0 : inc;
  Clock.fixed = 0.0;
  restart();
}

void ClockFixed(double seconds) {
  Clock.fixed = seconds < 0.0 ? 0.0 : seconds;
}

void ClockDepth(int plies) {
  Clock.depth = plies < 0 ? 0 : plies;
}

void ClockNewGame() {
  Clock.depth = 0;
  restart();
}

void ClockMoveMade(int mover) {
  if (!Clock.started) restart();
  double now = MonotonicSeconds();
  if (mover == Clock.running) Clock.left[mover] -= now - Clock.since;
  Clock.moves[mover]++;
  if (Clock.mps > 0 && Clock.moves[mover] % Clock.mps == 0) Clock.left[mover] += Clock.base;
  Clock.left[mover] += Clock.inc;
  Clock.running = 1 - mover;
  Clock.since = now;
}

// m:ss.t, never below zero (a flag that has fallen shows 0:00.0).
static void print_clock(double seconds) {
  if (seconds < 0.0) seconds = 0.0;
  long tenths = static_cast<long>(seconds * 10.0 + 0.5);
  printf("%ld:%02ld.%ld", tenths / 600, tenths / 10 % 60, tenths % 10);
}

void ClockShow() {
  if (!Clock.started) restart();
  if (Clock.fixed > 0.0) {
    printf("Time control: %g s per move\n", Clock.fixed);
  } else {
    long b = static_cast<long>(Clock.base + 0.5);
    if (Clock.mps > 0)
      printf("Time control: %d moves in %ld:%02ld, increment %g s\n", Clock.mps, b / 60, b % 60,
             Clock.inc);
    else
      printf("Time control: whole game in %ld:%02ld, increment %g s\n", b / 60, b % 60, Clock.inc);
  }
  if (Clock.depth > 0) printf("Depth limit: %d plies\n", Clock.depth);
  if (Clock.fixed > 0.0) return;
  double now = MonotonicSeconds();
  for (int side = 0; side < 2; side++) {
    double t = Clock.left[side] - (side == Clock.running ? now - Clock.since : 0.0);
    printf(side == 0 ? "White: " : "   Black: ");
    print_clock(t);
    if (side == Clock.running) printf(" (running)");
  }
  printf("\n");
}

double MonotonicSeconds() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

long MonotonicMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

}  // namespace frontend
