// The input thread: reads the terminal a line at a time, prints the prompt, and hands each
// line to the front end through pipefd_i2f. Its hand-shake with the front end is the prompt
// unit's (frontend/prompt.h).
#pragma once

namespace frontend {

// InitInputThread and TerminateInput (declared with the other threads' start and stop in
// components.h) create pipefd_i2f and start the thread, and cancel and join it.

}  // namespace frontend
