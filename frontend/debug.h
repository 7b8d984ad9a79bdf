// The front end's trace sink. It is switched off: every call does nothing.
#pragma once

namespace frontend {

int dbg_open(const char* name);
int dbg_printf(const char* fmt, ...);
int dbg_close();

}  // namespace frontend
