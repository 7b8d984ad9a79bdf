// Adapter thread entry. Minimal body until the adapter proper is built: it signals ready,
// reads the front end's lines and ends on "quit", passing it to the engine.
#include "adapter/main.h"

#include <unistd.h>

#include <cstring>

extern int pipefd_f2a[2];
extern int pipefd_a2e[2];

namespace adapter {

pthread_mutex_t adapter_init_mutex;
pthread_cond_t adapter_init_cond;
bool adapter_ready = false;

static void write_all(int fd, const char* text) {
  size_t len = strlen(text);
  while (len > 0) {
    ssize_t n = write(fd, text, len);
    if (n <= 0) return;
    text += n;
    len -= (size_t)n;
  }
}

int main_adapter(int, char*[]) {
  pthread_mutex_lock(&adapter_init_mutex);
  adapter_ready = true;
  pthread_cond_signal(&adapter_init_cond);
  pthread_mutex_unlock(&adapter_init_mutex);

  char line[16384];
  size_t used = 0;
  for (;;) {
    ssize_t n = read(pipefd_f2a[0], line + used, sizeof line - 1 - used);
    if (n <= 0) break;
    used += (size_t)n;
    line[used] = '\0';
    char* nl;
    bool quit = false;
    while ((nl = strchr(line, '\n')) != nullptr) {
      *nl = '\0';
      if (strcmp(line, "quit") == 0) quit = true;
      size_t rest = used - (size_t)(nl + 1 - line);
      memmove(line, nl + 1, rest + 1);
      used = rest;
    }
    if (quit) break;
    if (used == sizeof line - 1) used = 0;
  }
  write_all(pipefd_a2e[1], "quit\n");
  return 0;
}

}  // namespace adapter
