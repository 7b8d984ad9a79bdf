// Start-up of the adapter's tables for the fuzz targets (the adapter tests' own); the board
// check they use is the adapter's board_fault.
#pragma once

#include "tests/adapter/tables.h"

inline void adapter_fuzz_init() {
  adapter_test::init_tables();
}
