// The user command interpreter: the command table, the help and usage texts, the move
// input path and the game, book and option commands.
#include "frontend/cmd.h"

#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <random>

#include "frontend/chess960.h"
#include "frontend/clock.h"
#include "frontend/common.h"
#include "frontend/components.h"
#include "frontend/debug.h"
#include "frontend/engine.h"
#include "frontend/epd.h"
#include "frontend/genmove.h"
#include "frontend/init.h"
#include "frontend/move.h"
#include "frontend/output.h"
#include "frontend/pgn.h"
#include "frontend/players.h"
#include "frontend/prompt.h"
#include "frontend/solve.h"

namespace frontend {

// The interpreter's copy of the line being handled, which `token` points into.
static char inputstr[BUF_SIZE];
char* token[3] = {inputstr, inputstr, inputstr};

replay_t Replay = {0, 0};
game_settings_t Settings = {1, 5.0f, 0, 0, 0, 0.0f, 0.0f};

// What the front end knows of the game beyond its record: whether the adapter has ended it,
// and the last user move sent to the adapter, in the form sent, with its index in `Game`;
// the index is -1 once the move can no longer be taken back on the adapter's word.
struct game_state_t {
  int over;
  char last_move_sent[8];
  int last_move_index;
};
static game_state_t GameState = {.over = 0, .last_move_sent = "", .last_move_index = -1};

// Bounds of the times `level` and `st` accept, in seconds: the most a clock can use.
constexpr double TIME_MAX = 1000000.0;

static const char* const PRODUCT = "Zelvan Chess";

// The data directory chosen at build time, named by the usage text.
#ifndef ZELVAN_PKGDATADIR
#define ZELVAN_PKGDATADIR "/usr/share/zelvanchess"
#endif

// Where remove keeps the game so far.
static const char* const REMOVE_GAME_FILE = "game.log";

const command_t commands[] = {
    {"?", cmd_movenow},
    {"accepted", cmd_accepted},
    {"activate", cmd_activate},
    {"analyze", cmd_analyze},
    {"bk", cmd_bk},
    {"black", cmd_black},
    {"book", cmd_book},
    {"depth", cmd_depth},
    {"easy", cmd_easy},
    {"edit", cmd_edit},
    {"epdload", cmd_load},
    {"epdsave", cmd_save},
    {"exit", cmd_exit},
    {"force", cmd_force},
    {"go", cmd_go},
    {"graphic", cmd_graphic},
    {"hard", cmd_hard},
    {"hash", cmd_hash},
    {"help", cmd_help},
    {"hint", cmd_hint},
    {"ics", cmd_ics},
    {"last", cmd_last},
    {"level", cmd_level},
    {"list", cmd_list},
    {"load", cmd_load},
    {"manual", cmd_manual},
    {"memory", cmd_memory},
    {"name", cmd_name},
    {"new", cmd_new},
    {"next", cmd_next},
    {"n", cmd_next},
    {"nographic", cmd_nographic},
    {"nopost", cmd_nopost},
    {"null", cmd_null},
    {"otim", cmd_otim},
    {"pgnload", cmd_pgnload},
    {"pgnreplay", cmd_pgnreplay},
    {"pgnsave", cmd_pgnsave},
    {"ping", cmd_ping},
    {"post", cmd_post},
    {"previous", cmd_previous},
    {"p", cmd_previous},
    {"first", cmd_first},
    {"protover", cmd_protover},
    {"quit", cmd_quit},
    {"random", cmd_random},
    {"rating", cmd_rating},
    {"rejected", cmd_rejected},
    {"remove", cmd_remove},
    {"result", cmd_result},
    {"save", cmd_save},
    {"setboard", cmd_setboard},
    {"show", cmd_show},
    {"solve", cmd_solve},
    {"solveepd", cmd_solve},
    {"st", cmd_st},
    {"switch", cmd_switch},
    {"test", cmd_test},
    {"time", cmd_time},
    {"undo", cmd_undo},
    {"usage", cmd_usage},
    {"usermove", cmd_usermove},
    {"variant", cmd_variant},
    {"version", cmd_version},
    {"white", cmd_white},
    {"xboard", cmd_xboard},
    {"coords", cmd_coords},
    {"nocoords", cmd_nocoords},
    {"draw", cmd_draw},
    {"chess960", cmd_chess960},
    {"strength", cmd_strength},
    {"search", cmd_search},
    {nullptr, nullptr},
};

const char* const helpstr[] = {
    "quit",
    " Quits the program.",
    "exit",
    " In analysis mode this stops analysis, otherwise it quits the program.",
    "help",
    " Produces a help blurb corresponding to this list of commands.",
    "book",
    " add - compiles book.bin from a pgn book file",
    " on - enables use of book (default)",
    " off - disables use of book",
    " worst - plays worst move from book",
    " best - plays best move from book",
    " prefer - same as 'book on' (default)",
    " random - plays any move from book",
    "version",
    " Prints out the version of this program.",
    "previous",
    "p",
    " Backs up one move in pgn loaded game.",
    "pgnsave FILENAME",
    " Saves the game so far from memory to the file.",
    "pgnload FILENAME",
    " Loads the game in the file into memory.",
    "pgnreplay FILENAME",
    " Loads the game in the file into memory, and enables\n"
    " the commands 'first', 'last', 'next', 'previous'.",
    "next",
    "n",
    " Advances one move in pgn loaded game.",
    "first",
    " Goes to begin position of pgn loaded game.",
    "last",
    " Goes to end position of pgn loaded game.",
    "force",
    "manual",
    " Makes the program stop moving. You may now enter moves\n"
    " to reach some position in the future.",
    " ",
    "white",
    " Program plays white.",
    "black",
    " Program plays black.",
    "go",
    " Computer takes whichever side is on move and begins its\n"
    " thinking immediately.",
    "post",
    " Arranges for verbose thinking output showing variation, score,\n"
    " time, depth, etc.",
    "nopost",
    " Turns off verbose thinking output.",
    "name NAME",
    " Lets you input your name. Also writes the log.nnn and\n"
    " corresponding game.nnn files. For details please see\n"
    " the auxiliary file format sections.",
    "result",
    " Mostly used by Internet Chess Server.",
    "activate",
    " This command reactivates a game that has been terminated automatically\n"
    " due to checkmate or no more time on the clock. However, it does not\n"
    " alter those conditions. So you would have to undo a move or two, or\n"
    " add time to the clock with 'level' or 'time'.",
    "rating COMPUTERRATING OPPONENTRATING",
    " Inputs the estimated rating for computer and for its opponent.",
    "new",
    " Sets up a new game (i.e. pieces in original positions).",
    "time",
    " Inputs time left in game for computer in hundredths of a second.\n"
    " Mostly used by Internet Chess Server.",
    "hash",
    " on - enables using the memory hash table to speed up search",
    " off - disables the memory hash table",
    "memory N",
    " Sets the hash table to permit storage of N MB.",
    "null",
    " on - enables using the null-move heuristic to speed up search",
    " off - disables using the null-move heuristic",
    "xboard",
    " on - enables use of xboard/winboard",
    " off - disables use of xboard/winboard",
    "depth N",
    " Sets the program to look N ply (half-moves) deep for every\n"
    " search it performs. If there is a checkmate or other condition\n"
    " that does not allow that depth, then it will not be.",
    "level MOVES MINUTES INCREMENT",
    " Sets time control to be MOVES in MINUTES, with each move giving\n"
    " an INCREMENT (in seconds, i.e. a Fischer-style clock).",
    "load",
    "epdload",
    " Loads a position in EPD format from disk into memory.",
    "save",
    "epdsave",
    " Saves game position into EPD format from memory to disk.",
    "switch",
    " Switches side to move.",
    "solve FILENAME",
    "solveepd FILENAME",
    " Solves the positions in FILENAME.",
    "remove",
    " Backs up two moves in game history.",
    "undo",
    " Backs up one move in game history.",
    "usage",
    " Displays command line syntax.",
    "show",
    " board - displays the current board",
    " time - displays the time settings",
    " moves - shows all moves using one call to routine",
    " escape - shows moves that escape from check using one call to routine",
    " noncapture - shows non-capture moves",
    " capture - shows capture moves",
    " eval [or score] - shows the evaluation per piece and overall",
    " game - shows moves in game history",
    " pin - shows pinned pieces",
    " strength - shows the playing strength",
    "test",
    " movelist - reads in an epd file and shows legal moves for its entries",
    " capture - reads in an epd file and shows legal captures for its entries",
    " movegenspeed - tests speed of move generator",
    " capturespeed - tests speed of capture move generator",
    " eval - reads in an epd file and shows evaluation for its entries",
    " evalspeed - tests speed of the evaluator",
    "bk",
    " Shows moves from opening book.",
    "graphic",
    " Enables display board in graphic mode.",
    "nographic",
    " Disables graphic mode and display classical view.",
    "coords",
    " Displays the chessboard rank and file in both graphic and classical views.",
    "nocoords",
    " Does not display the chessboard rank nor file in either mode (graphic nor classical)",
    "draw",
    " Offers the program a draw. It accepts when no side can mate any more, and\n"
    " when its last two searches scored the game at +0.25 or less for itself;\n"
    " otherwise it declines. At the terminal it says which.",
    "?",
    " Makes the program move at once, with the best move found so far.",
    "accepted",
    "rejected",
    " Sent by an interface in answer to the program's 'feature' lines.",
    "analyze",
    " Analysis mode: the program thinks about the position without end and\n"
    " shows its lines; moves (and 'undo') analyse other positions. 'exit'\n"
    " leaves it.",
    "easy",
    " Turns off thinking on the opponent's time (pondering).",
    "hard",
    " Turns on thinking on the opponent's time (pondering).",
    "edit",
    " Not implemented; an interface is told so. Use 'setboard' instead.",
    "hint",
    " Suggests a move for the side to move: the book's move, else the reply\n"
    " the program expects, else the best move of a short search.",
    "ics HOSTNAME",
    " Tells the program the chess server it plays on (- for none).\n"
    " Mostly used by Internet Chess Server.",
    "list",
    " Lists the player database, in the order of the file.",
    " name - lists known players alphabetically",
    " score - lists by best result first",
    " reverse - lists by worst result first",
    " ? - shows these words",
    "otim N",
    " Inputs time left in game for the opponent in hundredths of a second.\n"
    " Mostly used by Internet Chess Server.",
    "ping N",
    " Answers 'pong N' once every command before it has been handled.",
    "protover N",
    " Sent by an interface: the version N of the xboard protocol it speaks.\n"
    " The program answers with its 'feature' lines.",
    "random",
    " Asks for some randomness in the choice of moves (not supported).",
    "setboard FEN",
    " Sets up the position given in FEN (or EPD) notation.",
    "st SECONDS",
    " Sets the program to think SECONDS seconds on every move; fractions\n"
    " such as 1.5 are accepted.",
    "usermove MOVE",
    " Plays MOVE, as MOVE typed alone does. Sent by an interface.",
    "variant NAME",
    " Sent by an interface to choose a chess variant: normal, or\n"
    " fischerandom (Chess960).",
    "chess960 [N]",
    " Sets up a new game of Chess960 from start position N (0 to 959; 518 is\n"
    " the normal start), or from a random one without N or with 'random'.\n"
    " Castle with O-O and O-O-O, or move the king onto its own rook.",
    "strength [LEVEL | elo N | full]",
    " Sets the playing strength: a skill level from 0 (a beginner) to 20\n"
    " (full strength), a rating of N Elo points, or full strength. Without\n"
    " an argument it shows the strength in force, as 'show strength' does.",
    "search",
    " classic - the engine searches as it always has (the default)",
    " modern - the engine uses its stronger, more selective search\n"
    " A weakened strength always plays the classic search it was measured with.",
    nullptr,
};

static bool is_blank(char c) {
  return isspace(static_cast<unsigned char>(c)) != 0;
}

bool WordMatch(const char* word, const char* command) {
  for (;; word++, command++) {
    bool word_end = *word == '\0' || is_blank(*word);
    bool command_end = *command == '\0' || is_blank(*command);
    if (word_end || command_end) return word_end && command_end;
    if (*word != *command) return false;
  }
}

void SetGameOver(int on) {
  GameState.over = on;
}

int GameOver() {
  return GameState.over;
}

void CheckAdapterReply(const char* line) {
  reply_t reply = ClassifyAdapterLine(line);
  if (reply.kind == REPLY_RESULT) {
    GameState.over = 1;
    // The prompt of the finished game names the side to move, whoever played last.
    PromptNames(GameCnt, board.side);
    return;
  }
  // The refused move of an "Illegal move: M" or "Error (unknown command): M".
  const char* text = reply.arg;
  if ((reply.kind != REPLY_ILLEGAL_MOVE && reply.kind != REPLY_ERROR) || text == nullptr) return;
  // Only the move just played can be taken back: a later move stands on top of it.
  if (GameState.last_move_index < 0 || GameState.last_move_index != GameCnt) return;
  size_t n = strlen(GameState.last_move_sent);
  if (strncmp(text, GameState.last_move_sent, n) != 0 || (text[n] != '\0' && !is_blank(text[n])))
    return;
  UnmakeMove(board.side, &Game[GameCnt].move);
  GameState.last_move_index = -1;
  PromptNames(GameCnt, board.side);
  if (!(flags & XBOARD)) ShowBoard();
}

// Sets the text for the adapter, refusing text that would not fit with its newline.
static void send(command_result_t* r, const char* text) {
  if (strlen(text) > BUF_SIZE - 3) {
    puts("Command too long, not sent.");
    return;
  }
  ResultSend(r, text);
}

static void send_line(command_result_t* r) {
  send(r, token[0]);
}

static void move_path(command_result_t* r, const char* movetext, const char* prefix);

// Points `token` at the line, its arguments and its further arguments, and cuts the line
// after its last non-blank character.
static void split_line() {
  char* p = inputstr;
  for (int i = 0; i < 3; i++) {
    while (*p != '\0' && is_blank(*p)) p++;
    token[i] = p;
    while (*p != '\0' && !is_blank(*p)) p++;
  }
  size_t len = strlen(inputstr);
  while (len > 0 && is_blank(inputstr[len - 1])) len--;
  inputstr[len] = '\0';
}

command_result_t parse_input(const char* line) {
  command_result_t r;
  snprintf(inputstr, sizeof inputstr, "%s", line);
  dbg_printf("parse_input() called, inputstr = *%s*\n", inputstr);
  split_line();

  // An empty line does nothing; the prompt simply comes back.
  if (token[0][0] == '\0') return r;

  const command_t* c = commands;
  while (c->name != nullptr && !WordMatch(token[0], c->name)) c++;
  if (c->name != nullptr)
    c->handler(&r);
  else
    move_path(&r, token[0], "");
  // A GUI waits for what a command prints; it must not sit in the buffer.
  if (flags & XBOARD) fflush(stdout);
  return r;
}

void ResultSend(command_result_t* r, const char* text) {
  size_t len = strlen(text);
  if (len > BUF_SIZE - 3) len = BUF_SIZE - 3;
  r->to_adapter.assign(text, len);
}

// Text shaped like a move in either notation (a square, a piece letter and a square or
// capture, or castling), as opposed to a word of the protocol.
static bool LooksLikeMove(const char* text) {
  auto square = [](const char* t) {
    return t[0] >= 'a' && t[0] <= 'h' && t[1] >= '1' && t[1] <= '8';
  };
  if (square(text)) return true;
  if (strchr("KQRBNP", text[0]) != nullptr && text[0] != '\0' &&
      (text[1] == 'x' || (text[1] >= 'a' && text[1] <= 'h') || (text[1] >= '1' && text[1] <= '8')))
    return true;
  return strncmp(text, "O-O", 3) == 0 || strncmp(text, "0-0", 3) == 0 ||
         strncmp(text, "o-o", 3) == 0;
}

// The checks before a user move is played: a wrong board, a text that is no legal move, a
// full game record. Returns the move, or null once the line has been answered (or, from an
// interface, passed on to the adapter).
static leaf* accept_move(command_result_t* r, const char* movetext, const char* prefix) {
  // On a board that failed its check the adapter still holds the previous game, so no move
  // may reach it; other protocol words from an interface still go on to the adapter.
  if ((flags & BOARD_WRONG) && (flags & XBOARD) && prefix[0] == '\0' && !LooksLikeMove(movetext)) {
    send_line(r);
    return nullptr;
  }
  if (flags & BOARD_WRONG) {
    if (flags & XBOARD)
      printf("Illegal move (board is wrong): %s\n", movetext);
    else
      puts("Board is wrong!");
    fflush(stdout);
    return nullptr;
  }
  char text[BUF_SIZE];
  snprintf(text, sizeof text, "%s", movetext);
  leaf* ptr = ValidateMove(text);
  if (ptr == nullptr) {
    if (flags & XBOARD) {
      // A GUI line the front end does not know goes to the adapter, which answers it. A
      // refusal naming the last move could then answer either line, so it no longer takes
      // that move back.
      if (GameState.last_move_index >= 0 && WordMatch(movetext, GameState.last_move_sent))
        GameState.last_move_index = -1;
      send_line(r);
      return nullptr;
    }
    printf("Invalid move: %s\n", movetext);
    fflush(stdout);
    return nullptr;
  }
  if (GameCnt + 1 >= MAXGAMEDEPTH) {
    if (flags & XBOARD)
      printf("Illegal move (game too long): %s\n", movetext);
    else
      printf("Game too long: no more than %d moves can be recorded.\n", MAXGAMEDEPTH);
    fflush(stdout);
    return nullptr;
  }
  return ptr;
}

// The numbered echo of a user move, on the terminal and in the game log.
static void echo_move(const char* movetext) {
  printf("%d. ", GameCnt / 2 + 1);
  printf("%s\n", movetext);
  fflush(stdout);
  if (ofp != stdout) {
    fprintf(ofp, "%d. ", GameCnt / 2 + 1);
    fprintf(ofp, "%s\n", movetext);
    LogFlush();
  }
}

// Whether the position on the board ends the game by the rules the adapter tries first:
// the side to move has no legal move (mate or stalemate), or too little material is left
// for a mate (no pawn, rook or queen, and at most one minor piece in all, or one bishop
// each on squares of one colour).
static bool position_ends_game() {
  int minors = 0;
  for (int side = WHITE; side <= BLACK; side++) {
    if (board.pieces[side][PAWN] | board.pieces[side][ROOK] | board.pieces[side][QUEEN]) minors = 3;
    minors += nbits(board.pieces[side][KNIGHT] | board.pieces[side][BISHOP]);
  }
  if (minors < 2) return true;
  BitBoard wb = board.pieces[WHITE][BISHOP], bb = board.pieces[BLACK][BISHOP];
  if (minors == 2 && nbits(wb) == 1 && nbits(bb) == 1) {
    int w = leadz(wb), b = leadz(bb);
    if ((w / 8 + w % 8) % 2 == (b / 8 + b % 8) % 2) return true;
  }
  TreePtr[2] = TreePtr[1];
  GenMoves(1);
  FilterIllegalMoves(1);
  return TreePtr[2] == TreePtr[1];
}

// A user move: validated and played on the front end's position at once, then passed on
// to the adapter. `prefix` is "usermove " when the move came with that command.
static void move_path(command_result_t* r, const char* movetext, const char* prefix) {
  leaf* ptr = accept_move(r, movetext, prefix);
  if (ptr == nullptr) return;
  r->is_move = true;
  char coord[6], line[32];
  CoordinateMove(ptr->move, coord);
  snprintf(line, sizeof line, "%s%s", prefix, coord);
  send(r, line);
  Replay.pgnloaded = 0;
  // Once the game is over, or while analysing, the adapter sends no move to wait for.
  r->expects_answer = (GameState.over || (flags & ANALYZE)) ? 0 : 1;

  PlayGameMove(&ptr->move);
  strcpy(GameState.last_move_sent, coord);
  GameState.last_move_index = GameCnt;

  echo_move(movetext);
  if (!(flags & XBOARD)) ShowBoard();
  // No thinking after the end of the game (not even a notice a force-mode move left
  // pending), and the prompt names the side to move.
  if (GameState.over || position_ends_game()) {
    CLEAR(THINK);
    PromptNames(GameCnt, board.side);
  } else {
    SET(THINK);
  }
}

void cmd_usermove(command_result_t* r) {
  move_path(r, token[1], "usermove ");
}

// Sends `text` and a fence behind it, which the prompt waits for: the adapter may have
// nothing to say to the text, and the fence's pong tells that it has answered all it will.
// `draw` when the text offers a draw.
static void send_with_fence(command_result_t* r, const char* text, bool draw) {
  char fence[64], line[96];
  int fence_id = FenceLine(fence, sizeof fence);
  snprintf(line, sizeof line, "%s\n%s", text, fence);
  send(r, line);
  PromptAwaitFence(fence_id, draw);
}

// A GUI waits for the adapter's answer itself: only the console gets the fence.
static void send_fenced(command_result_t* r, const char* text) {
  if (flags & XBOARD)
    send(r, text);
  else
    send_with_fence(r, text, false);
}

// Commands that reach the adapter as typed.
// In xboard mode the adapter answers "offer draw" or nothing. At the console a fence after
// the offer tells that nothing came, and the front end answers either way.
void cmd_draw(command_result_t* r) {
  if (flags & XBOARD)
    send_line(r);
  else
    send_with_fence(r, "draw", true);
}

void cmd_accepted(command_result_t* r) {
  send_line(r);
}

void cmd_easy(command_result_t* r) {
  send_line(r);
}

void cmd_hard(command_result_t* r) {
  send_line(r);
}

void cmd_hint(command_result_t* r) {
  send_fenced(r, "hint");
}

void cmd_ics(command_result_t* r) {
  send_line(r);
}

void cmd_otim(command_result_t* r) {
  send_line(r);
}

void cmd_protover(command_result_t* r) {
  send_line(r);
}

void cmd_time(command_result_t* r) {
  send_line(r);
}

void cmd_bk(command_result_t* r) {
  send_fenced(r, "bk");
}

void cmd_movenow(command_result_t* r) {
  send(r, "?");
}

void cmd_activate(command_result_t*) {
  puts("Command 'activate' is currently not supported.");
}

void cmd_black(command_result_t*) {
  puts("Command 'black' is currently not supported.");
}

void cmd_white(command_result_t*) {
  puts("Command 'white' is currently not supported.");
}

void cmd_switch(command_result_t*) {
  puts("Command 'switch' is currently not supported.");
}

void cmd_test(command_result_t*) {
  puts("Command 'test' is currently not supported.");
}

void cmd_random(command_result_t* r) {
  puts("Command 'random' is currently not supported.");
  send_line(r);
}

void cmd_rejected(command_result_t*) {}

// Chess960 for "fischerandom", normal chess for any other name; the adapter hears of it
// when that is not what it plays.
void cmd_variant(command_result_t* r) {
  Chess960 = WordMatch(token[1], "fischerandom") ? 1 : 0;
  char line[32];
  snprintf(line, sizeof line, "%s", AdapterVariantLine());
  size_t n = strlen(line);
  if (n == 0) return;
  line[n - 1] = '\0';
  send(r, line);
}

void cmd_edit(command_result_t*) {
  if (flags & XBOARD) {
    puts("tellusererror command 'edit' not implemented");
    fflush(stdout);
  }
}

void cmd_analyze(command_result_t* r) {
  preanalyze_flags = flags;
  SET(ANALYZE);
  send(r, "hard\npost\nanalyze");
}

void cmd_force(command_result_t* r) {
  SET(MANUAL);
  // In force mode no move asks for a reply, not even one a load left pending.
  r->auto_go = AUTO_GO_OFF;
  send_line(r);
}

void cmd_manual(command_result_t* r) {
  SET(MANUAL);
  r->auto_go = AUTO_GO_OFF;
  r->expects_answer = false;
  send(r, "force");
}

void cmd_nopost(command_result_t* r) {
  CLEAR(POST);
  r->expects_answer = false;
  send_line(r);
}

void cmd_post(command_result_t* r) {
  SET(POST);
  r->expects_answer = (flags & XBOARD) ? 1 : 0;
  send_line(r);
}

// In xboard mode only the adapter answers, once it has handled everything sent before.
void cmd_ping(command_result_t* r) {
  send_line(r);
  if (!(flags & XBOARD)) {
    printf("pong %s\n", token[1]);
    fflush(stdout);
  }
}

void cmd_quit(command_result_t*) {
  SET(QUIT);
}

// The help of the first heading that begins with `arg`, and its description lines; false
// when no heading does.
static bool show_help_entry(const char* arg) {
  size_t n = strlen(arg);
  int i = 0;
  while (helpstr[i] != nullptr && strncmp(helpstr[i], arg, n) != 0) i++;
  if (helpstr[i] == nullptr) return false;
  puts(helpstr[i]);
  i++;
  while (helpstr[i] != nullptr && !is_blank(helpstr[i][0])) i++;
  while (helpstr[i] != nullptr && is_blank(helpstr[i][0])) puts(helpstr[i++]);
  return true;
}

// The first word of every heading, in rows of about 60 characters.
static void list_commands() {
  puts("List of commands: (help COMMAND to get more help)");
  int width = 0;
  for (int i = 0; helpstr[i] != nullptr; i++) {
    int len = static_cast<int>(strcspn(helpstr[i], " "));
    if (len == 0) continue;
    width += printf("%.*s  ", len, helpstr[i]);
    if (width > 60) {
      putchar('\n');
      width = 0;
    }
  }
  putchar('\n');
}

void cmd_help(command_result_t*) {
  const char* arg = token[1];
  if (arg[0] != '\0') {
    if (show_help_entry(arg)) return;
    printf("Help for command %s not found\n\n", arg);
  }
  list_commands();
}

void cmd_usage(command_result_t*) {
  PrintUsage();
}

void PrintUsage() {
  printf("\n");
  printf("Usage: %s [OPTION]...\n\n", progname);
  printf("Play the game of chess\n\n");
  printf("Options:\n");
  printf(" -h, --help         display this help and exit\n");
  printf(" -v, --version      display version information and exit\n");
  printf(" -q, --quiet        make the program silent on startup\n");
  printf("     --silent       same as -q\n");
  printf("\n");
  printf(" -x, --xboard       start in engine mode\n");
  printf(" -p, --post         start up showing thinking\n");
  printf(" -e, --easy         disable thinking in opponents time\n");
  printf(" -m, --manual       enable manual mode\n");
  printf(" -u, --uci          enable UCI protocol (externally behave as UCI engine)\n");
  printf(" -M size, --memory=size   specify memory usage in MB for hashtable\n");
  printf(" -a filename, --addbook=filename   compile book.bin from pgn book 'filename'\n");
  printf(" -g, --graphic      enable graphic mode\n");
  printf(
      " -S level, --strength=level   play at a skill level from 0 to 20, at eloN,\n"
      "                    or at full strength\n");
  printf("\n");
  printf(
      " Options xboard and post are accepted without leading dashes\n"
      " for backward compatibility.\n\n");
  printf(
      " Moves are accepted either in standard algebraic notation (SAN) or\n"
      " in coordinate algebraic notation.\n\n");
  printf(
      " The file 'zelvanchess.ini' allows setting config options. See\n"
      " 'info zelvanchess' for details. The file and the opening books are looked\n"
      " up in the current directory first, then in the data directory: the one\n"
      " named by the environment variable ZELVANCHESS_PKGDATADIR; without it,\n"
      " share/zelvanchess beside the program or ../share/zelvanchess from its bin\n"
      " directory, else %s.\n\n",
      ZELVAN_PKGDATADIR);
  printf("Report bugs to <%s>.\n\n", ZELVAN_BUGREPORT);
}

void cmd_version(command_result_t*) {
  PrintVersion();
}

void PrintVersion() {
  if (flags & XBOARD)
    puts("Chess");
  else
    printf("%s %s\n", PRODUCT, ZELVAN_VERSION);
}

// Game control.

void cmd_go(command_result_t* r) {
  // On a board that failed its check the adapter still holds the previous game, so a move it
  // played could not be shown: the position has to be set right first.
  if (flags & BOARD_WRONG) {
    puts((flags & XBOARD) ? "Error (board is wrong): go" : "Board is wrong!");
    fflush(stdout);
    return;
  }
  // A finished game gets no move, so nothing is thought about.
  if (GameState.over)
    CLEAR(THINK);
  else
    SET(THINK);
  CLEAR(MANUAL);
  CLEAR(BOARD_WRONG);
  Settings.computer = board.side;
  // A finished game gets no move; nor does analysis, which the adapter simply goes on with.
  r->expects_answer = (GameState.over || (flags & ANALYZE)) ? 0 : 1;
  r->side_changes = true;
  send_line(r);
  Replay.pgnloaded = 0;
}

// A new game on the board and in the front end's state; the adapter is told by the caller.
static void new_game(command_result_t* r) {
  InitVars();
  NewPosition();
  if (!(flags & ANALYZE)) CLEAR(MANUAL);
  CLEAR(THINK);
  Settings.myrating = Settings.opprating = 0;
  GameState.over = 0;
  ClockNewGame();
  GameState.last_move_index = -1;
  // A new game answers moves by itself; a go left pending by a load would be one too many.
  r->auto_go = AUTO_GO_OFF;
  // The adapter's new game is normal chess.
  AdapterVariantIs(0);
}

void cmd_new(command_result_t* r) {
  new_game(r);
  send_line(r);
}

// A new game from a Chess960 start position: the adapter gets a new game, the variant and
// the position, and then plays neither side until a move or go, as after setboard.
void cmd_chess960(command_result_t* r) {
  const char* arg = token[1];
  int n;
  if (arg[0] == '\0' || WordMatch(arg, "random")) {
    std::random_device seed;
    n = std::uniform_int_distribution<int>(0, CHESS960_POSITIONS - 1)(seed);
  } else {
    char* end;
    long value = strtol(arg, &end, 10);
    if (end == arg || (*end != '\0' && !is_blank(*end)) || value < 0 ||
        value >= CHESS960_POSITIONS) {
      printf("Chess960 positions are numbered 0 to %d.\n", CHESS960_POSITIONS - 1);
      return;
    }
    n = static_cast<int>(value);
  }
  char fen[128];
  Chess960StartFen(n, fen, sizeof fen);
  new_game(r);
  Chess960 = 1;
  SetBoardCommand(r, fen);
  char text[BUF_SIZE + 8];
  snprintf(text, sizeof text, "new\n%s", r->to_adapter.c_str());
  send(r, text);
  if (!(flags & XBOARD)) {
    printf("Chess960 position %d\n", n);
    ShowBoard();
  }
}

void cmd_exit(command_result_t* r) {
  if (flags & ANALYZE) {
    // Back to the word saved by analyze, bit by bit so that each change is traced.
    unsigned was = static_cast<unsigned>(flags), saved = static_cast<unsigned>(preanalyze_flags);
    for (unsigned bit = 1; bit != 0; bit <<= 1) {
      if ((saved & bit) && !(was & bit)) SET(static_cast<int>(bit));
      if (!(saved & bit) && (was & bit)) CLEAR(static_cast<int>(bit));
    }
    // analyze switched the adapter's thinking output on; it follows the restored word. At
    // the console a fence behind it brings the prompt back once the analysis has stopped
    // and its last lines have been shown.
    send_fenced(r, (flags & POST) ? "exit\npost" : "exit\nnopost");
    // The adapter now plays neither side: at the console, unless the user keeps force
    // mode, the next move is followed by go. A GUI says itself what comes next.
    r->auto_go = (flags & (MANUAL | XBOARD)) ? AUTO_GO_OFF : AUTO_GO_ON;
  } else {
    SET(QUIT);
  }
}

void cmd_undo(command_result_t* r) {
  send(r, "force\nundo");
  r->side_changes = true;
  r->auto_go = (flags & MANUAL) ? AUTO_GO_OFF : AUTO_GO_ON;
  if (GameCnt < 0) {
    puts("No moves to undo!");
  } else {
    UnmakeMove(board.side, &Game[GameCnt].move);
    GameState.over = 0;
    GameState.last_move_index = -1;
  }
  if (!(flags & XBOARD)) ShowBoard();
}

// Takes back a move of each side; with a single move played, that move alone (the adapter
// does the same), and no board is shown.
void cmd_remove(command_result_t* r) {
  send_line(r);
  // The prompt names the move number of the position after the take-back.
  r->side_changes = true;
  if (GameCnt < 0) {
    puts("No moves to undo!");
    return;
  }
  CLEAR(BOARD_WRONG);
  UnmakeMove(board.side, &Game[GameCnt].move);
  GameState.over = 0;
  GameState.last_move_index = -1;
  if (GameCnt < 0) return;
  UnmakeMove(board.side, &Game[GameCnt].move);
  if (!(flags & XBOARD)) {
    ShowBoard();
    // At the console the game so far is kept in game.log; a GUI keeps its own record.
    PGNSaveToFile(REMOVE_GAME_FILE, "");
  }
}

// Settings.

void cmd_depth(command_result_t* r) {
  int n = atoi(token[1]);
  char buf[32];
  snprintf(buf, sizeof buf, "sd %d", n);
  send(r, buf);
  ClockDepth(n);
  printf("Search to a depth of %d\n", n);
}

// A number that fills the field at `text` up to a blank, the end of the text or the
// character `also`, held within [0, max]; null when the field is no number.
static const char* read_field(const char* text, char also, double max, double* value) {
  char* end;
  double x = strtod(text, &end);
  if (end == text || (*end != '\0' && !is_blank(*end) && *end != also) || x != x) return nullptr;
  *value = x < 0.0 ? 0.0 : x > max ? max : x;
  return end;
}

// A time control as `level` sets it: moves per control (0: the whole game), base time and
// increment in seconds.
struct level_t {
  int moves;
  double base;
  double inc;
};

// Reads "MOVES BASE INCREMENT", the base in minutes ("5", "2.5") or minutes and seconds
// ("0:30"), over the values `level` last set: the first field that does not read keeps
// its value and those after it. False when not even the moves read.
static bool read_level(const char* args, level_t* level) {
  // The kept values, to the millisecond the float globals hold them to.
  *level = {Settings.TCMove, round(Settings.TCTime * 60.0 * 1000.0) / 1000.0,
            round(Settings.TCinc * 1000.0) / 1000.0};
  double moves, minutes, seconds = 0.0, inc;
  const char* p = read_field(args, '\0', INT_MAX, &moves);
  if (p == nullptr) return false;
  level->moves = static_cast<int>(moves);
  while (is_blank(*p)) p++;
  p = read_field(p, ':', TIME_MAX / 60.0, &minutes);
  if (p == nullptr) return true;
  if (*p == ':') {
    p = read_field(p + 1, '\0', TIME_MAX, &seconds);
    if (p == nullptr) return true;
  }
  level->base = minutes * 60.0 + seconds;
  if (level->base > TIME_MAX) level->base = TIME_MAX;
  while (is_blank(*p)) p++;
  if (read_field(p, '\0', TIME_MAX, &inc) != nullptr) level->inc = inc;
  return true;
}

// The full moves played in the game so far, counted as the adapter counts them.
static int moves_played() {
  return StartMoveNumber() - 1 + (GameCnt + 1 + StartSide()) / 2;
}

// The time control goes to the adapter in the numbers the front end shows, so that both
// use the same: whole minutes, or minutes and seconds.
void cmd_level(command_result_t* r) {
  level_t level;
  if (!read_level(token[1], &level)) {
    // Not even a number of moves: the adapter answers with its error, nothing changes.
    send_line(r);
    return;
  }
  Settings.TCMove = level.moves;
  Settings.TCTime = static_cast<float>(level.base / 60.0);
  Settings.TCinc = static_cast<float>(level.inc);
  double whole = floor(level.base / 60.0), rest = level.base - whole * 60.0;
  char line[128], inc[32];
  snprintf(inc, sizeof inc, "%g", level.inc);
  if (rest == 0.0)
    snprintf(line, sizeof line, "level %d %.0f %s", level.moves, whole, inc);
  else
    snprintf(line, sizeof line, "level %d %.0f:%g %s", level.moves, whole, rest, inc);
  send(r, line);
  ClockLevel(level.moves, level.base, level.inc);
  if (level.base != 0.0) {
    if (!(flags & XBOARD)) {
      if (level.moves > 0)
        printf("Time Control: %d moves in %.2f secs\n", level.moves - moves_played() % level.moves,
               level.base);
      else
        printf("Time Control: whole game in %.2f secs\n", level.base);
      printf("Fischer increment of %s seconds\n", inc);
    }
  } else {
    Settings.SearchTime = static_cast<float>(level.inc * 0.5);
    printf("Fischer increment of %s seconds\n", inc);
  }
}

// The time per move is kept apart from the increment of `level`, so that `st` does not
// change what `level` reports. No number means no time at all, as the adapter reads it.
void cmd_st(command_result_t* r) {
  double seconds = 0.0;
  if (read_field(token[1], '\0', TIME_MAX, &seconds) == nullptr) seconds = 0.0;
  Settings.SearchTime = static_cast<float>(seconds * 0.9);
  ClockFixed(seconds);
  char buf[48];
  snprintf(buf, sizeof buf, "st %g", seconds);
  send(r, buf);
  if (!(flags & XBOARD)) printf("Search time set to %g seconds.\n", seconds);
}

void cmd_memory(command_result_t* r) {
  if (token[1][0] == '\0') {
    r->expects_answer = true;
    send(r, "memory");
    return;
  }
  // A number beyond the range of an int counts as no number.
  char* end;
  errno = 0;
  long n = strtol(token[1], &end, 10);
  if (end == token[1] || errno != 0 || n < INT_MIN || n > INT_MAX) return;
  char buf[48];
  snprintf(buf, sizeof buf, "memory %d\nmemory", static_cast<int>(n));
  send(r, buf);
}

// A skill level, a rating or full strength, checked here so that the adapter is sent only
// what it takes; then the strength in force is asked for and shown.
void cmd_strength(command_result_t* r) {
  const char* arg = token[1];
  char buf[64];
  if (arg[0] == '\0') {
    r->expects_answer = true;
    send(r, "strength");
    return;
  }
  bool elo = strncmp(arg, "elo", 3) == 0;
  const char* digits = elo ? arg + 3 : arg;
  while (*digits == ' ') digits++;
  char* end;
  errno = 0;
  long n = strtol(digits, &end, 10);
  bool number =
      end != digits && isdigit(static_cast<unsigned char>(*digits)) && *end == '\0' && errno == 0;
  if (WordMatch(arg, "full") && token[2][0] == '\0') {
    snprintf(buf, sizeof buf, "strength full\nstrength");
  } else if (elo && number && n >= 1 && n <= 10000) {
    snprintf(buf, sizeof buf, "strength elo %ld\nstrength", n);
  } else if (!elo && number && n >= 0 && n <= 20) {
    snprintf(buf, sizeof buf, "strength %ld\nstrength", n);
  } else {
    puts("Usage: strength [LEVEL | elo N | full], LEVEL from 0 to 20");
    return;
  }
  r->expects_answer = true;
  send(r, buf);
}

void cmd_hash(command_result_t* r) {
  if (WordMatch(token[1], "off")) {
    CLEAR(USEHASH);
    send(r, "hashoff");
  } else if (WordMatch(token[1], "on")) {
    SET(USEHASH);
    send(r, "hashon");
  }
  puts((flags & USEHASH) ? "Hashing is on." : "Hashing is off.");
}

void cmd_null(command_result_t* r) {
  if (WordMatch(token[1], "off")) {
    CLEAR(USENULL);
    send(r, "nulloff");
  } else if (WordMatch(token[1], "on")) {
    SET(USENULL);
    send(r, "nullon");
  }
  puts((flags & USENULL) ? "Null-move heuristic is on." : "Null-move heuristic is off.");
}

void cmd_search(command_result_t* r) {
  if (WordMatch(token[1], "classic")) {
    send(r, "search classic");
    puts("Search is Classic.");
  } else if (WordMatch(token[1], "modern")) {
    send(r, "search modern");
    puts("Search is Modern.");
  } else {
    puts("Incorrect search option: classic or modern");
  }
}

void cmd_xboard(command_result_t* r) {
  send(r, "xboard");
  if (WordMatch(token[1], "off"))
    CLEAR(XBOARD);
  else
    SET(XBOARD);
}

void cmd_rating(command_result_t*) {
  Settings.myrating = atoi(token[1]);
  Settings.opprating = atoi(token[2]);
  fprintf(ofp, "my rating = %d, opponent rating = %d\n", Settings.myrating, Settings.opprating);
}

void cmd_book(command_result_t* r) {
  const char* word = token[1];
  if (WordMatch(word, "add")) {
    if (token[2][0] != '\0' && access(token[2], F_OK) == 0) {
      char buf[BUF_SIZE];
      snprintf(buf, sizeof buf, "book add %s", token[2]);
      send(r, buf);
    } else {
      // Nothing is sent: the adapter would only answer with an error line.
      puts("The syntax to add a new book is:\n\n\tbook add file.pgn");
    }
    return;
  }
  // The settings: the word typed, the adapter's word for it.
  static const struct {
    const char* word;
    const char* setting;
  } SETTINGS[] = {{"on", "on"},     {"prefer", "on"},   {"off", "off"},
                  {"best", "best"}, {"worst", "worst"}, {"random", "random"}};
  for (const auto& entry : SETTINGS) {
    if (!WordMatch(word, entry.word)) continue;
    char line[32];
    printf("book is now %s\n", entry.setting);
    snprintf(line, sizeof line, "book %s", entry.setting);
    send(r, line);
    return;
  }
  puts("Incorrect book option");
}

// Lists the moves one generator (and the legality filter, when asked) gives for the side
// to move, with the count of moves generated.
static void show_generated(void (*generate)(int), bool filter) {
  GenCnt = 0;
  TreePtr[2] = TreePtr[1];
  generate(1);
  if (filter) FilterIllegalMoves(1);
  ShowMoveList(1);
  printf("No. of moves generated = %ld\n", static_cast<long>(GenCnt));
}

static void gen_check_escapes(int ply) {
  GenCheckEscapes(ply);
}

void cmd_show(command_result_t* r) {
  const char* word = token[1];
  if (WordMatch(word, "board")) {
    ShowBoard();
  } else if (WordMatch(word, "rating")) {
    printf("My rating = %d\n", Settings.myrating);
    printf("Opponent rating = %d\n", Settings.opprating);
  } else if (WordMatch(word, "time")) {
    ShowTime();
  } else if (WordMatch(word, "moves")) {
    show_generated(GenMoves, false);
  } else if (WordMatch(word, "escape")) {
    show_generated(gen_check_escapes, false);
  } else if (WordMatch(word, "noncapture")) {
    show_generated(GenNonCaptures, true);
  } else if (WordMatch(word, "capture")) {
    show_generated(GenCaptures, true);
  } else if (WordMatch(word, "eval") || WordMatch(word, "score")) {
    puts("Command 'show eval/score' is currently not supported.");
  } else if (WordMatch(word, "game")) {
    ShowGame();
  } else if (WordMatch(word, "pin")) {
    puts("Command 'show pin' is currently not supported.");
  } else if (WordMatch(word, "strength")) {
    r->expects_answer = true;
    send(r, "strength");
  }
}

void cmd_graphic(command_result_t*) {
  Display.graphicmodeoutput = 1;
  puts("Graphic mode is enabled.");
}

void cmd_nographic(command_result_t*) {
  Display.graphicmodeoutput = 0;
  puts("Graphic mode is disabled.");
}

void cmd_coords(command_result_t*) {
  puts("Coordinate display enabled.");
  Display.coords = 1;
}

void cmd_nocoords(command_result_t*) {
  puts("Coordinate display disabled.");
  Display.coords = 0;
}

// Commands of the game records, positions and solve mode.

void cmd_load(command_result_t* r) {
  LoadCommand(r, token[1]);
}

void cmd_save(command_result_t*) {
  SaveCommand(token[1]);
}

void cmd_last(command_result_t* r) {
  ReplayLast(r);
}

void cmd_list(command_result_t*) {
  ListCommand(token[1]);
}

void cmd_name(command_result_t* r) {
  NameCommand(r, token[0], token[1]);
}

void cmd_next(command_result_t* r) {
  ReplayNext(r);
}

void cmd_pgnload(command_result_t* r) {
  PGNLoadCommand(r, token[1]);
}

void cmd_pgnreplay(command_result_t* r) {
  PGNReplayCommand(r, token[1]);
}

void cmd_pgnsave(command_result_t*) {
  PGNSaveCommand(token[1]);
}

void cmd_previous(command_result_t* r) {
  ReplayPrevious(r);
}

void cmd_first(command_result_t* r) {
  ReplayFirst(r);
}

void cmd_result(command_result_t* r) {
  ResultCommand(r, token[0], token[1]);
}

void cmd_setboard(command_result_t* r) {
  SetBoardCommand(r, token[1]);
}

void cmd_solve(command_result_t*) {
  Solve(token[1]);
}

}  // namespace frontend
