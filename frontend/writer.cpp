// The writer queue: senders append under the lock, the writer thread takes the whole queue
// at once and writes it outside the lock.
#include "frontend/writer.h"

#include <errno.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

namespace frontend {

static void writer_loop(writer_t* w);

void WriterStart(writer_t* w, int fd, const char* name, const char* error) {
  w->fd = fd;
  w->name = name;
  w->error = error;
  w->closing = w->broken = w->writing = false;
  w->thread = std::thread(writer_loop, w);
  w->started = true;
}

void WriterSend(writer_t* w, const char* text, size_t len) {
  std::lock_guard<std::mutex> lock(w->mutex);
  if (w->broken) return;
  bool was_empty = w->queue.empty();
  w->queue.append(text, len);
  if (was_empty) w->wake.notify_one();
}

void WriterFinish(writer_t* w) {
  if (!w->started) return;
  {
    std::lock_guard<std::mutex> lock(w->mutex);
    w->closing = true;
    w->wake.notify_one();
  }
  w->thread.join();
  w->started = false;
}

// Writes all of `text`; false once the reader has gone. Any other failure is fatal: the
// peer would wait for bytes that never come.
static bool write_all(const writer_t* w, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(w->fd, text.data() + done, text.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EPIPE) return false;
    if (w->error != nullptr) {
      printf("%s\n", w->error);
      fflush(stdout);
    }
    abort();
  }
  return true;
}

// Sleeps on `wake`, with no time-out, while there is nothing to write.
static void writer_loop(writer_t* w) {
  pthread_setname_np(pthread_self(), w->name);
  std::string batch;
  std::unique_lock<std::mutex> lock(w->mutex);
  for (;;) {
    w->wake.wait(lock, [w] { return !w->queue.empty() || w->closing; });
    if (w->queue.empty()) break;
    batch.clear();
    batch.swap(w->queue);
    w->writing = true;
    lock.unlock();
    bool written = write_all(w, batch);
    lock.lock();
    w->writing = false;
    if (!written) {
      // The reader has gone: nothing more can reach it.
      w->broken = true;
      w->queue.clear();
      break;
    }
    if (w->queue.empty()) w->idle.notify_all();
  }
  w->idle.notify_all();
}

}  // namespace frontend
