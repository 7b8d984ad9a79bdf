// The writer thread of a channel: takes all queued bytes at once and writes them, in order,
// sleeping without a time-out while there are none.
#include "adapter/writer.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "adapter/util.h"

namespace adapter {

// Writes everything; a reader that has gone (broken pipe) ends the write silently, with
// false. SIGPIPE must be ignored by the process for this.
static bool write_all(const writer_t* writer, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(writer->fd, data, size);
    if (n == -1) {
      if (errno == EINTR) continue;
      if (errno == EPIPE) return false;
      if (writer->error == nullptr) return false;
      my_fatal("%s: %s\n", writer->error, strerror(errno));
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

static void writer_loop(writer_t* writer) {
  pthread_setname_np(pthread_self(), writer->name);
  std::string batch;
  std::unique_lock<std::mutex> lock(writer->mutex);
  for (;;) {
    writer->wake.wait(lock, [writer] { return !writer->queue.empty() || writer->closing; });
    if (writer->queue.empty()) break;  // closing, and all written
    batch.swap(writer->queue);
    writer->queue.clear();
    writer->writing = true;
    lock.unlock();
    bool ok = write_all(writer, batch.data(), batch.size());
    lock.lock();
    writer->writing = false;
    if (!ok) {
      writer->broken = true;
      writer->queue.clear();
    }
    if (writer->queue.empty()) writer->idle.notify_all();
  }
}

void writer_start(writer_t* writer, int fd, const char* name, const char* error) {
  writer_finish(writer);  // a writer started again gets a thread of its own
  writer->fd = fd;
  writer->name = name;
  writer->error = error;
  writer->queue.clear();
  writer->closing = false;
  writer->writing = false;
  writer->broken = false;
  writer->started = false;
  if (fd < 0) return;
  writer->thread = std::thread(writer_loop, writer);
  writer->started = true;
}

void writer_send(writer_t* writer, const char* text, size_t len) {
  if (!writer->started) return;
  std::lock_guard<std::mutex> lock(writer->mutex);
  if (writer->broken) return;
  writer->queue.append(text, len);
  writer->wake.notify_one();
}

void writer_flush(writer_t* writer) {
  if (!writer->started) return;
  std::unique_lock<std::mutex> lock(writer->mutex);
  writer->idle.wait(lock, [writer] { return writer->queue.empty() && !writer->writing; });
}

void writer_finish(writer_t* writer) {
  if (!writer->started) return;
  {
    std::lock_guard<std::mutex> lock(writer->mutex);
    writer->closing = true;
    writer->wake.notify_one();
  }
  writer->thread.join();
  writer->started = false;
}

void writer_write_now(writer_t* writer) {
  if (!writer->started) return;
  std::unique_lock<std::mutex> lock(writer->mutex, std::try_to_lock);
  if (!lock.owns_lock()) return;
  if (!writer->writing && !writer->broken && !writer->queue.empty()) {
    write_all(writer, writer->queue.data(), writer->queue.size());
    writer->queue.clear();
  }
}

}  // namespace adapter
