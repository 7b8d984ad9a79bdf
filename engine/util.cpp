// Small utilities of the engine: output lines, line input, the fatal path, memory, strings,
// random numbers.
#include "engine/util.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace engine {

FILE* EngineInput = nullptr;
FILE* EngineOutput = nullptr;

constexpr int SEND_SIZE = 4096;

void send(const char format[], ...) {
  char string[SEND_SIZE + 1];
  va_list ap;
  va_start(ap, format);
  int len = vsnprintf(string, SEND_SIZE, format, ap);
  va_end(ap);
  if (len < 0) len = 0;
  if (len > SEND_SIZE - 1) len = SEND_SIZE - 1;  // longer output is cut, never overrun
  string[len++] = '\n';
  FILE* out = EngineOutput != nullptr ? EngineOutput : stdout;
  // One write per line, so that a reader on a pipe never sees half a line.
  fwrite(string, 1, (size_t)len, out);
  fflush(out);
}

bool my_file_read_line(FILE* file, char string[], int size) {
  if (fgets(string, size, file) == nullptr) {
    if (feof(file)) return false;
    my_fatal("my_file_read_line(): fgets(): %s\n", strerror(errno));
  }
  char* newline = strchr(string, '\n');
  if (newline != nullptr) *newline = '\0';
  return true;
}

void my_fatal(const char format[], ...) {
  va_list ap;
  va_start(ap, format);
  vfprintf(stderr, format, ap);
  va_end(ap);
  fflush(stderr);
  exit(EXIT_FAILURE);
}

void* my_malloc(size_t size) {
  void* address = malloc(size);
  if (address == nullptr) my_fatal("my_malloc(): malloc(): %s\n", strerror(errno));
  return address;
}

void my_free(void* address) {
  free(address);
}

void my_string_set(const char** variable, const char string[]) {
  if (*variable != nullptr) my_free((void*)*variable);
  size_t size = strlen(string) + 1;
  char* copy = (char*)my_malloc(size);
  memcpy(copy, string, size);
  *variable = copy;
}

bool my_string_equal(const char string_1[], const char string_2[]) {
  for (;; string_1++, string_2++) {
    int c1 = tolower((unsigned char)*string_1);
    int c2 = tolower((unsigned char)*string_2);
    if (c1 != c2) return false;
    if (c1 == '\0') return true;
  }
}

int64_t my_atoll(const char string[]) {
  long long n = 0;
  sscanf(string, "%lld", &n);
  return n;
}

void my_random_init() {
  srand((unsigned)time(nullptr));
}

int my_random(int n) {
  // rand() is taken as ranging over 0 .. 2^31 - 1, so the result stays below n.
  double r = (double)rand() / 2147483648.0;
  int result = (int)(r * n);
  return result < n ? result : n - 1;
}

}  // namespace engine
