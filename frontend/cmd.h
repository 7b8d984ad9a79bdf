// The user command interpreter: splits a line into words, runs the command it names or
// plays it as a move, and states what the adapter must receive.
#pragma once

namespace frontend {

// One entry of the command table; the table ends with a null name.
struct command_t {
  const char* name;
  void (*handler)();
};

// The command table and the help texts (both end with a null entry).
extern const command_t commands[];
extern const char* const helpstr[];

// The line (0), its arguments (1) and the arguments after the first (2), pointing into
// `inputstr` for the line being handled.
extern char* token[3];

// Replay state of a game loaded for stepping through.
extern short pgnloaded;
extern int pgncnt;

// The side the program plays (0 white, 1 black) and the seconds per move of solve mode;
// both are reset by InitVars.
extern int computer;
extern float SearchTime;

// Settings kept by the game and option commands.
extern int myrating, opprating;
extern int TCMove;
extern float TCTime, TCinc;

// Handles the line in `inputstr`.
void parse_input();

// Set once the adapter has announced the end of the game: moves and `go` then expect no
// answer, since the adapter will not send one. Cleared by new, undo, remove and the
// position commands.
void SetGameOver(int on);
int GameOver();

// Looks at an adapter line that is not a move: a result line ends the game; an
// "Illegal move: M" or "Error (unknown command): M" naming the user move just played takes
// that move back, so that both positions stay the same.
void CheckAdapterReply(const char* line);

// Word match of command names and keywords: equal up to a blank or the end of both.
bool WordMatch(const char* word, const char* command);

void cmd_movenow();
void cmd_accepted();
void cmd_activate();
void cmd_analyze();
void cmd_bk();
void cmd_black();
void cmd_book();
void cmd_depth();
void cmd_easy();
void cmd_edit();
void cmd_load();
void cmd_save();
void cmd_exit();
void cmd_force();
void cmd_go();
void cmd_graphic();
void cmd_hard();
void cmd_hash();
void cmd_help();
void cmd_hint();
void cmd_ics();
void cmd_last();
void cmd_level();
void cmd_list();
void cmd_manual();
void cmd_memory();
void cmd_name();
void cmd_new();
void cmd_next();
void cmd_nographic();
void cmd_nopost();
void cmd_null();
void cmd_otim();
void cmd_pgnload();
void cmd_pgnreplay();
void cmd_pgnsave();
void cmd_ping();
void cmd_post();
void cmd_previous();
void cmd_first();
void cmd_protover();
void cmd_quit();
void cmd_random();
void cmd_rating();
void cmd_rejected();
void cmd_remove();
void cmd_result();
void cmd_setboard();
void cmd_show();
void cmd_solve();
void cmd_st();
void cmd_strength();
void cmd_switch();
void cmd_test();
void cmd_time();
void cmd_undo();
void cmd_usage();
void cmd_usermove();
void cmd_variant();
void cmd_chess960();
void cmd_version();
void cmd_white();
void cmd_xboard();
void cmd_coords();
void cmd_nocoords();
void cmd_draw();
void cmd_search();

}  // namespace frontend
