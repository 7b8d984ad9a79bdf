// The front end's side of the pipes: polling reads, the user-line and adapter-line
// handlers, the per-line control setters and the UCI pass-through.
// Despite the unit's name, its pipes lead to the adapter; only the UCI pass-through talks to
// the engine.
#pragma once

#include <stddef.h>

#include <atomic>

#include "frontend/cmd.h"
#include "frontend/writer.h"

namespace frontend {

constexpr int BUF_SIZE = 4096;

// The pending input of the two pipes the main loop reads: what the input thread passed on
// (pipefd_i2f) and what the adapter wrote (pipefd_a2f), complete lines first.
struct pending_input_t {
  char userinputbuf[BUF_SIZE];
  char engineinputbuf[BUF_SIZE];
};
extern pending_input_t Pending;

// The writers of the front end's lines to the adapter (pipefd_f2a, thread "writer-fe>ad")
// and, in UCI mode, of the pass-through's bytes to the engine (pipefd_a2e, "writer-fe>en").
extern writer_t& adapter_out;
extern writer_t& engine_out;

// Sends one line (the newline is added) to the adapter; false when it is too long and was
// refused with a message. `text` may hold several lines.
bool SendToEngine(const char* text);
void ReadFromUser();
// 1 when bytes were read, 0 when none were ready, -1 on error.
int ReadFromEngine();
// Handles the first complete user line pending: parse_input, then what its result asks
// (the text to the adapter, the automatic go, the prompt's names and hand-shake); returns
// that result (an empty one when no line was complete).
command_result_t NextUserCmd();
// Handles the first complete adapter line pending.
void NextEngineCmd();
// Whether the next accepted user move is followed by an automatic go.
void SetAutoGo(bool on);
bool GetAutoGo();
void ForwardUserInputToEngine();
// True when engine output was relayed.
bool ForwardEngineOutputToUser();
// Prints "Thinking..." once the engine has been told to move (outside force mode and on a
// sound board; not in xboard mode) and clears THINK.
void ThinkingNotice();
// An internal ping (a fence) as a line for a command's own text (`out` holds at least 40
// bytes); returns its number. Its pong shows that the adapter has answered every line sent
// before it.
int FenceLine(char* out, size_t size);
// Sleeps, with no time-out, until a pipe the main loop reads has data or the main loop is
// woken; returns at once while a complete line is pending.
void WaitForInput();
// The wake-up of the main loop: a pipe it always waits on. WakeMainLoop may be called from
// any thread.
void InitWakeup();
void WakeMainLoop();
// Shutdown: handles what the adapter (in UCI mode the engine) still writes until its thread
// has ended (`ended` set, then WakeMainLoop), so that it can never be stuck writing to us.
void RelayUntilEnded(const std::atomic<bool>& ended);

}  // namespace frontend
