// Process driver for the end-to-end tests.
#include "harness/harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#ifndef ZELVAN_BINARY
#error "ZELVAN_BINARY must name the program under test"
#endif

// Runs a child program on pipes or a pseudo-terminal and lets a test converse with it. The start
// functions fork the child and fill a proc_t; read_some appends what the child prints to its out,
// and expectations search out from seen and move seen past the match. Waiting alternates between
// reading output and polling the child's status. Live children and scratch directories are also
// recorded in one process-wide list, which a gtest listener clears after each test and at program
// end. Reaping through a proc_t takes the pid off that list, so a number the system has since
// reused is not killed.
static long now_ms() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

// What the tests made and have not yet cleaned up: scratch directories and running
// children, each with whether it belongs to the test now running or to the whole program.
namespace {

struct leftovers_t {
  std::vector<std::pair<std::string, bool>> dirs;  // path, made inside a test
  std::vector<std::pair<int, bool>> pids;          // child, started inside a test
  bool in_test = false;
};

// Built on first use, so it is ready whichever caller or static initializer asks first.
leftovers_t& leftovers() {
  static leftovers_t l;
  return l;
}

void forget_pid(int pid) {
  auto& pids = leftovers().pids;
  pids.erase(
      std::remove_if(pids.begin(), pids.end(), [pid](const auto& e) { return e.first == pid; }),
      pids.end());
}

// Kills and reaps the children, then removes the directories, of the given scope (or of
// both scopes with `all`): a child may still be writing into its directory.
void clean_up(bool all) {
  auto& l = leftovers();
  for (auto it = l.pids.begin(); it != l.pids.end();) {
    if (all || it->second) {
      kill(it->first, SIGKILL);
      int st;
      // A signal can interrupt the wait, so it is retried; any other error, such as the child
      // being reaped already, ends the loop.
      while (waitpid(it->first, &st, 0) < 0 && errno == EINTR) {
      }
      it = l.pids.erase(it);
    } else {
      ++it;
    }
  }
  // Kept directories stay on disk but still leave the list.
  bool keep = getenv("ZELVAN_KEEP_TEST_DIRS") != nullptr;
  for (auto it = l.dirs.begin(); it != l.dirs.end();) {
    if (all || it->second) {
      std::error_code ignored;
      if (!keep) std::filesystem::remove_all(it->first, ignored);
      it = l.dirs.erase(it);
    } else {
      ++it;
    }
  }
}

// The flag is copied into each entry as it is recorded, so what is made while no test runs, for
// example in a suite's set-up, survives until the program ends.
class cleanup_listener_t : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { leftovers().in_test = true; }
  void OnTestEnd(const ::testing::TestInfo&) override {
    clean_up(false);
    leftovers().in_test = false;
  }
  void OnTestProgramEnd(const ::testing::UnitTest&) override { clean_up(true); }
};

// Installed before main: every test program linked with the harness cleans up after itself.
[[maybe_unused]] const bool listener_installed = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new cleanup_listener_t);
  return true;
}();

}  // namespace

std::string harness_tempdir() {
  const char* base = getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/zelvan-test-XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  // The fallback is not recorded, since clean-up would otherwise delete /tmp itself.
  if (mkdtemp(buf.data()) == nullptr) return "/tmp";
  leftovers().dirs.emplace_back(buf.data(), leftovers().in_test);
  return std::string(buf.data());
}

void harness_track(const proc_t& p) {
  if (p.pid > 0 && !p.exited) leftovers().pids.emplace_back(p.pid, leftovers().in_test);
}

static void reap(proc_t& p, bool block) {
  if (p.exited || p.pid <= 0) return;
  int st = 0;
  // Without blocking, waitpid returns 0 while the child runs, and p stays unchanged. Exit code 3
  // gives status 3; death by SIGKILL (9) gives 128 + 9 = 137.
  pid_t r = waitpid(p.pid, &st, block ? 0 : WNOHANG);
  if (r == p.pid) {
    p.exited = true;
    p.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    forget_pid(p.pid);
  }
}

proc_t harness_start(const std::vector<std::string>& args, bool pty, std::string dir,
                     const std::vector<std::string>& env) {
  return harness_start_program(ZELVAN_BINARY, args, pty, dir, env);
}

proc_t harness_start_program(const std::string& binary, const std::vector<std::string>& args,
                             bool pty, std::string dir, const std::vector<std::string>& env) {
  proc_t p;
  p.pty = pty;
  if (dir.empty()) dir = harness_tempdir();
  std::vector<std::string> argv_s;
  argv_s.push_back(binary);
  for (const auto& a : args) argv_s.push_back(a);
  std::vector<char*> argv;
  // These pointers lead into the strings of argv_s, so it must be complete by now: growing it
  // later could move them.
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);

  if (pty) {
    int master = -1;
    struct termios tio;
    memset(&tio, 0, sizeof tio);
    cfmakeraw(&tio);
    // Canonical line input with echo off, so the output holds only what the program writes.
    tio.c_lflag = ICANON | ISIG;
    // Output processing is on but without ONLCR, so a newline arrives as a plain "\n" and expected
    // texts match the same way as on pipes.
    tio.c_oflag = OPOST;
    tio.c_iflag = ICRNL;
    tio.c_cflag = CS8 | CREAD;
    tio.c_cc[VINTR] = 3;
    // The same byte that harness_close_input sends to signal end of input.
    tio.c_cc[VEOF] = 4;
    tio.c_cc[VMIN] = 1;
    pid_t pid = forkpty(&master, nullptr, &tio, nullptr);
    if (pid == 0) {
      // _exit skips the exit handlers and stdio buffers inherited from the test program. Status
      // 126 means the directory could not be entered, 127 that exec failed. A relative binary path
      // is resolved after this change of directory.
      if (chdir(dir.c_str()) != 0) _exit(126);
      for (const auto& e : env) putenv(strdup(e.c_str()));
      execv(argv[0], argv.data());
      _exit(127);
    }
    p.pid = pid;
    p.in_fd = master;
    // One descriptor serves both directions; harness_kill compares the two so as to close it once.
    p.out_fd = master;
  } else {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return p;
    pid_t pid = fork();
    if (pid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      dup2(out[1], 2);
      // The child must drop its copy of in[1], or it would hold its own input open and not see end
      // of file.
      close(in[0]);
      close(in[1]);
      close(out[0]);
      close(out[1]);
      if (chdir(dir.c_str()) != 0) _exit(126);
      for (const auto& e : env) putenv(strdup(e.c_str()));
      execv(argv[0], argv.data());
      _exit(127);
    }
    // Likewise the parent drops the child's ends: with out[1] still open here, reading would not
    // reach the end when the child exits.
    close(in[0]);
    close(out[1]);
    p.pid = pid;
    p.in_fd = in[1];
    p.out_fd = out[0];
  }
  // Writing to a child that has gone then fails with an error, which harness_send handles by
  // returning, instead of killing the test program.
  signal(SIGPIPE, SIG_IGN);
  harness_track(p);
  return p;
}

void harness_send(proc_t& p, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(p.in_fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // A write may take only part of the text, so the loop resumes after the bytes accepted.
    done += (size_t)n;
  }
}

void harness_close_input(proc_t& p) {
  if (p.pty) {
    // On a terminal, end of input is the EOF character at the start of a line.
    harness_send(p, "\x04");
  } else if (p.in_fd >= 0) {
    close(p.in_fd);
    p.in_fd = -1;
  }
}

// Reads what is available within `ms`; returns false once the output has ended.
static bool read_some(proc_t& p, int ms) {
  if (p.out_fd < 0) return false;
  struct pollfd pfd = {p.out_fd, POLLIN, 0};
  int r = poll(&pfd, 1, ms);
  // Nothing within the time, or an interrupted poll, still counts as open output.
  if (r <= 0) return true;
  char buf[4096];
  ssize_t n = read(p.out_fd, buf, sizeof buf);
  if (n <= 0) {
    if (n < 0 && errno == EINTR) return true;
    return false;
  }
  p.out.append(buf, (size_t)n);
  return true;
}

int harness_scaled(int timeout_ms) {
  static const double scale = [] {
    const char* text = getenv("ZELVAN_TEST_TIME_SCALE");
    double value = text != nullptr ? atof(text) : 1.0;
    // Unset, unreadable or out-of-range values leave time-outs unchanged; 2.5 turns 10000 ms into
    // 25000.
    return value >= 1.0 && value <= 100.0 ? value : 1.0;
  }();
  return (int)(timeout_ms * scale);
}

bool harness_expect(proc_t& p, const std::string& text, int timeout_ms) {
  long deadline = now_ms() + harness_scaled(timeout_ms);
  for (;;) {
    // Searching before reading lets text that is already buffered match without waiting.
    size_t at = p.out.find(text, p.seen);
    if (at != std::string::npos) {
      p.seen = at + text.size();
      return true;
    }
    long left = deadline - now_ms();
    if (left <= 0) return false;
    if (!read_some(p, (int)(left < 50 ? left : 50))) {
      at = p.out.find(text, p.seen);
      if (at != std::string::npos) {
        p.seen = at + text.size();
        return true;
      }
      return false;
    }
  }
}

void harness_drain(proc_t& p, int ms) {
  // This span is not stretched by harness_scaled, and seen does not move.
  long deadline = now_ms() + ms;
  while (now_ms() < deadline) {
    if (!read_some(p, 20)) break;
  }
}

bool harness_expect_progress(proc_t& p, const std::string& text, int stall_ms) {
  for (;;) {
    size_t before = p.out.size();
    if (harness_expect(p, text, stall_ms)) return true;
    // Any growth of the output earns another full stall period.
    if (p.out.size() == before || p.out_fd < 0) return false;
  }
}

int harness_wait(proc_t& p, int timeout_ms) {
  long deadline = now_ms() + harness_scaled(timeout_ms);
  while (!p.exited) {
    // Reading while waiting keeps a talkative child from blocking on a full pipe and so not
    // exiting.
    bool open = read_some(p, 20);
    reap(p, false);
    if (!open && !p.exited) {
      // Output closed: the program is ending; give it the rest of the time.
      while (!p.exited && now_ms() < deadline) {
        usleep(5000);
        reap(p, false);
      }
    }
    if (now_ms() >= deadline && !p.exited) {
      harness_kill(p);
      return -1;
    }
  }
  // The child has exited, but its last output may still be buffered. read_some returns true for
  // both data and silence, so the zero-time poll decides when to stop.
  while (read_some(p, 0) && p.out_fd >= 0) {
    struct pollfd pfd = {p.out_fd, POLLIN, 0};
    if (poll(&pfd, 1, 0) <= 0) break;
  }
  return p.status;
}

void harness_kill(proc_t& p) {
  if (p.pid > 0 && !p.exited) {
    kill(p.pid, SIGKILL);
    reap(p, true);
  }
  if (p.in_fd >= 0 && p.in_fd != p.out_fd) close(p.in_fd);
  if (p.out_fd >= 0) close(p.out_fd);
  // Clearing both descriptors makes a second call harmless, as after a time-out in harness_wait.
  p.in_fd = p.out_fd = -1;
}

int harness_run(const std::vector<std::string>& args, const std::string& input, std::string& output,
                int timeout_ms, std::string dir) {
  proc_t p = harness_start(args, false, dir);
  harness_send(p, input);
  harness_close_input(p);
  int st = harness_wait(p, timeout_ms);
  output = p.out;
  harness_kill(p);
  return st;
}

std::string harness_rest(const proc_t& p) {
  return p.out.substr(p.seen);
}

std::string harness_take_line(proc_t& p, const std::string& text, int timeout_ms) {
  // Taken before the search, so the result includes unconsumed output ahead of the text. The
  // time-out applies to each of the two waits separately.
  size_t from = p.seen;
  if (!harness_expect(p, text, timeout_ms) || !harness_expect(p, "\n", timeout_ms)) return "";
  return p.out.substr(from, p.seen - from);
}

std::vector<std::string> harness_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

void harness_say(proc_t& p, const std::string& line, const std::vector<std::string>& texts) {
  harness_send(p, line + "\n");
  for (const auto& text : texts)
    EXPECT_TRUE(harness_expect(p, text)) << "after '" << line << "' expected '" << text << "' in:\n"
                                         << harness_rest(p);
}

void harness_quit(proc_t& p, int timeout_ms) {
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p, timeout_ms), 0) << harness_rest(p);
  harness_kill(p);
}

proc_t harness_start_xboard(std::string dir) {
  // Chosen here rather than in harness_start because the environment entry needs the same path.
  if (dir.empty()) dir = harness_tempdir();
  proc_t p = harness_start({"-x"}, false, dir, {"ZELVANCHESS_PKGDATADIR=" + dir});
  harness_send(p, "xboard\nprotover 2\n");
  EXPECT_TRUE(harness_expect(p, "feature done=1\n")) << p.out;
  return p;
}

std::string harness_bestmove(const std::string& text) {
  size_t at = text.rfind("bestmove ");
  if (at == std::string::npos) return "";
  size_t end = text.find_first_of(" \n", at + 9);
  // 9 is the length of "bestmove ". For "bestmove e2e4 ponder e7e5", at is 0 and end is 13, so 13
  // - 0 - 9 = 4 characters give "e2e4". With no space or newline after the move, the huge count is
  // cut off at the end of the text.
  return text.substr(at + 9, end - at - 9);
}

std::string harness_slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
