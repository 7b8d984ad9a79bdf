// Shared set-up of the search, table, ordering, book and protocol tests: the engine's tables
// and option-dependent caches built once, and the engine's output captured as text.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/fen.h"
#include "engine/option.h"
#include "engine/protocol.h"
#include "engine/search.h"
#include "engine/trans.h"
#include "engine/util.h"

namespace search_test {

// Builds the tables and, with the own book off, runs the deferred initialisation once.
inline void init_engine() {
  static bool done = false;
  if (done) return;
  done = true;
  engine::engine_init();
  engine::option_set("OwnBook", "false");
  engine::option_set("Hash", "4");
  // ZELVAN_TEST_THREADS=N runs these searches with N threads (for the thread sanitizer).
  if (const char* threads = getenv("ZELVAN_TEST_THREADS")) engine::option_set("Threads", threads);
  engine::init_deferred();
  engine::protocol_set_input(-1);  // no input: the search's input check finds nothing
}

// Everything `send` writes between begin and end.
struct capture_t {
  FILE* file = nullptr;
};

inline void capture_begin(capture_t* capture) {
  capture->file = tmpfile();
  engine::EngineOutput = capture->file;
}

inline std::string capture_end(capture_t* capture) {
  engine::EngineOutput = nullptr;
  std::string text;
  if (capture->file == nullptr) return text;
  rewind(capture->file);
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, capture->file)) > 0) text.append(buffer, n);
  fclose(capture->file);
  capture->file = nullptr;
  return text;
}

// Searches `fen` to a fixed depth with a fresh table; returns the output.
inline std::string search_depth(const char* fen, int depth) {
  init_engine();
  if (!engine::board_from_fen(engine::SearchInput->board, fen)) {
    ADD_FAILURE() << "refused: " << fen;
    return "";
  }
  engine::go_param_t param;
  std::string line = "go depth " + std::to_string(depth);
  engine::parse_go(line.c_str(), &param);
  engine::search_set_limits(&param);
  engine::trans_clear(engine::Trans);
  capture_t capture;
  capture_begin(&capture);
  engine::search();
  engine::send_best_move();
  return capture_end(&capture);
}

}  // namespace search_test
