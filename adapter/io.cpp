// Buffered line channels over the pipes to the front end and to the engine; every line
// that crosses a channel is logged.
#include "adapter/io.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "adapter/util.h"

namespace adapter {

constexpr int OUT_LIMIT = IO_BUFFER_SIZE - 2;  // queued text plus the line feed and a NUL

bool io_is_ok(const io_t* io) {
  return io != nullptr && io->name != nullptr && io->in_size >= 0 &&
         io->in_size <= IO_BUFFER_SIZE && io->out_size >= 0 && io->out_size <= IO_BUFFER_SIZE;
}

// Resets only the buffers and flags; descriptors, name and writer are left as they are.
void io_init(io_t* io) {
  io->in_eof = false;
  io->in_skip = false;
  io->in_size = 0;
  io->out_size = 0;
}

void io_open(io_t* io, int in_fd, int out_fd, const char* name, const char* writer_name) {
  // The writer is reused when a channel is opened again, so the pointer must be null, not
  // uninitialised, before the first open.
  if (io->writer == nullptr) io->writer = new writer_t;
  io->in_fd = in_fd;
  io->out_fd = out_fd;
  io->name = name;
  io_init(io);
  writer_start(io->writer, out_fd, writer_name, "my_write(): write()");
}

void io_flush(io_t* io) {
  if (io->writer != nullptr) writer_flush(io->writer);
}

void io_write_now(io_t* io) {
  if (io->writer != nullptr) writer_write_now(io->writer);
}

void io_finish(io_t* io) {
  if (io->writer != nullptr) writer_finish(io->writer);
}

void io_release(io_t* io) {
  // The thread must have ended before the writer it uses is deleted.
  io_finish(io);
  delete io->writer;
  io->writer = nullptr;
}

void io_open_xboard(io_t* io, const channels_t* channels) {
  io_open(io, channels->from_frontend, channels->to_frontend, "XBOARD", "writer-ad>fe");
}

void io_open_engine(io_t* io, const channels_t* channels) {
  io_open(io, channels->from_engine, channels->to_engine, "ENGINE", "writer-ad>en");
}

void io_close(io_t* io) {
  // A second close does nothing, because out_fd is set to -1 below.
  if (io->out_fd < 0) return;
  // Queued lines have to be written before their descriptor is closed. The input side stays open.
  io_finish(io);
  my_log("> %s EOF\n", io->name);
  if (close(io->out_fd) == -1) my_fatal("io_close(): close(): %s\n", strerror(errno));
  io->out_fd = -1;
}

// A peer line longer than the whole buffer cannot be taken: the buffered part is dropped
// and the rest of the line is skipped up to its line feed, so a peer cannot stop the adapter.
static void io_drop_long_line(io_t* io) {
  my_log("VANTOR %s: line longer than %d bytes dropped\n", io->name, IO_BUFFER_SIZE);
  io->in_size = 0;
  io->in_skip = true;
}

// Does one read, which may block until the peer sends something, and appends what came to the
// buffer.
void io_get_update(io_t* io) {
  // A full buffer must not reach read(): a request for zero bytes would return 0 and be mistaken
  // for the end of input.
  if (io->in_size >= IO_BUFFER_SIZE) {
    if (memchr(io->in_buffer, '\n', io->in_size) != nullptr) return;  // lines wait to be taken
    io_drop_long_line(io);
  }
  ssize_t n;
  do {
    n = read(io->in_fd, io->in_buffer + io->in_size, IO_BUFFER_SIZE - io->in_size);
  } while (n == -1 && errno == EINTR);
  if (n == -1) {
    io->in_eof = true;
    my_fatal("my_read(): read(): %s\n", strerror(errno));
  }
  if (n == 0) {
    io->in_eof = true;
    return;
  }
  int start = io->in_size;
  io->in_size += static_cast<int>(n);

  // Only the newly read bytes are searched for the end of the dropped line. If "xxx\nquit\n"
  // arrives in an empty buffer, the first four bytes go and the remaining five, "quit\n", move to
  // the front.
  if (io->in_skip) {
    char* end = static_cast<char*>(memchr(io->in_buffer + start, '\n', io->in_size - start));
    if (end == nullptr) {
      // No line feed yet: this piece is thrown away as well and skipping goes on with the next
      // read.
      io->in_size = start;
      return;
    }
    int rest = io->in_size - static_cast<int>(end + 1 - io->in_buffer);
    memmove(io->in_buffer + start, end + 1, rest);
    io->in_size = start + rest;
    io->in_skip = false;
  }
}

// End of input counts as ready, so that the caller goes on to io_get_line and learns of it there.
bool io_line_ready(const io_t* io) {
  return io->in_eof || memchr(io->in_buffer, '\n', io->in_size) != nullptr;
}

// Call it only once io_line_ready is true, as a missing line is fatal before the end of input.
// After the end, whole lines still buffered are handed out first; then the result is false, and an
// unfinished last line is not delivered.
bool io_get_line(io_t* io, char* string, int size) {
  const char* end = static_cast<const char*>(memchr(io->in_buffer, '\n', io->in_size));
  if (end == nullptr) {
    if (io->in_eof) {
      my_log("< %s EOF\n", io->name);
      return false;
    }
    my_fatal("io_get_line(): no EOL in buffer\n");
  }
  int consumed = static_cast<int>(end + 1 - io->in_buffer);

  int len = 0;
  bool too_long = false;
  for (int i = 0; i < consumed - 1; i++) {
    char c = io->in_buffer[i];
    if (c == '\r') continue;
    // One byte is kept for the NUL: with size 8, seven characters fit and an eighth makes the line
    // too long.
    if (len >= size - 1) {
      too_long = true;
      break;
    }
    string[len++] = c;
  }
  if (size > 0) string[too_long ? 0 : len] = '\0';

  // The whole line leaves the buffer even when it was too long for the caller, so the next call
  // starts on a fresh line.
  memmove(io->in_buffer, io->in_buffer + consumed, io->in_size - consumed);
  io->in_size -= consumed;

  if (too_long) {
    // Dropped whole rather than cut: a cut command could mean something else.
    my_log("VANTOR %s: line of %d bytes or more dropped\n", io->name, size);
    // The caller gets an empty string and true, since false is reserved for the end of input.
    return true;
  }
  my_log("< %s %s\n", io->name, string);
  return true;
}

static void io_append(io_t* io, const char* caller, const char* format, va_list ap) {
  int room = OUT_LIMIT - io->out_size;
  int n = vsnprintf(io->out_buffer + io->out_size, room + 1, format, ap);
  // vsnprintf returns the length the full text needs, so n > room means it was cut. With 16000
  // bytes queued, room is 382 and a text of 383 is fatal.
  if (n < 0 || n > room) {
    io->out_buffer[io->out_size] = '\0';
    my_fatal("%s(): buffer overflow\n", caller);
  }
  io->out_size += n;
}

// Ends the line begun by io_send_queue: after queuing "go", sending " infinite" passes on "go
// infinite" as one line.
void io_send(io_t* io, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  io_append(io, "io_send", format, ap);
  va_end(ap);

  io->out_buffer[io->out_size] = '\0';
  my_log("> %s %s\n", io->name, io->out_buffer);
  io->out_buffer[io->out_size++] = '\n';
  // On a closed channel the line is logged but goes nowhere.
  if (io->out_fd >= 0 && io->writer != nullptr)
    writer_send(io->writer, io->out_buffer, static_cast<size_t>(io->out_size));
  io->out_size = 0;
}

// Nothing is logged or passed to the writer until io_send completes the line.
void io_send_queue(io_t* io, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  io_append(io, "io_send_queue", format, ap);
  va_end(ap);
}

void io_vsend(io_t* io, bool queue, const char* format, va_list ap) {
  char string[FORMAT_BUFFER_SIZE];
  vsnprintf(string, sizeof string, format, ap);
  if (queue) {
    // The finished text goes through "%s" so that a percent sign in it is not taken as a format
    // again.
    io_send_queue(io, "%s", string);
  } else {
    io_send(io, "%s", string);
  }
}

}  // namespace adapter
