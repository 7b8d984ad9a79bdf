// The adapter's link to the engine thread: one line channel over the engine's pipes.
#pragma once

#include "adapter/io.h"

namespace adapter {

struct engine_t {
  io_t io[1];
};

extern engine_t Engine[1];

void engine_open(engine_t* engine, const channels_t* channels);
// Blocks until the engine has sent a whole line; the end of its output ends the process.
void engine_get(engine_t* engine, char* string, int size);
void engine_send(engine_t* engine, const char* format, ...) __attribute__((format(printf, 2, 3)));
void engine_send_queue(engine_t* engine, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

}  // namespace adapter
