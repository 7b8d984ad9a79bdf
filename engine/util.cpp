// Small utilities of the engine: output lines, line input, the fatal path, memory, strings,
// random numbers.
#include "engine/util.h"

#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

namespace engine {

FILE* EngineInput = nullptr;
FILE* EngineOutput = nullptr;

constexpr int SEND_SIZE = 4096;
// How long the last lines may take to leave when the process ends.
constexpr int EXIT_DRAIN_MS = 2000;

// Lines queued for the adapter and the writer thread that serves them. The queue has no
// bound: the engine must go on reading its input however long its reader takes.
struct output_t {
  int fd = -1;
  bool open = false;
  bool closing = false;
  bool broken = false;   // the reader has gone: lines are dropped from then on
  bool writing = false;  // the writer holds a batch taken from the queue
  std::string queue;
  std::mutex mutex;
  std::condition_variable wake;     // a line was queued, or the channel closes
  std::condition_variable drained;  // a batch has been written
  std::thread writer;
};

// Never destroyed: the process may end (exit from another thread) while the writer still
// waits, and neither a running thread nor a waited-on condition may be destroyed.
static output_t& Output = *new output_t;

static void output_writer();
static bool write_all(int fd, const char* text, size_t len);

void output_open(int fd) {
  Output.fd = fd;
  Output.open = true;
  Output.closing = false;
  Output.broken = false;
  Output.writing = false;
  Output.queue.clear();
  Output.writer = std::thread(output_writer);
}

void output_close() {
  if (!Output.open) return;
  {
    std::lock_guard<std::mutex> lock(Output.mutex);
    Output.closing = true;
  }
  Output.wake.notify_one();
  Output.writer.join();  // the writer leaves only with the queue empty
  Output.open = false;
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
  if (Output.open) {
    {
      std::lock_guard<std::mutex> lock(Output.mutex);
      if (!Output.broken) Output.queue.append(string, (size_t)len);
    }
    Output.wake.notify_one();
    return;
  }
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
  my_exit(EXIT_FAILURE);
}

// The engine ends the process as the adapter does: _exit, because exit would run the
// static destructors and atexit handlers while the other threads still use them. The lines
// already queued go out first, unless the reader takes more than a moment to take them.
void my_exit(int status) {
  if (Output.open) {
    std::unique_lock<std::mutex> lock(Output.mutex);
    Output.drained.wait_for(lock, std::chrono::milliseconds(EXIT_DRAIN_MS), [] {
      return Output.broken || (Output.queue.empty() && !Output.writing);
    });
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
  my_random_seed((uint64_t)time(nullptr));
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
  double r = (double)(random_next() >> 33) / 2147483648.0;
  int result = (int)(r * n);
  return result < n ? result : n - 1;
}

int64_t my_random_below(int64_t n) {
  if (n <= 0) return 0;
  return (int64_t)(((unsigned __int128)random_next() * (uint64_t)n) >> 64);
}

static void output_writer() {
  // A reader that has gone shows as a failed write, not as a signal to the whole process.
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);

  std::string batch;
  std::unique_lock<std::mutex> lock(Output.mutex);
  for (;;) {
    Output.wake.wait(lock, [] { return !Output.queue.empty() || Output.closing; });
    if (Output.queue.empty()) break;  // closing, and everything is written
    batch.swap(Output.queue);
    Output.writing = true;
    lock.unlock();
    bool ok = write_all(Output.fd, batch.data(), batch.size());
    batch.clear();
    lock.lock();
    Output.writing = false;
    if (!ok) {
      Output.broken = true;
      Output.queue.clear();
    }
    Output.drained.notify_all();
    if (!ok) break;
  }
}

static bool write_all(int fd, const char* text, size_t len) {
  while (len > 0) {
    ssize_t n = write(fd, text, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text += n;
    len -= (size_t)n;
  }
  return true;
}

}  // namespace engine
