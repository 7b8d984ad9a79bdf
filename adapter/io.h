// Buffered line channels over the pipes to the front end and to the engine.
#pragma once

// The pipes, created by the front end's start-up: index 0 read end, 1 write end.
extern int pipefd_f2a[2];
extern int pipefd_a2f[2];
extern int pipefd_a2e[2];
extern int pipefd_e2a[2];

namespace adapter {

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
  char out_buffer[IO_BUFFER_SIZE];
};

bool io_is_ok(const io_t* io);
void io_init(io_t* io);
void io_open(io_t* io, int in_fd, int out_fd, const char* name);
void io_open_xboard(io_t* io);
void io_open_engine(io_t* io);
void io_close(io_t* io);
void io_get_update(io_t* io);
bool io_line_ready(const io_t* io);
bool io_get_line(io_t* io, char* string, int size);
void io_send(io_t* io, const char* format, ...) __attribute__((format(printf, 2, 3)));
void io_send_queue(io_t* io, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace adapter
