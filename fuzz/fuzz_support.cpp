// Fatal paths of the components end the process with exit() or _exit(). The targets are linked
// with --wrap for both, so while fuzz_guard runs a body they jump back to it instead; outside a
// guarded body (libFuzzer's own exits included) they end the process as usual.
#include "fuzz_support.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

extern "C" {
[[noreturn]] void __real_exit(int status);
[[noreturn]] void __real__exit(int status);
}

static jmp_buf Guard;
static volatile bool Armed = false;

extern "C" [[noreturn]] void __wrap_exit(int status) {
  if (Armed) {
    Armed = false;
    longjmp(Guard, 1);
  }
  __real_exit(status);
}

extern "C" [[noreturn]] void __wrap__exit(int status) {
  if (Armed) {
    Armed = false;
    longjmp(Guard, 1);
  }
  __real__exit(status);
}

bool fuzz_guard(void (*body)(void*), void* arg) {
  if (setjmp(Guard) != 0) return false;
  Armed = true;
  body(arg);
  Armed = false;
  return true;
}

void fuzz_fail(const char* what, const std::string& detail) {
  fprintf(stderr, "FUZZ FINDING: %s\n%s\n", what, detail.c_str());
  fflush(stderr);
  abort();
}

std::string fuzz_text(const unsigned char* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}
