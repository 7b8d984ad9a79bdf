// Adapter utilities: fatal-error path, log, memory, strings, files, random numbers and timers.
#include "adapter/util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "adapter/posix.h"

namespace adapter {

// Holds the process-wide helpers of the adapter, whose shared state sits in file-level variables:
// the log file, the fatal hook, the error flag and the random state. Failed allocations and read
// errors go through my_fatal, which writes to stderr and the log, runs the hook and ends the
// process, so callers need not test for them. util_init forgets the log handle without closing it,
// so it belongs before my_log_open. Timers add up finished intervals and include the open one when
// read.
bool Error = false;
int HashSize = 0;

static FILE* LogFile = nullptr;
static void (*FatalHook)() = nullptr;

static void write_stderr(const char* text) {
  size_t len = strlen(text);
  while (len > 0) {
    ssize_t n = write(STDERR_FILENO, text, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    len -= static_cast<size_t>(n);
  }
}

void util_init() {
  Error = false;
  LogFile = nullptr;
}

void my_log_open(const char* file_name) {
  my_log_close();
  const char* reason;
  LogFile = my_file_open(file_name, "a", 0, &reason);
  if (LogFile != nullptr) {
    setvbuf(LogFile, nullptr, _IOLBF, 0);
  } else if (my_file_special(file_name) != nullptr) {
    // Any other failure leaves the log off silently; a special file is worth a word.
    fprintf(stderr, "Can't open file \"%s\": %s - no log\n", file_name, reason);
  }
}

void my_log_close() {
  if (LogFile != nullptr) fclose(LogFile);
  LogFile = nullptr;
}

bool my_log_is_open() {
  return LogFile != nullptr;
}

void my_log(const char* format, ...) {
  if (LogFile == nullptr) return;
  va_list ap;
  va_start(ap, format);
  vfprintf(LogFile, format, ap);
  va_end(ap);
}

void my_fatal_hook(void (*hook)()) {
  FatalHook = hook;
}

// Every fatal error ends the whole process with status 1: an adapter that stopped while the
// front end keeps running would leave the user facing a program that never answers. _exit
// skips the atexit handlers and static destructors, which other threads may still be using.
void my_fatal(const char* format, ...) {
  char message[4096];
  va_list ap;
  va_start(ap, format);
  vsnprintf(message, sizeof message, format, ap);
  va_end(ap);

  write_stderr(message);
  my_log("%s", message);

  // The hook may itself end up here. The flag is set before the hook runs, so the second pass
  // exits without calling it again.
  if (Error) {
    my_log("VANTOR *** RECURSIVE ERROR ***\n");
    if (LogFile != nullptr) fflush(LogFile);
    _exit(1);
  }
  Error = true;

  if (FatalHook != nullptr) FatalHook();
  // _exit does not flush stdio buffers, so pending output is pushed out by hand.
  fflush(stdout);
  if (LogFile != nullptr) fflush(LogFile);
  _exit(1);
}

void* my_malloc(size_t size) {
  // malloc(0) may return null, which would look like a failure, so at least one byte is requested.
  void* address = malloc(size == 0 ? 1 : size);
  if (address == nullptr) my_fatal("my_malloc(): malloc(): %s\n", strerror(errno));
  return address;
}

void my_free(void* address) {
  free(address);
}

char* my_strdup(const char* string) {
  size_t size = strlen(string) + 1;
  char* copy = static_cast<char*>(my_malloc(size));
  memcpy(copy, string, size);
  return copy;
}

bool my_string_empty(const char* string) {
  return string == nullptr || string[0] == '\0';
}

bool my_string_equal(const char* string_1, const char* string_2) {
  return strcmp(string_1, string_2) == 0;
}

bool my_string_case_equal(const char* string_1, const char* string_2) {
  for (;; string_1++, string_2++) {
    int c1 = tolower(static_cast<unsigned char>(*string_1));
    int c2 = tolower(static_cast<unsigned char>(*string_2));
    if (c1 != c2) return false;
    if (c1 == '\0') return true;
  }
}

void my_string_first_line(char* string) {
  size_t len = strlen(string);
  while (len > 0 && (string[len - 1] == '\n' || string[len - 1] == '\r')) string[--len] = '\0';
  char* nl = strchr(string, '\n');
  if (nl != nullptr) *nl = '\0';
}

void my_string_set(const char** variable, const char* string) {
  char* copy = my_strdup(string);         // copied first: string may be the old value itself
  my_free(const_cast<char*>(*variable));  // the copy it holds is its own
  *variable = copy;
}

void my_string_clear(const char** variable) {
  my_free(const_cast<char*>(*variable));  // the copy it holds is its own
  *variable = nullptr;
}

int64_t my_atoll(const char* string) {
  long long n = 0;
  if (sscanf(string, "%lld", &n) != 1) return 0;
  return n;
}

int my_atoi(const char* string) {
  long long n = strtoll(string, nullptr, 10);
  if (n > INT_MAX) return INT_MAX;
  if (n < INT_MIN) return INT_MIN;
  return static_cast<int>(n);
}

int my_round(double x) {
  return static_cast<int>(floor(x + 0.5));
}

// Returns false only at end of file with nothing read; a last line without a newline still counts.
// A line longer than size - 1 characters arrives in pieces over several calls.
bool my_file_read_line(FILE* file, char* string, int size) {
  if (fgets(string, size, file) == nullptr) {
    if (feof(file)) return false;
    my_fatal("my_file_read_line(): fgets(): %s\n", strerror(errno));
  }
  char* dst = string;
  for (const char* src = string; *src != '\0'; src++) {
    if (*src != '\r' && *src != '\n') *dst++ = *src;
  }
  *dst = '\0';
  return true;
}

static const char NotRegular[] = "not a regular file";

FILE* my_file_open(const char* name, const char* mode, int64_t max_size, const char** reason) {
  bool update = strchr(mode, '+') != nullptr;
  int flags;
  if (mode[0] == 'r') {
    flags = update ? O_RDWR : O_RDONLY;
  } else if (mode[0] == 'a') {
    flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
  } else {
    *reason = strerror(EINVAL);
    return nullptr;
  }
  // Without O_NONBLOCK opening a FIFO would wait for its other end for good.
  int fd;
  do {
    fd = open(name, flags | O_NONBLOCK | O_CLOEXEC, 0666);
  } while (fd == -1 && errno == EINTR);
  if (fd == -1) {
    // A FIFO nobody reads refuses a non-blocking open for writing.
    const char* special = errno == ENXIO ? my_file_special(name) : nullptr;
    *reason = special != nullptr ? special : strerror(errno);
    return nullptr;
  }
  struct stat st;
  const char* refused = nullptr;
  if (fstat(fd, &st) == -1) {
    refused = strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    refused = strerror(EISDIR);
  } else if (!S_ISREG(st.st_mode)) {
    refused = NotRegular;
  } else if (max_size > 0 && st.st_size > max_size) {
    refused = strerror(EFBIG);
  } else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == -1) {
    refused = strerror(errno);
  }
  FILE* file = refused == nullptr ? fdopen(fd, mode) : nullptr;
  if (file == nullptr) {
    if (refused == nullptr) refused = strerror(errno);
    close(fd);
    *reason = refused;
  }
  return file;
}

const char* my_file_special(const char* name) {
  struct stat st;
  if (stat(name, &st) != 0 || S_ISREG(st.st_mode)) return nullptr;
  return S_ISDIR(st.st_mode) ? strerror(EISDIR) : NotRegular;
}

// xorshift64* (Vigna): a 64-bit state of the adapter's own, never zero.
static uint64_t RandomState = 0x9E3779B97F4A7C15ULL;

void my_random_init() {
  my_random_seed(static_cast<uint64_t>(time(nullptr)));
}

void my_random_seed(uint64_t seed) {
  // A splitmix64 step spreads nearby seeds (successive seconds) over the whole state.
  uint64_t z = seed + 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  // A zero state would stay zero through every xorshift step and yield nothing but zeros.
  RandomState = z != 0 ? z : 0x9E3779B97F4A7C15ULL;
}

// Uniform in [0, 1): the top 53 bits of the generator's output.
double my_random_double() {
  RandomState ^= RandomState >> 12;
  RandomState ^= RandomState << 25;
  RandomState ^= RandomState >> 27;
  uint64_t r = RandomState * 0x2545F4914F6CDD1DULL;
  return static_cast<double>(r >> 11) * (1.0 / 9007199254740992.0);
}

int my_random_int(int n) {
  if (n <= 0) return 0;
  int r = static_cast<int>(floor(my_random_double() * n));
  return r < n ? r : n - 1;
}

// The build passes the installed data directory; a build without it uses the usual place.
#ifndef ZELVAN_PKGDATADIR
#define ZELVAN_PKGDATADIR "/usr/share/zelvanchess"
#endif

const char* compute_pkgdatadir() {
  const char* dir = getenv("ZELVANCHESS_PKGDATADIR");
  return dir != nullptr ? dir : ZELVAN_PKGDATADIR;
}

bool my_path_join(char* path, int size, const char* dir, const char* name) {
  int limit = size < MAX_FILE_NAME_SIZE + 1 ? size : MAX_FILE_NAME_SIZE + 1;
  int len = snprintf(path, limit, "%s/%s", dir, name);
  // snprintf returns the length the whole name needs, so a result of limit or more means it was
  // cut. With a large buffer, 256 characters fit and 257 are refused, leaving an empty path.
  if (len < 0 || len >= limit) {
    if (size > 0) path[0] = '\0';
    return false;
  }
  return true;
}

void my_timer_reset(my_timer_t* timer) {
  timer->start_real = 0.0;
  timer->start_cpu = 0.0;
  timer->elapsed_real = 0.0;
  timer->elapsed_cpu = 0.0;
  timer->running = false;
}

void my_timer_start(my_timer_t* timer) {
  timer->running = true;
  timer->start_real = now_real();
  timer->start_cpu = now_cpu();
}

// Needs a running timer, since it subtracts the start readings. Intervals accumulate until a
// reset: 2.5 s, then 1 s after a second start, make 3.5 s.
void my_timer_stop(my_timer_t* timer) {
  timer->elapsed_real += now_real() - timer->start_real;
  timer->elapsed_cpu += now_cpu() - timer->start_cpu;
  timer->start_real = 0.0;
  timer->start_cpu = 0.0;
  timer->running = false;
}

double my_timer_elapsed_real(const my_timer_t* timer) {
  double elapsed = timer->elapsed_real;
  if (timer->running) elapsed += now_real() - timer->start_real;
  return elapsed < 0.0 ? 0.0 : elapsed;
}

double my_timer_elapsed_cpu(const my_timer_t* timer) {
  double elapsed = timer->elapsed_cpu;
  if (timer->running) elapsed += now_cpu() - timer->start_cpu;
  return elapsed < 0.0 ? 0.0 : elapsed;
}

double my_timer_cpu_usage(const my_timer_t* timer) {
  double real = my_timer_elapsed_real(timer);
  double cpu = my_timer_elapsed_cpu(timer);
  if (real <= 0.0 || cpu <= 0.0) return 0.0;
  double usage = cpu / real;
  // CPU time can exceed real time when several threads run: 3 s of CPU in 2 s is reported as 1.0,
  // not 1.5.
  return usage > 1.0 ? 1.0 : usage;
}

}  // namespace adapter
