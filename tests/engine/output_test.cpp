// The engine's output channel: lines queued without blocking, written in order by the
// writer thread, and all of them written before the channel closes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "engine/util.h"
#include "harness/pipe_read.h"

using namespace engine;

namespace {

constexpr int BURST_LINES = 20000;  // about 240 KB, several times a pipe's capacity

TEST(EngineOutput, BurstBeyondThePipeIsQueuedKeptInOrderAndDrainedAtClose) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  output_open(fds[1]);
  // Nobody reads yet: with a blocking write the engine would stop here for good.
  for (int i = 0; i < BURST_LINES; i++) send("info string line %d", i);
  std::string text;
  std::thread reader([&] { text = pipe_read_all(fds[0]); });
  output_close();
  close(fds[1]);
  reader.join();
  close(fds[0]);

  std::string expected;
  for (int i = 0; i < BURST_LINES; i++) expected += "info string line " + std::to_string(i) + "\n";
  ASSERT_EQ(text.size(), expected.size());
  EXPECT_TRUE(text == expected) << "lines lost or out of order";
}

TEST(EngineOutput, AReaderThatHasGoneEndsTheWriterQuietly) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  output_open(fds[1]);
  for (int i = 0; i < 100; i++) send("bestmove e2e4");
  output_close();  // returns: the failed write ended the writer, the process lives on
  close(fds[1]);

  // A channel opened afterwards works again.
  ASSERT_EQ(pipe(fds), 0);
  output_open(fds[1]);
  send("readyok");
  output_close();
  close(fds[1]);
  EXPECT_EQ(pipe_read_all(fds[0]), "readyok\n");
  close(fds[0]);
}

}  // namespace

// Another thread may end the process with exit while the writer still waits for lines: the
// channel must not be torn down under it (a running std::thread would abort the process).
TEST(EngineOutputDeathTest, ExitWhileTheWriterWaitsEndsNormally) {
  EXPECT_EXIT(
      {
        int fds[2];
        if (pipe(fds) != 0) _exit(3);
        output_open(fds[1]);
        send("readyok");
        exit(0);
      },
      testing::ExitedWithCode(0), "");
}
