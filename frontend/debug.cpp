// The front end's trace sink, switched off.
#include "frontend/debug.h"

namespace frontend {

int dbg_open(const char*) {
  return 0;
}
int dbg_printf(const char*, ...) {
  return 0;
}
int dbg_close() {
  return 0;
}

}  // namespace frontend
