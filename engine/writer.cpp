// The engine's writer queue.
#include "engine/writer.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace engine {

static void writer_loop(writer_t* writer);
static bool write_all(int fd, const char* text, size_t len);

void writer_start(writer_t* writer, int fd, const char* name, const char* error) {
  writer->fd = fd;
  writer->name = name;
  writer->error = error;
  writer->queue.clear();
  writer->closing = false;
  writer->writing = false;
  writer->broken = false;
  writer->started = true;
  writer->thread = std::thread(writer_loop, writer);
}

void writer_send(writer_t* writer, const char* text, size_t len) {
  {
    std::lock_guard<std::mutex> lock(writer->mutex);
    if (writer->broken) return;
    writer->queue.append(text, len);
  }
  writer->wake.notify_one();
}

void writer_flush(writer_t* writer) {
  std::unique_lock<std::mutex> lock(writer->mutex);
  writer->idle.wait(
      lock, [writer] { return writer->broken || (writer->queue.empty() && !writer->writing); });
}

void writer_finish(writer_t* writer) {
  if (!writer->started) return;
  {
    std::lock_guard<std::mutex> lock(writer->mutex);
    writer->closing = true;
  }
  writer->wake.notify_one();
  writer->thread.join();  // the writer leaves only with the queue empty, or broken
  writer->started = false;
}

// Takes the whole queue at once and writes it with the lock released, so that senders only
// ever wait for an append. A failed write ends the thread: the reader has gone.
static void writer_loop(writer_t* writer) {
  pthread_setname_np(pthread_self(), writer->name);
  // A reader that has gone shows as a failed write, not as a signal to the whole process.
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);

  std::string batch;
  std::unique_lock<std::mutex> lock(writer->mutex);
  for (;;) {
    writer->wake.wait(lock, [writer] { return !writer->queue.empty() || writer->closing; });
    if (writer->queue.empty()) break;  // closing, and everything is written
    batch.swap(writer->queue);
    writer->writing = true;
    lock.unlock();
    bool ok = write_all(writer->fd, batch.data(), batch.size());
    int error = errno;
    batch.clear();
    lock.lock();
    writer->writing = false;
    if (!ok) {
      writer->broken = true;
      writer->queue.clear();
      if (writer->error != nullptr && error != EPIPE) {
        fprintf(stderr, "%s: %s\n", writer->error, strerror(error));
      }
    }
    if (writer->queue.empty()) writer->idle.notify_all();
    if (!ok) break;
  }
}

static bool write_all(int fd, const char* text, size_t len) {
  while (len > 0) {
    ssize_t n = write(fd, text, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace engine
