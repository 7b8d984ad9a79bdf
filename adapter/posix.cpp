// Clocks of the adapter's platform layer.
#include "adapter/posix.h"

#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "adapter/util.h"

namespace adapter {

// Both clocks return seconds as a double, microseconds included, and call my_fatal on failure;
// now_real follows the system clock and jumps when that is set.
double now_real() {
  struct timeval tv;
  if (gettimeofday(&tv, nullptr) == -1)
    my_fatal("now_real(): gettimeofday(): %s\n", strerror(errno));
  return tv.tv_sec + tv.tv_usec * 1e-6;
}

// Counts the whole process's user time, without system time.
double now_cpu() {
  struct rusage ru;
  if (getrusage(RUSAGE_SELF, &ru) == -1) my_fatal("now_cpu(): getrusage(): %s\n", strerror(errno));
  return ru.ru_utime.tv_sec + ru.ru_utime.tv_usec * 1e-6;
}

}  // namespace adapter
