// The outgoing queues of the adapter's channels: a sender never blocks on a full pipe, the
// lines keep their order, and everything queued is written before a channel's writer ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "adapter/adapter.h"
#include "adapter/io.h"
#include "xboard_fixture.h"

using namespace adapter;

namespace {

constexpr int BURST = 20000;  // about 230 KB of lines: several times a pipe's capacity

// Reads the pipe until its writer closes it.
std::string read_to_end(int fd) {
  std::string text;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return text;
    text.append(buffer, static_cast<size_t>(n));
  }
}

std::string burst_text(const char* prefix, int n) {
  std::string text;
  for (int i = 0; i < n; i++) text += prefix + std::to_string(i) + "\n";
  return text;
}

class IoQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    signal(SIGPIPE, SIG_IGN);
    ASSERT_EQ(pipe(pipefd_f2a), 0);
    ASSERT_EQ(pipe(pipefd_a2f), 0);
    channels_t channels = {pipefd_f2a[0], pipefd_a2f[1], -1, -1};
    io_open_xboard(&io_, &channels);
  }
  void TearDown() override {
    io_release(&io_);
    for (int* fds : {pipefd_f2a, pipefd_a2f}) {
      for (int i = 0; i < 2; i++) {
        if (fds[i] >= 0) close(fds[i]);
        fds[i] = -1;
      }
    }
  }
  io_t io_{};
  // The front end's two pipes towards the adapter: index 0 reads, index 1 writes.
  int pipefd_f2a[2] = {-1, -1};
  int pipefd_a2f[2] = {-1, -1};
};

// Nobody reads while the burst is sent: the sends return at once, and the reader then gets
// every line in order, the last of them written when the writer ends.
TEST_F(IoQueue, BurstLargerThanThePipeIsQueuedInOrderAndDrainedAtTheEnd) {
  for (int i = 0; i < BURST; i++) io_send(&io_, "line %d", i);
  std::string got;
  std::thread reader([&] { got = read_to_end(pipefd_a2f[0]); });
  io_finish(&io_);
  close(pipefd_a2f[1]);
  pipefd_a2f[1] = -1;
  reader.join();
  EXPECT_TRUE(got == burst_text("line ", BURST)) << got.size() << " bytes";
}

TEST_F(IoQueue, FlushWaitsUntilAllIsWritten) {
  for (int i = 0; i < 100; i++) io_send(&io_, "line %d", i);
  io_flush(&io_);
  fcntl(pipefd_a2f[0], F_SETFL, O_NONBLOCK);
  char buffer[65536];
  ssize_t n = read(pipefd_a2f[0], buffer, sizeof buffer);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), burst_text("line ", 100));
}

// A reader that has gone ends the writer quietly; later sends are dropped and the channel
// still ends.
TEST_F(IoQueue, ReaderGoneMidBurst) {
  for (int i = 0; i < BURST; i++) io_send(&io_, "line %d", i);
  close(pipefd_a2f[0]);
  pipefd_a2f[0] = -1;
  io_send(&io_, "after");
  io_flush(&io_);
  io_finish(&io_);
}

class AdapterBurst : public adapter_test::AdapterTest {};

// A burst of commands whose answers outgrow the pipe to the front end, with the front end
// not reading: the adapter takes every command, and the answers all come, in order.
TEST_F(AdapterBurst, AnswersWaitInTheQueueWhileTheAdapterReadsOn) {
  start();
  const int chunk = 500;
  for (int first = 0; first < BURST; first += chunk) {
    std::string lines;
    for (int i = first; i < first + chunk; i++) lines += "ping " + std::to_string(i) + "\n";
    ASSERT_EQ(write(pipefd_f2a[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    adapter_step(false);
  }
  std::string expected = burst_text("pong ", BURST);
  std::string got;
  fcntl(pipefd_a2f[0], F_SETFL, 0);  // the fixture's end is non-blocking: block here
  std::thread reader([&] {
    char buffer[65536];
    while (got.size() < expected.size()) {
      ssize_t n = read(pipefd_a2f[0], buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
  });
  reader.join();
  EXPECT_TRUE(got == expected) << got.size() << " of " << expected.size() << " bytes";
}

}  // namespace
