// Book maker: compiles a PGN file into a book file, counting every (position, move) pair over
// the games, scoring it by the results, filtering, sorting by key and saving.
#pragma once

#include <cstddef>

namespace adapter {

// Output of "book add", in the current directory.
constexpr char BookMakeFile[] = "book.bin";
// Memory budget of a build in megabytes (default 1024): beyond it the maker counts in runs on
// disk beside the book and merges them; the book is the same.
constexpr char BookMakeMemoryVariable[] = "ZELVANCHESS_BOOK_MEMORY";
// Threads that replay the games (default 1); the book is the same with any number.
constexpr char BookMakeThreadsVariable[] = "ZELVANCHESS_BOOK_THREADS";

// Receives each progress, notice or error line, without its line feed.
typedef void (*book_print_t)(const char* line);

struct book_make_info_t {
  int games;        // games read into the table
  int skipped;      // games from a set-up position, not used
  int pairs;        // distinct (position, move) pairs met
  int entries;      // entries written
  int runs;         // sorted runs written to temporary files
  int recounted;    // positions counted again after the merge
  char error[512];  // why the build failed, empty when it did not
};

// Both return false when the build failed; no book was written and an earlier book file is
// left as it was. Print null means the progress on standard output and the failure only in
// info; a print function also gets the failure.
bool book_make(const char file_name[], const char book_name[], book_print_t print,
               book_make_info_t* info);
// The same with a memory budget in bytes; 0 takes the setting of BookMakeMemoryVariable.
bool book_make(const char file_name[], const char book_name[], book_print_t print,
               book_make_info_t* info, size_t memory);

}  // namespace adapter
