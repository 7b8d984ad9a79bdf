// Special files planted under the names of the files the adapter opens: its configuration
// file, the opening book, its log and a PGN file to build a book from. A FIFO, a link to
// /dev/zero or a directory gets one message and is left alone; the program starts, answers
// and quits at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "harness/harness.h"

namespace {

enum kind_t { FIFO, DEV_ZERO, DIRECTORY };

struct special_t {
  kind_t kind;
  const char* label;
  const char* reason;  // the message's account of the file
};

const special_t Specials[] = {
    {FIFO, "FIFO", "not a regular file"},
    {DEV_ZERO, "link to /dev/zero", "not a regular file"},
    {DIRECTORY, "directory", "Is a directory"},
};

void plant(const std::string& path, kind_t kind) {
  switch (kind) {
    case FIFO:
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
      break;
    case DEV_ZERO:
      ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0) << path;
      break;
    case DIRECTORY:
      ASSERT_TRUE(std::filesystem::create_directory(path)) << path;
      break;
  }
}

// The file under the name is still the special file planted there.
bool left_alone(const std::string& path, kind_t kind) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return false;
  switch (kind) {
    case FIFO:
      return S_ISFIFO(st.st_mode);
    case DEV_ZERO:
      return S_ISLNK(st.st_mode);
    case DIRECTORY:
      return S_ISDIR(st.st_mode);
  }
  return false;
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Starts "-x" in `dir`, with no package data to fall back on.
proc_t start_in(const std::string& dir) {
  proc_t p = harness_start({"-x"}, false, dir, {"ZELVANCHESS_PKGDATADIR=" + dir});
  harness_send(p, "xboard\nprotover 2\n");
  return p;
}

// Quits, and the program must end at once with status 0.
void quit_promptly(proc_t& p, const std::string& label) {
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p, 10000), 0) << label << "\n" << harness_rest(p);
}

}  // namespace

TEST(AdapterFiles, SpecialConfigurationFileMeansDefaults) {
  for (const special_t& s : Specials) {
    std::string dir = harness_tempdir();
    plant(dir + "/zelvanchess.ini", s.kind);
    proc_t p = start_in(dir);
    EXPECT_TRUE(harness_expect(
        p, std::string("Can't open file \"zelvanchess.ini\": ") + s.reason + " - using defaults\n"))
        << s.label << "\n"
        << p.out;
    EXPECT_TRUE(harness_expect(p, "feature myname=\"Zelvan Chess\"\n")) << s.label << "\n" << p.out;
    harness_send(p, "ping 1\n");
    EXPECT_TRUE(harness_expect(p, "pong 1\n")) << s.label << "\n" << harness_rest(p);
    quit_promptly(p, s.label);
    EXPECT_TRUE(left_alone(dir + "/zelvanchess.ini", s.kind)) << s.label;
  }
}

// Beyond a megabyte the file is refused whole, however it starts.
TEST(AdapterFiles, OversizedConfigurationFileMeansDefaults) {
  std::string dir = harness_tempdir();
  std::string padding(80, '#');
  padding += '\n';
  std::string text = "EngineName = Not Read\n[Engine]\n";
  while (text.size() <= (1 << 20)) text += padding;
  write_file(dir + "/zelvanchess.ini", text);
  proc_t p = start_in(dir);
  EXPECT_TRUE(harness_expect(p,
                             "Can't open file \"zelvanchess.ini\": File too large - using "
                             "defaults\n"))
      << p.out;
  EXPECT_TRUE(harness_expect(p, "feature myname=\"Zelvan Chess\"\n")) << p.out;
  quit_promptly(p, "oversized");

  // A megabyte exactly is still read.
  text.resize(1 << 20);
  text.back() = '\n';
  write_file(dir + "/zelvanchess.ini", text);
  p = start_in(dir);
  EXPECT_TRUE(harness_expect(p, "feature myname=\"Not Read\"\n")) << p.out;
  quit_promptly(p, "one megabyte");
}

TEST(AdapterFiles, SpecialBookLogAndGamesAreRefused) {
  for (const special_t& s : Specials) {
    std::string dir = harness_tempdir();
    write_file(dir + "/zelvanchess.ini", "Book = true\nLog = true\nLogFile = x.log\n[Engine]\n");
    write_file(dir + "/games.pgn", "[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n");
    plant(dir + "/book.bin", s.kind);
    plant(dir + "/x.log", s.kind);
    plant(dir + "/odd.pgn", s.kind);
    const std::string reason = s.reason;
    proc_t p = start_in(dir);
    EXPECT_TRUE(harness_expect(p, "Can't open file \"x.log\": " + reason + " - no log\n"))
        << s.label << "\n"
        << p.out;
    EXPECT_TRUE(harness_expect(p,
                               "Error (cannot open book): book_open(): can't open file "
                               "\"book.bin\": " +
                                   reason + "\n"))
        << s.label << "\n"
        << p.out;
    harness_send(p, "book on\nping 1\n");
    EXPECT_TRUE(harness_expect(p,
                               "Error (cannot open book): book_open(): can't open file "
                               "\"book.bin\": " +
                                   reason + "\n"))
        << s.label << "\n"
        << harness_rest(p);
    EXPECT_TRUE(harness_expect(p, "pong 1\n")) << s.label << "\n" << harness_rest(p);

    // The book is not written over the special file.
    harness_send(p, "book add games.pgn\nping 2\n");
    EXPECT_TRUE(harness_expect(p,
                               "Error (book add failed): book_save(): can't open file "
                               "\"book.bin\" for writing: " +
                                   reason + "\n"))
        << s.label << "\n"
        << harness_rest(p);
    EXPECT_TRUE(harness_expect(p, "pong 2\n")) << s.label << "\n" << harness_rest(p);
    EXPECT_TRUE(left_alone(dir + "/book.bin", s.kind)) << s.label;

    // Nor are games read from one.
    std::filesystem::remove(dir + "/book.bin");
    harness_send(p, "book add odd.pgn\nping 3\n");
    EXPECT_TRUE(harness_expect(p,
                               "Error (book add failed): pgn_open(): can't open file "
                               "\"odd.pgn\": " +
                                   reason + "\n"))
        << s.label << "\n"
        << harness_rest(p);
    EXPECT_TRUE(harness_expect(p, "pong 3\n")) << s.label << "\n" << harness_rest(p);
    quit_promptly(p, s.label);
    for (const char* name : {"/x.log", "/odd.pgn"})
      EXPECT_TRUE(left_alone(dir + name, s.kind)) << s.label << name;
  }
}
