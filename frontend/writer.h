// A queue of outgoing bytes and the one thread that writes them to a descriptor, so a sender
// never blocks on a full pipe. Every pipe the front end writes has one: the input thread's
// lines to the front end, the front end's lines to the adapter, and in UCI mode the
// pass-through's bytes to the engine.
#pragma once

#include <stddef.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace frontend {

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

// Starts the writer thread of `fd`, named `name`; a failed write prints `error` and aborts.
void WriterStart(writer_t* w, int fd, const char* name, const char* error);
// Appends `len` bytes to the queue; they reach the descriptor in the order sent.
void WriterSend(writer_t* w, const char* text, size_t len);
// Writes everything queued and joins the thread; the descriptor stays open.
void WriterFinish(writer_t* w);

}  // namespace frontend
