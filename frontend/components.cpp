// Starts and stops the adapter and engine threads and creates their pipes. The input
// thread's start and stop live with the input thread itself.
#include "frontend/components.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "adapter/main.h"
#include "engine/main.h"
#include "frontend/engine.h"

static void make_pipe(int fd[2], const char* error) {
  if (pipe(fd) != 0) {
    printf("%s\n", error);
    exit(1);
  }
}

void InitAdapter() {
  make_pipe(pipefd_f2a, "Error while creating pipes.");
  make_pipe(pipefd_a2f, "Error while creating pipes.");
  pthread_mutex_init(&adapter::adapter_init_mutex, nullptr);
  pthread_cond_init(&adapter::adapter_init_cond, nullptr);
  pthread_mutex_lock(&adapter::adapter_init_mutex);
  pthread_create(&adapter_thread, nullptr, adapter_func, nullptr);
  while (!adapter::adapter_ready)
    pthread_cond_wait(&adapter::adapter_init_cond, &adapter::adapter_init_mutex);
  pthread_mutex_unlock(&adapter::adapter_init_mutex);
}

void* adapter_func(void*) {
  make_pipe(pipefd_a2e, "Error while creating pipes.");
  make_pipe(pipefd_e2a, "Error while creating pipes.");
  pthread_create(&engine_thread, nullptr, engine_func, nullptr);
  adapter::main_adapter(0, nullptr);
  return nullptr;
}

void InitEngine() {
  make_pipe(pipefd_a2e, "Error while creating pipes.");
  make_pipe(pipefd_e2a, "Error while creating pipes.");
  pthread_create(&engine_thread, nullptr, engine_func, nullptr);
}

void* engine_func(void*) {
  engine::main_engine(0, nullptr);
  return nullptr;
}

void TerminateAdapterEngine() {
  if (!(flags & UCI)) {
    char quit[8] = "quit";
    SendToEngine(quit);
  }
  pthread_join(engine_thread, nullptr);
  if (!(flags & UCI)) pthread_join(adapter_thread, nullptr);
}
