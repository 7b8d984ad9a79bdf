// Entry of the engine thread: its streams, its tables, then the UCI loop.
#include "engine/main.h"

#include <cstdio>

#include "engine/attack.h"
#include "engine/book.h"
#include "engine/hash.h"
#include "engine/move_do.h"
#include "engine/option.h"
#include "engine/pawn.h"
#include "engine/piece.h"
#include "engine/protocol.h"
#include "engine/square.h"
#include "engine/trans.h"
#include "engine/util.h"
#include "engine/value.h"
#include "engine/vector.h"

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

void engine_init() {
  my_random_init();
  option_init();
  square_init();
  piece_init();
  pawn_init_bit();
  value_init();
  vector_init();
  attack_init();
  move_do_init();
  hash_init();
  trans_init(Trans);
  book_init();
}

}  // namespace engine
