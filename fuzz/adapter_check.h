// Start-up of the adapter's tables for the fuzz targets; the board check they use is the
// adapter's own board_fault.
#pragma once

#include "adapter/attack.h"
#include "adapter/board.h"
#include "adapter/hash.h"
#include "adapter/option.h"
#include "adapter/piece.h"
#include "adapter/square.h"
#include "adapter/util.h"

inline void adapter_fuzz_init() {
  static bool done = false;
  if (done) return;
  done = true;
  adapter::util_init();
  adapter::option_init();
  adapter::piece_init();
  adapter::square_init();
  adapter::attack_init();
  adapter::hash_init();
}
