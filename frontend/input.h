// The input thread: reads the terminal a line at a time, prints the prompt, and hands each
// line to the front end through pipefd_i2f.
#pragma once

#include <pthread.h>

namespace frontend {

extern char userinputstr[128];
extern void (*get_line)(char* prompt);
extern pthread_mutex_t input_mutex;
extern pthread_cond_t input_cond;
extern int wait_for_input;

void* input_func(void* arg);
void getline_standard(char* prompt);
void input_wakeup();
// The front end has finished with one line the input thread passed on.
void input_line_handled();
// When the console prompt is the last thing shown: moves output to a line of its own and
// returns true; PromptShowAgain then shows the prompt again once that output is done.
bool PromptLeave();
void PromptShowAgain();
void InitInput();

}  // namespace frontend
