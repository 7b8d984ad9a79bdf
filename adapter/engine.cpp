// The adapter's link to the engine thread: one line channel over the engine's pipes.
#include "adapter/engine.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>

#include "adapter/adapter.h"
#include "adapter/util.h"

namespace adapter {

engine_t Engine[1];

void engine_open(engine_t* engine, const channels_t* channels) {
  io_open_engine(engine->io, channels);
}

void engine_get(engine_t* engine, char* string, int size) {
  while (!io_line_ready(engine->io)) io_get_update(engine->io);
  if (!io_get_line(engine->io, string, size)) {
    // The engine has gone: nothing can be played any more.
    my_log("VANTOR *** EOF from engine ***\n");
    io_write_now(XBoard);  // the lines queued for the front end go out before the end
    fflush(stdout);
    _exit(0);
  }
}

void engine_send(engine_t* engine, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  io_vsend(engine->io, false, format, ap);
  va_end(ap);
}

void engine_send_queue(engine_t* engine, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  io_vsend(engine->io, true, format, ap);
  va_end(ap);
}

}  // namespace adapter
