// Entry of the engine thread: its streams, its tables, then the UCI loop.
#include "engine/main.h"

#include <cstdio>

#include "engine/protocol.h"
#include "engine/util.h"

extern int pipefd_a2e[2];
extern int pipefd_e2a[2];

namespace engine {

int main_engine(int, char*[]) {
  // Output is unbuffered and written a line at a time; input is read straight from the
  // descriptor, so that a line waiting in a stream buffer can never hide from the search's
  // input check.
  EngineOutput = fdopen(pipefd_e2a[1], "w");
  if (EngineOutput == nullptr) my_fatal("main_engine(): fdopen(): cannot open the output\n");
  setvbuf(EngineOutput, nullptr, _IONBF, 0);
  protocol_set_input(pipefd_a2e[0]);

  engine_init();
  loop();
  fflush(EngineOutput);
  return 0;
}

}  // namespace engine
