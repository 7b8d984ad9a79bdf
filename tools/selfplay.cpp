// Self-play: many fast games between two zelvanchess processes, both in UCI mode (-u) or both
// in xboard mode (-x). Every move is checked, and every game judged, by the adapter's own
// rules code (board, legal moves, game record and status); the clocks are kept here. The
// report counts games, results, illegal moves, losses on time, crashes and hangs.
//
// Usage: selfplay PROGRAM [-m uci|xboard] [-g GAMES] [-t BASE_MS] [-i INC_MS] [-d DEPTH]
//                 [-s SEED] [-p MAX_PLIES] [-a LINE] [-b LINE] [-c LINE] [-f PERCENT]
//                 [-o COMMAND [-O uci|xboard]] [-B ENGINE] [-v]
// With -d the games are played at a fixed depth instead of under the clock. With -a the first
// process is sent LINE after its hand-shake (say "setoption name Threads value 4"), and its
// score against the second is reported; -b sends LINE to both (say "setoption name Hash value
// 64"). -c sends LINE to the second process only. -f gives the first process PERCENT of the
// base time and increment (time odds). A LINE may hold several lines, parted by newlines.
// With -o the second player is another program, run as the shell COMMAND (say
// "/usr/games/fairymax" or "/usr/games/stockfish"), spoken to in the protocol -O names (xboard
// by default): a reference opponent, against which the first process's score and Elo
// difference (with its 95 % margin) are reported; -B ENGINE is -o ENGINE -O uci. -a, -b and -c
// may be given several times: their lines are sent in order.
// Each random opening is played twice, the processes swapping colours, so that an opening
// that favours one side favours both processes once.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "adapter/attack.h"
#include "adapter/board.h"
#include "adapter/fen.h"
#include "adapter/game.h"
#include "adapter/hash.h"
#include "adapter/list.h"
#include "adapter/move.h"
#include "adapter/move_gen.h"
#include "adapter/move_legal.h"
#include "adapter/option.h"
#include "adapter/piece.h"
#include "adapter/san.h"
#include "adapter/square.h"
#include "adapter/util.h"

using namespace adapter;

namespace {

enum mode_t_ { MODE_UCI, MODE_XBOARD };

struct settings_t {
  const char* program = nullptr;
  int mode = MODE_UCI;
  int games = 100;
  long base_ms = 1000;
  long inc_ms = 10;
  int depth = 0;  // > 0: fixed depth, no clock
  unsigned seed = 1;
  int max_plies = 400;
  const char* first_line = nullptr;   // sent to the first process only
  const char* both_line = nullptr;    // sent to both processes
  const char* second_line = nullptr;  // sent to the second process only
  const char* opponent = nullptr;     // a shell command: the second player is another program
  int opponent_mode = MODE_XBOARD;
  int first_percent = 100;  // the first process's share of the clock
  bool verbose = false;
};

struct player_t {
  pid_t pid = -1;
  int in = -1;   // we write here
  int out = -1;  // we read here
  std::string buf;
  std::string dir;
  int index = 0;  // 0 for the first process, 1 for the second
  int mode = MODE_UCI;
  bool foreign = false;  // another program: "move X" lines, features to answer
  bool ping = true;      // it answers "ping N"
};

struct report_t {
  int games = 0, white = 0, black = 0, draws = 0;
  int first_wins = 0, first_losses = 0;  // the first process's games, by result
  int mates = 0, stalemates = 0, material = 0, fifty = 0, repetition = 0, ply_limit = 0;
  int resigns = 0;
  int illegal = 0, refused = 0, time_losses = 0, crashes = 0, hangs = 0;
  int wrong_results = 0;  // xboard mode: a result the program announced that the rules deny
  long plies = 0;
  long max_think_ms = 0;
  long first_think_ms = 0, first_moves = 0;  // the first process's moves and their time
};

settings_t S;
report_t R;
// xboard mode: the result lines ("1-0 {...}") the players printed during the current game.
std::vector<std::string> Claims;

long now_ms() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

bool begins(const std::string& s, const char* word) {
  return s.compare(0, strlen(word), word) == 0;
}

bool start_player(player_t* p) {
  char templ[] = "/tmp/zelvan-selfplay-XXXXXX";
  if (mkdtemp(templ) == nullptr) return false;
  p->dir = templ;
  int to_child[2], from_child[2];
  if (pipe(to_child) != 0 || pipe(from_child) != 0) return false;
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    dup2(to_child[0], 0);
    dup2(from_child[1], 1);
    dup2(from_child[1], 2);
    close(to_child[1]);
    close(from_child[0]);
    if (chdir(p->dir.c_str()) != 0) _exit(126);
    if (p->foreign) {
      execl("/bin/sh", "sh", "-c", S.opponent, (char*)nullptr);
      _exit(127);
    }
    // No installed book or configuration: every move comes from the search.
    setenv("ZELVANCHESS_PKGDATADIR", p->dir.c_str(), 1);
    const char* flag = p->mode == MODE_UCI ? "-u" : "-x";
    execl(S.program, S.program, flag, (char*)nullptr);
    _exit(127);
  }
  close(to_child[0]);
  close(from_child[1]);
  p->pid = pid;
  p->in = to_child[1];
  p->out = from_child[0];
  p->buf.clear();
  return true;
}

// Ends the player: quit, then a kill if it does not end. Returns its exit status (or 128 +
// signal), -1 if it had to be killed.
int stop_player(player_t* p, bool polite) {
  if (p->pid <= 0) return 0;
  if (polite) {
    const char* quit = "quit\n";
    if (write(p->in, quit, strlen(quit)) < 0) {
    }
  }
  int status = -1, st = 0;
  for (long deadline = now_ms() + (polite ? 3000 : 0);;) {
    pid_t r = waitpid(p->pid, &st, WNOHANG);
    if (r == p->pid) {
      status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      break;
    }
    if (now_ms() >= deadline) {
      kill(p->pid, SIGKILL);
      waitpid(p->pid, &st, 0);
      break;
    }
    usleep(10000);
  }
  close(p->in);
  close(p->out);
  p->pid = -1;
  std::string rm = "rm -rf '" + p->dir + "'";
  if (system(rm.c_str()) != 0) {
  }
  return status;
}

bool send_text(player_t* p, const std::string& text) {
  if (S.verbose) fprintf(stderr, "> [%d] %s", (int)p->pid, text.c_str());
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(p->in, text.data() + done, text.size() - done);
    if (n <= 0) return false;
    done += (size_t)n;
  }
  return true;
}

// Reads lines until one satisfies `want`; the line is returned in `line`. 0 on success, 1 on
// time-out, 2 on end of output (the process died).
template <typename F>
int read_until(player_t* p, long timeout_ms, std::string* line, F want) {
  long deadline = now_ms() + timeout_ms;
  for (;;) {
    size_t nl;
    while ((nl = p->buf.find('\n')) != std::string::npos) {
      std::string l = p->buf.substr(0, nl);
      p->buf.erase(0, nl + 1);
      if (!l.empty() && l.back() == '\r') l.pop_back();
      if (S.verbose) fprintf(stderr, "< [%d] %s\n", (int)p->pid, l.c_str());
      // In xboard mode the only moves sent are legal ones: any refusal is a fault.
      if (p->mode == MODE_XBOARD && begins(l, "Illegal move")) {
        R.refused++;
        fprintf(stderr, "REFUSED LEGAL MOVE: [%d] %s\n", (int)p->pid, l.c_str());
      }
      if (p->mode == MODE_XBOARD && !p->foreign &&
          (begins(l, "1-0 {") || begins(l, "0-1 {") || begins(l, "1/2-1/2 {")))
        Claims.push_back(l);
      if (want(l)) {
        *line = l;
        return 0;
      }
    }
    long left = deadline - now_ms();
    if (left <= 0) return 1;
    struct pollfd pfd = {p->out, POLLIN, 0};
    int r = poll(&pfd, 1, (int)left);
    if (r < 0) continue;
    if (r == 0) return 1;
    char chunk[65536];
    ssize_t n = read(p->out, chunk, sizeof chunk);
    if (n <= 0) return 2;
    p->buf.append(chunk, (size_t)n);
  }
}

// Another xboard program: "protover 2", then its features are answered until "done=1" (or
// for two seconds when it sends none). SAN moves and the "usermove" prefix are declined, so
// that every move travels in coordinates, bare.
bool xboard_features(player_t* p) {
  if (!send_text(p, "xboard\nprotover 2\n")) return false;
  p->ping = false;
  long timeout = 2000;
  for (;;) {
    std::string line;
    int r =
        read_until(p, timeout, &line, [](const std::string& l) { return begins(l, "feature "); });
    if (r == 1) return true;  // no (more) features: an older program
    if (r != 0) return false;
    // feature a=1 b="text with blanks" ...
    std::string answers;
    size_t at = 8;
    bool done = false;
    while (at < line.size()) {
      while (at < line.size() && line[at] == ' ') at++;
      size_t eq = line.find('=', at);
      if (eq == std::string::npos) break;
      std::string key = line.substr(at, eq - at);
      size_t end;
      if (eq + 1 < line.size() && line[eq + 1] == '"') {
        end = line.find('"', eq + 2);
        end = end == std::string::npos ? line.size() : end + 1;
      } else {
        end = line.find(' ', eq);
        if (end == std::string::npos) end = line.size();
      }
      std::string value = line.substr(eq + 1, end - eq - 1);
      at = end;
      if (key == "done") {
        if (value == "1") done = true;
        if (value == "0") timeout = 60000;
        continue;
      }
      if (key == "ping" && value == "1") p->ping = true;
      bool decline = (key == "san" || key == "usermove") && value == "1";
      answers += (decline ? "rejected " : "accepted ") + key + "\n";
    }
    if (!answers.empty() && !send_text(p, answers)) return false;
    if (done) return true;
  }
}

// Brings a fresh player to the point where it takes a game; false on failure.
bool handshake(player_t* p) {
  std::string line;
  if (p->foreign && p->mode == MODE_XBOARD) {
    if (!xboard_features(p)) return false;
  } else if (p->mode == MODE_UCI) {
    if (!send_text(p, "uci\n")) return false;
    if (read_until(p, 10000, &line, [](const std::string& l) { return l == "uciok"; }) != 0)
      return false;
  } else {
    if (!send_text(p, "xboard\nprotover 2\n")) return false;
    if (read_until(p, 10000, &line, [](const std::string& l) {
          return l.find("feature done=1") != std::string::npos;
        }) != 0)
      return false;
  }
  if (S.both_line != nullptr) {
    if (!send_text(p, std::string(S.both_line) + "\n")) return false;
  }
  if (S.first_line != nullptr && p->index == 0) {
    if (!send_text(p, std::string(S.first_line) + "\n")) return false;
  }
  if (S.second_line != nullptr && p->index == 1) {
    if (!send_text(p, std::string(S.second_line) + "\n")) return false;
  }
  return true;
}

// Ends a player that failed and counts how: crash (it ended by itself) or hang.
void record_failure(player_t* p, int how, const char* context) {
  int status = stop_player(p, false);
  if (how == 2) {
    R.crashes++;
    fprintf(stderr, "CRASH: %s (exit status %d)\n", context, status);
  } else {
    R.hangs++;
    fprintf(stderr, "HANG: %s\n", context);
  }
}

std::string can_of(int move, const board_t* board) {
  char text[16];
  move_to_can(move, board, text, sizeof text);
  return text;
}

// A few random legal moves from the start, so that the games differ.
void random_opening(game_t* game, unsigned* seed, std::vector<std::string>* moves) {
  int plies = 2 + (int)(rand_r(seed) % 5);
  for (int i = 0; i < plies && game_status(game) == PLAYING; i++) {
    list_t list[1];
    gen_legal_moves(list, &game->board);
    if (list_size(list) == 0) break;
    int move = list_move(list, (int)(rand_r(seed) % (unsigned)list_size(list)));
    moves->push_back(can_of(move, &game->board));
    game_add_move(game, move);
  }
}

enum { RESULT_NONE, RESULT_WHITE, RESULT_BLACK, RESULT_DRAW };

// Asks the player to move; returns the move text, or empty with `how` set (1 hang, 2 crash,
// 3 resigned).
std::string ask_move(player_t* p, const std::vector<std::string>& moves, bool to_move_white,
                     const long clock_ms[2], const long inc_ms[2], int* how, long* think_ms) {
  long my_ms = clock_ms[to_move_white ? 0 : 1], other_ms = clock_ms[to_move_white ? 1 : 0];
  std::string line;
  long limit = S.depth > 0 ? 60000 : my_ms + 5000;
  if (p->mode == MODE_UCI) {
    std::string cmd = "position startpos";
    if (!moves.empty()) {
      cmd += " moves";
      for (const auto& m : moves) cmd += " " + m;
    }
    cmd += "\n";
    if (S.depth > 0) {
      cmd += "go depth " + std::to_string(S.depth) + "\n";
    } else {
      cmd += "go wtime " + std::to_string(clock_ms[0]) + " btime " + std::to_string(clock_ms[1]) +
             " winc " + std::to_string(inc_ms[0]) + " binc " + std::to_string(inc_ms[1]) + "\n";
    }
    long start = now_ms();
    if (!send_text(p, cmd)) {
      *how = 2;
      return "";
    }
    int r =
        read_until(p, limit, &line, [](const std::string& l) { return begins(l, "bestmove "); });
    *think_ms = now_ms() - start;
    if (r != 0) {
      *how = r;
      return "";
    }
    std::string move = line.substr(9);
    size_t sp = move.find(' ');
    if (sp != std::string::npos) move.resize(sp);
    return move;
  }

  // xboard: the player is kept in force mode and told the moves it has not seen yet by the
  // caller; here it gets the clocks and "go", and is put back in force mode after its move.
  std::string cmd;
  if (S.depth == 0)
    cmd += "time " + std::to_string(my_ms / 10) + "\notim " + std::to_string(other_ms / 10) + "\n";
  cmd += "go\n";
  long start = now_ms();
  if (!send_text(p, cmd)) {
    *how = 2;
    return "";
  }
  bool foreign = p->foreign;
  int r = read_until(p, limit, &line, [foreign](const std::string& l) {
    if (foreign) return begins(l, "move ") || l == "resign" || begins(l, "tellics resign");
    return l.find("My move is : ") != std::string::npos || l == "resign" ||
           begins(l, "tellics resign");
  });
  *think_ms = now_ms() - start;
  if (r != 0) {
    *how = r;
    return "";
  }
  if (!send_text(p, "force\n")) {
    *how = 2;
    return "";
  }
  if (line == "resign" || begins(line, "tellics resign")) {
    *how = 3;
    return "";
  }
  std::string move;
  if (foreign) {
    move = line.substr(5);
  } else {
    size_t at = line.find("My move is : ");
    move = at != std::string::npos ? line.substr(at + 13) : "";
  }
  while (!move.empty() && (move.back() == ' ')) move.pop_back();
  return move;
}

// Plays one game; the players are restarted when one fails.
void play_game(player_t players[2], int number, unsigned* seed) {
  game_t game[1];
  game_init(game, StartFen);
  Claims.clear();
  // The even game draws the opening; the odd one replays it with the colours swapped.
  static std::vector<std::string> opening;
  std::vector<std::string> moves;
  if (number % 2 == 0) {
    opening.clear();
    random_opening(game, seed, &opening);
    moves = opening;
  } else {
    for (const auto& text : opening) {
      int move = move_from_can(text.c_str(), &game->board);
      moves.push_back(text);
      game_add_move(game, move);
    }
  }

  // Which process plays White alternates from game to game.
  int white = number % 2;
  for (int i = 0; i < 2; i++) {
    player_t* p = &players[i];
    bool ok = true;
    if (p->mode == MODE_UCI) {
      std::string line;
      ok = send_text(p, "ucinewgame\nisready\n") &&
           read_until(p, 10000, &line, [](const std::string& l) { return l == "readyok"; }) == 0;
    } else {
      std::string cmd = "new\nforce\neasy\n";
      if (S.depth > 0)
        cmd += "sd " + std::to_string(S.depth) + "\n";
      else
        cmd += "level 0 " + std::to_string(S.base_ms / 60000) + ":" +
               (S.base_ms / 1000 % 60 < 10 ? "0" : "") + std::to_string(S.base_ms / 1000 % 60) +
               " " + std::to_string(p->foreign ? S.inc_ms / 1000 : 0) + "\n";
      // A foreign program's settings (say "sd 3") come after "new", which may reset them.
      if (p->foreign && S.second_line != nullptr) cmd += std::string(S.second_line) + "\n";
      for (const auto& m : moves) cmd += (p->foreign ? "" : "usermove ") + m + "\n";
      std::string line;
      if (p->ping) {
        cmd += "ping 1\n";
        ok = send_text(p, cmd) &&
             read_until(p, 10000, &line, [](const std::string& l) { return l == "pong 1"; }) == 0;
      } else {
        ok = send_text(p, cmd);
        usleep(200000);
      }
    }
    if (!ok) {
      record_failure(p, 1, "new game");
      start_player(p);
      handshake(p);
      return;
    }
  }

  // By colour: 0 White, 1 Black; the first process plays White in the even games.
  long clock_ms[2] = {S.base_ms, S.base_ms}, inc_ms[2] = {S.inc_ms, S.inc_ms};
  clock_ms[white] = S.base_ms * S.first_percent / 100;
  inc_ms[white] = S.inc_ms * S.first_percent / 100;
  int result = RESULT_NONE;
  const char* why = "";
  size_t told[2] = {moves.size(), moves.size()};  // moves each xboard player has been given

  while (result == RESULT_NONE) {
    int status = game_status(game);
    if (status != PLAYING) {
      if (status == WHITE_MATES) result = RESULT_WHITE, R.mates++, why = "mate";
      if (status == BLACK_MATES) result = RESULT_BLACK, R.mates++, why = "mate";
      if (status == STALEMATE) result = RESULT_DRAW, R.stalemates++, why = "stalemate";
      if (status == DRAW_MATERIAL) result = RESULT_DRAW, R.material++, why = "material";
      if (status == DRAW_FIFTY) result = RESULT_DRAW, R.fifty++, why = "fifty moves";
      if (status == DRAW_REPETITION) result = RESULT_DRAW, R.repetition++, why = "repetition";
      break;
    }
    if ((int)moves.size() >= S.max_plies) {
      result = RESULT_DRAW, R.ply_limit++, why = "ply limit";
      break;
    }
    int colour = colour_is_white(game->board.turn) ? 0 : 1;
    int index = colour == 0 ? white : 1 - white;
    player_t* p = &players[index];

    if (p->mode == MODE_XBOARD) {
      // Tell the player the opponent's moves it has not seen.
      std::string cmd;
      for (size_t k = told[index]; k < moves.size(); k++)
        cmd += (p->foreign ? "" : "usermove ") + moves[k] + "\n";
      told[index] = moves.size();
      if (!cmd.empty()) {
        if (!send_text(p, cmd)) {
          record_failure(p, 2, "sending a move");
          start_player(p);
          handshake(p);
          return;
        }
      }
    }

    int how = 0;
    long think = 0;
    std::string text = ask_move(p, moves, colour == 0, clock_ms, inc_ms, &how, &think);
    if (think > R.max_think_ms) R.max_think_ms = think;
    if (index == 0 && how == 0) R.first_think_ms += think, R.first_moves++;
    if (how == 3) {
      result = colour == 0 ? RESULT_BLACK : RESULT_WHITE;
      R.resigns++;
      why = "resignation";
      break;
    }
    if (how != 0) {
      char context[128];
      snprintf(context, sizeof context, "game %d, ply %d", number, (int)moves.size() + 1);
      record_failure(p, how, context);
      start_player(p);
      handshake(p);
      return;
    }
    if (S.depth == 0) {
      clock_ms[colour] -= think;
      if (clock_ms[colour] < 0) {
        R.time_losses++;
        fprintf(stderr, "LOSS ON TIME: game %d, ply %d, %s process, %ld ms over after %ld ms\n",
                number, (int)moves.size() + 1, index == 0 ? "first" : "second", -clock_ms[colour],
                think);
        result = colour == 0 ? RESULT_BLACK : RESULT_WHITE;
        why = "time";
        break;
      }
      clock_ms[colour] += inc_ms[colour];
    }
    int move = move_from_can(text.c_str(), &game->board);
    // Another program may castle as "O-O".
    if (move == MoveNone && p->foreign) move = move_from_san(text.c_str(), &game->board);
    if (move == MoveNone || !move_is_legal(move, &game->board)) {
      R.illegal++;
      char fen[256];
      board_to_fen(&game->board, fen, sizeof fen);
      fprintf(stderr, "ILLEGAL MOVE: game %d, ply %d, \"%s\" in %s\n", number,
              (int)moves.size() + 1, text.c_str(), fen);
      result = colour == 0 ? RESULT_BLACK : RESULT_WHITE;
      why = "illegal move";
      break;
    }
    moves.push_back(can_of(move, &game->board));
    game_add_move(game, move);
    if (p->mode == MODE_XBOARD) told[index] = moves.size();
  }

  // In xboard mode the players' answers to the last moves are read to the end (a refused
  // move among them is counted as it is read).
  for (int i = 0; i < 2; i++) {
    player_t* p = &players[i];
    if (p->mode != MODE_XBOARD) continue;
    {
      std::string line;
      if (!p->ping) continue;
      send_text(p, "ping 2\n");
      int r = read_until(p, 10000, &line, [](const std::string& l) { return l == "pong 2"; });
      if (r != 0) {
        record_failure(p, r, "end of game");
        start_player(p);
        handshake(p);
      }
    }
  }

  // A game the rules ended: every result the program announced must be that result.
  bool by_rules = game_status(game) != PLAYING;
  const char* expected = result == RESULT_WHITE   ? "1-0 {"
                         : result == RESULT_BLACK ? "0-1 {"
                                                  : "1/2-1/2 {";
  for (const auto& claim : Claims) {
    if (by_rules && !begins(claim, expected)) {
      R.wrong_results++;
      fprintf(stderr, "WRONG RESULT: game %d, rules give %s (%s), program says %s\n", number,
              expected, why, claim.c_str());
    }
  }

  R.games++;
  R.plies += (long)moves.size();
  if (result == RESULT_WHITE) R.white++;
  if (result == RESULT_BLACK) R.black++;
  if (result == RESULT_DRAW) R.draws++;
  // The first process played White in the even games.
  if ((result == RESULT_WHITE && white == 0) || (result == RESULT_BLACK && white == 1)) {
    R.first_wins++;
  } else if (result != RESULT_DRAW) {
    R.first_losses++;
  }
  if (S.verbose || number % 10 == 9) {
    fprintf(stderr, "game %d: %s (%s), %d plies; first process +%d -%d =%d\n", number + 1,
            result == RESULT_WHITE   ? "1-0"
            : result == RESULT_BLACK ? "0-1"
                                     : "1/2-1/2",
            why, (int)moves.size(), R.first_wins, R.first_losses,
            R.games - R.first_wins - R.first_losses);
  }
}

// A repeated -a, -b or -c adds its line to those given before.
static const char* add_line(const char* lines, const char* line) {
  if (lines == nullptr) return line;
  static std::deque<std::string> joined;  // a deque keeps earlier strings in place
  joined.push_back(std::string(lines) + "\n" + line);
  return joined.back().c_str();
}

void usage() {
  fprintf(stderr,
          "usage: selfplay PROGRAM [-m uci|xboard] [-g GAMES] [-t BASE_MS] [-i INC_MS] [-d DEPTH]"
          " [-s SEED] [-p MAX_PLIES] [-a LINE] [-b LINE] [-c LINE] [-f PERCENT]"
          " [-o COMMAND [-O uci|xboard]] [-B ENGINE] [-v]\n");
  exit(2);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2) usage();
  // The players run in directories of their own, so the path must not be relative.
  static char program[4096];
  if (realpath(argv[1], program) == nullptr) {
    fprintf(stderr, "selfplay: no program %s\n", argv[1]);
    return 2;
  }
  S.program = program;
  int c;
  optind = 2;
  while ((c = getopt(argc, argv, "m:g:t:i:d:s:p:a:b:c:f:o:O:B:v")) != -1) {
    switch (c) {
      case 'm':
        if (strcmp(optarg, "uci") == 0)
          S.mode = MODE_UCI;
        else if (strcmp(optarg, "xboard") == 0)
          S.mode = MODE_XBOARD;
        else
          usage();
        break;
      case 'g':
        S.games = atoi(optarg);
        break;
      case 't':
        S.base_ms = atol(optarg);
        break;
      case 'i':
        S.inc_ms = atol(optarg);
        break;
      case 'd':
        S.depth = atoi(optarg);
        break;
      case 's':
        S.seed = (unsigned)strtoul(optarg, nullptr, 10);
        break;
      case 'p':
        S.max_plies = atoi(optarg);
        break;
      case 'a':
        S.first_line = add_line(S.first_line, optarg);
        break;
      case 'b':
        S.both_line = add_line(S.both_line, optarg);
        break;
      case 'c':
        S.second_line = add_line(S.second_line, optarg);
        break;
      case 'B':  // another UCI engine, as -o COMMAND -O uci
        S.opponent_mode = MODE_UCI;
        [[fallthrough]];
      case 'o':
        S.opponent = optarg;
        break;
      case 'O':
        if (strcmp(optarg, "uci") == 0)
          S.opponent_mode = MODE_UCI;
        else if (strcmp(optarg, "xboard") == 0)
          S.opponent_mode = MODE_XBOARD;
        else
          usage();
        break;
      case 'f':
        S.first_percent = atoi(optarg);
        if (S.first_percent <= 0) usage();
        break;
      case 'v':
        S.verbose = true;
        break;
      default:
        usage();
    }
  }
  signal(SIGPIPE, SIG_IGN);
  util_init();
  option_init();
  piece_init();
  square_init();
  attack_init();
  hash_init();

  player_t players[2];
  players[1].index = 1;
  for (auto& p : players) p.mode = S.mode;
  if (S.opponent != nullptr) {
    players[1].foreign = true;
    players[1].mode = S.opponent_mode;
  }
  for (auto& p : players) {
    if (!start_player(&p) || !handshake(&p)) {
      fprintf(stderr, "selfplay: cannot start %s\n", p.foreign ? S.opponent : S.program);
      return 2;
    }
  }
  long start = now_ms();
  unsigned seed = S.seed;
  for (int g = 0; g < S.games; g++) play_game(players, g, &seed);
  for (auto& p : players) {
    int status = stop_player(&p, true);
    if (status != 0) {
      R.crashes++;
      fprintf(stderr, "CRASH: at quit (exit status %d)\n", status);
    }
  }

  printf("mode %s, %s\n", S.mode == MODE_UCI ? "uci (-u)" : "xboard (-x)",
         S.depth > 0
             ? ("depth " + std::to_string(S.depth)).c_str()
             : (std::to_string(S.base_ms) + " ms + " + std::to_string(S.inc_ms) + " ms").c_str());
  printf("games %d: white %d, black %d, draws %d\n", R.games, R.white, R.black, R.draws);
  if (S.opponent != nullptr) printf("second player: %s\n", S.opponent);
  if (S.first_line != nullptr || S.opponent != nullptr) {
    printf("first process (%s): wins %d, losses %d, draws %d\n",
           S.first_line != nullptr ? S.first_line : "defaults", R.first_wins, R.first_losses,
           R.games - R.first_wins - R.first_losses);
  }
  if (R.games > 0) {
    // The score's 95 % interval from the spread of the game results, turned into Elo; a
    // score of 0 or 100 % gives only a bound.
    int draws = R.games - R.first_wins - R.first_losses;
    double n = R.games;
    double score = (R.first_wins + 0.5 * draws) / n;
    double var = (R.first_wins * (1 - score) * (1 - score) + draws * (0.5 - score) * (0.5 - score) +
                  R.first_losses * score * score) /
                 n;
    double margin = 1.96 * sqrt(var / n);
    auto elo = [](double x) {
      if (x <= 0.0) x = 0.5 / 1000.0;
      if (x >= 1.0) x = 1.0 - 0.5 / 1000.0;
      return -400.0 * log10(1.0 / x - 1.0);
    };
    double low = score - margin, high = score + margin;
    printf("first process scores %.1f %% (%.1f .. %.1f), %+.0f Elo (%+.0f .. %+.0f)\n",
           score * 100.0, (low > 0 ? low : 0) * 100.0, (high < 1 ? high : 1) * 100.0, elo(score),
           elo(low), elo(high));
  }
  if (R.first_moves > 0) {
    printf("first process: %ld moves, %.0f ms a move\n", R.first_moves,
           (double)R.first_think_ms / R.first_moves);
  }
  printf(
      "  mates %d, stalemates %d, material %d, fifty moves %d, repetitions %d, ply limit %d, "
      "resignations %d\n",
      R.mates, R.stalemates, R.material, R.fifty, R.repetition, R.ply_limit, R.resigns);
  printf("plies %ld (%.1f a game), longest think %ld ms, %.0f s in all\n", R.plies,
         R.games > 0 ? (double)R.plies / R.games : 0.0, R.max_think_ms,
         (now_ms() - start) / 1000.0);
  printf("illegal moves %d, refused legal moves %d, losses on time %d, crashes %d, hangs %d\n",
         R.illegal, R.refused, R.time_losses, R.crashes, R.hangs);
  if (S.mode == MODE_XBOARD) printf("results announced against the rules %d\n", R.wrong_results);
  bool clean = R.illegal == 0 && R.refused == 0 && R.time_losses == 0 && R.crashes == 0 &&
               R.hangs == 0 && R.wrong_results == 0;
  return clean ? 0 : 1;
}
