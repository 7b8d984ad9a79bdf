// Buffered line channels over the pipes to the front end and to the engine.
#pragma once

#include <cstdarg>

#include "adapter/writer.h"

namespace adapter {

// The descriptors the adapter reads and writes, handed to `main_adapter` by whoever starts
// its thread (in the program the front end, which creates the pipes).
struct channels_t {
  int from_frontend;
  int to_frontend;
  int to_engine;
  int from_engine;
};

constexpr int IO_BUFFER_SIZE = 16384;
constexpr int FORMAT_BUFFER_SIZE = 4096;  // limit of one formatted message

struct io_t {
  int in_fd;
  int out_fd;
  const char* name;
  bool in_eof;
  bool in_skip;  // dropping the rest of an over-long input line
  int in_size;
  int out_size;
  char in_buffer[IO_BUFFER_SIZE];
  char out_buffer[IO_BUFFER_SIZE];  // the line being put together by io_send_queue
  // The outgoing lines wait here for the channel's writer thread. Allocated at the first
  // open and never freed (see writer_t).
  writer_t* writer;
};

bool io_is_ok(const io_t* io);
void io_init(io_t* io);
// `name` names the channel in the log, `writer_name` its writer thread.
void io_open(io_t* io, int in_fd, int out_fd, const char* name, const char* writer_name);
void io_open_xboard(io_t* io, const channels_t* channels);
void io_open_engine(io_t* io, const channels_t* channels);
void io_close(io_t* io);
// Waits until every queued line has been written (or the reader has gone).
void io_flush(io_t* io);
// Writes everything queued, then ends the writer thread; the descriptor stays open.
void io_finish(io_t* io);
// The fatal path: writes what is queued from the calling thread, unless the writer is busy.
void io_write_now(io_t* io);
// As io_finish, and frees the writer: for a channel record that goes away (a test's own).
void io_release(io_t* io);
void io_get_update(io_t* io);
bool io_line_ready(const io_t* io);
bool io_get_line(io_t* io, char* string, int size);
void io_send(io_t* io, const char* format, ...) __attribute__((format(printf, 2, 3)));
void io_send_queue(io_t* io, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The senders of one message (xboard_send, engine_send, engine_send_queue): formats it in a
// FORMAT_BUFFER_SIZE area (a longer text is cut), then io_send, or with `queue` io_send_queue.
void io_vsend(io_t* io, bool queue, const char* format, va_list ap)
    __attribute__((format(printf, 3, 0)));

}  // namespace adapter
