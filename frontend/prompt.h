// The console prompt: its hand-shake with the adapter as one state machine, its hand-shake
// with the input thread, the text it shows and where it stands on the terminal, and the one
// place where the adapter's reply lines are recognised. All of the prompt's state is private
// to this unit.
#pragma once

#include <stddef.h>

namespace frontend {

// What an adapter line is. Kinds are told apart by their first characters, so the first line
// of a pending buffer can be classified in place for every kind but REPLY_THINKING.
enum reply_kind_t {
  REPLY_MOVE,           // "move X": the program's move
  REPLY_FENCE_PONG,     // the pong of an internal ping (a fence), never shown
  REPLY_RESULT,         // "1-0 {...}", "0-1 {...}", "1/2-1/2 {...}"
  REPLY_ILLEGAL_MOVE,   // "Illegal move..."
  REPLY_ILLEGAL,        // any other "Illegal..." line
  REPLY_ERROR,          // "Error (...)..."
  REPLY_TELLUSERERROR,  // "tellusererror ..."
  REPLY_RESIGN,         // "resign"
  REPLY_OFFER_DRAW,     // exactly "offer draw"
  REPLY_HINT,           // "Hint: X"
  REPLY_THINKING,       // thinking output, kibitz and stat01 lines: the program is still to move
  REPLY_OTHER,
};

struct reply_t {
  reply_kind_t kind;
  // REPLY_MOVE and REPLY_HINT: the text after the keyword; REPLY_ILLEGAL_MOVE after
  // "Illegal move: " and REPLY_ERROR after "Error (unknown command): " (the move refused),
  // else null. Points into the classified line.
  const char* arg;
  // REPLY_FENCE_PONG: the fence's number.
  int fence;
};

// Classifies one adapter line (newline included or not).
reply_t ClassifyAdapterLine(const char* line);

// The text that marks the front end's internal pings: "ping <tag><number>".
extern const char FENCE_TAG[];

// The state of the console prompt's hand-shake with the adapter. The input thread shows the
// next prompt only once the prompt is released; the front end releases it when the user
// line just handled needs no answer, or once the answer it waits for has come. The state
// is private to the prompt unit and changes only through the functions below.
enum prompt_state_t {
  PROMPT_FREE,          // the prompt has been released; adapter lines do not wake it again
  PROMPT_AWAIT_ANSWER,  // released by the adapter's next line that is not thinking output
  PROMPT_AWAIT_MOVE,    // released by the program's move, or a line saying none will come
  PROMPT_AWAIT_FENCE,   // released by the pong of the pending fence (or a move)
};

// How a fenced draw offer was answered, once its fence's pong has come.
enum draw_answer_t { DRAW_NONE, DRAW_ACCEPTED, DRAW_DECLINED };

// The transitions. A user line has been handled: `expects_answer` when the line asks the
// adapter something outside force mode, `asks_for_move` when that answer is the program's
// move. Releases the prompt at once when nothing is awaited.
void PromptLineHandled(bool expects_answer, bool asks_for_move);
// The line being handled ends with fence `id`, with `draw` after a draw offer.
void PromptAwaitFence(int id, bool draw);
// The pong of fence `id` arrived: true when it answers the pending fence, which is then
// cleared, with `draw` telling how a fenced draw offer was answered.
bool PromptFencePong(int id, draw_answer_t* draw);
// The answer the prompt waits for has come: a move line (played or not), or the pending
// fence's pong once the caller has dealt with it.
void PromptRelease();
// An "offer draw" arrived: true when it answers the pending fenced draw offer (it is then
// taken as the acceptance and not shown).
bool PromptDrawOffered();
// Any other adapter line, after it has been shown.
void PromptOtherLine(reply_kind_t kind);
// A user line was dropped whole (too long): the input thread, waiting for its answer, is
// released.
void PromptLineDropped();
// Where the machine stands, and the pending fence (0: none).
prompt_state_t PromptState();
int PromptFenceId();
// Back to the start: free, no fence pending, nothing owed.
void PromptReset();

// A line that arrived while the prompt was shown has moved it away (PromptLeave): the prompt
// is owed, and PromptBurstOver shows it again once no complete adapter line is left.
void PromptOwe();
void PromptBurstOver();

// The input thread's side. PromptAwaitRelease blocks until the prompt is released and takes
// the release; PromptDropRelease takes a release without waiting (lines read back to back
// in xboard mode) and tells whether one was pending.
void PromptAwaitRelease();
bool PromptDropRelease();
// Complete lines passed on to the front end and lines it has finished with are counted, so
// that a wait for one line's handling cannot be ended by the wake-up of an earlier line.
void PromptLinePassed();
void PromptLineDone();
void PromptAwaitLinesDone();

// The side and move number the prompt names, set by the main thread as the game moves on
// and read by the input thread for the prompt's text ("White (1) : ").
void PromptNames(int game_cnt, int side);
void PromptNamesMoveCount(int game_cnt);
int PromptMoveCount();
int PromptSide();
void PromptText(char* out, size_t size);

// The prompt as shown on the terminal. PromptShow prints it before a read and PromptReadDone
// notes that the read has ended. When the prompt is the last thing shown, PromptLeave moves
// other output to a line of its own and returns true; PromptShowAgain then shows the prompt
// again once that output is done.
void PromptShow(const char* text);
void PromptReadDone();
bool PromptLeave();
void PromptShowAgain();

}  // namespace frontend
