// SIGINT on one known thread. The signal is blocked in every thread (the mask is set before
// the first thread is started, and each thread inherits it), so no handler ever runs in the
// middle of another thread's work; a thread of its own takes it with sigwait, sets a flag
// and wakes the main loop, which ends the process.
#include "frontend/interrupt.h"

#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>

#include "frontend/components.h"
#include "frontend/engine.h"

namespace frontend {

// How long the main thread has to end the process after the signal before the signal
// thread ends it itself: the main thread may be waiting on standard input for an answer
// (the overwrite question, the list's pause) or be busy with a long load.
constexpr useconds_t INTERRUPT_GRACE_US = 500000;

static std::atomic<bool> interrupted{false};

// The terminal's settings at start, restored when the program is interrupted; written
// before the signal thread starts and only read after.
struct terminal_t {
  struct termios settings;
  bool saved;
};
static terminal_t Terminal = {.settings = {}, .saved = false};

static void* interrupt_func(void*);
static void restore_terminal();

void InterruptStart() {
  if (isatty(0) && tcgetattr(0, &Terminal.settings) == 0) Terminal.saved = true;
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  pthread_t thread;
  if (pthread_create(&thread, nullptr, interrupt_func, nullptr) != 0) return;
  pthread_detach(thread);
}

void EndIfInterrupted() {
  if (!interrupted.load()) return;
  restore_terminal();
  fflush(stdout);
  if (ofp != nullptr && ofp != stdout) fclose(ofp);
  _exit(0);
}

static void* interrupt_func(void*) {
  pthread_setname_np(pthread_self(), "interrupt");
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  int sig = 0;
  while (sigwait(&set, &sig) != 0) {
  }
  interrupted.store(true);
  WakeMainLoop();
  usleep(INTERRUPT_GRACE_US);
  // The main thread has not ended the process: it is ended from here. The game log is the
  // main thread's and is left as it is; standard output is written out unless another
  // thread is in the middle of writing to it.
  restore_terminal();
  if (ftrylockfile(stdout) == 0) {
    fflush(stdout);
    funlockfile(stdout);
  }
  _exit(0);
}

static void restore_terminal() {
  if (Terminal.saved) tcsetattr(0, TCSANOW, &Terminal.settings);
}

}  // namespace frontend
