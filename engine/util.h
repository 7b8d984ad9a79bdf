// Small utilities of the engine: output lines, line input, the fatal path, memory, strings,
// random numbers.
#pragma once

#include <cstdint>
#include <cstdio>

namespace engine {

// Where `send` writes while no output channel is open (tests, the bench); standard output
// when null.
extern FILE* EngineOutput;

// The output channel to the adapter: `send` queues its lines in a writer queue (writer.h),
// whose thread "writer-en>ad" writes them to the descriptor, so the engine never blocks on a
// full pipe.
void output_open(int fd);
// Writes out every queued line, then stops the writer; the descriptor stays open.
void output_close();

void send(const char format[], ...) __attribute__((format(printf, 1, 2)));
bool my_file_read_line(FILE* file, char string[], int size);
[[noreturn]] void my_fatal(const char format[], ...) __attribute__((format(printf, 1, 2)));
// Ends the whole process with `status` once the queued output has been written.
[[noreturn]] void my_exit(int status);

void* my_malloc(size_t size);
void my_free(void* address);

void my_string_set(const char** variable, const char string[]);
bool my_string_equal(const char string_1[], const char string_2[]);
int64_t my_atoll(const char string[]);

void my_random_init();
void my_random_seed(uint64_t seed);
int my_random(int n);
// 0 .. n - 1 for any positive 64-bit n.
int64_t my_random_below(int64_t n);

}  // namespace engine
