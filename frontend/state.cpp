// The front end's process-wide state: the mode word, the log stream and the pipe and
// thread handles that start-up fills in.
#include "frontend/components.h"
#include "frontend/debug.h"

namespace frontend {

int pipefd_i2f[2] = {-1, -1};
int pipefd_f2a[2] = {-1, -1};
int pipefd_a2f[2] = {-1, -1};
int pipefd_a2e[2] = {-1, -1};
int pipefd_e2a[2] = {-1, -1};

std::atomic<int> flags{0};
int preanalyze_flags = 0;
FILE* ofp = stdout;
const char* progname = "zelvanchess";

pthread_t adapter_thread;
pthread_t engine_thread;

void SET(int bit) {
  flags.fetch_or(bit);
  dbg_printf("Set   0x%x\n", bit);
}

void CLEAR(int bit) {
  flags.fetch_and(~bit);
  dbg_printf("Clear 0x%x\n", bit);
}

}  // namespace frontend
