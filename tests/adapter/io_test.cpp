// The adapter's line channels over real pipes: splitting, logging, overlong lines, writing.
#include "adapter/io.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "adapter/util.h"

using namespace adapter;

namespace {

// Gives each test a channel over two real pipes and a log file of its own. The test plays the
// front end: it writes into one pipe, reads from the other, and looks at the channel's fields
// directly.
class AdapterIo : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(pipefd_f2a), 0);
    ASSERT_EQ(pipe(pipefd_a2f), 0);
    // The adapter gets the read end of one pipe and the write end of the other; the remaining two
    // descriptors stay -1 because only the XBoard channel is opened here.
    channels_t channels = {pipefd_f2a[0], pipefd_a2f[1], -1, -1};
    io_open_xboard(&io_, &channels);
    char pattern[] = "/tmp/zelvan-io-log-XXXXXX";
    // mkstemp fills in a unique name and creates the file. Its descriptor is closed at once, since
    // the log is opened by path.
    int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    close(fd);
    log_path_ = pattern;
    my_log_open(log_path_.c_str());
  }
  void TearDown() override {
    io_release(&io_);
    my_log_close();
    unlink(log_path_.c_str());
    for (int* fds : {pipefd_f2a, pipefd_a2f}) {
      for (int i = 0; i < 2; i++) {
        // A test that closes an end itself must set it to -1, or this would close the number a
        // second time.
        if (fds[i] >= 0) close(fds[i]);
        fds[i] = -1;
      }
    }
  }

  // One write has to take the whole text. It blocks once the pipe is full, so a text beyond the
  // pipe's capacity needs a reader running at the same time.
  void feed(const std::string& text) {
    ASSERT_EQ(write(pipefd_f2a[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  void end_input() {
    close(pipefd_f2a[1]);
    pipefd_f2a[1] = -1;
  }

  // Blocks in the read when no complete line has been fed. The buffer takes 63 characters and the
  // terminator.
  std::string next_line() {
    while (!io_line_ready(&io_)) io_get_update(&io_);
    char line[64];
    EXPECT_TRUE(io_get_line(&io_, line, sizeof line));
    return line;
  }

  std::string log_text() {
    my_log_close();
    std::ifstream in(log_path_);
    std::stringstream text;
    text << in.rdbuf();
    my_log_open(log_path_.c_str());
    return text.str();
  }

  // Call this only after something was sent: with the write end still open, a read from an empty
  // pipe would block.
  std::string sent() {
    io_flush(&io_);
    char buffer[IO_BUFFER_SIZE];
    ssize_t n = read(pipefd_a2f[0], buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, n) : "";
  }

  io_t io_{};
  // The front end's two pipes towards the adapter: index 0 reads, index 1 writes.
  int pipefd_f2a[2] = {-1, -1};
  int pipefd_a2f[2] = {-1, -1};
  std::string log_path_;
};

TEST_F(AdapterIo, SeveralLinesPerReadAndSplitLines) {
  EXPECT_TRUE(io_is_ok(&io_));
  // One read brings two whole lines and the fragment "lev", which has to stay buffered until "el
  // 40 5 0" completes it.
  feed("new\r\nusermove e2e4\nlev");
  io_get_update(&io_);
  EXPECT_TRUE(io_line_ready(&io_));
  EXPECT_EQ(next_line(), "new");
  EXPECT_EQ(next_line(), "usermove e2e4");
  EXPECT_FALSE(io_line_ready(&io_));
  feed("el 40 5 0\n");
  EXPECT_EQ(next_line(), "level 40 5 0");
  EXPECT_EQ(io_.in_size, 0);

  std::string log = log_text();
  EXPECT_NE(log.find("< XBOARD new\n< XBOARD usermove e2e4\n< XBOARD level 40 5 0\n"),
            std::string::npos)
      << log;
}

TEST_F(AdapterIo, EndOfInput) {
  feed("quit\n");
  end_input();
  EXPECT_EQ(next_line(), "quit");
  io_get_update(&io_);
  EXPECT_TRUE(io_.in_eof);
  // The end of input counts as a ready line, so a loop waiting for one stops; io_get_line then
  // returns false.
  EXPECT_TRUE(io_line_ready(&io_));
  char line[64];
  EXPECT_FALSE(io_get_line(&io_, line, sizeof line));
  EXPECT_NE(log_text().find("< XBOARD EOF\n"), std::string::npos);
}

TEST_F(AdapterIo, OverlongLinesAreDroppedWhole) {
  // Longer than the caller's line buffer: dropped, the following line is intact.
  feed(std::string(100, 'a') + "\nping 1\n");
  // The 100 characters do not fit into 64 bytes, and the caller sees an empty line in their place.
  EXPECT_EQ(next_line(), "");
  EXPECT_EQ(next_line(), "ping 1");
  // Exactly the size the caller's buffer holds.
  feed(std::string(63, 'b') + "\n");
  EXPECT_EQ(next_line(), std::string(63, 'b'));

  // Longer than the channel buffer itself: skipped up to its line feed.
  std::string huge(3 * IO_BUFFER_SIZE, 'x');
  // Written from a thread because the text may exceed what the pipe holds. Unlike the line above,
  // this one leaves no empty line behind.
  std::thread writer([&] { feed(huge + "\nping 2\n"); });
  EXPECT_EQ(next_line(), "ping 2");
  writer.join();
  EXPECT_NE(log_text().find("dropped"), std::string::npos);
}

TEST_F(AdapterIo, QueuedTextIsSentAndLoggedOnce) {
  io_send_queue(&io_, "position startpos");
  io_send_queue(&io_, " moves %s", "e2e4");
  EXPECT_EQ(log_text().find("position"), std::string::npos);
  io_send(&io_, " e7e5");
  EXPECT_EQ(sent(), "position startpos moves e2e4 e7e5\n");
  io_send(&io_, "%s", "");
  EXPECT_EQ(sent(), "\n");
  std::string log = log_text();
  EXPECT_NE(log.find("> XBOARD position startpos moves e2e4 e7e5\n"), std::string::npos) << log;
  // Searching on from just behind the first match shows that the line was logged once.
  EXPECT_EQ(log.find("position", log.find("position") + 1), std::string::npos);
}

TEST_F(AdapterIo, WritingAfterTheReaderHasGoneIsSilent) {
  // By default SIGPIPE would kill the test process on a write without a reader.
  signal(SIGPIPE, SIG_IGN);
  close(pipefd_a2f[0]);
  pipefd_a2f[0] = -1;
  io_send(&io_, "move e7e5");
  io_send(&io_, "move d7d5");
  EXPECT_EQ(io_.out_size, 0);
}

TEST_F(AdapterIo, CloseLogsTheEnd) {
  io_close(&io_);
  EXPECT_EQ(io_.out_fd, -1);
  pipefd_a2f[1] = -1;  // closed by io_close
  EXPECT_NE(log_text().find("> XBOARD EOF\n"), std::string::npos);
  io_send(&io_, "ignored after closing");
}

TEST_F(AdapterIo, OverflowingTheOutputIsFatal) {
  std::string big(IO_BUFFER_SIZE - 10, 'y');
  io_send_queue(&io_, "%s", big.c_str());
  // EXPECT_EXIT runs the statement in a child process, so the parent's buffer keeps its
  // IO_BUFFER_SIZE - 10 characters and the next check starts from the same state. Ten more fill
  // the size exactly, leaving no room for a terminator.
  EXPECT_EXIT(io_send_queue(&io_, "%s", "0123456789"), ::testing::ExitedWithCode(1),
              "io_send_queue\\(\\): buffer overflow");
  EXPECT_EXIT(io_send(&io_, "%s", "0123456789"), ::testing::ExitedWithCode(1),
              "io_send\\(\\): buffer overflow");
}

TEST(AdapterTimer, MeasuresRealAndProcessorTime) {
  my_timer_t timer;
  my_timer_reset(&timer);
  EXPECT_EQ(my_timer_elapsed_real(&timer), 0.0);
  EXPECT_EQ(my_timer_cpu_usage(&timer), 0.0);
  my_timer_start(&timer);
  // volatile keeps the compiler from removing the loop, which is there to use processor time.
  volatile double x = 0;
  for (int i = 0; i < 3000000; i++) x = x + i * 0.5;
  // Sleeping adds 20 ms of real time whatever the machine's speed, which carries the 0.015 s
  // bounds below.
  usleep(20000);
  EXPECT_TRUE(timer.running);
  EXPECT_GT(my_timer_elapsed_real(&timer), 0.015);
  my_timer_stop(&timer);
  double real = my_timer_elapsed_real(&timer);
  EXPECT_GT(real, 0.015);
  EXPECT_EQ(my_timer_elapsed_real(&timer), real);  // stopped: no longer grows
  EXPECT_GE(my_timer_elapsed_cpu(&timer), 0.0);
  EXPECT_LE(my_timer_cpu_usage(&timer), 1.0);
  EXPECT_FALSE(timer.running);
}

}  // namespace
