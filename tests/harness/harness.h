// Drives the real zelvanchess binary: starts it on pipes or on a pseudo-terminal in a
// scratch directory, writes lines to it and waits, with a time-out, for exact output.
#pragma once

#include <string>
#include <vector>

struct proc_t {
  int pid = -1;
  int in_fd = -1;   // we write the program's standard input here
  int out_fd = -1;  // the program's standard output and standard error
  bool pty = false;
  std::string out;  // everything read so far
  size_t seen = 0;  // how much of `out` earlier expectations have consumed
  int status = -1;  // exit status once reaped, 128 + signal when killed
  bool exited = false;
};

// A fresh empty directory under the system's temporary directory. It is removed, with all
// it holds, when the test that made it ends (made outside a test: when the program ends),
// unless ZELVAN_KEEP_TEST_DIRS is set in the environment.
std::string harness_tempdir();

// Starts the binary with `args` (not including argv[0]) in `dir` (a fresh temp dir when
// empty). `env` holds extra NAME=VALUE entries. With `pty` the program's standard input and
// output are a pseudo-terminal; otherwise pipes, with standard error joined to output.
proc_t harness_start(const std::vector<std::string>& args, bool pty = false, std::string dir = "",
                     const std::vector<std::string>& env = {});
// As harness_start, for the program at `binary` (an installed copy, say).
proc_t harness_start_program(const std::string& binary, const std::vector<std::string>& args,
                             bool pty = false, std::string dir = "",
                             const std::vector<std::string>& env = {});

// Writes text as is (no newline is added).
void harness_send(proc_t& p, const std::string& text);
// Closes the program's standard input (end of input).
void harness_close_input(proc_t& p);

// Waits until the output after the last expectation contains `text`; on success consumes
// the output up to and including it and returns true.
bool harness_expect(proc_t& p, const std::string& text, int timeout_ms = 10000);
// As harness_expect, for output that takes long but keeps coming (the answers to a long
// burst): fails only when nothing at all arrives for `stall_ms`.
bool harness_expect_progress(proc_t& p, const std::string& text, int stall_ms = 30000);
// A time-out for a wait on the program, stretched by ZELVAN_TEST_TIME_SCALE (set for the
// sanitizer builds, whose programs run several times slower). harness_expect, harness_wait
// and harness_run apply it themselves.
int harness_scaled(int timeout_ms);
// Reads whatever arrives within `ms` milliseconds.
void harness_drain(proc_t& p, int ms);
// Waits for the program to end, reading its output; returns its exit status, or -1 on
// time-out (the program is then killed).
int harness_wait(proc_t& p, int timeout_ms = 10000);
// Kills the program if it still runs.
void harness_kill(proc_t& p);

// Runs the binary to completion with `input` on standard input; returns the exit status
// and fills `output` with standard output and error.
int harness_run(const std::vector<std::string>& args, const std::string& input, std::string& output,
                int timeout_ms = 10000, std::string dir = "");

// The output not yet consumed by an expectation.
std::string harness_rest(const proc_t& p);

// Waits for `text` and then for the end of its line; returns everything from the last
// expectation through that line, or "" on a time-out.
std::string harness_take_line(proc_t& p, const std::string& text, int timeout_ms = 20000);

// The lines of `text`, without their newlines.
std::vector<std::string> harness_lines(const std::string& text);

// Sends one line and waits for each text in turn; a text that does not come fails the test
// and shows what did.
void harness_say(proc_t& p, const std::string& line, const std::vector<std::string>& texts);

// Sends "quit", expects the program to end with status 0 within `timeout_ms`, then frees it.
void harness_quit(proc_t& p, int timeout_ms = 20000);

// Starts "-x" in `dir` (a fresh directory when empty) with no package data to fall back on,
// sends the xboard hand-shake and waits for "feature done=1".
proc_t harness_start_xboard(std::string dir = "");

// The move of the last "bestmove" in `text`, or "" when there is none.
std::string harness_bestmove(const std::string& text);

// The whole of a file, or "" when it cannot be read.
std::string harness_slurp(const std::string& path);

// Every program started by harness_start is killed and reaped when the test that started it
// ends, even when an assertion left the test early. A test that starts a child by other means
// registers it here to get the same.
void harness_track(const proc_t& p);

// Kills the program when the guard goes out of scope (for children that must not outlive
// a block, or a test that runs outside the harness's own clean-up).
struct proc_guard_t {
  proc_t& p;
  explicit proc_guard_t(proc_t& proc) : p(proc) {}
  ~proc_guard_t() { harness_kill(p); }
  proc_guard_t(const proc_guard_t&) = delete;
  proc_guard_t& operator=(const proc_guard_t&) = delete;
};
