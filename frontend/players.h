// The player database "players.dat": the program's wins, losses and draws against each
// named opponent.
#pragma once

#include <vector>

namespace frontend {

struct player_t {
  char name[52];
  int wins;
  int losses;
  int draws;
};

// The records read last, in file order or as sorted, and their number.
struct player_table_t {
  std::vector<player_t> playerdb;
  int totalplayers;
};
extern player_table_t PlayerDB;

// Reads "players.dat" into `playerdb` (a missing file gives an empty table); 0, with an
// empty table and the reason said, when the file is there but is no file to read (not a
// regular file, larger than 16 MB, unreadable).
int DBReadPlayer();
// Counts a game against `player` with `result` from the program's side and rewrites the
// file; 1 when the file was written.
int DBUpdatePlayer(const char* player, const char* result);
// Prints the table, sorted by `style` (name, score, reverse; anything else: file order).
void DBListPlayer(const char* style);
// The `list` command.
void ListCommand(const char* args);

}  // namespace frontend
