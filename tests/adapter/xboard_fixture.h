// The adapter between a scripted front end and a scripted fake engine: the test owns both
// ends of the four pipes, writes the peers' lines and runs the adapter until it is idle.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adapter/io.h"

namespace adapter_test {

// A fake engine's answer to "uci": a name, the options our engine declares that the adapter
// uses, and "uciok".
extern const char* const FakeEngineHandshake;

class AdapterTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the engine conversation (the fake engine answers "uci" at once) and the loop
  // state; `ready` also answers the first "isready".
  void start(const char* handshake = FakeEngineHandshake, bool ready = true);

  // A line from the front end / from the engine, then the adapter runs until idle.
  void xb(const std::string& line);
  void eng(const std::string& line);
  // An engine line the adapter will read later (for the waits of synchronous stops).
  void eng_queue(const std::string& line);
  // Lines the engine's input and the front end's input have received since the last call.
  std::vector<std::string> to_engine();
  std::vector<std::string> to_xboard();
  // The current game position as FEN.
  std::string fen();

  // Plays the engine's side of one search: the engine's info and bestmove lines.
  void engine_answers(const std::string& info, const std::string& bestmove);

  std::string dir_;
  std::string old_dir_;
  // The pipes the front end would create (index 0 reads, index 1 writes), and the adapter's
  // record of its ends.
  int pipefd_f2a[2] = {-1, -1};
  int pipefd_a2f[2] = {-1, -1};
  int pipefd_a2e[2] = {-1, -1};
  int pipefd_e2a[2] = {-1, -1};
  adapter::channels_t channels_{};
};

// Writes a book file of (FEN, coordinate move, count) entries, sorted as books are.
struct book_line_t {
  const char* fen;
  const char* move;
  int count;
};
void write_book(const std::string& path, const std::vector<book_line_t>& lines);

}  // namespace adapter_test
