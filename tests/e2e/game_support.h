// Helpers of the end-to-end game tests: waiting for one of several texts, the adapter's log
// in the scratch directory, and the check that the front end's position equals the
// adapter's after every line.
#pragma once

#include <gtest/gtest.h>
#include <time.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness/harness.h"

namespace game_test {

inline long now_ms() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
}

// A scratch directory whose configuration file turns the adapter's log on.
inline std::string logged_dir(const std::string& extra_options = "",
                              const std::string& engine_options = "") {
  std::string dir = harness_tempdir();
  write_file(dir + "/zelvanchess.ini",
             "Log = true\n" + extra_options + "[Engine]\n" + engine_options);
  return dir;
}

inline std::string adapter_log(const std::string& dir) {
  return read_file(dir + "/adapter.log");
}

// Waits for the first of the texts; consumes the output up to and including it and returns
// its index, or -1 on time-out.
inline int expect_any(proc_t& p, const std::vector<std::string>& texts, int timeout_ms = 20000) {
  long deadline = now_ms() + timeout_ms;
  for (;;) {
    size_t best = std::string::npos;
    int found = -1;
    for (size_t i = 0; i < texts.size(); i++) {
      size_t at = p.out.find(texts[i], p.seen);
      if (at != std::string::npos && at < best) {
        best = at;
        found = (int)i;
      }
    }
    if (found >= 0) {
      p.seen = best + texts[found].size();
      return found;
    }
    if (now_ms() >= deadline) return -1;
    harness_drain(p, 20);
  }
}

// "placement side castling" of a FEN, the fields both components must agree on.
inline std::string fen_core(const std::string& fen) {
  std::istringstream in(fen);
  std::string placement, side, castling;
  in >> placement >> side >> castling;
  return placement + " " + side + " " + castling;
}

// The same fields from the front end's board display ("white  KQkq  e3", a blank line,
// eight ranks of "x " cells); empty when there is none in the text.
inline std::string display_core(const std::string& text) {
  size_t at = std::string::npos;
  for (const char* side : {"\nwhite  ", "\nblack  "}) {
    size_t a = text.rfind(side);
    if (a != std::string::npos && (at == std::string::npos || a > at)) at = a;
  }
  if (at == std::string::npos) return "";
  std::istringstream in(text.substr(at + 1));
  std::string header, line;
  std::getline(in, header);
  std::istringstream h(header);
  std::string side, castling;
  h >> side >> castling;
  // No castling letters: the next word, if any, is the en-passant square.
  bool rights = !castling.empty() && castling.find_first_not_of("KQkq") == std::string::npos;
  std::getline(in, line);  // blank
  std::string placement;
  for (int rank = 0; rank < 8; rank++) {
    if (!std::getline(in, line) || line.size() < 16 || in.eof()) return "";
    int empty = 0;
    for (size_t i = 0; i < line.size(); i += 2) {
      char c = line[i];
      if (c == '.') {
        empty++;
        continue;
      }
      if (empty > 0) placement += std::to_string(empty);
      empty = 0;
      placement += c;
    }
    if (empty > 0) placement += std::to_string(empty);
    if (rank < 7) placement += "/";
  }
  return placement + (side == "white" ? " w " : " b ") + (rights ? castling : std::string(1, '-'));
}

// The last position the adapter logged.
inline std::string adapter_core(const std::string& dir) {
  std::string log = adapter_log(dir);
  size_t at = log.rfind("VANTOR POSITION ");
  if (at == std::string::npos) return "";
  size_t end = log.find('\n', at);
  return fen_core(log.substr(at + 16, end - at - 16));
}

// The invariant of the two components: the front end shows its board ("show board") and
// the adapter's logged position must come to equal it.
// In xboard mode (no prompt) the board's last rank ends the display.
inline void expect_same_position(proc_t& p, const std::string& dir, const std::string& after,
                                 bool prompt = true) {
  size_t start = p.seen;
  // Without a prompt the front end flushes its output when the next line arrives.
  harness_send(p, prompt ? "show board\n" : "show board\nping 99\n");
  std::string front;
  if (prompt) {
    ASSERT_TRUE(harness_expect(p, " : ")) << after << ": no prompt after show board";
    front = display_core(p.out.substr(start, p.seen - start));
  } else {
    for (long deadline = now_ms() + 10000; front.empty() && now_ms() < deadline;) {
      harness_drain(p, 20);
      front = display_core(p.out.substr(start));
    }
    p.seen = p.out.size();
  }
  ASSERT_FALSE(front.empty()) << after << ": no board in\n" << p.out.substr(start);
  std::string adapter;
  for (long deadline = now_ms() + 3000; now_ms() < deadline;) {
    adapter = adapter_core(dir);
    if (adapter == front) break;
    harness_drain(p, 20);
  }
  EXPECT_EQ(adapter, front) << "after " << after;
}

// Plays the first candidate the front end accepts; returns its index, or -1.
inline int play_first_legal(proc_t& p, const std::vector<std::string>& candidates,
                            const std::string& accepted) {
  for (size_t i = 0; i < candidates.size(); i++) {
    harness_send(p, candidates[i] + "\n");
    int r = expect_any(p, {"Invalid move: ", accepted});
    if (r == 1) return (int)i;
    if (r < 0) return -1;
  }
  return -1;
}

}  // namespace game_test
