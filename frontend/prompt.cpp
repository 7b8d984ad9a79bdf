// The console prompt's hand-shake with the adapter, and the recognition of its reply lines.
#include "frontend/prompt.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "frontend/input.h"

namespace frontend {

const char FENCE_TAG[] = "zelvanchess-fence-";

prompt_t Prompt = {PROMPT_FREE, {0, false, false}, false};

static bool starts_with(const char* line, const char* prefix) {
  return strncmp(line, prefix, strlen(prefix)) == 0;
}

// Thinking, kibitz and statistics lines come while the program is still to move.
static bool is_thinking(const char* line) {
  if (starts_with(line, "stat01:")) return true;
  int a, b, c, d;
  if (sscanf(line, "%d %d %d %d", &a, &b, &c, &d) == 4) return true;
  return strstr(line, " depth=") != nullptr && strstr(line, " pv=\"") != nullptr;
}

reply_t ClassifyAdapterLine(const char* line) {
  static const char PONG[] = "pong ";
  static const char ILLEGAL_MOVE[] = "Illegal move";
  static const char REFUSED_MOVE[] = "Illegal move: ";
  static const char UNKNOWN[] = "Error (unknown command): ";
  if (starts_with(line, "move")) return {REPLY_MOVE, line + 4, 0};
  if (starts_with(line, PONG) && starts_with(line + sizeof PONG - 1, FENCE_TAG))
    return {REPLY_FENCE_PONG, nullptr, atoi(line + sizeof PONG - 1 + sizeof FENCE_TAG - 1)};
  if (starts_with(line, "1-0 {") || starts_with(line, "0-1 {") || starts_with(line, "1/2-1/2 {"))
    return {REPLY_RESULT, nullptr, 0};
  if (starts_with(line, ILLEGAL_MOVE))
    return {REPLY_ILLEGAL_MOVE,
            starts_with(line, REFUSED_MOVE) ? line + sizeof REFUSED_MOVE - 1 : nullptr, 0};
  if (starts_with(line, "Illegal")) return {REPLY_ILLEGAL, nullptr, 0};
  if (starts_with(line, "Error"))
    return {REPLY_ERROR, starts_with(line, UNKNOWN) ? line + sizeof UNKNOWN - 1 : nullptr, 0};
  if (starts_with(line, "tellusererror")) return {REPLY_TELLUSERERROR, nullptr, 0};
  if (starts_with(line, "resign")) return {REPLY_RESIGN, nullptr, 0};
  if (strcmp(line, "offer draw\n") == 0 || strcmp(line, "offer draw") == 0)
    return {REPLY_OFFER_DRAW, nullptr, 0};
  char word[2];
  if (sscanf(line, "Hint: %1s", word) == 1) return {REPLY_HINT, line + 5, 0};
  if (is_thinking(line)) return {REPLY_THINKING, nullptr, 0};
  return {REPLY_OTHER, nullptr, 0};
}

// The lines after which the program's move will not come.
static bool ends_wait_for_move(reply_kind_t kind) {
  return kind == REPLY_ILLEGAL_MOVE || kind == REPLY_ERROR || kind == REPLY_RESIGN ||
         kind == REPLY_TELLUSERERROR || kind == REPLY_RESULT;
}

void PromptLineHandled(bool expects_answer, bool asks_for_move) {
  // A state set here replaces whatever an earlier line left, for instance a post in xboard
  // mode, which the adapter never answers.
  if (Prompt.fence.id != 0)
    Prompt.state = PROMPT_AWAIT_FENCE;
  else if (expects_answer)
    Prompt.state = asks_for_move ? PROMPT_AWAIT_MOVE : PROMPT_AWAIT_ANSWER;
  else
    Prompt.state = PROMPT_FREE;
  if (Prompt.state == PROMPT_FREE) input_wakeup();
}

void PromptAwaitFence(int id, bool draw) {
  Prompt.fence = {id, draw, false};
}

// Only one wake-up per user line: a second one would print a prompt ahead of the output of
// the user's next line.
void PromptRelease() {
  if (Prompt.state == PROMPT_FREE) return;
  Prompt.state = PROMPT_FREE;
  input_wakeup();
}

bool PromptFencePong(int id, draw_answer_t* draw) {
  *draw = DRAW_NONE;
  if (Prompt.fence.id == 0 || id < Prompt.fence.id) return false;
  if (Prompt.fence.draw) *draw = Prompt.fence.draw_accepted ? DRAW_ACCEPTED : DRAW_DECLINED;
  Prompt.fence = {0, false, false};
  return true;
}

bool PromptDrawOffered() {
  if (Prompt.fence.id == 0 || !Prompt.fence.draw) return false;
  Prompt.fence.draw_accepted = true;
  return true;
}

void PromptOtherLine(reply_kind_t kind) {
  // Only its own answer brings the prompt back after a fenced command.
  if (Prompt.fence.id != 0) return;
  if (Prompt.state == PROMPT_AWAIT_MOVE ? ends_wait_for_move(kind) : kind != REPLY_THINKING)
    PromptRelease();
}

void PromptLineDropped() {
  input_wakeup();
}

}  // namespace frontend
