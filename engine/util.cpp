// Small utilities of the engine: output lines, line input, the fatal path, memory, strings,
// random numbers.
#include "engine/util.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "engine/writer.h"

namespace engine {

FILE* EngineOutput = nullptr;

constexpr int SEND_SIZE = 4096;
// How long the last lines may take to leave when the process ends.
constexpr int EXIT_DRAIN_MS = 2000;

// The writer queue of the lines to the adapter. Never destroyed: the process may end (exit
// from another thread) while the writer still waits, and neither a running thread nor a
// waited-on condition may be destroyed.
static writer_t& Output = *new writer_t;

void output_open(int fd) {
  writer_start(&Output, fd, "writer-en>ad", nullptr);
}

void output_close() {
  writer_finish(&Output);
}

void send(const char format[], ...) {
  char string[SEND_SIZE + 1];
  va_list ap;
  va_start(ap, format);
  int len = vsnprintf(string, SEND_SIZE, format, ap);
  va_end(ap);
  if (len < 0) len = 0;
  if (len > SEND_SIZE - 1) len = SEND_SIZE - 1;  // longer output is cut, never overrun
  string[len++] = '\n';
  if (Output.started) {
    writer_send(&Output, string, static_cast<size_t>(len));
    return;
  }
  FILE* out = EngineOutput != nullptr ? EngineOutput : stdout;
  // One write per line, so that a reader on a pipe never sees half a line.
  fwrite(string, 1, static_cast<size_t>(len), out);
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
  my_exit(EXIT_FAILURE);
}

// The engine ends the process as the adapter does: _exit, because exit would run the
// static destructors and atexit handlers while the other threads still use them. The lines
// already queued go out first, unless the reader takes more than a moment to take them.
void my_exit(int status) {
  if (Output.started) {
    // writer_flush, bounded in time: a reader that never reads must not keep the process.
    std::unique_lock<std::mutex> lock(Output.mutex);
    Output.idle.wait_for(lock, std::chrono::milliseconds(EXIT_DRAIN_MS),
                         [] { return Output.broken || (Output.queue.empty() && !Output.writing); });
  }
  fflush(stdout);
  _exit(status);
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
  if (*variable != nullptr) my_free(const_cast<char*>(*variable));
  size_t size = strlen(string) + 1;
  char* copy = static_cast<char*>(my_malloc(size));
  memcpy(copy, string, size);
  *variable = copy;
}

bool my_string_equal(const char string_1[], const char string_2[]) {
  for (;; string_1++, string_2++) {
    int c1 = tolower(static_cast<unsigned char>(*string_1));
    int c2 = tolower(static_cast<unsigned char>(*string_2));
    if (c1 != c2) return false;
    if (c1 == '\0') return true;
  }
}

int64_t my_atoll(const char string[]) {
  long long n = 0;
  sscanf(string, "%lld", &n);
  return n;
}

// The engine's own generator (xorshift64*), so that it shares no state with the other
// threads' use of the C library's rand.
static uint64_t RandomState = 1;

static uint64_t random_next() {
  RandomState ^= RandomState >> 12;
  RandomState ^= RandomState << 25;
  RandomState ^= RandomState >> 27;
  return RandomState * 0x2545F4914F6CDD1Dull;
}

void my_random_init() {
  my_random_seed(static_cast<uint64_t>(time(nullptr)));
}

void my_random_seed(uint64_t seed) {
  // Spread the seed (splitmix64 step): nearby seeds start far apart, and 0 is never a state.
  uint64_t z = seed + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  RandomState = z != 0 ? z : 1;
}

int my_random(int n) {
  // 31 random bits taken as a fraction of 2^31, so the result stays below n.
  double r = static_cast<double>(random_next() >> 33) / 2147483648.0;
  int result = static_cast<int>(r * n);
  return result < n ? result : n - 1;
}

int64_t my_random_below(int64_t n) {
  if (n <= 0) return 0;
  return static_cast<int64_t>(
      (static_cast<unsigned __int128>(random_next()) * static_cast<uint64_t>(n)) >> 64);
}

}  // namespace engine
