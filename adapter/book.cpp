// The adapter's opening book: lookup, choice, listing and learning over a file kept open.
#include "adapter/book.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "adapter/move.h"
#include "adapter/move_legal.h"
#include "adapter/san.h"
#include "adapter/util.h"

namespace adapter {

// Answers opening-book queries from a file of 16-byte entries sorted by key, and updates its
// learning counters in place. A lookup first calls book_refresh to renew the size, then find_pos
// to reach the first entry of the position, and walks on while the key stays the same. The open
// file and its size are static state, so there is one book at a time, and with none open the
// lookups find nothing. Failed reads and writes during play are reported once and treated as no
// entry, while the stream helpers on a caller's FILE end the program.
constexpr int WORST_COUNT_LIMIT = 10000;  // the worst choice ignores weights from here up
constexpr int LEARN_MAX = 65535;          // learning counters saturate instead of wrapping

static FILE* BookFile = nullptr;
static int64_t BookSize = 0;  // entries; a book of 32 GB or more has over 2^31
static bool BookWritable = false;
static bool BookErrorShown = false;  // a failed read is reported once per opened book
static void (*BookMessage)(const char* text) = nullptr;

static int64_t find_pos(uint64_t key);
static bool book_refresh();
static bool book_read(int64_t pos, entry_t* entry);
static bool book_write(int64_t pos, const entry_t* entry);

// Takes the most significant byte first: 0x12 then 0x34 give 0x1234. Sizes up to 8 fit the result.
// fgetc returns EOF both at the end and on an error, so feof tells them apart.
uint64_t read_integer(FILE* file, int size) {
  uint64_t n = 0;
  for (int i = 0; i < size; i++) {
    int b = fgetc(file);
    if (b == EOF) {
      if (feof(file)) my_fatal("read_integer(): fgetc(): EOF reached\n");
      my_fatal("read_integer(): fgetc(): %s\n", strerror(errno));
    }
    n = (n << 8) | static_cast<uint64_t>(b);
  }
  return n;
}

// Bits above the given size are dropped without notice, so the caller must pass a value that fits.
void write_integer(FILE* file, int size, uint64_t n) {
  for (int i = size - 1; i >= 0; i--) {
    if (fputc(static_cast<int>((n >> (8 * i)) & 0xFF), file) == EOF) {
      my_fatal("write_integer(): fputc(): %s\n", strerror(errno));
    }
  }
}

// n counts entries, not bytes: entry 3 starts at byte 48. The widening to long comes before the
// multiplication, which could overflow an int. The reads must follow the order of the fields in
// the file.
void read_entry(FILE* file, entry_t* entry, int n) {
  if (fseek(file, static_cast<long>(n) * ENTRY_SIZE, SEEK_SET) == -1) {
    my_fatal("read_entry(): fseek(): %s\n", strerror(errno));
  }
  entry->key = read_integer(file, 8);
  entry->move = static_cast<uint16_t>(read_integer(file, 2));
  entry->count = static_cast<uint16_t>(read_integer(file, 2));
  entry->n = static_cast<uint16_t>(read_integer(file, 2));
  entry->sum = static_cast<uint16_t>(read_integer(file, 2));
}

// The bytes may stay in the stream's buffer until a flush, and book_read does not look there.
void write_entry(FILE* file, const entry_t* entry, int n) {
  if (fseek(file, static_cast<long>(n) * ENTRY_SIZE, SEEK_SET) == -1) {
    my_fatal("write_entry(): fseek(): %s\n", strerror(errno));
  }
  write_integer(file, 8, entry->key);
  write_integer(file, 2, entry->move);
  write_integer(file, 2, entry->count);
  write_integer(file, 2, entry->n);
  write_integer(file, 2, entry->sum);
}

// Shifting byte by byte makes the layout independent of the host's byte order and of struct
// padding. Field i sits at 8 + 2 * i, so count is in bytes 10 and 11.
void entry_to_bytes(const entry_t* entry, unsigned char bytes[ENTRY_SIZE]) {
  for (int i = 0; i < 8; i++) bytes[i] = static_cast<unsigned char>(entry->key >> (56 - 8 * i));
  const uint16_t fields[4] = {entry->move, entry->count, entry->n, entry->sum};
  for (int i = 0; i < 4; i++) {
    bytes[8 + 2 * i] = static_cast<unsigned char>(fields[i] >> 8);
    bytes[9 + 2 * i] = static_cast<unsigned char>(fields[i]);
  }
}

void entry_from_bytes(const unsigned char bytes[ENTRY_SIZE], entry_t* entry) {
  uint64_t key = 0;
  for (int i = 0; i < 8; i++) key = (key << 8) | bytes[i];
  entry->key = key;
  entry->move = static_cast<uint16_t>(bytes[8] << 8 | bytes[9]);
  entry->count = static_cast<uint16_t>(bytes[10] << 8 | bytes[11]);
  entry->n = static_cast<uint16_t>(bytes[12] << 8 | bytes[13]);
  entry->sum = static_cast<uint16_t>(bytes[14] << 8 | bytes[15]);
}

// Forgets the file without closing it; book_close keeps its own pointer for that. The message hook
// is left in place.
void book_clear() {
  BookFile = nullptr;
  BookSize = 0;
  BookWritable = false;
  BookErrorShown = false;
}

void book_message_hook(void (*hook)(const char* text)) {
  BookMessage = hook;
}

// The message passes through "%s" because it may contain a file name with a percent sign.
void book_open(const char* file_name, int mode) {
  char error[512];
  if (!book_try_open(file_name, mode, error, sizeof error)) my_fatal("%s", error);
}

// The book already open is closed first, so a failure here leaves no book open at all.
bool book_try_open(const char* file_name, int mode, char* error, int size) {
  if (BookFile != nullptr) book_close();

  // The current directory first, then the package data directory.
  // Looked at, not opened: opening a FIFO would block.
  char full_name[MAX_FILE_NAME_SIZE + 1];
  // An absolute name is taken as it is even when unreadable, so that the error names that file. A
  // length of exactly MAX_FILE_NAME_SIZE still fits, with its terminator.
  if (access(file_name, R_OK) == 0 || file_name[0] == '/') {
    if (static_cast<int>(strlen(file_name)) > MAX_FILE_NAME_SIZE) {
      snprintf(error, size, "book_open(): file name too long\n");
      return false;
    }
    strcpy(full_name, file_name);
  } else if (!my_path_join(full_name, sizeof full_name, compute_pkgdatadir(), file_name)) {
    snprintf(error, size, "book_open(): file name too long\n");
    return false;
  }

  bool writable = mode == BOOK_READ_WRITE;
  const char* reason;
  FILE* file = my_file_open(full_name, writable ? "rb+" : "rb", 0, &reason);
  if (file == nullptr) {
    char why[256];
    // Copied now, so that the message does not depend on what the second open does to the text.
    snprintf(why, sizeof why, "%s", reason);
    const char* ignored;
    // This open serves the message alone: it tells a read-only file from one that cannot be
    // opened. A request for writing does not fall back to reading.
    FILE* readable = writable ? my_file_open(full_name, "rb", 0, &ignored) : nullptr;
    if (readable != nullptr) {
      fclose(readable);
      snprintf(error, size, "book_open(): file \"%s\" is read only\n", full_name);
    } else {
      snprintf(error, size, "book_open(): can't open file \"%s\": %s\n", full_name, why);
    }
    return false;
  }

  struct stat st;
  if (fstat(fileno(file), &st) == -1) {
    snprintf(error, size, "book_open(): fstat(): %s\n", strerror(errno));
    fclose(file);
    return false;
  }
  // Whole entries count: 40 bytes make 2 entries and the last 8 bytes are ignored, while a file
  // under 16 bytes is refused as empty.
  int64_t entries = static_cast<int64_t>(st.st_size) / ENTRY_SIZE;
  if (entries <= 0) {
    snprintf(error, size, "book_open(): empty file\n");
    fclose(file);
    return false;
  }

  // The shared state changes only here, after the checks have passed.
  BookFile = file;
  BookSize = entries;
  BookWritable = writable;
  BookErrorShown = false;
  return true;
}

bool book_is_open() {
  return BookFile != nullptr;
}

bool book_is_writable() {
  return BookFile != nullptr && BookWritable;
}

void book_close() {
  if (BookFile == nullptr) return;
  FILE* file = BookFile;
  // Cleared before fclose, so that BookFile does not point to a closed stream even on the fatal
  // path.
  book_clear();
  if (fclose(file) == EOF) my_fatal("book_close(): fclose(): %s\n", strerror(errno));
}

// find_pos may stop at the next higher key, hence the comparison. The entry's move and weight are
// not looked at, so book_move can still find nothing for the same position.
bool is_in_book(const board_t* board) {
  if (!book_refresh()) return false;
  entry_t entry[1];
  int64_t pos = find_pos(board->key);
  return pos < BookSize && book_read(pos, entry) && entry->key == board->key;
}

int book_move(const board_t* board, bool random) {
  return book_move(board, random, false);
}

// By default the highest count wins, the earlier entry wins a tie and a count of 0 is not chosen.
// The worst choice takes precedence over random and does accept 0. A failed read gives up the
// whole choice rather than return one made from part of the entries.
int book_move(const board_t* board, bool random, bool worst) {
  if (!book_refresh()) return MoveNone;
  int best_move = MoveNone;
  int best_count = worst ? WORST_COUNT_LIMIT : 0;
  int64_t total = 0;  // 65535 a move over many moves outgrows an int
  entry_t entry[1];

  for (int64_t pos = find_pos(board->key); pos < BookSize; pos++) {
    if (!book_read(pos, entry)) return MoveNone;
    if (entry->key != board->key) break;
    int move = entry->move;
    int count = entry->count;
    // The key is a hash, so a match does not prove that the move belongs to this position.
    if (move == MoveNone || !move_is_legal(move, board)) continue;
    if (worst) {
      if (count < best_count) {
        best_move = move;
        best_count = count;
      }
    } else if (random) {
      // A weighted draw in one pass: each move replaces the choice with probability count / total
      // so far. With counts 3 and 1 and draws in [0, 1), the first is taken surely and the second
      // replaces it one time in 4, which leaves 3/4 and 1/4.
      total += count;
      if (total > 0 && floor(my_random_double() * static_cast<double>(total)) < count)
        best_move = move;
    } else if (count > best_count) {
      best_move = move;
      best_count = count;
    }
  }
  return best_move;
}

// Two passes, since the percentages need the total first: counts 3 and 1 print 75% and 25%. False
// means that the text did not fit; a closed or unreadable book returns true with whatever was
// listed so far.
bool book_list(const board_t* board, char* string, int size) {
  if (size <= 0) return false;
  string[0] = '\0';
  if (!book_refresh()) return true;
  int64_t first = find_pos(board->key);
  entry_t entry[1];
  double total = 0.0;
  for (int64_t pos = first; pos < BookSize; pos++) {
    if (!book_read(pos, entry)) return true;
    if (entry->key != board->key) break;
    total += entry->count;
  }
  int len = 0;
  for (int64_t pos = first; pos < BookSize; pos++) {
    if (!book_read(pos, entry)) break;
    if (entry->key != board->key) break;
    int move = entry->move;
    if (entry->count == 0 || move == MoveNone || !move_is_legal(move, board)) continue;
    char san[SAN_SIZE + 8];
    if (!move_to_san(move, board, san, sizeof san)) continue;
    int n = snprintf(string + len, size - len, " %s (%.0f%%)\n", san, 100.0 * entry->count / total);
    // snprintf returns the length it wanted, so a value reaching the space left means the line was
    // cut. Returning here keeps size - len positive.
    if (n < 0 || n >= size - len) return false;
    len += n;
  }
  return true;
}

// A list too long for the buffer is printed as far as it fits.
void book_disp(const board_t* board) {
  char string[8192];
  book_list(board, string, sizeof string);
  printf("%s\n", string);
  fflush(stdout);
}

// n counts the games and sum the points, so results of +1, 0 and -1 add 3 to n and 2 + 1 + 0 = 3
// to sum. The key is untouched, so writing in place keeps the file sorted.
void book_learn_move(const board_t* board, int move, int result) {
  if (!book_is_writable() || !book_refresh()) return;
  entry_t entry[1];
  for (int64_t pos = find_pos(board->key); pos < BookSize; pos++) {
    if (!book_read(pos, entry)) return;
    if (entry->key != board->key) break;
    if (entry->move != move) continue;
    int points = result > 0 ? 2 : result == 0 ? 1 : 0;
    if (entry->n < LEARN_MAX) entry->n++;
    // The addition is done in int, so the cap sees the true value: 65534 + 2 becomes 65535 instead
    // of wrapping to 0.
    entry->sum =
        static_cast<uint16_t>(entry->sum + points > LEARN_MAX ? LEARN_MAX : entry->sum + points);
    book_write(pos, entry);
    return;
  }
}

// Concerns data written through the stream; book_write goes straight to the descriptor.
void book_flush() {
  if (BookFile == nullptr) return;
  if (fflush(BookFile) == EOF) my_fatal("book_flush(): fflush(): %s\n", strerror(errno));
}

// The first entry whose key is not below the given key; BookSize when all are below, or
// when the book could not be read.
static int64_t find_pos(uint64_t key) {
  // Call after book_refresh has returned true, as an empty range would still read entry 0. An
  // equal key moves hi, not lo, which leads to the first of several: among keys 10, 20, 20, 30 a
  // search for 20 ends at index 1.
  int64_t lo = 0, hi = BookSize - 1;
  entry_t entry[1];
  while (lo < hi) {
    int64_t mid = lo + (hi - lo) / 2;
    if (!book_read(mid, entry)) return BookSize;
    if (entry->key < key)
      lo = mid + 1;
    else
      hi = mid;
  }
  // The loop leaves one candidate unchecked. It may still be below the key, as when 40 is sought
  // among those four.
  if (!book_read(lo, entry)) return BookSize;
  return entry->key < key ? BookSize : lo;
}

// The format must take exactly one string. Opening or closing a book arms the report again.
static void book_report(const char* format, const char* detail) {
  if (BookErrorShown) return;
  BookErrorShown = true;
  char text[256];
  snprintf(text, sizeof text, format, detail);
  my_log("VANTOR %s\n", text);
  if (BookMessage != nullptr) BookMessage(text);
}

// The book file may be replaced or cut while the program runs: its size is read again
// before each lookup, and false means there is nothing to look up.
static bool book_refresh() {
  if (BookFile == nullptr) return false;
  struct stat st;
  if (fstat(fileno(BookFile), &st) == -1) {
    book_report("Error (book read failed): %s", strerror(errno));
    return false;
  }
  int64_t size = static_cast<int64_t>(st.st_size) / ENTRY_SIZE;
  // The old size limits this to the moment the book becomes empty. The new size is stored either
  // way, so a file that grows again is usable at the next lookup.
  if (size <= 0 && BookSize > 0) book_report("Error (book read failed): %s", "the file is empty");
  BookSize = size;
  return BookSize > 0;
}

// One entry read at its offset, outside the stream's buffer, so that a file changed under
// the program is read as it now is. A short or failed read is reported once and means no
// entry.
static bool book_read(int64_t pos, entry_t* entry) {
  unsigned char bytes[ENTRY_SIZE];
  ssize_t n;
  // An interrupted call is repeated. pread takes its own offset and leaves the stream's position
  // alone.
  do {
    n = pread(fileno(BookFile), bytes, sizeof bytes, static_cast<off_t>(pos * ENTRY_SIZE));
  } while (n == -1 && errno == EINTR);
  if (n != static_cast<ssize_t>(sizeof bytes)) {
    book_report("Error (book read failed): %s", n == -1 ? strerror(errno) : "the file is shorter");
    return false;
  }
  entry_from_bytes(bytes, entry);
  return true;
}

// Replaces exactly one entry, at pos * 16. book_read sees it at once, since neither uses the
// stream's buffer.
static bool book_write(int64_t pos, const entry_t* entry) {
  unsigned char bytes[ENTRY_SIZE];
  entry_to_bytes(entry, bytes);
  ssize_t n;
  do {
    n = pwrite(fileno(BookFile), bytes, sizeof bytes, static_cast<off_t>(pos * ENTRY_SIZE));
  } while (n == -1 && errno == EINTR);
  if (n != static_cast<ssize_t>(sizeof bytes)) {
    book_report("Error (book write failed): %s", n == -1 ? strerror(errno) : "short write");
    return false;
  }
  return true;
}

}  // namespace adapter
