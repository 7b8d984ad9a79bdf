// Entry of the engine thread: its streams, its tables, then the UCI loop.
#include "engine/main.h"

#include <pthread.h>

#include "engine/material.h"
#include "engine/pawn.h"
#include "engine/protocol.h"
#include "engine/search.h"
#include "engine/util.h"

namespace engine {

int main_engine(const channels_t* channels) {
  pthread_setname_np(pthread_self(), "engine");
  // Output lines go through a queue served by a writer thread, so the engine keeps reading
  // while its reader is busy; input is read straight from the descriptor, so that a line
  // waiting in a stream buffer can never hide from the search's input check.
  output_open(channels->output);
  protocol_set_input(channels->input);

  engine_init();
  loop();
  search_threads_end();
  // The caches are the engine thread's own: they would be lost with it.
  pawn_free();
  material_free();
  output_close();
  return 0;
}

}  // namespace engine
