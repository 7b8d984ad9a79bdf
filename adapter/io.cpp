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

static void my_write(int fd, const char* data, int size);

bool io_is_ok(const io_t* io) {
  return io != nullptr && io->name != nullptr && io->in_size >= 0 &&
         io->in_size <= IO_BUFFER_SIZE && io->out_size >= 0 && io->out_size <= IO_BUFFER_SIZE;
}

void io_init(io_t* io) {
  io->in_eof = false;
  io->in_skip = false;
  io->in_size = 0;
  io->out_size = 0;
}

void io_open(io_t* io, int in_fd, int out_fd, const char* name) {
  io->in_fd = in_fd;
  io->out_fd = out_fd;
  io->name = name;
  io_init(io);
}

void io_open_xboard(io_t* io) {
  io_open(io, pipefd_f2a[0], pipefd_a2f[1], "XBOARD");
}

void io_open_engine(io_t* io) {
  io_open(io, pipefd_e2a[0], pipefd_a2e[1], "ENGINE");
}

void io_close(io_t* io) {
  if (io->out_fd < 0) return;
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

void io_get_update(io_t* io) {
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
  io->in_size += (int)n;

  if (io->in_skip) {
    char* end = (char*)memchr(io->in_buffer + start, '\n', io->in_size - start);
    if (end == nullptr) {
      io->in_size = start;
      return;
    }
    int rest = io->in_size - (int)(end + 1 - io->in_buffer);
    memmove(io->in_buffer + start, end + 1, rest);
    io->in_size = start + rest;
    io->in_skip = false;
  }
}

bool io_line_ready(const io_t* io) {
  return io->in_eof || memchr(io->in_buffer, '\n', io->in_size) != nullptr;
}

bool io_get_line(io_t* io, char* string, int size) {
  const char* end = (const char*)memchr(io->in_buffer, '\n', io->in_size);
  if (end == nullptr) {
    if (io->in_eof) {
      my_log("< %s EOF\n", io->name);
      return false;
    }
    my_fatal("io_get_line(): no EOL in buffer\n");
  }
  int consumed = (int)(end + 1 - io->in_buffer);

  int len = 0;
  bool too_long = false;
  for (int i = 0; i < consumed - 1; i++) {
    char c = io->in_buffer[i];
    if (c == '\r') continue;
    if (len >= size - 1) {
      too_long = true;
      break;
    }
    string[len++] = c;
  }
  if (size > 0) string[too_long ? 0 : len] = '\0';

  memmove(io->in_buffer, io->in_buffer + consumed, io->in_size - consumed);
  io->in_size -= consumed;

  if (too_long) {
    // Dropped whole rather than cut: a cut command could mean something else.
    my_log("VANTOR %s: line of %d bytes or more dropped\n", io->name, size);
    return true;
  }
  my_log("< %s %s\n", io->name, string);
  return true;
}

static void io_append(io_t* io, const char* caller, const char* format, va_list ap) {
  int room = OUT_LIMIT - io->out_size;
  int n = vsnprintf(io->out_buffer + io->out_size, room + 1, format, ap);
  if (n < 0 || n > room) {
    io->out_buffer[io->out_size] = '\0';
    my_fatal("%s(): buffer overflow\n", caller);
  }
  io->out_size += n;
}

void io_send(io_t* io, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  io_append(io, "io_send", format, ap);
  va_end(ap);

  io->out_buffer[io->out_size] = '\0';
  my_log("> %s %s\n", io->name, io->out_buffer);
  io->out_buffer[io->out_size++] = '\n';
  if (io->out_fd >= 0) my_write(io->out_fd, io->out_buffer, io->out_size);
  io->out_size = 0;
}

void io_send_queue(io_t* io, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  io_append(io, "io_send_queue", format, ap);
  va_end(ap);
}

// Writes everything; a reader that has gone (broken pipe) ends the send silently. SIGPIPE
// must be ignored by the process for this.
static void my_write(int fd, const char* data, int size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n == -1) {
      if (errno == EINTR) continue;
      if (errno == EPIPE) return;
      my_fatal("my_write(): write(): %s\n", strerror(errno));
    }
    data += n;
    size -= (int)n;
  }
}

}  // namespace adapter
