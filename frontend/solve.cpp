// Solve mode: reads the positions of an EPD file one after another, has the engine search
// each for a fixed time, judges its move against the position's best moves and keeps score.
// The run talks to the adapter directly, bypassing the command interpreter, and reads the
// replies itself until the engine's move arrives.
#include "frontend/solve.h"

#include <math.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "frontend/clock.h"
#include "frontend/cmd.h"
#include "frontend/common.h"
#include "frontend/components.h"
#include "frontend/debug.h"
#include "frontend/engine.h"
#include "frontend/epd.h"
#include "frontend/init.h"
#include "frontend/interrupt.h"
#include "frontend/output.h"
#include "frontend/prompt.h"
#include "frontend/safefile.h"

namespace frontend {

// Pause between two looks at the adapter pipe while waiting; short against any search
// time, long enough not to take a processor away from the search.
constexpr useconds_t SOLVE_POLL_US = 1000;

static int search_seconds();
static int await_move(char* move, size_t size, const char* pong, long limit);
static bool take_pending_line(char* line, size_t size);
static bool is_result_line(const char* line);
static bool is_refusal_line(const char* line);
static size_t judged_length(const char* text, size_t len);

long (*SolveClock)() = MonotonicMs;

void Solve(const char* file) {
  SET(SOLVE);
  int correct = 0, total = 0;

  // An EPD file left open by `load` would otherwise be read on from where it stopped.
  FILE* probe = SafeFileRead(file);
  if (probe == nullptr) {
    printf("Error opening file %s\n", file);
    fflush(stdout);
    CLEAR(SOLVE);
    return;
  }
  fclose(probe);
  ReadEPDFile(file, 1);

  while (ReadEPDFile(file, 0) == 1) {
    NewPosition();
    // A position that cannot be set up is not sent: it is skipped, and not scored.
    if (!CheckBoard()) {
      size_t len = strlen(LoadedEPD.epd_line);
      printf("Position skipped: %s%s", LoadedEPD.epd_line,
             len > 0 && LoadedEPD.epd_line[len - 1] == '\n' ? "" : "\n");
      fflush(stdout);
      continue;
    }
    ShowBoard();
    total++;
    char move[16] = "";
    SetGameOver(0);
    SolvePosition(move, sizeof move, LoadedEPD.epd_line);
    bool ok = SolveMoveMatches(move, LoadedEPD.solution) != 0;
    if (ok) correct++;
    printf("id: %s : %s<%s> %s\nCorrect=%d Total=%d\n", LoadedEPD.id,
           ok ? "Correct:  " : "Incorrect:  ", move, LoadedEPD.solution, correct, total);
    fflush(stdout);
  }

  // The prompt names the side to move in the last position.
  PromptNames(GameCnt, board.side);
  CLEAR(SOLVE);
}

int SolvePosition(char* move, size_t size, const char* epdline) {
  if (size > 0) move[0] = '\0';
  printf("\nSolve position:\n\t%s\n", epdline);
  fflush(stdout);

  char fen[BUF_SIZE];
  snprintf(fen, sizeof fen, "%s", epdline);
  size_t len = strlen(fen);
  while (len > 0 && (fen[len - 1] == '\n' || fen[len - 1] == '\r')) fen[--len] = '\0';

  // The ping comes first: everything before its answer is left over from earlier work
  // (a result line after the previous position's mating move, a late move) and says
  // nothing about this position.
  static int ping_nb = 0;
  ping_nb++;
  int seconds = search_seconds();
  char request[BUF_SIZE];
  // Only an EPD line of thousands of characters fills the request; it is then cut short.
  // (The length is taken so that the compiler does not warn of the cut.)
  int written =
      snprintf(request, BUF_SIZE - 2, "ping %d\nsetboard %s\nst %d\ngo", ping_nb, fen, seconds);
  (void)written;
  SendToEngine(request);
  // As with `go`, the program now plays the side to move.
  Settings.computer = board.side;
  char pong[32];
  snprintf(pong, sizeof pong, "pong %d\n", ping_nb);

  return await_move(move, size, pong, SolveWaitLimit(seconds));
}

// Reads the adapter's lines until the program's move for the position sent, a line saying
// none will come, or `limit` milliseconds; only what follows `pong` (the answer to the
// request's ping) belongs to the position. Returns 1 with the move played and its SAN in
// `move`, else 0.
static int await_move(char* move, size_t size, const char* pong, long limit) {
  const long start = SolveClock();
  bool synced = false;
  char line[BUF_SIZE];
  for (;;) {
    ReadFromEngine();
    while (strchr(Pending.engineinputbuf, '\n') != nullptr) {
      if (ClassifyAdapterLine(Pending.engineinputbuf).kind == REPLY_MOVE) {
        if (!synced) {
          take_pending_line(line, sizeof line);
          dbg_printf("Late move from engine: %s", line);
          continue;
        }
        int before = GameCnt;
        NextEngineCmd();
        if (GameCnt == before) {
          puts("No move: the engine's move cannot be played in this position.");
          fflush(stdout);
          return 0;
        }
        if (size > 0) snprintf(move, size, "%s", SANmv);
        return 1;
      }
      take_pending_line(line, sizeof line);
      if (!synced && strcmp(line, pong) == 0) {
        synced = true;
        continue;
      }
      // A result left over from the previous position would read as this one's.
      if (!synced && is_result_line(line)) continue;
      printf("%s\n", line);
      fflush(stdout);
      if (!synced) continue;
      if (is_result_line(line)) {
        SetGameOver(1);
        puts("No move: the game is over in this position.");
        fflush(stdout);
        return 0;
      }
      if (is_refusal_line(line)) {
        puts("No move: the position was refused.");
        fflush(stdout);
        return 0;
      }
    }
    // A whole suite can take long: Ctrl-C ends the program from here too.
    EndIfInterrupted();
    if (SolveClock() - start > limit) {
      // The adapter stops its search, so that no late move is played there.
      printf("No move from the engine within %ld seconds.\n", limit / 1000);
      fflush(stdout);
      SendToEngine("force");
      return 0;
    }
    usleep(SOLVE_POLL_US);
  }
}

int SolveMoveMatches(const char* move, const char* answers) {
  size_t move_len = judged_length(move, strlen(move));
  if (move_len == 0) return 0;
  const char* p = answers;
  for (;;) {
    while (*p == ' ' || *p == '\t') p++;
    if (*p == '\0') return 0;
    const char* word = p;
    while (*p != '\0' && *p != ' ' && *p != '\t') p++;
    size_t word_len = judged_length(word, static_cast<size_t>(p - word));
    if (word_len == move_len && strncmp(word, move, move_len) == 0) return 1;
  }
}

long SolveWaitLimit(int seconds) {
  return seconds * 3000L + 5000L;
}

// The search time per position in whole seconds, as the request sends it.
static int search_seconds() {
  long s = lroundf(Settings.SearchTime);
  return s < 0 ? 0 : static_cast<int>(s);
}

// Moves the first complete line of the adapter's pending text into `line`.
static bool take_pending_line(char* line, size_t size) {
  char* nl = strchr(Pending.engineinputbuf, '\n');
  if (nl == nullptr) return false;
  size_t len = static_cast<size_t>(nl - Pending.engineinputbuf) + 1;
  snprintf(line, size, "%.*s", static_cast<int>(len), Pending.engineinputbuf);
  memmove(Pending.engineinputbuf, Pending.engineinputbuf + len,
          strlen(Pending.engineinputbuf + len) + 1);
  return true;
}

static bool is_result_line(const char* line) {
  return ClassifyAdapterLine(line).kind == REPLY_RESULT;
}

// The adapter's answers that refuse a command: after them no move will come.
static bool is_refusal_line(const char* line) {
  reply_kind_t kind = ClassifyAdapterLine(line).kind;
  return kind == REPLY_ILLEGAL_MOVE || kind == REPLY_ILLEGAL || kind == REPLY_ERROR ||
         kind == REPLY_TELLUSERERROR;
}

// The length of a move text without its trailing check, mate and comment marks.
static size_t judged_length(const char* text, size_t len) {
  while (len > 0) {
    char c = text[len - 1];
    if (c != '+' && c != '#' && c != '!' && c != '?') break;
    len--;
  }
  return len;
}

}  // namespace frontend
