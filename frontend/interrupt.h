// Ctrl-C (SIGINT): taken by one thread of its own, which leaves the ending to the front end's
// main thread and ends the process itself only when that thread does not get to it.
#pragma once

namespace frontend {

// Saves the terminal's settings, blocks SIGINT for the calling thread and for every thread
// started after it, and starts the thread that waits for the signal. Called before any
// other thread is started.
void InterruptStart();
// On the main thread, once SIGINT has come: restores the terminal, writes out standard
// output and the game log, and ends the process with status 0. Otherwise returns.
void EndIfInterrupted();

}  // namespace frontend
