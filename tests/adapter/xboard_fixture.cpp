// The adapter between a scripted front end and a scripted fake engine.
#include "xboard_fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "adapter/adapter.h"
#include "adapter/board.h"
#include "adapter/book.h"
#include "adapter/engine.h"
#include "adapter/fen.h"
#include "adapter/move.h"
#include "adapter/option.h"
#include "adapter/uci.h"
#include "adapter/util.h"
#include "support.h"

namespace adapter_test {

using namespace adapter;

const char* const FakeEngineHandshake =
    "id name Fake Engine 1.0\n"
    "id author Test\n"
    "option name Hash type spin default 16 min 4 max 1024\n"
    "option name Ponder type check default false\n"
    "option name OwnBook type check default true\n"
    "option name NullMove Pruning type combo default Fail High var Always var Fail High var "
    "Never\n"
    "uciok\n";

// A pipe may take only part of the text, so the loop resumes at the first unwritten byte. A failed
// assertion returns from this helper alone, and the caller carries on.
static void write_all(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    ASSERT_GT(n, 0);
    done += static_cast<size_t>(n);
  }
}

// Drains the descriptor until read gives zero (end of file) or -1, which is how an empty
// non-blocking pipe answers. Text after the last newline is dropped, not kept for the next call.
static std::vector<std::string> read_lines(int fd) {
  std::string text;
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] == '\n') {
      lines.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return lines;
}

void AdapterTest::SetUp() {
  // A scratch directory, so that books and logs of one test never meet another's.
  char tmpl[] = "/tmp/zelvan-xb-XXXXXX";
  // mkdtemp writes the unique name over the X's, so tmpl has to be a writable array.
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  dir_ = tmpl;
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  old_dir_ = cwd;
  ASSERT_EQ(chdir(dir_.c_str()), 0);

  option_init();
  book_clear();
  Init = false;  // no engine until start() opens one
  HashSize = 0;
  for (int* p : {pipefd_f2a, pipefd_a2f, pipefd_a2e, pipefd_e2a}) ASSERT_EQ(pipe(p), 0);
  // What the test reads must never block.
  fcntl(pipefd_a2f[0], F_SETFL, O_NONBLOCK);
  fcntl(pipefd_a2e[0], F_SETFL, O_NONBLOCK);
  // These are the adapter's ends: it reads from the front end and the engine at index 0 and writes
  // to them at index 1.
  channels_ = {pipefd_f2a[0], pipefd_a2f[1], pipefd_a2e[1], pipefd_e2a[0]};
}

void AdapterTest::TearDown() {
  io_finish(XBoard);
  io_finish(Engine->io);
  if (book_is_open()) book_close();
  book_clear();
  for (int* p : {pipefd_f2a, pipefd_a2f, pipefd_a2e, pipefd_e2a}) {
    close(p[0]);
    close(p[1]);
    // -1 marks an end as closed. A test that closes one early sets the same mark, and close(-1)
    // then merely fails without touching another descriptor.
    p[0] = p[1] = -1;
  }
  // The process leaves the scratch directory before it is removed, so the next test starts from a
  // directory that still exists.
  ASSERT_EQ(chdir(old_dir_.c_str()), 0);
  std::string cmd = "rm -rf '" + dir_ + "'";
  EXPECT_EQ(system(cmd.c_str()), 0);
}

void AdapterTest::start(const char* handshake, bool ready) {
  // Test and adapter take turns in one thread, so the handshake must lie in the pipe before the
  // opening calls look for it.
  write_all(pipefd_e2a[1], handshake);
  engine_open(Engine, &channels_);
  Init = true;
  uci_open(Uci, Engine);
  uci_send_isready(Uci);
  adapter_init(&channels_);
  if (ready) {
    write_all(pipefd_e2a[1], "readyok\n");
    adapter_step(false);
  }
  // Reads and discards the start-up traffic, so a test's first to_engine() or to_xboard() holds
  // only what its own commands caused.
  to_engine();
  to_xboard();
}

void AdapterTest::xb(const std::string& line) {
  write_all(pipefd_f2a[1], line + "\n");
  adapter_step(false);
}

void AdapterTest::eng(const std::string& line) {
  write_all(pipefd_e2a[1], line + "\n");
  adapter_step(false);
}

void AdapterTest::eng_queue(const std::string& line) {
  write_all(pipefd_e2a[1], line + "\n");
}

std::vector<std::string> AdapterTest::to_engine() {
  // Lines may still sit in the adapter's output buffer. Without the flush they would turn up in a
  // later call.
  io_flush(Engine->io);
  return read_lines(pipefd_a2e[0]);
}

std::vector<std::string> AdapterTest::to_xboard() {
  io_flush(XBoard);
  return read_lines(pipefd_a2f[0]);
}

std::string AdapterTest::fen() {
  char text[FEN_SIZE + 16];
  EXPECT_TRUE(board_to_fen(&Game->board, text, sizeof text));
  return text;
}

void AdapterTest::engine_answers(const std::string& info, const std::string& bestmove) {
  if (!info.empty()) eng(info);
  eng(bestmove);
}

void write_book(const std::string& path, const std::vector<book_line_t>& lines) {
  std::vector<entry_t> entries;
  for (const auto& l : lines) {
    board_t board = board_of(l.fen);
    // The move text is read against the entry's own position, so a move that cannot be parsed
    // there stops the writing before the file is opened.
    int move = move_from_can(l.move, &board);
    ASSERT_NE(move, MoveNone) << l.move;
    // Books store castling as the king taking its rook, which move_from_can already gives.
    entries.push_back(
        {board.key, static_cast<uint16_t>(move), static_cast<uint16_t>(l.count), 0, 0});
  }
  // Entries are ordered by position key. The stable sort keeps moves of the same position in the
  // order the caller listed them.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const entry_t& a, const entry_t& b) { return a.key < b.key; });
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  for (size_t i = 0; i < entries.size(); i++) write_entry(file, &entries[i], static_cast<int>(i));
  fclose(file);
}

}  // namespace adapter_test
