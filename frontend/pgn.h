// PGN games for the front end: the writer with the game log files of `name` and
// `result`, the reader of one game, the replay of a loaded game, and the text that tells
// the adapter a game's real position and history.
#pragma once

#include <stddef.h>

namespace frontend {

struct command_result_t;

// Tags and comments of a game read from a PGN file (heap texts, null when absent).
struct pgn_tags_t {
  char* pgn_event;
  char* pgn_site;
  char* pgn_date;
  char* pgn_round;
  char* pgn_white;
  char* pgn_black;
  char* pgn_whiteELO;
  char* pgn_blackELO;
  char* pgn_result;
  char* pgn_othertags;
  char* initial_comments;
};
extern pgn_tags_t PGNTags;

// The game log: the opponent's name and the current slot's log and game file names.
struct game_log_t {
  char name[50];
  char logfile[128];
  char gamefile[128];
};
extern game_log_t GameLog;

// Frees and clears the tag and comment texts and resets the history's start position.
void PGNClearTags();

// Writes the game to `file` (asking before overwriting); 1 when written.
int PGNSaveToFile(const char* file, const char* resultstr);
// Loads the first game of `file`; shows the board and, with `showheading`, the players.
// Returns -1 when the file cannot be opened (nothing changed), 0 when the game was read,
// 1 when reading stopped at an error (the moves before it stay played).
int PGNReadFromFile(const char* file, int showheading);

// Fills `buf` with the lines that give the adapter the front end's start position and
// every move played since ("force", "setboard FEN", the moves in coordinates); 0 when
// they do not fit.
int AdapterHistoryText(char* buf, size_t size);

// Flushes the open game log, and closes it (the log is then standard output again); the
// first write to a log that fails is reported.
void LogFlush();
void LogClose();

// The commands of the game records.
void NameCommand(command_result_t* r, const char* line, const char* args);
void ResultCommand(command_result_t* r, const char* line, const char* args);
void PGNSaveCommand(const char* args);
void PGNLoadCommand(command_result_t* r, const char* args);
void PGNReplayCommand(command_result_t* r, const char* args);
void ReplayNext(command_result_t* r);
void ReplayPrevious(command_result_t* r);
void ReplayFirst(command_result_t* r);
void ReplayLast(command_result_t* r);

}  // namespace frontend
