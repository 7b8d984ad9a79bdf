// Book maker speed: reading alone, then a whole build from a PGN file, with games per second
// and the peak memory of the process.
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "adapter/book_make.h"
#include "adapter/pgn.h"
#include "bench/bench.h"
#include "tests/adapter/tables.h"

// Times two passes over the same PGN file: one that only steps through games and moves, then a
// full book build into a temporary directory that is removed afterwards. During the build, record
// receives the maker's progress lines and derives from their wording when insertion ended and how
// many runs were written. The report splits the build at that moment and sets its memory against
// the peak seen after the first pass.
static double now() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return (double)tv.tv_sec + (double)tv.tv_usec / 1e6;
}

static double InsertEnd;  // when the maker finished reading games: merging or filtering
static int Runs;          // runs written to temporary files

// Depends on the exact text of the progress lines. The first "filtering entries ..." line, or
// "merging " line without " into one ", fixes the end of insertion; later ones leave it alone.
static void record(const char* line) {
  bool end = strcmp(line, "filtering entries ...") == 0 ||
             (strncmp(line, "merging ", 8) == 0 && strstr(line, " into one ") == nullptr);
  if (end && InsertEnd == 0) InsertEnd = now();
  if (strstr(line, " entries in run ") != nullptr) Runs++;
}

static long peak_rss_kb() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  // This is a high-water mark that never falls, in kilobytes on Linux.
  return usage.ru_maxrss;
}

int bench_bookmake(const char* pgn_file) {
  using namespace adapter;
  adapter_test::init_tables();

  // Tokenizing and reading the games alone, without moves or positions.
  double start = now();
  pgn_t pgn;
  if (!pgn_open(&pgn, pgn_file)) {
    fprintf(stderr, "%s\n", pgn.error_string);
    return 1;
  }
  long games = 0, plies = 0;
  char move[256];
  while (pgn_next_game(&pgn)) {
    games++;
    while (pgn_next_move(&pgn, move, sizeof move)) plies++;
  }
  pgn_close(&pgn);
  // The loop ends the same way at the end of the file and on an error, so the flag tells them
  // apart.
  if (pgn.error) {
    fprintf(stderr, "%s\n", pgn.error_string);
    return 1;
  }
  double read_time = now() - start;
  long read_rss = peak_rss_kb();

  // mkdtemp writes the chosen name over the X characters, so this must be a writable array.
  char dir[] = "/tmp/zelvan-bookmake-XXXXXX";
  if (mkdtemp(dir) == nullptr) {
    perror("mkdtemp");
    return 1;
  }
  std::string book = std::string(dir) + "/book.bin";

  book_make_info_t info;
  start = now();
  // record takes zero to mean that insertion is still going on, so this is cleared before the
  // build.
  InsertEnd = 0;
  Runs = 0;
  bool ok = book_make(pgn_file, book.c_str(), record, &info);
  double total_time = now() - start;
  // Without such a line the whole build counts as insertion and the merge time prints as 0.
  double insert_time = InsertEnd > 0 ? InsertEnd - start : total_time;
  // Cleaned up before the result is tested, so a failed build removes its book as well.
  unlink(book.c_str());
  rmdir(dir);
  if (!ok) {
    fprintf(stderr, "%s\n", info.error);
    return 1;
  }

  long peak = peak_rss_kb();
  printf("games            %ld (%ld plies, %.1f plies per game)\n", games, plies,
         games > 0 ? (double)plies / (double)games : 0.0);
  printf("read only        %.3f s, %.0f games/s, %.0f plies/s\n", read_time,
         (double)games / read_time, (double)plies / read_time);
  printf("insert games     %.3f s, %.0f games/s, %.0f plies/s\n", insert_time,
         (double)games / insert_time, (double)plies / insert_time);
  printf("merge and save   %.3f s, %d runs on disk, %d positions counted again\n",
         total_time - insert_time, Runs, info.recounted);
  printf("whole build      %.3f s, %.0f games/s\n", total_time, (double)games / total_time);
  printf("pairs            %d distinct, %d entries written, %d games skipped\n", info.pairs,
         info.entries, info.skipped);
  // Bytes per pair come from the growth of the peak alone: 51200 kB more over 1000000 pairs gives
  // 52.4. A build that stays under the reading peak shows 0.
  printf("peak memory      %.1f MB RSS (%.1f MB before the build), %.1f bytes per pair\n",
         (double)peak / 1024.0, (double)read_rss / 1024.0,
         info.pairs > 0 ? (double)(peak - read_rss) * 1024.0 / (double)info.pairs : 0.0);
  return 0;
}
