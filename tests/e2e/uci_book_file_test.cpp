// The engine's own book through "zelvanchess -u": a book file changed on disk during play
// and a book too large for 32-bit offsets.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "harness/harness.h"

namespace {

constexpr uint64_t START_KEY = 0x463B96181691FC9Cull;

// One 16-byte big-endian entry: key, move (from << 6 | to, squares a1 = 0), count 1.
std::string entry_bytes(uint64_t key, int from, int to) {
  std::string bytes;
  for (int i = 7; i >= 0; i--) bytes += (char)((key >> (8 * i)) & 0xFF);
  int fields[4] = {(from << 6) | to, 1, 0, 0};
  for (int f : fields) {
    bytes += (char)((f >> 8) & 0xFF);
    bytes += (char)(f & 0xFF);
  }
  return bytes;
}

constexpr int B1 = 1, A3 = 16, G1 = 6, H3 = 23;

void write_file(const std::string& path, const std::string& bytes, off_t at = 0) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), at), (ssize_t)bytes.size());
  close(fd);
}

proc_t start_with_book(const std::string& dir, const std::string& book) {
  proc_t p = harness_start({"-u"}, false, dir, {"ZELVANCHESS_PKGDATADIR=" + dir});
  EXPECT_TRUE(harness_expect(p, "Zelvan Chess " ZELVAN_VERSION "\n"));
  harness_send(p, "setoption name BookFile value " + book + "\nisready\n");
  EXPECT_TRUE(harness_expect(p, "readyok\n"));
  return p;
}

// The move of the next search from the start position.
std::string best_from_start(proc_t& p) {
  harness_send(p, "position startpos\ngo depth 1\n");
  if (!harness_expect(p, "bestmove ", 20000) || !harness_expect(p, "\n")) return "";
  size_t at = p.out.rfind("bestmove ");
  return p.out.substr(at + 9, 4);
}

TEST(UciBookFile, BookCutShortOrReplacedDuringPlay) {
  std::string dir = harness_tempdir();
  std::string book = dir + "/own.bin";
  write_file(book, entry_bytes(START_KEY, B1, A3));
  proc_t p = start_with_book(dir, book);
  EXPECT_EQ(best_from_start(p), "b1a3");

  ASSERT_EQ(truncate(book.c_str(), 10), 0);  // part of an entry only
  EXPECT_NE(best_from_start(p), "b1a3") << "the search plays";
  write_file(book, entry_bytes(START_KEY, G1, H3));  // rewritten in place, as cp does
  EXPECT_EQ(best_from_start(p), "g1h3");
  ASSERT_EQ(truncate(book.c_str(), 0), 0);
  EXPECT_NE(best_from_start(p), "g1h3");

  harness_send(p, "isready\n");
  EXPECT_TRUE(harness_expect(p, "readyok\n")) << harness_rest(p);
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p), 0);
  unlink(book.c_str());
}

// 32 GiB of empty entries (a sparse file) and the position's entry after them: entry
// numbers pass 2^31 and byte offsets 2^35.
TEST(UciBookFile, BookOfThirtyTwoGigabytesIsSearchedToItsEnd) {
  std::string dir = harness_tempdir();
  std::string book = dir + "/huge.bin";
  off_t end = (off_t)1 << 35;
  write_file(book, entry_bytes(START_KEY, B1, A3), end);
  proc_t p = start_with_book(dir, book);
  EXPECT_EQ(best_from_start(p), "b1a3") << harness_rest(p);
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p), 0);
  unlink(book.c_str());
}

}  // namespace
