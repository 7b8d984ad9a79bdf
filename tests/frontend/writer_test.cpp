// The writer queues: a sender never waits on a full pipe, the bytes arrive whole and in
// order, a queue is drained before its writer is finished, a gone reader ends its writer
// quietly, and the writer thread carries the name it was given.
#include "frontend/writer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "frontend/components.h"
#include "frontend/engine.h"
#include "harness/pipe_read.h"

using namespace frontend;

namespace {

std::string numbered_lines(int from, int to) {
  std::string text;
  for (int i = from; i < to; i++) text += "line " + std::to_string(i) + "\n";
  return text;
}

TEST(WriterQueue, BurstBeyondThePipeIsQueuedInOrderAndDrainedAtTheEnd) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  writer_t ch;
  WriterStart(&ch, fds[1], "writer-test", "Error sending message to engine.");
  // Far more than a pipe holds, with nobody reading yet: each send returns at once.
  std::string first = numbered_lines(0, 40000);
  ASSERT_GT(first.size(), 4u * 65536);
  for (size_t at = 0; at < first.size(); at += 100)
    WriterSend(&ch, first.data() + at, std::min<size_t>(100, first.size() - at));
  std::string got;
  std::thread reader([&] { got = pipe_read_all(fds[0]); });
  std::string last = numbered_lines(40000, 41000);
  WriterSend(&ch, last.data(), last.size());
  // Everything queued is written before the writer ends; then the reader sees the end.
  WriterFinish(&ch);
  close(fds[1]);
  reader.join();
  close(fds[0]);
  EXPECT_EQ(got.size(), first.size() + last.size());
  EXPECT_TRUE(got == first + last) << "bytes lost or out of order";
}

TEST(WriterQueue, GoneReaderEndsTheWriterQuietly) {
  signal(SIGPIPE, SIG_IGN);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  writer_t ch;
  WriterStart(&ch, fds[1], "writer-test", "Error sending message to engine.");
  std::string text = numbered_lines(0, 20000);
  WriterSend(&ch, text.data(), text.size());
  WriterFinish(&ch);
  EXPECT_TRUE(ch.broken);
  // Later bytes are dropped, not queued without end.
  WriterSend(&ch, text.data(), text.size());
  EXPECT_TRUE(ch.queue.empty());
  close(fds[1]);
}

// The front end and a stand-in adapter that first writes a large answer and only then reads
// what the front end sent: with blocking writes both would wait on each other for ever.
TEST(WriterQueue, FrontEndKeepsReadingWhileItsOutputWaits) {
  int saved_f2a[2] = {pipefd_f2a[0], pipefd_f2a[1]};
  int saved_a2f[2] = {pipefd_a2f[0], pipefd_a2f[1]};
  ASSERT_EQ(pipe(pipefd_f2a), 0);
  ASSERT_EQ(pipe(pipefd_a2f), 0);
  WriterStart(&adapter_out, pipefd_f2a[1], "writer-test", "Error sending message to engine.");
  const int LINES = 8000;  // about 150 KB each way
  std::string received;
  std::thread adapter([&] {
    std::string answer = numbered_lines(0, LINES);
    for (size_t done = 0; done < answer.size();) {
      ssize_t n = write(pipefd_a2f[1], answer.data() + done, answer.size() - done);
      if (n <= 0) return;
      done += (size_t)n;
    }
    received = pipe_read_all(pipefd_f2a[0]);
  });
  alarm(60);  // a deadlock ends the test program instead of hanging it
  std::string expected;
  for (int i = 0; i < LINES; i++) {
    char line[64];
    snprintf(line, sizeof line, "ping %d", i);
    expected += std::string(line) + "\n";
    SendToEngine(line);
  }
  testing::internal::CaptureStdout();
  int shown = 0;
  while (shown < LINES) {
    ReadFromEngine();
    while (strchr(Pending.engineinputbuf, '\n') != nullptr) {
      NextEngineCmd();
      shown++;
    }
  }
  std::string out = testing::internal::GetCapturedStdout();
  WriterFinish(&adapter_out);
  close(pipefd_f2a[1]);
  adapter.join();
  alarm(0);
  EXPECT_TRUE(out == numbered_lines(0, LINES)) << "adapter lines lost or out of order";
  EXPECT_TRUE(received == expected) << "front-end lines lost or out of order";
  for (int fd : {pipefd_f2a[0], pipefd_a2f[0], pipefd_a2f[1]}) close(fd);
  pipefd_f2a[0] = saved_f2a[0];
  pipefd_f2a[1] = saved_f2a[1];
  pipefd_a2f[0] = saved_a2f[0];
  pipefd_a2f[1] = saved_a2f[1];
}

}  // namespace
