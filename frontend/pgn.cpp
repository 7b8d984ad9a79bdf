// PGN games for the front end: the writer, the game log files of `name` and `result`, the
// reader of one game, the replay of a loaded game, and the history text for the adapter.
#include "frontend/pgn.h"

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "frontend/chess960.h"
#include "frontend/cmd.h"
#include "frontend/common.h"
#include "frontend/components.h"
#include "frontend/engine.h"
#include "frontend/epd.h"
#include "frontend/init.h"
#include "frontend/lexpgn.h"
#include "frontend/move.h"
#include "frontend/output.h"
#include "frontend/players.h"
#include "frontend/safefile.h"

namespace frontend {

pgn_tags_t PGNTags = {};
game_log_t GameLog = {};

constexpr int LOG_SLOTS = 1000;
// Move-text lines are cut at a blank so that none is longer than this.
constexpr size_t PGN_LINE = 80;

// Whether a write to the open log has failed (it is reported once per log).
static bool log_failed = false;

static void report_log_failure();
static bool ask_overwrite();
static void write_game(FILE* fp, const char* resultstr);
static void escape_tag(const char* text, char* out, size_t size);
static void step_forward();
static void print_move_line();
static void send_history(command_result_t* r);

void PGNClearTags() {
  char** texts[] = {&PGNTags.pgn_event,     &PGNTags.pgn_site,        &PGNTags.pgn_date,
                    &PGNTags.pgn_round,     &PGNTags.pgn_white,       &PGNTags.pgn_black,
                    &PGNTags.pgn_whiteELO,  &PGNTags.pgn_blackELO,    &PGNTags.pgn_result,
                    &PGNTags.pgn_othertags, &PGNTags.initial_comments};
  for (char** t : texts) {
    free(*t);
    *t = nullptr;
  }
  ResetStartPosition();
}

int PGNSaveToFile(const char* file, const char* resultstr) {
  // A directory cannot be replaced by a game: no question is asked about it. Nor is a
  // FIFO or device: the rename would put the game in its place.
  struct stat st;
  bool exists = stat(file, &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    SafeFileCannotWrite(file);
    return 0;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    errno = 0;
    SafeFileCannotWrite(file);
    return 0;
  }
  if (exists) {
    // A graphical interface cannot answer the question: its next commands would be read
    // as the answer. There the file is overwritten.
    if (!(flags & XBOARD)) {
      printf("File with name %s already exists.\n", file);
      if (!ask_overwrite()) {
        puts("File not saved.");
        return 0;
      }
      printf("File %s is overwritten.\n", file);
    }
  }

  // The game goes to a temporary file first, so that an earlier file of that name is
  // never left half-written or lost.
  std::string tmp;
  FILE* fp = SafeFileOpen(file, &tmp);
  if (fp == nullptr) {
    SafeFileCannotWrite(file);
    return 0;
  }
  errno = 0;
  write_game(fp, resultstr);
  if (!SafeFileCommit(fp, tmp, file)) {
    SafeFileCannotWrite(file);
    return 0;
  }
  return 1;
}

int PGNReadFromFile(const char* file, int showheading) {
  FILE* fp = SafeFileRead(file);
  if (fp == nullptr) {
    printf("Cannot open file %s\n", file);
    return -1;
  }
  size_t len = 0, cap = 65536;
  char* text = static_cast<char*>(malloc(cap));
  size_t n;
  while (text != nullptr && (n = fread(text + len, 1, cap - len, fp)) > 0) {
    len += n;
    if (len == cap) {
      char* grown = static_cast<char*>(realloc(text, cap * 2));
      if (grown == nullptr) free(text);
      text = grown;
      cap *= 2;
    }
  }
  fclose(fp);
  if (text == nullptr) {
    fprintf(stderr, "out of memory while reading %s\n", file);
    exit(2);
  }

  // Comments of an earlier game are freed before the records are filled again.
  for (GameRecord& r : Game) {
    free(r.comments);
    r.comments = nullptr;
  }
  InitVars();
  NewPosition();
  LexPGNInput(text, len);
  yylex();
  int error = LexPGNError();
  LexPGNInput(nullptr, 0);
  free(text);

  ShowBoard();
  if (showheading) {
    auto known = [](const char* s) { return s != nullptr ? s : "Unknown"; };
    puts("\n--------------------------------------------------");
    printf("%s (%s) x %s (%s) - %s\nSite: %s\nDate: %s\n", known(PGNTags.pgn_white),
           known(PGNTags.pgn_whiteELO), known(PGNTags.pgn_black), known(PGNTags.pgn_blackELO),
           known(PGNTags.pgn_result), known(PGNTags.pgn_site), known(PGNTags.pgn_date));
    puts("--------------------------------------------------");
  }
  return error;
}

int AdapterHistoryText(char* buf, size_t size) {
  int len = snprintf(buf, size, "%sforce\nsetboard %s", AdapterVariantLine(), start_fen);
  if (len < 0 || static_cast<size_t>(len) >= size) return 0;
  for (int i = 0; i <= GameCnt; i++) {
    char move[8];
    CoordinateMove(Game[i].move, move);
    int n = snprintf(buf + len, size - static_cast<size_t>(len), "\n%s", move);
    if (n < 0 || static_cast<size_t>(len + n) >= size) return 0;
    len += n;
  }
  return 1;
}

void NameCommand(command_result_t* r, const char* line, const char* args) {
  ResultSend(r, line);
  snprintf(GameLog.name, sizeof GameLog.name, "%s", args);
  // A second name starts a new log; the earlier one is closed.
  LogClose();
  // The slot is taken by creating its log file exclusively, so that two programs in one
  // directory never share a slot.
  for (int slot = 0; slot < LOG_SLOTS; slot++) {
    snprintf(GameLog.logfile, sizeof GameLog.logfile, "log.%03d", slot);
    snprintf(GameLog.gamefile, sizeof GameLog.gamefile, "game.%03d", slot);
    int fd = open(GameLog.logfile, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    FILE* fp = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (fp == nullptr) {
      int err = errno;
      if (fd >= 0) close(fd);
      fprintf(stderr, "Failed to open %s for writing: %s\n", GameLog.logfile, strerror(err));
      return;
    }
    ofp = fp;
    log_failed = false;
    return;
  }
  fprintf(stderr, "Could not create logfile, all slots occupied.\n");
  fprintf(stderr, "You may consider deleting or renaming your existing logfiles.\n");
}

void LogFlush() {
  if (ofp == stdout) return;
  errno = 0;
  if (fflush(ofp) == 0 && !ferror(ofp)) return;
  report_log_failure();
}

void LogClose() {
  if (ofp == stdout) return;
  errno = 0;
  bool failed = ferror(ofp) != 0;
  if (fclose(ofp) != 0 || failed) report_log_failure();
  ofp = stdout;
}

void ResultCommand(command_result_t* r, const char* line, const char* args) {
  ResultSend(r, line);
  if (ofp == stdout) return;
  fprintf(ofp, "result: %s\n", args);
  LogClose();
  printf("Save to %s\n", GameLog.gamefile);
  PGNSaveToFile(GameLog.gamefile, args);
  DBUpdatePlayer(GameLog.name, args);
}

void PGNSaveCommand(const char* args) {
  if (args[0] == '\0') {
    puts("Invalid filename.");
    return;
  }
  if (PGNSaveToFile(args, "") && !(flags & XBOARD)) printf("Game saved to %s.\n", args);
}

// Loads a game; false when the adapter cannot be told about it (nothing read, or a bad
// position from a FEN tag).
static bool load_game(command_result_t* r, const char* file, int showheading) {
  if (PGNReadFromFile(file, showheading) < 0) return false;
  Replay.pgnloaded = 0;
  SetGameOver(0);
  r->side_changes = true;
  return !(flags & BOARD_WRONG);
}

void PGNLoadCommand(command_result_t* r, const char* args) {
  if (!load_game(r, args, 0)) return;
  send_history(r);
  r->auto_go = AUTO_GO_ON;
}

void PGNReplayCommand(command_result_t* r, const char* args) {
  if (!load_game(r, args, 1)) return;
  r->auto_go = AUTO_GO_ON;
  Replay.pgnloaded = 1;
  Replay.pgncnt = GameCnt;
  while (GameCnt >= 0) UnmakeMove(board.side, &Game[GameCnt].move);
  ShowBoard();
  send_history(r);
}

// Stepping needs a game loaded by pgnreplay.
static bool ReplayLoaded() {
  if (!Replay.pgnloaded) puts("Error: PGN file not loaded!");
  return Replay.pgnloaded != 0;
}

void ReplayNext(command_result_t* r) {
  if (!ReplayLoaded()) return;
  if (GameCnt >= Replay.pgncnt) {
    puts("No more moves. Game reached the end.");
    return;
  }
  r->side_changes = true;
  r->auto_go = AUTO_GO_ON;
  step_forward();
  print_move_line();
  ShowBoard();
  send_history(r);
}

void ReplayPrevious(command_result_t* r) {
  if (!ReplayLoaded()) return;
  if (GameCnt < 0) {
    puts("Initial position reached. There are no earlier moves.");
    return;
  }
  r->side_changes = true;
  r->auto_go = AUTO_GO_ON;
  UnmakeMove(board.side, &Game[GameCnt].move);
  print_move_line();
  ShowBoard();
  send_history(r);
}

void ReplayFirst(command_result_t* r) {
  if (!ReplayLoaded()) return;
  while (GameCnt >= 0) {
    CLEAR(BOARD_WRONG);
    r->side_changes = true;
    r->auto_go = AUTO_GO_ON;
    UnmakeMove(board.side, &Game[GameCnt].move);
  }
  ShowBoard();
  send_history(r);
}

void ReplayLast(command_result_t* r) {
  if (!ReplayLoaded()) return;
  while (GameCnt < Replay.pgncnt) {
    r->side_changes = true;
    r->auto_go = AUTO_GO_ON;
    step_forward();
  }
  print_move_line();
  ShowBoard();
  send_history(r);
}

// Plays the next move of the record again; its comment stays with it.
static void step_forward() {
  MakeMove(board.side, &Game[GameCnt + 1].move);
}

// The number and SAN of the last move played, or a note that none is left.
static void print_move_line() {
  if (GameCnt < 0) {
    puts("Initial position.");
    return;
  }
  printf("%d. ", StartMoveNumber() + (GameCnt + StartSide()) / 2);
  puts(Game[GameCnt].san);
}

static void send_history(command_result_t* r) {
  char text[BUF_SIZE];
  if (!AdapterHistoryText(text, BUF_SIZE - 3)) {
    puts("Game too long to pass on to the engine.");
    return;
  }
  ResultSend(r, text);
}

static void report_log_failure() {
  if (log_failed) return;
  log_failed = true;
  if (errno == 0) errno = EIO;
  SafeFileCannotWrite(GameLog.logfile);
  fflush(stdout);
}

// The overwrite question, read from standard input; the end of the input declines.
static bool ask_overwrite() {
  for (;;) {
    printf("Overwrite file? [y/n]: ");
    fflush(stdout);
    int c = getchar();
    if (c == EOF) return false;
    if (c == '\n') {
      printf("Invalid answer! ");
      continue;
    }
    int d;
    while ((d = getchar()) != '\n' && d != EOF) {
    }
    c = tolower(c);
    if (c == 'n') return false;
    if (c == 'y') return true;
    printf("Invalid answer!");
    if (d == EOF) return false;
  }
}

// A move-text buffer that is written out in lines of at most PGN_LINE - 1 characters,
// each cut at a blank.
struct movetext_t {
  FILE* fp;
  std::string buf;
};

static void movetext_add(movetext_t* t, const char* s) {
  t->buf += s;
  size_t start = 0;
  while (t->buf.size() - start > PGN_LINE) {
    size_t cut = t->buf.rfind(' ', start + PGN_LINE - 1);
    // A token longer than a line is written whole on a line of its own.
    if (cut == std::string::npos || cut < start) cut = t->buf.find(' ', start);
    if (cut == std::string::npos) break;
    if (cut > start) {
      fwrite(t->buf.data() + start, 1, cut - start, t->fp);
      fputc('\n', t->fp);
    }
    start = cut + 1;
  }
  t->buf.erase(0, start);
}

// Writes what is left in the buffer, without a line end.
static void movetext_flush(movetext_t* t) {
  fwrite(t->buf.data(), 1, t->buf.size(), t->fp);
  t->buf.clear();
}

static void write_text_line(FILE* fp, const char* text) {
  fputs(text, fp);
  size_t n = strlen(text);
  if (n > 0 && text[n - 1] != '\n') fputc('\n', fp);
}

static void write_tag(FILE* fp, const char* tag, const char* given, const char* fallback) {
  fprintf(fp, "[%s \"%s\"]\n", tag, given != nullptr ? given : fallback);
}

static void write_game(FILE* fp, const char* resultstr) {
  char program[64], opponent[128];
  snprintf(program, sizeof program, "Zelvan Chess %s", ZELVAN_VERSION);
  escape_tag(GameLog.name, opponent, sizeof opponent);

  fprintf(fp, "[Event \"%s\"]\n", PGNTags.pgn_event != nullptr ? PGNTags.pgn_event : "");
  fprintf(fp, "[Site \"%s\"]\n", PGNTags.pgn_site != nullptr ? PGNTags.pgn_site : "");
  if (PGNTags.pgn_date != nullptr) {
    fprintf(fp, "[Date \"%s\"]\n", PGNTags.pgn_date);
  } else {
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    fprintf(fp, "[Date \"%4d.%02d.%02d\"]\n", local.tm_year + 1900, local.tm_mon + 1,
            local.tm_mday);
  }
  fprintf(fp, "[Round \"%s\"]\n", PGNTags.pgn_round != nullptr ? PGNTags.pgn_round : "");
  char elo[2][16];
  snprintf(elo[0], sizeof elo[0], "%d",
           Settings.computer != 0 ? Settings.opprating : Settings.myrating);
  snprintf(elo[1], sizeof elo[1], "%d",
           Settings.computer != 0 ? Settings.myrating : Settings.opprating);
  // A loaded game's own tag wins over what the front end knows of the players.
  write_tag(fp, "White", PGNTags.pgn_white, Settings.computer != 0 ? opponent : program);
  write_tag(fp, "Black", PGNTags.pgn_black, Settings.computer == 1 ? program : opponent);
  write_tag(fp, "WhiteELO", PGNTags.pgn_whiteELO, elo[0]);
  write_tag(fp, "BlackELO", PGNTags.pgn_blackELO, elo[1]);

  // A game without a result is written as unfinished ("*"), the PGN mark for it.
  const char* ending = resultstr;
  if (ending[0] == '\0') ending = PGNTags.pgn_result != nullptr ? PGNTags.pgn_result : "*";
  if (PGNTags.pgn_result != nullptr)
    fprintf(fp, "[Result \"%s\"]\n", PGNTags.pgn_result);
  else
    fprintf(fp, "[Result \"%.*s\"]\n", static_cast<int>(strcspn(ending, " \t{")), ending);

  // A game from a set-up position carries it, so that its moves can be read back; a
  // Chess960 game always does, after its variant.
  if (Chess960) fprintf(fp, "[Variant \"Chess960\"]\n");
  if (Chess960 || !StartIsStandard()) {
    fprintf(fp, "[SetUp \"1\"]\n");
    fprintf(fp, "[FEN \"%s\"]\n", start_fen);
  }
  if (PGNTags.pgn_othertags != nullptr) fputs(PGNTags.pgn_othertags, fp);
  fputc('\n', fp);

  // The comments before the first move stand between blank lines.
  if (PGNTags.initial_comments != nullptr) {
    fputc('\n', fp);
    fputs(PGNTags.initial_comments, fp);
    fputc('\n', fp);
    size_t n = strlen(PGNTags.initial_comments);
    if (n > 0 && PGNTags.initial_comments[n - 1] != '\n') fputc('\n', fp);
  }

  movetext_t t;
  t.fp = fp;
  int first_side = StartSide(), first_number = StartMoveNumber();
  for (int i = 0; i <= GameCnt; i++) {
    char number[24] = "";
    int moveno = first_number + (i + first_side) / 2;
    if (((i + first_side) & 1) == 0)
      snprintf(number, sizeof number, "%d. ", moveno);
    else if (i == 0)
      snprintf(number, sizeof number, "%d... ", moveno);
    movetext_add(&t, number);
    movetext_add(&t, Game[i].san);
    movetext_add(&t, " ");
    if (Game[i].comments != nullptr) {
      movetext_flush(&t);
      fputc('\n', fp);
      write_text_line(fp, Game[i].comments);
    }
  }
  // The result closes the move text and keeps to the same line length.
  movetext_add(&t, ending);
  movetext_flush(&t);
  fputs("\n\n", fp);
}

// Double quotes and backslashes in a tag value are escaped with a backslash.
static void escape_tag(const char* text, char* out, size_t size) {
  size_t n = 0;
  for (; *text != '\0' && n + 2 < size; text++) {
    if (*text == '"' || *text == '\\') out[n++] = '\\';
    out[n++] = *text;
  }
  out[n] = '\0';
}

}  // namespace frontend
