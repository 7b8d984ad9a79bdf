// Outgoing channels: every pipe the front end writes towards a peer has one queue of bytes
// and one writer thread that does the blocking writes. A sender only appends and never waits
// on a pipe, so the front end keeps reading its inputs while its output waits.
#pragma once

#include <pthread.h>
#include <stddef.h>

#include <string>

namespace frontend {

struct channel_t {
  int fd = -1;
  const char* error = "";  // printed when a write fails for any reason but a gone reader
  pthread_t thread;
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t cond = PTHREAD_COND_INITIALIZER;
  std::string queue;     // bytes not yet handed to the writer, in order
  bool started = false;  // the writer thread runs
  bool closing = false;  // no more bytes come: the writer ends once the queue is empty
  bool broken = false;   // the reader has gone: bytes are dropped from now on
};

// Starts the writer of `fd`.
void ChannelStart(channel_t* ch, int fd, const char* error);
// Appends `len` bytes to the queue; they reach the pipe in the order sent.
void ChannelSend(channel_t* ch, const char* text, size_t len);
// Lets the writer write everything queued, then joins it.
void ChannelFinish(channel_t* ch);

}  // namespace frontend
