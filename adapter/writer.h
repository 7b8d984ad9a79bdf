// A queue of outgoing bytes and the one thread that writes them to a descriptor, so a sender
// never blocks on a full pipe: no two components can end up each blocked writing to the other.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace adapter {

// A channel allocates its writer once and never destroys it: the process can end from
// another thread (a fatal error, the engine gone) while the writer thread runs, and a
// destroyed mutex or a joinable std::thread would then abort the exit.
struct writer_t {
  int fd = -1;
  const char* name = "";        // the writer thread's name
  const char* error = nullptr;  // fatal message prefix when a write fails for any reason but a gone
                                // reader; nullptr: silent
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

// Starts the writer thread on `fd` (none for a negative descriptor: bytes sent are dropped).
// `error`: a write that fails but for a gone reader ends the process with this text and the
// system's reason, as every fatal error of the adapter does.
void writer_start(writer_t* writer, int fd, const char* name, const char* error);
void writer_send(writer_t* writer, const char* text, size_t len);
// Waits until everything queued is written (or the reader has gone).
void writer_flush(writer_t* writer);
// Writes everything queued and joins the thread; the descriptor stays open.
void writer_finish(writer_t* writer);
// The fatal path only: writes the queue from the calling thread unless a batch is in flight.
void writer_write_now(writer_t* writer);

}  // namespace adapter
