// Engine thread entry. Minimal body until the engine proper is built: it answers the UCI
// hand-shake and ends on "quit" or at the end of its input.
#include "engine/main.h"

#include <unistd.h>

#include <cstring>

extern int pipefd_a2e[2];
extern int pipefd_e2a[2];

namespace engine {

static void write_all(int fd, const char* text) {
  size_t len = strlen(text);
  while (len > 0) {
    ssize_t n = write(fd, text, len);
    if (n <= 0) return;
    text += n;
    len -= (size_t)n;
  }
}

int main_engine(int, char*[]) {
  char line[16384];
  size_t used = 0;
  for (;;) {
    ssize_t n = read(pipefd_a2e[0], line + used, sizeof line - 1 - used);
    if (n <= 0) return 0;
    used += (size_t)n;
    line[used] = '\0';
    char* nl;
    while ((nl = strchr(line, '\n')) != nullptr) {
      *nl = '\0';
      if (strcmp(line, "uci") == 0) {
        write_all(pipefd_e2a[1], "id name Zelvan Chess " ZELVAN_VERSION "\nid author Zelvan Chess team\nuciok\n");
      } else if (strcmp(line, "isready") == 0) {
        write_all(pipefd_e2a[1], "readyok\n");
      } else if (strcmp(line, "quit") == 0) {
        return 0;
      }
      size_t rest = used - (size_t)(nl + 1 - line);
      memmove(line, nl + 1, rest + 1);
      used = rest;
    }
    if (used == sizeof line - 1) used = 0;
  }
}

}  // namespace engine
