// Entry of the adapter thread, its start-up hand-shake with the front end, and the
// configuration file.
#pragma once

#include <pthread.h>

#include "adapter/io.h"

namespace adapter {

constexpr int CONFIG_LINE_SIZE = 256;     // a configuration line, and each of its name and value
constexpr int CONFIG_FILE_MAX = 1 << 20;  // bytes: a larger configuration file is refused

// Initialised and locked by the front end before it starts the adapter thread; the adapter
// sets `adapter_ready` under the mutex and signals once it can read its pipe.
extern pthread_mutex_t adapter_init_mutex;
extern pthread_cond_t adapter_init_cond;
extern bool adapter_ready;

// The adapter thread's body: reads and writes only the descriptors in `channels`.
int main_adapter(const channels_t* channels);
// A run that only builds a book (-a): reads the configuration, builds the book from the PGN
// file as "book add" does and returns the exit status (1 when the build failed). Starts no
// engine and no thread but the book maker's; runs in the caller's thread.
int main_book_add(const char* file_name);

// Reads the file named by the option OptionFile: adapter options, then after "[Engine]" the
// engine's; starts the engine conversation over `channels` on the way.
void parse_option(const channels_t* channels);
// Splits "name = value ; comment"; name and value hold CONFIG_LINE_SIZE bytes each.
bool parse_line(const char* line, char* name, char* value);

}  // namespace adapter
