// The front end's side of the pipes: polling reads, the user-line and adapter-line
// handlers, the per-line control setters and the UCI pass-through.
// Despite the unit's name, its pipes lead to the adapter; only the UCI pass-through talks to
// the engine.
#pragma once

#include <stddef.h>

#include <atomic>

#include "frontend/channel.h"

namespace frontend {

constexpr int BUF_SIZE = 4096;

extern char userinputbuf[BUF_SIZE];
extern char engineinputbuf[BUF_SIZE];
extern char inputstr[BUF_SIZE];
extern char dataToEngine[BUF_SIZE];
extern char zerochar[BUF_SIZE];

extern int answerFromEngineExpected;
extern int userInputIsAMove;
extern int changeColor;
extern int autoGo;

// Prompt state: index of the last move as the prompt counts it, and the side it names.
// Written by the main thread and read by the input thread for the prompt, hence atomic.
extern std::atomic<int> RealGameCnt;
extern std::atomic<short> RealSide;

// The queues of the front end's writes to the adapter (pipefd_f2a) and, in UCI mode, of the
// pass-through's writes to the engine (pipefd_a2e).
extern channel_t adapter_out;
extern channel_t engine_out;

int SendToEngine(char* line);
void ReadFromUser();
// 1 when bytes were read, 0 when none were ready, -1 on error.
int ReadFromEngine();
void NextUserCmd();
void NextEngineCmd();
void SetDataToEngine(const char* text);
void ExpectAnswerFromEngine(int on);
void SetUserInputValidMove(int on);
void ChangeColor(int on);
void SetAutoGo(int on);
int GetAutoGo();
void InitFrontend();
void ForwardUserInputToEngine();
// True when engine output was relayed.
bool ForwardEngineOutputToUser();
// Prints "Thinking..." once the engine has been told to move (outside force mode and on a
// sound board; not in xboard mode) and clears THINK.
void ThinkingNotice();
// Sends the adapter an internal ping; returns its number. FenceAnswered tells whether its
// pong has been read, that is, whether everything the adapter answered to the lines sent
// before it has been handled.
int SendFence();
// The same fence as a line for a command's own text (`out` holds at least 40 bytes).
int FenceLine(char* out, size_t size);
bool FenceAnswered(int id);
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
