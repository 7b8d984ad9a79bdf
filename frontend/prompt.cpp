// The console prompt's state and hand-shakes, and the recognition of the adapter's lines.
#include "frontend/prompt.h"

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>

namespace frontend {

const char FENCE_TAG[] = "zelvanchess-fence-";

// A fence the console waits for; it outlives a prompt released early by a move. `draw`: it
// closes a draw offer; `draw_accepted`: the adapter accepted the offer before its pong.
struct prompt_fence_t {
  int id;  // 0: none
  bool draw;
  bool draw_accepted;
};

// The hand-shake with the adapter, used by the main thread only.
struct prompt_t {
  prompt_state_t state;
  prompt_fence_t fence;
  // A prompt is owed after a burst of lines that arrived while the player was at it.
  bool owed;
};
static prompt_t Prompt = {PROMPT_FREE, {0, false, false}, false};

// The hand-shake with the input thread, under `mutex`: `released` lets the input thread show
// the next prompt (set at start, so that the first prompt comes at once); the line counters
// let it wait until the lines it passed on have been handled.
struct prompt_turn_t {
  pthread_mutex_t mutex;
  pthread_cond_t cond;
  bool released;
  long lines_passed;
  long lines_done;
};
static prompt_turn_t Turn = {PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, true, 0, 0};

// The console prompt as the player sees it: `reading` while the input thread waits for the
// line after a prompt, `visible` while that prompt is the last thing shown. The main thread
// may print between, and then shows the prompt again; both sides print under `mutex`.
struct prompt_view_t {
  pthread_mutex_t mutex;
  char text[64];
  bool reading;
  bool visible;
};
static prompt_view_t View = {PTHREAD_MUTEX_INITIALIZER, "", false, false};

// Index of the last move as the prompt counts it, and the side it names: written by the
// main thread and read by the input thread, hence atomic.
struct prompt_names_t {
  std::atomic<int> game_cnt;
  std::atomic<int> side;
};
static prompt_names_t Names = {-1, 0};

static void release();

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
  if (Prompt.state == PROMPT_FREE) release();
}

void PromptAwaitFence(int id, bool draw) {
  Prompt.fence = {id, draw, false};
}

// Only one wake-up per user line: a second one would print a prompt ahead of the output of
// the user's next line.
void PromptRelease() {
  if (Prompt.state == PROMPT_FREE) return;
  Prompt.state = PROMPT_FREE;
  release();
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
  release();
}

prompt_state_t PromptState() {
  return Prompt.state;
}

int PromptFenceId() {
  return Prompt.fence.id;
}

void PromptReset() {
  Prompt = {PROMPT_FREE, {0, false, false}, false};
}

void PromptOwe() {
  Prompt.owed = true;
}

void PromptBurstOver() {
  if (!Prompt.owed) return;
  Prompt.owed = false;
  PromptShowAgain();
}

static void unlock_turn(void*) {
  pthread_mutex_unlock(&Turn.mutex);
}

// The input thread is cancelled at shutdown, possibly in one of these waits: the cleanup
// handler unlocks the mutex then.
void PromptAwaitRelease() {
  pthread_mutex_lock(&Turn.mutex);
  pthread_cleanup_push(unlock_turn, nullptr);
  while (!Turn.released) pthread_cond_wait(&Turn.cond, &Turn.mutex);
  Turn.released = false;
  pthread_cleanup_pop(1);
}

bool PromptDropRelease() {
  pthread_mutex_lock(&Turn.mutex);
  bool was = Turn.released;
  Turn.released = false;
  pthread_mutex_unlock(&Turn.mutex);
  return was;
}

void PromptLinePassed() {
  pthread_mutex_lock(&Turn.mutex);
  Turn.lines_passed++;
  pthread_mutex_unlock(&Turn.mutex);
}

void PromptLineDone() {
  pthread_mutex_lock(&Turn.mutex);
  Turn.lines_done++;
  pthread_cond_signal(&Turn.cond);
  pthread_mutex_unlock(&Turn.mutex);
}

void PromptAwaitLinesDone() {
  pthread_mutex_lock(&Turn.mutex);
  pthread_cleanup_push(unlock_turn, nullptr);
  while (Turn.lines_done < Turn.lines_passed) pthread_cond_wait(&Turn.cond, &Turn.mutex);
  pthread_cleanup_pop(1);
}

void PromptNames(int game_cnt, int side) {
  Names.game_cnt = game_cnt;
  Names.side = side;
}

void PromptNamesMoveCount(int game_cnt) {
  Names.game_cnt = game_cnt;
}

int PromptMoveCount() {
  return Names.game_cnt;
}

int PromptSide() {
  return Names.side;
}

void PromptText(char* out, size_t size) {
  snprintf(out, size, "%s (%d) : ", Names.side.load() == 0 ? "White" : "Black",
           (Names.game_cnt.load() + 1) / 2 + 1);
}

void PromptShow(const char* text) {
  pthread_mutex_lock(&View.mutex);
  snprintf(View.text, sizeof View.text, "%s", text);
  View.reading = View.visible = true;
  fputs(text, stdout);
  fflush(stdout);
  pthread_mutex_unlock(&View.mutex);
}

void PromptReadDone() {
  pthread_mutex_lock(&View.mutex);
  View.reading = View.visible = false;
  pthread_mutex_unlock(&View.mutex);
}

bool PromptLeave() {
  pthread_mutex_lock(&View.mutex);
  bool shown = View.reading && View.visible;
  if (shown) {
    putchar('\n');
    View.visible = false;
  }
  pthread_mutex_unlock(&View.mutex);
  return shown;
}

void PromptShowAgain() {
  pthread_mutex_lock(&View.mutex);
  if (View.reading && !View.visible) {
    fputs(View.text, stdout);
    fflush(stdout);
    View.visible = true;
  }
  pthread_mutex_unlock(&View.mutex);
}

// Lets the input thread show the next prompt.
static void release() {
  pthread_mutex_lock(&Turn.mutex);
  Turn.released = true;
  pthread_cond_signal(&Turn.cond);
  pthread_mutex_unlock(&Turn.mutex);
}

}  // namespace frontend
