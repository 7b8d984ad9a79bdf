// Starts and stops the adapter and engine threads and creates their pipes. The input
// thread's start and stop live with the input thread itself.
#include "frontend/components.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>

#include "adapter/main.h"
#include "engine/main.h"
#include "frontend/engine.h"

namespace frontend {

// Set by each thread as it ends, followed by a wake-up of the main loop.
static std::atomic<bool> adapter_ended{false};
static std::atomic<bool> engine_ended{false};

static void make_pipe(int fd[2], const char* error) {
  if (pipe(fd) != 0) {
    printf("%s\n", error);
    exit(1);
  }
}

// What each component reads and writes, handed to its thread; kept for the threads' lifetime.
static adapter::channels_t AdapterChannels;
static engine::channels_t EngineChannels;

// Creates the engine's pipes and starts the engine thread on them.
static void start_engine_thread() {
  make_pipe(pipefd_a2e, "Error while creating pipes.");
  make_pipe(pipefd_e2a, "Error while creating pipes.");
  EngineChannels = {pipefd_a2e[0], pipefd_e2a[1]};
  pthread_create(&engine_thread, nullptr, engine_func, &EngineChannels);
}

void InitAdapter() {
  make_pipe(pipefd_f2a, "Error while creating pipes.");
  make_pipe(pipefd_a2f, "Error while creating pipes.");
  WriterStart(&adapter_out, pipefd_f2a[1], "writer-fe>ad", "Error sending message to engine.");
  pthread_mutex_init(&adapter::adapter_init_mutex, nullptr);
  pthread_cond_init(&adapter::adapter_init_cond, nullptr);
  pthread_mutex_lock(&adapter::adapter_init_mutex);
  pthread_create(&adapter_thread, nullptr, adapter_func, &AdapterChannels);
  while (!adapter::adapter_ready)
    pthread_cond_wait(&adapter::adapter_init_cond, &adapter::adapter_init_mutex);
  pthread_mutex_unlock(&adapter::adapter_init_mutex);
}

// The adapter's thread creates the engine's pipes and thread, then runs the adapter.
void* adapter_func(void* arg) {
  start_engine_thread();
  auto* channels = static_cast<adapter::channels_t*>(arg);
  *channels = {pipefd_f2a[0], pipefd_a2f[1], pipefd_a2e[1], pipefd_e2a[0]};
  adapter::main_adapter(channels);
  adapter_ended = true;
  WakeMainLoop();
  return nullptr;
}

int RunAddbook(const char* file_name) {
  return adapter::main_book_add(file_name);
}

void InitEngine() {
  start_engine_thread();
  WriterStart(&engine_out, pipefd_a2e[1], "writer-fe>en", "Error sending message to engine.");
}

void* engine_func(void* arg) {
  engine::main_engine(static_cast<const engine::channels_t*>(arg));
  engine_ended = true;
  WakeMainLoop();
  return nullptr;
}

void TerminateAdapterEngine(bool relay) {
  if (!(flags & UCI)) {
    SendToEngine("quit");
  }
  // The peer's last output is still taken while it ends, so that it never waits on a full
  // pipe; after its end nobody reads what is left in our queue to it, which is then dropped.
  writer_t* out = (flags & UCI) ? &engine_out : &adapter_out;
  if (relay) {
    RelayUntilEnded((flags & UCI) ? engine_ended : adapter_ended);
    close((flags & UCI) ? pipefd_a2e[0] : pipefd_f2a[0]);
  }
  WriterFinish(out);
  if (!(flags & UCI)) {
    pthread_join(adapter_thread, nullptr);
    // Once the adapter has gone nobody reads the engine's output: what the engine still has
    // queued is dropped, so that its writer never waits on a full pipe at the end.
    close(pipefd_e2a[0]);
  }
  pthread_join(engine_thread, nullptr);
}

}  // namespace frontend
