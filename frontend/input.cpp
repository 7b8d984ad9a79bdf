// The input thread and its prompt hand-shake with the front end.
#include "frontend/input.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "frontend/channel.h"
#include "frontend/cmd.h"
#include "frontend/components.h"
#include "frontend/engine.h"

namespace frontend {

char userinputstr[128];
void (*get_line)(char* prompt) = nullptr;
pthread_mutex_t input_mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t input_cond = PTHREAD_COND_INITIALIZER;
int wait_for_input = 1;
// Complete lines passed on to the front end, and lines it has finished with (under
// input_mutex): a wait for one line's handling counts lines, so that the wake-up of an earlier
// line cannot end it.
static long LinesPassed;
static long LinesHandled;

// The console prompt as the player sees it: `reading` while the input thread waits for the
// line after a prompt, `visible` while that prompt is the last thing shown. The main thread
// may print between, and then shows the prompt again (PromptLeave and PromptShowAgain); both
// sides print under `mutex`.
struct prompt_view_t {
  pthread_mutex_t mutex;
  char text[64];
  bool reading;
  bool visible;
};
static prompt_view_t View = {
    .mutex = PTHREAD_MUTEX_INITIALIZER, .text = "", .reading = false, .visible = false};

// What getline_standard tells the thread about the piece it just read.
struct reader_state_t {
  bool ended;          // standard input has ended
  bool line_complete;  // the piece ends its line (or the input)
};
static reader_state_t Reader = {.ended = false, .line_complete = true};

// The queue of the lines passed on to the front end (pipefd_i2f).
static channel_t user_out;

static void write_to_frontend(const char* text, size_t len) {
  ChannelSend(&user_out, text, len);
}

static void unlock_input_mutex(void*) {
  pthread_mutex_unlock(&input_mutex);
}

// True when the first word of `line` is `word`, as the command interpreter matches it.
static bool first_word_is(const char* line, const char* word) {
  while (*line != '\0' && isspace((unsigned char)*line)) line++;
  return WordMatch(line, word);
}

// Waits for the front end to finish with the line just passed on; its wake-up is left in
// place for the next prompt.
static void wait_until_handled() {
  pthread_mutex_lock(&input_mutex);
  pthread_cleanup_push(unlock_input_mutex, nullptr);
  while (LinesHandled < LinesPassed) pthread_cond_wait(&input_cond, &input_mutex);
  pthread_cleanup_pop(1);
}

void* input_func(void*) {
  char prompt[64];
  bool at_line_start = true;
  for (;;) {
    if (flags & QUIT) break;
    // A line longer than the read buffer arrives in pieces; only the first piece of a line
    // waits for the front end's wake-up and shows the prompt.
    bool xboard = (flags & XBOARD) != 0;
    bool back_to_back = xboard && at_line_start;
    if (!xboard && at_line_start) {
      pthread_mutex_lock(&input_mutex);
      pthread_cleanup_push(unlock_input_mutex, nullptr);
      while (wait_for_input != 1) pthread_cond_wait(&input_cond, &input_mutex);
      wait_for_input = 0;
      pthread_cleanup_pop(1);
      // The line just handled may have ended the program (exit): no prompt then.
      if (flags & QUIT) break;
      snprintf(prompt, sizeof prompt, "%s (%d) : ", RealSide.load() == 0 ? "White" : "Black",
               (RealGameCnt.load() + 1) / 2 + 1);
    } else {
      prompt[0] = '\0';
    }
    bool first_piece = at_line_start;
    if (!at_line_start || (flags & XBOARD)) prompt[0] = '\0';
    get_line(prompt);
    if (Reader.ended) {
      // End of input acts as quit: the lines already passed on are handled first.
      if (!first_piece) write_to_frontend("\n", 1);
      write_to_frontend("quit\n", 5);
      break;
    }
    if (back_to_back) {
      // Lines are read back to back, but each still clears the hand-shake once it has been
      // read, so that the wake-ups of earlier lines cannot bring a prompt early once xboard
      // mode is left.
      pthread_mutex_lock(&input_mutex);
      wait_for_input = 0;
      pthread_mutex_unlock(&input_mutex);
    }
    write_to_frontend(userinputstr, strlen(userinputstr));
    at_line_start = Reader.line_complete;
    if (at_line_start) {
      pthread_mutex_lock(&input_mutex);
      LinesPassed++;
      pthread_mutex_unlock(&input_mutex);
    }
    // Only the quit command ends the input; "quitting" is just a line like any other.
    if (first_piece && first_word_is(userinputstr, "quit")) break;
    // A line that may leave xboard mode is handled before the next line is read, so that
    // the next read knows whether to show the prompt.
    if (back_to_back && at_line_start &&
        (first_word_is(userinputstr, "xboard") || first_word_is(userinputstr, "exit")))
      wait_until_handled();
  }
  return nullptr;
}

void getline_standard(char* prompt) {
  if (!(flags & XBOARD) && prompt[0] != '\0') {
    pthread_mutex_lock(&View.mutex);
    snprintf(View.text, sizeof View.text, "%s", prompt);
    View.reading = View.visible = true;
    fputs(prompt, stdout);
    fflush(stdout);
    pthread_mutex_unlock(&View.mutex);
  }
  // Read byte by byte rather than with fgets, so that a NUL byte in a line is seen: it
  // becomes a blank and the line still ends at its own newline.
  size_t len = 0;
  int c = EOF;
  while (len + 1 < sizeof userinputstr && (c = getc(stdin)) != EOF) {
    userinputstr[len++] = c == '\0' ? ' ' : (char)c;
    if (c == '\n') break;
  }
  userinputstr[len] = '\0';
  pthread_mutex_lock(&View.mutex);
  View.reading = View.visible = false;
  pthread_mutex_unlock(&View.mutex);
  if (len == 0 && c == EOF) {
    Reader.ended = true;
    return;
  }
  Reader.line_complete = userinputstr[len - 1] == '\n';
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

void input_line_handled() {
  pthread_mutex_lock(&input_mutex);
  LinesHandled++;
  pthread_cond_signal(&input_cond);
  pthread_mutex_unlock(&input_mutex);
}

void input_wakeup() {
  pthread_mutex_lock(&input_mutex);
  wait_for_input = 1;
  pthread_cond_signal(&input_cond);
  pthread_mutex_unlock(&input_mutex);
}

void InitInput() {
  get_line = getline_standard;
}

void InitInputThread() {
  if (pipe(pipefd_i2f) != 0) {
    printf("Error while creating pipe.\n");
    exit(1);
  }
  ChannelStart(&user_out, pipefd_i2f[1], "Error sending message to frontend.");
  pthread_create(&input_thread, nullptr, input_func, nullptr);
  input_thread_started = true;
}

void TerminateInput() {
  if (!input_thread_started) return;
  pthread_cancel(input_thread);
  pthread_join(input_thread, nullptr);
  // The front end reads no more lines: what is still queued for it is dropped.
  close(pipefd_i2f[0]);
  ChannelFinish(&user_out);
}

}  // namespace frontend
