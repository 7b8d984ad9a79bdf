// Adapter utilities: fatal-error path, log, memory, strings, files, random numbers and timers.
#pragma once

#include <cstdint>
#include <cstdio>

namespace adapter {

// Longest file name (directory, "/", name) the adapter builds, terminator excluded.
constexpr int MAX_FILE_NAME_SIZE = 256;

struct my_timer_t {
  double start_real;
  double start_cpu;
  double elapsed_real;
  double elapsed_cpu;
  bool running;
};

extern bool Error;    // a fatal error is being handled
extern int HashSize;  // the engine's hash size in MB as last known to the adapter

void util_init();

void my_log_open(const char* file_name);
void my_log_close();
bool my_log_is_open();
void my_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void my_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
void my_fatal_hook(void (*hook)());

void* my_malloc(size_t size);
void my_free(void* address);
char* my_strdup(const char* string);

bool my_string_empty(const char* string);
bool my_string_equal(const char* string_1, const char* string_2);
bool my_string_case_equal(const char* string_1, const char* string_2);
// Cuts an error text to its first line, without the line end.
void my_string_first_line(char* string);
void my_string_set(const char** variable, const char* string);
void my_string_clear(const char** variable);

int64_t my_atoll(const char* string);
// A leading decimal number (0 when none), held inside the range of an int.
int my_atoi(const char* string);
int my_round(double x);
bool my_file_read_line(FILE* file, char* string, int size);
// fopen for the modes "r", "rb", "r+", "rb+", "a" and "ab", of a regular file only: a FIFO,
// device or directory is refused without ever blocking on it, and so is a file of more than
// max_size bytes (0: any size). nullptr on failure, with the reason's text in *reason.
FILE* my_file_open(const char* name, const char* mode, int64_t max_size, const char** reason);
// When something other than a regular file (a FIFO, device, directory) stands under the
// name, what it is as the text of a refusal; else nullptr.
const char* my_file_special(const char* name);

// The adapter's own random numbers (the C library's rand is shared with the other threads):
// seeded from the clock by my_random_init, or with a fixed seed for a repeatable sequence.
void my_random_init();
void my_random_seed(uint64_t seed);
int my_random_int(int n);
double my_random_double();

const char* compute_pkgdatadir();
bool my_path_join(char* path, int size, const char* dir, const char* name);

void my_timer_reset(my_timer_t* timer);
void my_timer_start(my_timer_t* timer);
void my_timer_stop(my_timer_t* timer);
double my_timer_elapsed_real(const my_timer_t* timer);
double my_timer_elapsed_cpu(const my_timer_t* timer);
double my_timer_cpu_usage(const my_timer_t* timer);

}  // namespace adapter
