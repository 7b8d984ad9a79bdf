// Book maker: compiles a PGN file into a book file, counting every (position, move) pair over
// the games, scoring it by the results, filtering, sorting by key and saving.
#pragma once

namespace adapter {

// Output of "book add", in the current directory.
constexpr char BookMakeFile[] = "book.bin";

// Receives each progress, notice or error line, without its line feed.
typedef void (*book_print_t)(const char* line);

struct book_make_info_t {
  int games;        // games read into the table
  int skipped;      // games from a set-up position, not used
  int pairs;        // distinct (position, move) pairs met
  int entries;      // entries written
  char error[512];  // why the build failed, empty when it did not
};

// Both return false when the build failed; the message has then been printed, no book was
// written and an earlier book file is left as it was. The one-argument form writes
// BookMakeFile and prints on standard output; print null also means standard output.
bool book_make(const char file_name[]);
bool book_make(const char file_name[], const char book_name[], book_print_t print,
               book_make_info_t* info);

}  // namespace adapter
