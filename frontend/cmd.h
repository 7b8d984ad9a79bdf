// The user command interpreter: splits a line into words, runs the command it names or
// plays it as a move, and states what the adapter must receive.
#pragma once

#include <string>

namespace frontend {

// Whether the next accepted user move is followed by an automatic go; a line that says
// nothing about it keeps what the lines before it set.
enum auto_go_t { AUTO_GO_KEEP, AUTO_GO_ON, AUTO_GO_OFF };

// What handling one user line asks of the rest of the front end; parse_input returns it and
// NextUserCmd acts on it.
struct command_result_t {
  // The text the adapter must receive, one or more lines without the last newline; empty
  // when nothing is sent.
  std::string to_adapter;
  bool expects_answer = false;  // the adapter answers the line (a move, "pong", a setting)
  bool is_move = false;         // the line was a move, played on the front end's board
  bool side_changes = false;    // the prompt's side and move number follow the board now
  auto_go_t auto_go = AUTO_GO_KEEP;
};

// Sets the text for the adapter, cut to what fits into one pending buffer with its newline.
void ResultSend(command_result_t* r, const char* text);

// One entry of the command table; the table ends with a null name.
struct command_t {
  const char* name;
  void (*handler)(command_result_t* r);
};

// The command table and the help texts (both end with a null entry).
extern const command_t commands[];
extern const char* const helpstr[];

// The line (0), its arguments (1) and the arguments after the first (2), pointing into the
// interpreter's copy of the line being handled; valid until the next line.
extern char* token[3];

// Replay state of a game loaded by pgnreplay: whether it may be stepped through, and the
// index of its last move.
struct replay_t {
  short pgnloaded;
  int pgncnt;
};
extern replay_t Replay;

// The settings of the game kept by the game and option commands: the side the program
// plays (0 white, 1 black), the seconds per move of solve mode (both reset by InitVars),
// the two ratings and the time control as `level` set it (moves, minutes, increment in
// seconds).
struct game_settings_t {
  int computer;
  float SearchTime;
  int myrating;
  int opprating;
  int TCMove;
  float TCTime;
  float TCinc;
};
extern game_settings_t Settings;

// Handles one user line (newline included or not).
command_result_t parse_input(const char* line);

// Set once the adapter has announced the end of the game: moves and `go` then expect no
// answer, since the adapter will not send one. Cleared by new, undo, remove and the
// position commands.
void SetGameOver(int on);
int GameOver();

// Looks at an adapter line that is not a move: a result line ends the game; an
// "Illegal move: M" or "Error (unknown command): M" naming the user move just played takes
// that move back, so that both positions stay the same.
void CheckAdapterReply(const char* line);

// The version line and the usage text, for the command line as for the commands.
void PrintVersion();
void PrintUsage();

// Word match of command names and keywords: equal up to a blank or the end of both.
bool WordMatch(const char* word, const char* command);

void cmd_movenow(command_result_t* r);
void cmd_accepted(command_result_t* r);
void cmd_activate(command_result_t* r);
void cmd_analyze(command_result_t* r);
void cmd_bk(command_result_t* r);
void cmd_black(command_result_t* r);
void cmd_book(command_result_t* r);
void cmd_depth(command_result_t* r);
void cmd_easy(command_result_t* r);
void cmd_edit(command_result_t* r);
void cmd_load(command_result_t* r);
void cmd_save(command_result_t* r);
void cmd_exit(command_result_t* r);
void cmd_force(command_result_t* r);
void cmd_go(command_result_t* r);
void cmd_graphic(command_result_t* r);
void cmd_hard(command_result_t* r);
void cmd_hash(command_result_t* r);
void cmd_help(command_result_t* r);
void cmd_hint(command_result_t* r);
void cmd_ics(command_result_t* r);
void cmd_last(command_result_t* r);
void cmd_level(command_result_t* r);
void cmd_list(command_result_t* r);
void cmd_manual(command_result_t* r);
void cmd_memory(command_result_t* r);
void cmd_name(command_result_t* r);
void cmd_new(command_result_t* r);
void cmd_next(command_result_t* r);
void cmd_nographic(command_result_t* r);
void cmd_nopost(command_result_t* r);
void cmd_null(command_result_t* r);
void cmd_otim(command_result_t* r);
void cmd_pgnload(command_result_t* r);
void cmd_pgnreplay(command_result_t* r);
void cmd_pgnsave(command_result_t* r);
void cmd_ping(command_result_t* r);
void cmd_post(command_result_t* r);
void cmd_previous(command_result_t* r);
void cmd_first(command_result_t* r);
void cmd_protover(command_result_t* r);
void cmd_quit(command_result_t* r);
void cmd_random(command_result_t* r);
void cmd_rating(command_result_t* r);
void cmd_rejected(command_result_t* r);
void cmd_remove(command_result_t* r);
void cmd_result(command_result_t* r);
void cmd_setboard(command_result_t* r);
void cmd_show(command_result_t* r);
void cmd_solve(command_result_t* r);
void cmd_st(command_result_t* r);
void cmd_strength(command_result_t* r);
void cmd_switch(command_result_t* r);
void cmd_test(command_result_t* r);
void cmd_time(command_result_t* r);
void cmd_undo(command_result_t* r);
void cmd_usage(command_result_t* r);
void cmd_usermove(command_result_t* r);
void cmd_variant(command_result_t* r);
void cmd_chess960(command_result_t* r);
void cmd_version(command_result_t* r);
void cmd_white(command_result_t* r);
void cmd_xboard(command_result_t* r);
void cmd_coords(command_result_t* r);
void cmd_nocoords(command_result_t* r);
void cmd_draw(command_result_t* r);
void cmd_search(command_result_t* r);

}  // namespace frontend
