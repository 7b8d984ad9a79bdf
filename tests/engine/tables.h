// The engine's tables built once: shared by the engine tests and the bench, so it uses no test
// framework.
#pragma once

#include "engine/attack.h"
#include "engine/hash.h"
#include "engine/move_do.h"
#include "engine/option.h"
#include "engine/piece.h"
#include "engine/pst.h"
#include "engine/square.h"
#include "engine/vector.h"

namespace engine_test {

// Builds every table of the engine's position model once, with the options at their defaults.
inline void init_tables() {
  static bool done = false;
  if (done) return;
  done = true;
  engine::square_init();
  engine::piece_init();
  engine::vector_init();
  engine::attack_init();
  engine::move_do_init();
  engine::hash_init();
  engine::option_init();
  engine::pst_init();
}

}  // namespace engine_test
