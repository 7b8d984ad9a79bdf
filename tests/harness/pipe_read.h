// Reads a pipe to its end, for unit tests of the components' writer queues.
#pragma once

#include <unistd.h>

#include <string>

// Everything `fd` yields until end of file (or a read error).
inline std::string pipe_read_all(int fd) {
  std::string text;
  char buffer[65536];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  return text;
}
