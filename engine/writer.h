// The engine's writer queue: outgoing bytes queued by the engine's threads and written to the
// descriptor by a thread of its own.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace engine {

// A queue of outgoing bytes and the one thread that writes them to a descriptor, so a sender
// never blocks on a full pipe.
struct writer_t {
  int fd = -1;
  const char* name = "";  // the writer thread's name
  const char* error =
      nullptr;  // printed once when a write fails for any reason but a gone reader; nullptr: silent
  std::mutex mutex;
  std::condition_variable wake;  // bytes queued, or closing
  std::condition_variable idle;  // the queue is empty and no batch is being written
  std::thread thread;
  std::string queue;     // bytes not yet taken by the writer, in order
  bool started = false;  // the writer thread runs
  bool closing = false;  // no more bytes come: the writer ends once the queue is empty
  bool writing = false;  // the writer holds a batch taken from the queue
  bool broken = false;   // the reader has gone: bytes are dropped from now on
};

// Starts the writer thread on `fd` (which stays the caller's to close).
void writer_start(writer_t* writer, int fd, const char* name, const char* error);
// Queues the bytes; dropped once the reader has gone.
void writer_send(writer_t* writer, const char* text, size_t len);
// Waits until everything queued is written (or the reader has gone).
void writer_flush(writer_t* writer);
// Writes everything queued and joins the thread; the descriptor stays open.
void writer_finish(writer_t* writer);

}  // namespace engine
