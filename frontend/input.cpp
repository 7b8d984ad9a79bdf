// The input thread: reads the terminal a line at a time and passes each line on to the
// front end; when to show the prompt, and its text, come from the prompt unit.
#include "frontend/input.h"

#include <ctype.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "frontend/cmd.h"
#include "frontend/components.h"
#include "frontend/prompt.h"
#include "frontend/writer.h"

namespace frontend {

// The read buffer of the thread: one line, or a piece of a longer one.
static char userinputstr[128];

// What read_line tells the thread about the piece it just read.
struct reader_state_t {
  bool ended;          // standard input has ended
  bool line_complete;  // the piece ends its line (or the input)
};
static reader_state_t Reader = {.ended = false, .line_complete = true};

// The thread and the queue of the lines passed on to the front end (pipefd_i2f). The writer
// is never destroyed: the process may end (exit, or _exit from the interrupt thread) while
// its thread runs, and a running std::thread must not be destroyed.
struct input_thread_t {
  pthread_t thread;
  bool started;
  writer_t* out;
};
static input_thread_t Input = {{}, false, new writer_t};

static void* input_func(void* arg);
static void read_line(const char* prompt);

static void write_to_frontend(const char* text, size_t len) {
  WriterSend(Input.out, text, len);
}

// True when the first word of `line` is `word`, as the command interpreter matches it.
static bool first_word_is(const char* line, const char* word) {
  while (*line != '\0' && isspace(static_cast<unsigned char>(*line))) line++;
  return WordMatch(line, word);
}

void InitInputThread() {
  if (pipe(pipefd_i2f) != 0) {
    printf("Error while creating pipe.\n");
    exit(1);
  }
  WriterStart(Input.out, pipefd_i2f[1], "writer-in>fe", "Error sending message to frontend.");
  pthread_create(&Input.thread, nullptr, input_func, nullptr);
  Input.started = true;
}

void TerminateInput() {
  if (!Input.started) return;
  pthread_cancel(Input.thread);
  pthread_join(Input.thread, nullptr);
  // The front end reads no more lines: what is still queued for it is dropped.
  close(pipefd_i2f[0]);
  WriterFinish(Input.out);
}

static void* input_func(void*) {
  pthread_setname_np(pthread_self(), "input");
  char prompt[64];
  bool at_line_start = true;
  for (;;) {
    if (flags & QUIT) break;
    // A line longer than the read buffer arrives in pieces; only the first piece of a line
    // waits for the front end's wake-up and shows the prompt.
    bool xboard = (flags & XBOARD) != 0;
    bool back_to_back = xboard && at_line_start;
    if (!xboard && at_line_start) {
      PromptAwaitRelease();
      // The line just handled may have ended the program (exit): no prompt then.
      if (flags & QUIT) break;
      PromptText(prompt, sizeof prompt);
    } else {
      prompt[0] = '\0';
    }
    bool first_piece = at_line_start;
    if (!at_line_start || (flags & XBOARD)) prompt[0] = '\0';
    read_line(prompt);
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
      PromptDropRelease();
    }
    write_to_frontend(userinputstr, strlen(userinputstr));
    at_line_start = Reader.line_complete;
    if (at_line_start) PromptLinePassed();
    // Only the quit command ends the input; "quitting" is just a line like any other.
    if (first_piece && first_word_is(userinputstr, "quit")) break;
    // A line that may leave xboard mode is handled before the next line is read, so that
    // the next read knows whether to show the prompt.
    if (back_to_back && at_line_start &&
        (first_word_is(userinputstr, "xboard") || first_word_is(userinputstr, "exit")))
      PromptAwaitLinesDone();
  }
  return nullptr;
}

// Shows the prompt (when there is one) and reads one line, or the piece of it that fits.
static void read_line(const char* prompt) {
  if (!(flags & XBOARD) && prompt[0] != '\0') PromptShow(prompt);
  // Read byte by byte rather than with fgets, so that a NUL byte in a line is seen: it
  // becomes a blank and the line still ends at its own newline.
  size_t len = 0;
  int c = EOF;
  while (len + 1 < sizeof userinputstr && (c = getc(stdin)) != EOF) {
    userinputstr[len++] = c == '\0' ? ' ' : static_cast<char>(c);
    if (c == '\n') break;
  }
  userinputstr[len] = '\0';
  PromptReadDone();
  if (len == 0 && c == EOF) {
    Reader.ended = true;
    return;
  }
  Reader.line_complete = userinputstr[len - 1] == '\n';
}

}  // namespace frontend
