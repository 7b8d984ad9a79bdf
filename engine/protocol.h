// The UCI command loop: one line in, zero or more lines out.
#pragma once

#include "engine/search.h"

namespace engine {

constexpr int LINE_SIZE = 65536;  // the longest command line is 65535 characters

extern bool Quit;

// The fixed tables, built once before any board is set up.
void engine_init();
// Reads and answers commands until "quit" (or the end of the input, which ends the process).
void loop();
// Reads one command line and answers it. Called by loop, and during a search by search_poll
// (the search's only way back into the loop), for the lines that are already waiting.
void loop_step();
void init_deferred();

// The line reader on the engine's input descriptor.
void protocol_set_input(int fd);
int protocol_input_fd();
bool protocol_line_ready();
void protocol_read_available();
// The next line, without its newline, valid until the next call; null at end of input.
char* protocol_read_line();

// The parsers of "go", "position" and "setoption". Faults in the line are answered with one
// "info string" line each and never end the engine.
void parse_go(const char line[], go_param_t* param);
// False when the position is refused: the engine's board is then left as it was.
bool parse_position(const char line[]);
void parse_setoption(const char line[]);

}  // namespace engine
