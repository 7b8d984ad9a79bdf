// The front end's side of the pipes: polling reads into the pending buffers, the user-line
// and adapter-line handlers, and the raw pass-through of UCI mode.
// Despite the unit's name, its pipes lead to the adapter; only the UCI pass-through talks to
// the engine.
#include "frontend/engine.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "frontend/cmd.h"
#include "frontend/common.h"
#include "frontend/components.h"
#include "frontend/debug.h"
#include "frontend/move.h"
#include "frontend/output.h"
#include "frontend/pgn.h"
#include "frontend/prompt.h"
#include "frontend/util.h"

namespace frontend {

pending_input_t Pending = {};

// Never destroyed: the process may end (exit, or _exit from the interrupt thread) while a
// writer thread runs, and a running std::thread must not be destroyed.
writer_t& adapter_out = *new writer_t;
writer_t& engine_out = *new writer_t;

static void answer_draw(bool accepted);
static bool ConsoleHint(const char* text, char* out, size_t size);
static void insert_auto_go();

// A pending buffer and whether the rest of an over-long line is being thrown away.
struct pending_t {
  char* buf;
  bool discarding;
};

// The front end's side of the channels beyond the buffers the names above give: the pending
// input of each pipe read, the wake-up pipe of the main loop, the automatic go, and the
// internal pings ("fences"). The adapter answers "ping X" with "pong X" once it has handled
// every line sent before, so the arrival of a fence's pong shows that the answers to the
// earlier lines have all been read. A fence's own pong is never shown.
struct channel_state_t {
  pending_t user;     // from the input thread (pipefd_i2f)
  pending_t adapter;  // from the adapter (pipefd_a2f)
  int wake[2];
  // Whether the next accepted user move is followed by an automatic go; set by the lines
  // that leave the adapter playing neither side (undo, loads, replay steps).
  bool auto_go;
  // Set when NextUserCmd has put an automatic "go" at the front of the pending input.
  bool auto_go_inserted;
  // The last user line handled let the prompt's side follow the board: the program's
  // answer then names the side to move too.
  bool side_follows_board;
  int fence_sent;
};
static channel_state_t Channels = {.user = {Pending.userinputbuf, false},
                                   .adapter = {Pending.engineinputbuf, false},
                                   .wake = {-1, -1},
                                   .auto_go = false,
                                   .auto_go_inserted = false,
                                   .side_follows_board = false,
                                   .fence_sent = 0};

static void write_or_die(int fd, const char* text, size_t len) {
  while (len > 0) {
    ssize_t n = write(fd, text, len);
    if (n <= 0) {
      printf("Error sending message to engine.\n");
      fflush(stdout);
      abort();
    }
    text += n;
    len -= static_cast<size_t>(n);
  }
}

bool SendToEngine(const char* text) {
  size_t len = strlen(text);
  if (len > BUF_SIZE - 2) {
    printf("Command too long, not sent.\n");
    return false;
  }
  std::string line(text, len);
  line += '\n';
  // Without a running adapter (a stand-in reading the pipe itself) the write is direct.
  if (adapter_out.started)
    WriterSend(&adapter_out, line.data(), line.size());
  else
    write_or_die(pipefd_f2a[1], line.data(), line.size());
  return true;
}

// Returns the select result: -1 on error, 0 when nothing is ready, 1 when data is ready.
static int poll_fd(int fd) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(fd, &set);
  struct timeval tv = {0, 0};
  return select(fd + 1, &set, nullptr, nullptr, &tv);
}

// Reads what is ready into the pending buffer, at most its free space. A buffer filled by
// one line without a newline is dropped, and the rest of that line with it. Returns -1 on
// error, 1 when bytes were read, else 0.
static int read_into(pending_t& p, int fd, const char* error) {
  int ready = poll_fd(fd);
  if (ready < 0) {
    printf("%s\n", error);
    return ready;
  }
  if (ready == 0) return 0;
  size_t used = strlen(p.buf);
  char chunk[BUF_SIZE];
  ssize_t n = read(fd, chunk, BUF_SIZE - 1 - used);
  if (n <= 0) return 0;
  chunk[n] = '\0';
  char* text = chunk;
  if (p.discarding) {
    char* nl = strchr(text, '\n');
    if (nl == nullptr) return 1;
    text = nl + 1;
    p.discarding = false;
    // The input thread passed the whole dropped line on and waits for its answer.
    if (&p == &Channels.user) {
      PromptLineDone();
      PromptLineDropped();
    }
  }
  size_t add = strlen(text);
  memcpy(p.buf + used, text, add + 1);
  used += add;
  if (used == BUF_SIZE - 1 && strchr(p.buf, '\n') == nullptr) {
    printf("Line too long.\n");
    p.buf[0] = '\0';
    p.discarding = true;
  }
  return 1;
}

void ReadFromUser() {
  read_into(Channels.user, pipefd_i2f[0], "Error reading user input.");
}

int ReadFromEngine() {
  return read_into(Channels.adapter, pipefd_a2f[0], "Error reading engine input.");
}

// Moves the first complete line of `pending` into `line`; false if there is none.
static bool take_line(char* pending, char* line) {
  char* nl = strchr(pending, '\n');
  if (nl == nullptr) return false;
  size_t len = static_cast<size_t>(nl - pending) + 1;
  memcpy(line, pending, len);
  line[len] = '\0';
  memmove(pending, pending + len, strlen(pending + len) + 1);
  return true;
}

// The user lines whose answer is the program's move.
static bool AsksForMove(const char* line) {
  while (*line == ' ' || *line == '\t') line++;
  return WordMatch(line, "go") || WordMatch(line, "?");
}

command_result_t NextUserCmd() {
  if (Pending.userinputbuf[0] == '\0') return {};
  if (flags & XBOARD) fflush(stdout);
  char line[BUF_SIZE];
  if (!take_line(Pending.userinputbuf, line)) return {};
  dbg_printf("USER >: %s\n", line);
  // The go that follows a move automatically belongs to that move, whose "Thinking..."
  // has been shown already.
  bool automatic_go = Channels.auto_go_inserted && strcmp(line, "go\n") == 0;
  Channels.auto_go_inserted = false;
  bool was_thinking = (flags & THINK) != 0;
  Channels.side_follows_board = false;
  command_result_t r = parse_input(line);
  if (automatic_go && !was_thinking && (flags & THINK)) CLEAR(THINK);
  Channels.side_follows_board = r.side_changes;
  if (r.auto_go != AUTO_GO_KEEP) SetAutoGo(r.auto_go == AUTO_GO_ON);
  if (!r.to_adapter.empty()) {
    dbg_printf("> ENGINE: %s\n", r.to_adapter.c_str());
    SendToEngine(r.to_adapter.c_str());
    if (Channels.auto_go && r.is_move) insert_auto_go();
  }
  // A move no reply follows (force mode, analysis, a finished game) leaves the other side
  // to move at the prompt.
  if ((r.is_move && ((flags & MANUAL) || !r.expects_answer)) || r.side_changes)
    PromptNames(GameCnt, board.side);
  // The notice comes before a prompt released here, not after it from the main loop.
  ThinkingNotice();
  bool expects_answer = !(flags & MANUAL) && r.expects_answer;
  // The go that follows a move belongs to it: when the move's prompt has come back already
  // (a result ended the game) and the go waits for nothing, it brings no second prompt.
  if (!(automatic_go && !expects_answer && PromptState() == PROMPT_FREE))
    PromptLineHandled(expects_answer, expects_answer && (r.is_move || AsksForMove(line)));
  if (!automatic_go) PromptLineDone();  // the inserted go is no line of the user's
  return r;
}

void SetAutoGo(bool on) {
  Channels.auto_go = on;
}

bool GetAutoGo() {
  return Channels.auto_go;
}

// The automatic go goes in front of whatever the user has typed ahead.
static void insert_auto_go() {
  size_t rest = strlen(Pending.userinputbuf);
  if (rest + 3 < BUF_SIZE) {
    memmove(Pending.userinputbuf + 3, Pending.userinputbuf, rest + 1);
    memcpy(Pending.userinputbuf, "go\n", 3);
    Channels.auto_go_inserted = true;
  }
  Channels.auto_go = false;
}

void ThinkingNotice() {
  if ((flags & (THINK | MANUAL | BOARD_WRONG)) != THINK) return;
  if (!(flags & XBOARD)) {
    printf("Thinking...\n");
    fflush(stdout);
  }
  CLEAR(THINK);
}

// The program's move from the adapter: played on the front end's board and shown.
static void play_adapter_move(const char* line) {
  char movetext[BUF_SIZE];
  movetext[0] = '\0';
  sscanf(line, "move %4095s", movetext);
  leaf* ptr = GameCnt + 1 >= MAXGAMEDEPTH ? nullptr : ValidateMove(movetext);
  if (ptr == nullptr) {
    if (GameCnt + 1 >= MAXGAMEDEPTH) printf("Game too long: no more moves can be recorded.\n");
    dbg_printf("Bad move from engine\n");
    PromptRelease();
    return;
  }
  dbg_printf("Engine move: <%s> (%d,%d)\n", movetext, ptr->move, ptr->score);
  PlayGameMove(&ptr->move);
  if (flags & XBOARD) {
    printf("%d. ... %s\n", GameCnt / 2 + 1, movetext);
    fflush(stdout);
    printf("My move is : %s\n", movetext);
    fflush(stdout);
  } else {
    ShowBoard();
    printf("\nMy move is : %s\n", SANmv);
    fflush(stdout);
  }
  dbg_printf("USER <: %d. ... %s\n", GameCnt / 2 + 1, movetext);
  dbg_printf("USER <: My move is : %s\n", movetext);
  if (Channels.side_follows_board)
    PromptNames(GameCnt, board.side);
  else
    PromptNamesMoveCount(GameCnt);
  PromptRelease();
}

void NextEngineCmd() {
  if (Pending.engineinputbuf[0] == '\0') return;
  char line[BUF_SIZE];
  if (!take_line(Pending.engineinputbuf, line)) return;
  dbg_printf("< ENGINE: %s\n", line);
  reply_t reply = ClassifyAdapterLine(line);
  if (reply.kind == REPLY_FENCE_PONG) {
    draw_answer_t draw;
    if (PromptFencePong(reply.fence, &draw)) {
      if (draw != DRAW_NONE) answer_draw(draw == DRAW_ACCEPTED);
      PromptRelease();
    }
    return;
  }
  if (reply.kind == REPLY_MOVE) {
    play_adapter_move(line);
    return;
  }
  if (reply.kind == REPLY_OFFER_DRAW && PromptDrawOffered()) return;
  // The empty line that ends a book listing for interfaces is not shown at the console.
  if (!(flags & XBOARD) && line[0] == '\n') {
    PromptOtherLine(reply.kind);
    return;
  }
  dbg_printf("USER <: %s\n", line);
  // Outside xboard mode a line that arrives while the player is at the prompt starts on a
  // line of its own, and the prompt follows the last line of the burst. Thinking lines
  // (pondering, analysis) bring no prompt: it comes back with the next answer the player
  // waits for, or after the next line typed.
  bool at_prompt = !(flags & XBOARD) && PromptLeave() && reply.kind != REPLY_THINKING;
  char hint[BUF_SIZE];
  if (!(flags & XBOARD) && reply.kind == REPLY_HINT && ConsoleHint(reply.arg, hint, sizeof hint))
    fputs(hint, stdout);
  else
    fputs(line, stdout);
  fflush(stdout);
  if (at_prompt) PromptOwe();
  // A refused move is taken back and the end of the game noted before the prompt returns.
  CheckAdapterReply(line);
  if (strchr(Pending.engineinputbuf, '\n') == nullptr) PromptBurstOver();
  PromptOtherLine(reply.kind);
}

int FenceLine(char* out, size_t size) {
  snprintf(out, size, "ping %s%d", FENCE_TAG, ++Channels.fence_sent);
  return Channels.fence_sent;
}

// A hint from the adapter (`hint` is the text after "Hint:"), shown at the console in SAN as
// the front end writes it for its own position; false when it names no legal move here.
static bool ConsoleHint(const char* hint, char* out, size_t size) {
  char text[64];
  if (sscanf(hint, "%63s", text) != 1) return false;
  leaf* ptr = ValidateMove(text);
  if (ptr == nullptr) return false;
  SANMove(ptr->move, 1);
  snprintf(out, size, "Hint: %s\n", SANmv);
  return true;
}

// The adapter has answered a console draw offer: accepted ("offer draw" came before the
// fence) or declined (only the fence came). An accepted draw ends the game as the result
// command does, so that logs, saved games and the player list record it.
static void answer_draw(bool accepted) {
  if (!accepted) {
    puts("Draw offer declined.");
    fflush(stdout);
    return;
  }
  puts("Draw offer accepted.");
  static const char RESULT[] = "1/2-1/2 {Draw agreed}";
  char line[64];
  snprintf(line, sizeof line, "result %s", RESULT);
  command_result_t r;
  ResultCommand(&r, line, RESULT);
  if (!r.to_adapter.empty()) SendToEngine(r.to_adapter.c_str());
  SetGameOver(1);
  fflush(stdout);
}

static void drain_wakeups() {
  char buf[64];
  while (Channels.wake[0] >= 0 && read(Channels.wake[0], buf, sizeof buf) > 0) {
  }
}

// Sleeps until one of the descriptors (or the wake-up pipe) is readable, with no time-out.
static void wait_readable(int a, int b) {
  fd_set set;
  FD_ZERO(&set);
  int top = -1;
  for (int fd : {a, b, Channels.wake[0]}) {
    if (fd < 0) continue;
    FD_SET(fd, &set);
    if (fd > top) top = fd;
  }
  if (top < 0) return;
  if (select(top + 1, &set, nullptr, nullptr, nullptr) > 0 && Channels.wake[0] >= 0 &&
      FD_ISSET(Channels.wake[0], &set))
    drain_wakeups();
}

void WaitForInput() {
  // The line just handled may have ended the loop.
  if (flags & QUIT) return;
  if (flags & UCI) {
    wait_readable(0, pipefd_e2a[0]);
    return;
  }
  // A complete line still pending is handled on the next pass without waiting.
  if (strchr(Pending.userinputbuf, '\n') != nullptr ||
      strchr(Pending.engineinputbuf, '\n') != nullptr)
    return;
  wait_readable(pipefd_i2f[0], pipefd_a2f[0]);
}

void InitWakeup() {
  if (pipe(Channels.wake) != 0) {
    printf("Error while creating pipe.\n");
    exit(1);
  }
  for (int fd : Channels.wake) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

void WakeMainLoop() {
  // A full pipe already holds a wake-up: the byte is not needed then.
  if (Channels.wake[1] >= 0 && write(Channels.wake[1], "w", 1) < 0) {
  }
}

void RelayUntilEnded(const std::atomic<bool>& ended) {
  for (;;) {
    bool done = ended.load();
    if (flags & UCI) {
      while (ForwardEngineOutputToUser()) {
      }
    } else {
      do {
        while (strchr(Pending.engineinputbuf, '\n') != nullptr) NextEngineCmd();
      } while (ReadFromEngine() > 0);
    }
    // What was written before the end has been read once the end was seen.
    if (done) return;
    wait_readable((flags & UCI) ? pipefd_e2a[0] : pipefd_a2f[0], -1);
  }
}

// UCI pass-through. The bytes go to the engine unchanged; a small line watcher only looks
// for a line the engine reads as quit, after which the front end stops. The engine cuts a
// line at a NUL byte and drops trailing blanks, tabs and carriage returns, then compares it
// with "quit"; the watcher keeps just enough of each line to decide the same way.
struct uci_watch_t {
  char text[8];
  size_t len;
  bool cut;       // a NUL byte ended what the engine reads of the line
  bool overlong;  // a character that is not blank came past the buffer
  bool started;
};
static uci_watch_t Watch = {
    .text = "", .len = 0, .cut = false, .overlong = false, .started = false};

static bool is_trailing_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

static void watch_for_quit(const char* text, size_t len) {
  for (size_t i = 0; i < len; i++) {
    char c = text[i];
    if (c == '\n') {
      while (Watch.len > 0 && is_trailing_blank(Watch.text[Watch.len - 1])) Watch.len--;
      if (!Watch.overlong && Watch.len == 4 && memcmp(Watch.text, "quit", 4) == 0) SET(QUIT);
      Watch.len = 0;
      Watch.cut = Watch.overlong = Watch.started = false;
      continue;
    }
    Watch.started = true;
    if (Watch.cut) continue;
    if (c == '\0') {
      Watch.cut = true;
    } else if (Watch.len < sizeof Watch.text) {
      Watch.text[Watch.len++] = c;
    } else if (!is_trailing_blank(c)) {
      Watch.overlong = true;
    }
  }
}

void ForwardUserInputToEngine() {
  int ready = poll_fd(0);
  if (ready < 0) {
    printf("Error reading user input.\n");
    return;
  }
  if (ready == 0) return;
  char chunk[BUF_SIZE];
  ssize_t n = read(0, chunk, BUF_SIZE - 3);
  if (n <= 0) {
    // End of input: the engine is told to quit, as a user would.
    if (Watch.started) WriterSend(&engine_out, "\n", 1);
    WriterSend(&engine_out, "quit\n", 5);
    SET(QUIT);
    return;
  }
  WriterSend(&engine_out, chunk, static_cast<size_t>(n));
  watch_for_quit(chunk, static_cast<size_t>(n));
}

bool ForwardEngineOutputToUser() {
  int ready = poll_fd(pipefd_e2a[0]);
  if (ready < 0) {
    printf("Error reading engine input.\n");
    return false;
  }
  if (ready == 0) return false;
  char chunk[BUF_SIZE];
  ssize_t n = read(pipefd_e2a[0], chunk, BUF_SIZE - 2);
  if (n <= 0) return false;
  ssize_t done = 0;
  while (done < n) {
    ssize_t w = write(1, chunk + done, static_cast<size_t>(n - done));
    if (w < 0 && errno == EINTR) continue;
    // A reader of standard output that has gone takes nothing more.
    if (w <= 0) break;
    done += w;
  }
  return true;
}

}  // namespace frontend
