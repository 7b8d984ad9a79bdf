// Process-wide state of the front end, and the threads and pipes that join it to the
// adapter and the engine.
#pragma once

#include <pthread.h>
#include <stdio.h>

#include <atomic>

namespace frontend {

// The five pipes: index 0 reads, index 1 writes.
extern int pipefd_i2f[2];
extern int pipefd_f2a[2];
extern int pipefd_a2f[2];
extern int pipefd_a2e[2];
extern int pipefd_e2a[2];

// Bits of the mode word `flags`.
constexpr int QUIT = 0x1;
constexpr int THINK = 0x4;
constexpr int MANUAL = 0x8;
constexpr int UCI = 0x20;
constexpr int BOARD_WRONG = 0x40;
constexpr int USEHASH = 0x80;
constexpr int SOLVE = 0x100;
constexpr int USENULL = 0x200;
constexpr int XBOARD = 0x400;
constexpr int POST = 0x1000;
constexpr int PONDER = 0x4000;
constexpr int ANALYZE = 0x8000;

// Written by the main thread only; the input thread reads QUIT and XBOARD, hence atomic.
extern std::atomic<int> flags;
extern int preanalyze_flags;
extern FILE* ofp;
extern const char* progname;

// Set, clear and test bits of `flags`, tracing every change.
void SET(int bit);
void CLEAR(int bit);
inline bool FLAG(int bit) {
  return (flags & bit) != 0;
}

extern pthread_t adapter_thread;
extern pthread_t engine_thread;

void InitAdapter();
void InitEngine();
// A -a run: builds the book from the PGN file in the calling thread, with no adapter or
// engine thread; returns the exit status.
int RunAddbook(const char* file_name);
void InitInputThread();
// Ends the adapter and engine threads. With `relay`, their output is handled until the
// thread the front end talks to has ended.
void TerminateAdapterEngine(bool relay);
void TerminateInput();
// Thread bodies; `arg` is the component's channel record (adapter::channels_t,
// engine::channels_t), which outlives the thread.
void* adapter_func(void* arg);
void* engine_func(void* arg);

}  // namespace frontend
