// The console's time control and clocks, for `show time`.
#include "frontend/clock.h"

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

// The program's time control until `level` says otherwise: the whole game in five minutes.
static constexpr double DEFAULT_BASE = 300.0;

static int mps = 0;  // moves per control, 0: the whole game
static double base = DEFAULT_BASE;
static double inc = 0.0;
static int fixed = 0;  // seconds per move of `st`, 0 when `level` rules
static int depth = 0;
static double left[2] = {DEFAULT_BASE, DEFAULT_BASE};
static int moves[2] = {0, 0};
static int running = 0;
static double since = 0.0;
static bool started = false;  // the clocks start with the program's first look at them

static double now_seconds() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

static void restart() {
  started = true;
  left[0] = left[1] = base;
  moves[0] = moves[1] = 0;
  running = 0;
  since = now_seconds();
}

void ClockLevel(const char* args) {
  char* end;
  long m = strtol(args, &end, 10);
  if (end == args) return;
  double minutes = strtod(end, &end);
  double seconds = 0.0;
  if (*end == ':') seconds = strtod(end + 1, &end);
  mps = m < 0 ? 0 : (int)m;
  base = minutes * 60.0 + seconds;
  if (base < 0.0) base = 0.0;
  inc = strtod(end, nullptr);
  if (inc < 0.0) inc = 0.0;
  fixed = 0;
  restart();
}

void ClockFixed(int seconds) {
  fixed = seconds < 0 ? 0 : seconds;
}

void ClockDepth(int plies) {
  depth = plies < 0 ? 0 : plies;
}

void ClockNewGame() {
  depth = 0;
  restart();
}

void ClockMoveMade(int mover) {
  if (!started) restart();
  double now = now_seconds();
  if (mover == running) left[mover] -= now - since;
  moves[mover]++;
  if (mps > 0 && moves[mover] % mps == 0) left[mover] += base;
  left[mover] += inc;
  running = 1 - mover;
  since = now;
}

// m:ss.t, never below zero (a flag that has fallen shows 0:00.0).
static void print_clock(double seconds) {
  if (seconds < 0.0) seconds = 0.0;
  long tenths = (long)(seconds * 10.0 + 0.5);
  printf("%ld:%02ld.%ld", tenths / 600, tenths / 10 % 60, tenths % 10);
}

void ClockShow() {
  if (!started) restart();
  if (fixed > 0) {
    printf("Time control: %d s per move\n", fixed);
  } else {
    long b = (long)(base + 0.5);
    if (mps > 0)
      printf("Time control: %d moves in %ld:%02ld, increment %g s\n", mps, b / 60, b % 60, inc);
    else
      printf("Time control: whole game in %ld:%02ld, increment %g s\n", b / 60, b % 60, inc);
  }
  if (depth > 0) printf("Depth limit: %d plies\n", depth);
  if (fixed > 0) return;
  double now = now_seconds();
  for (int side = 0; side < 2; side++) {
    double t = left[side] - (side == running ? now - since : 0.0);
    printf(side == 0 ? "White: " : "   Black: ");
    print_clock(t);
    if (side == running) printf(" (running)");
  }
  printf("\n");
}
