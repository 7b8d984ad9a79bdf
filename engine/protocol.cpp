// The UCI command loop: one line in, zero or more lines out.
#include "engine/protocol.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/attack.h"
#include "engine/board.h"
#include "engine/book.h"
#include "engine/eval.h"
#include "engine/fen.h"
#include "engine/hash.h"
#include "engine/list.h"
#include "engine/material.h"
#include "engine/move.h"
#include "engine/move_do.h"
#include "engine/move_gen.h"
#include "engine/option.h"
#include "engine/pawn.h"
#include "engine/piece.h"
#include "engine/pst.h"
#include "engine/search_full.h"
#include "engine/square.h"
#include "engine/trans.h"
#include "engine/util.h"
#include "engine/value.h"
#include "engine/vector.h"

namespace engine {

// One read's worth of input; the buffers grow beyond it as long lines need.
constexpr size_t READ_SIZE = 65536;
// Keys kept when a long game fills the key stack: more than a draw by the fifty-move rule needs.
constexpr int KEY_KEEP = 128;
// Room left on the key stack for the deepest search line.
constexpr int HEIGHT_STACK_RESERVE = 512;
// The most of an input text an "info string" answer repeats, with its NUL.
constexpr size_t SHOWN_SIZE = 33;

bool Quit;

// Where the UCI loop stands. A search runs inside loop_step ("go" calls search), and the
// search hands the commands arriving meanwhile back to loop_step through search_poll, so the
// state tells a nested loop_step what it may do.
enum loop_state_t {
  LOOP_IDLE,         // no search: every command is taken
  LOOP_SEARCH,       // a search runs and its best move goes out as soon as it ends
  LOOP_SEARCH_HELD,  // a "go infinite" or "go ponder" search runs: if it ends by itself, its
                     // best move waits for "stop" or "ponderhit"
  LOOP_HELD,         // such a search has ended: its best move waits for "stop" or "ponderhit"
};

static loop_state_t State;
// The tables, the caches and the book are set up (at the first "isready", "position" or "go").
static bool Init;
// The last "position" gave a position: a "go" after a refused one answers the null move.
static bool PositionSet;

// Input waiting to be cut into lines: bytes Input[InputStart .. InputEnd), of which the
// first InputScanned hold no newline. A line is read whole however long it is.
static int InputFd = -1;
static char* Input;
static size_t InputSize;
static size_t InputStart;
static size_t InputEnd;
static size_t InputScanned;
static bool InputEof;
static char* Line;  // the line handed out last
static size_t LineSize;

static bool loop_searching();
static void loop_go(const char line[]);
static bool line_is(const char line[], const char word[]);
static bool line_begins(const char line[], const char word[]);
static const char* skip_blanks(const char* text);
static const char* find_word(const char* text, const char word[]);
static bool setoption_value_ok(const char name[], const char value[]);
static const char* shown(const char* text, size_t len, char out[], size_t size);
static long input_find_newline();
static void buffer_reserve(char** buffer, size_t* size, size_t need);
static void board_compact_keys(board_t* board);

void engine_init() {
  my_random_init();
  option_init();
  square_init();
  piece_init();
  pawn_init_bit();
  value_init();
  vector_init();
  attack_init();
  move_do_init();
  hash_init();
  trans_init(Trans);
  book_init();
}

void loop() {
  Init = false;
  State = LOOP_IDLE;
  Quit = false;
  search_clear();
  board_from_fen(SearchInput->board, StartFen);
  PositionSet = true;
  while (!Quit) loop_step();
}

void loop_step() {
  char* line = protocol_read_line();
  if (line == nullptr) my_exit(EXIT_SUCCESS);

  // Trailing blanks and a carriage return (lines from other systems) are not part of a command.
  size_t len = strlen(line);
  while (len > 0 && (line[len - 1] == ' ' || line[len - 1] == '\t' || line[len - 1] == '\r')) {
    line[--len] = '\0';
  }

  if (line_begins(line, "debug")) {
    // Nothing.
  } else if (line_begins(line, "go")) {
    if (State == LOOP_IDLE) loop_go(line);
  } else if (line_is(line, "isready")) {
    if (State == LOOP_IDLE && !Init) init_deferred();
    send("readyok");
  } else if (line_is(line, "ponderhit")) {
    if (State == LOOP_SEARCH_HELD) {
      // The ponder move was played: the search now ends under its limits.
      State = LOOP_SEARCH;
      SearchInput->infinite = false;
    } else if (State == LOOP_HELD) {
      send_best_move();
      State = LOOP_IDLE;
    }
  } else if (line_begins(line, "position")) {
    if (State == LOOP_IDLE) {
      init_deferred();
      PositionSet = parse_position(line);
    }
  } else if (line_is(line, "quit")) {
    if (loop_searching()) {
      SearchMain->info->quit = true;
      SearchMain->info->stop = true;
    } else {
      Quit = true;
    }
  } else if (line_begins(line, "setoption")) {
    if (State == LOOP_IDLE) parse_setoption(line);
  } else if (line_is(line, "stop")) {
    if (loop_searching()) {
      SearchMain->info->stop = true;
      State = LOOP_SEARCH;
    } else if (State == LOOP_HELD) {
      send_best_move();
      State = LOOP_IDLE;
    }
  } else if (line_is(line, "uci")) {
    send("id name Zelvan Chess " ZELVAN_VERSION);
    send("id author Zelvan Chess team");
    option_list();
    send("uciok");
  } else if (line_is(line, "ucinewgame")) {
    if (State == LOOP_IDLE && Init) trans_clear(Trans);
  } else if (line_is(line, "hashon")) {
    UseTrans = true;
  } else if (line_is(line, "hashoff")) {
    UseTrans = false;
  }
}

static bool loop_searching() {
  return State == LOOP_SEARCH || State == LOOP_SEARCH_HELD;
}

// "go": the search runs here, on the engine thread, and returns when it ends; the commands
// that arrive meanwhile come back to loop_step through search_poll.
static void loop_go(const char line[]) {
  search_mark_start();
  init_deferred();
  go_param_t param;
  parse_go(line, &param);
  search_set_limits(&param);
  State = param.infinite || param.ponder ? LOOP_SEARCH_HELD : LOOP_SEARCH;
  // Nothing to search after a refused position: the best move stays none, which is
  // answered as for a position without a legal move.
  if (PositionSet) search();
  if (SearchMain->info->quit) {
    State = LOOP_IDLE;
    Quit = true;
    return;
  }
  if (State == LOOP_SEARCH_HELD) {
    State = LOOP_HELD;
  } else {
    State = LOOP_IDLE;
    send_best_move();
  }
}

void init_deferred() {
  if (Init) return;
  Init = true;
  if (option_get_bool("OwnBook")) book_open(option_get_string("BookFile"));
  trans_alloc(Trans);
  pawn_init();
  pawn_alloc();
  material_init();
  material_alloc();
  pst_init();
  eval_init();
}

void protocol_set_input(int fd) {
  InputFd = fd;
  InputStart = InputEnd = InputScanned = 0;
  InputEof = false;
}

int protocol_input_fd() {
  return InputFd;
}

bool protocol_line_ready() {
  return InputEof || input_find_newline() >= 0;
}

void protocol_read_available() {
  if (InputEof || InputFd < 0) return;
  if (InputStart > 0 && InputStart == InputEnd) InputStart = InputEnd = InputScanned = 0;
  if (InputStart > 0 && InputSize - InputEnd < READ_SIZE) {
    // Room at the end comes first from the lines already handed out.
    memmove(Input, Input + InputStart, InputEnd - InputStart);
    InputEnd -= InputStart;
    InputStart = 0;
  }
  buffer_reserve(&Input, &InputSize, InputEnd + READ_SIZE);
  ssize_t n;
  do {
    n = read(InputFd, Input + InputEnd, InputSize - InputEnd);
  } while (n == -1 && errno == EINTR);
  if (n == -1) my_fatal("protocol_read_available(): read(): %s\n", strerror(errno));
  if (n == 0) {
    InputEof = true;
    return;
  }
  InputEnd += static_cast<size_t>(n);
}

char* protocol_read_line() {
  for (;;) {
    long newline = input_find_newline();
    if (newline >= 0 || (InputEof && InputEnd > InputStart)) {
      // A last line without its newline still counts.
      size_t len = newline >= 0 ? static_cast<size_t>(newline) : InputEnd - InputStart;
      buffer_reserve(&Line, &LineSize, len + 1);
      memcpy(Line, Input + InputStart, len);
      Line[len] = '\0';
      InputStart += newline >= 0 ? len + 1 : len;
      InputScanned = 0;
      return Line;
    }
    if (InputEof) {
      InputStart = InputEnd = InputScanned = 0;
      return nullptr;
    }
    if (InputFd < 0) {
      InputEof = true;
      continue;
    }
    protocol_read_available();
  }
}

// Every word of a "go" line that the engine knows; "searchmoves" takes the words after it up
// to the next of these.
static bool go_token_is_known(const char token[]) {
  static const char* const TOKENS[] = {"binc",   "btime",       "depth",    "infinite",
                                       "mate",   "movestogo",   "movetime", "nodes",
                                       "ponder", "searchmoves", "winc",     "wtime"};
  for (const char* known : TOKENS) {
    if (strcmp(token, known) == 0) return true;
  }
  return false;
}

void parse_go(const char line[], go_param_t* param) {
  param->binc = param->btime = param->winc = param->wtime = param->movetime = -1.0;
  param->depth = param->mate = param->movestogo = -1;
  param->nodes = -1;
  param->infinite = param->ponder = false;
  list_clear(param->search_moves);

  static char copy[LINE_SIZE];
  strncpy(copy, line, sizeof copy - 1);
  copy[sizeof copy - 1] = '\0';

  char* save = nullptr;
  strtok_r(copy, " ", &save);  // "go"
  const char* token = strtok_r(nullptr, " ", &save);
  while (token != nullptr) {
    double* time = nullptr;
    int* number = nullptr;
    bool nodes = false;
    if (strcmp(token, "binc") == 0) {
      time = &param->binc;
    } else if (strcmp(token, "btime") == 0) {
      time = &param->btime;
    } else if (strcmp(token, "depth") == 0) {
      number = &param->depth;
    } else if (strcmp(token, "infinite") == 0) {
      param->infinite = true;
    } else if (strcmp(token, "mate") == 0) {
      number = &param->mate;
    } else if (strcmp(token, "movestogo") == 0) {
      number = &param->movestogo;
    } else if (strcmp(token, "movetime") == 0) {
      time = &param->movetime;
    } else if (strcmp(token, "nodes") == 0) {
      nodes = true;
    } else if (strcmp(token, "ponder") == 0) {
      param->ponder = true;
    } else if (strcmp(token, "searchmoves") == 0) {
      // Moves that are not legal here, or not moves at all, are left out.
      board_t* board = SearchInput->board;
      list_t legal[1];
      gen_legal_moves(legal, board);
      while ((token = strtok_r(nullptr, " ", &save)) != nullptr && !go_token_is_known(token)) {
        int move = strlen(token) <= 5 ? move_from_string(token, board) : MOVE_NONE;
        if (move != MOVE_NONE && list_contain(legal, move) &&
            !list_contain(param->search_moves, move)) {
          list_add(param->search_moves, move);
        }
      }
      continue;
    } else if (strcmp(token, "winc") == 0) {
      time = &param->winc;
    } else if (strcmp(token, "wtime") == 0) {
      time = &param->wtime;
    }
    if (time != nullptr || number != nullptr || nodes) {
      const char* argument = strtok_r(nullptr, " ", &save);
      if (argument == nullptr) {
        send("info string go: %s needs a value, ignored", token);
        break;
      }
      if (time != nullptr) *time = static_cast<double>(option_parse_int(argument)) / 1000.0;
      if (number != nullptr) *number = option_parse_int(argument);
      if (nodes) {
        long long count = strtoll(argument, nullptr, 10);
        param->nodes = count >= 0 ? static_cast<int64_t>(count) : -1;
      }
    }
    token = strtok_r(nullptr, " ", &save);
  }
}

bool parse_position(const char line[]) {
  static char* fen;  // grown as needed and kept
  static size_t fen_size;
  static board_t board[1];  // set up aside: a refused position leaves the engine's as it was
  char error[FEN_ERROR_SIZE];

  const char* ptr = skip_blanks(line + strlen("position"));
  const char* moves = nullptr;
  if (strncmp(ptr, "startpos", 8) == 0 && (ptr[8] == ' ' || ptr[8] == '\0')) {
    board_from_fen(board, StartFen);
    moves = find_word(ptr + 8, "moves");
  } else if (strncmp(ptr, "fen", 3) == 0 && (ptr[3] == ' ' || ptr[3] == '\0')) {
    const char* fen_start = skip_blanks(ptr + 3);
    moves = find_word(fen_start, "moves");
    const char* fen_end = moves != nullptr ? moves : fen_start + strlen(fen_start);
    while (fen_end > fen_start && fen_end[-1] == ' ') fen_end--;
    size_t len = static_cast<size_t>(fen_end - fen_start);
    if (len == 0) {
      send("info string position refused: no FEN after \"fen\"");
      return false;
    }
    buffer_reserve(&fen, &fen_size, len + 1);
    memcpy(fen, fen_start, len);
    fen[len] = '\0';
    if (!board_from_fen(board, fen, error, sizeof error, UciChess960)) {
      send("info string position refused: %s", error);
      return false;
    }
  } else {
    send("info string position refused: \"startpos\" or \"fen\" was expected");
    return false;
  }

  // The moves up to the first one that is not legal here are played; that one and the rest
  // are ignored, so that the board stays a position of the game.
  if (moves != nullptr) {
    ptr = moves + 5;
    list_t legal[1];
    for (int number = 1;; number++) {
      ptr = skip_blanks(ptr);
      if (*ptr == '\0') break;
      int len = 0;
      while (ptr[len] != ' ' && ptr[len] != '\0') len++;
      char move_string[MOVE_STRING_SIZE];
      int move = MOVE_NONE;
      if (len < MOVE_STRING_SIZE) {
        memcpy(move_string, ptr, static_cast<size_t>(len));
        move_string[len] = '\0';
        move = move_from_string(move_string, board);
      }
      if (move != MOVE_NONE) {
        gen_legal_moves(legal, board);
        if (!list_contain(legal, move)) move = MOVE_NONE;
      }
      if (move == MOVE_NONE) {
        char text[SHOWN_SIZE];
        send(
            "info string position: move %d (%s) is not legal here; it and the moves after it "
            "are ignored",
            number, shown(ptr, static_cast<size_t>(len), text, sizeof text));
        break;
      }
      ptr += len;
      if (board->stack_size >= STACK_SIZE - HEIGHT_STACK_RESERVE) board_compact_keys(board);
      undo_t undo[1];
      move_do(board, move, undo);
    }
  }
  board_copy(SearchInput->board, board);
  return true;
}

void parse_setoption(const char line[]) {
  const char* name = find_word(line, "name");
  if (name == nullptr) {
    send("info string setoption: no option name");
    return;
  }
  const char* name_start = skip_blanks(name + 4);
  const char* value = find_word(name_start, "value");
  const char* name_end = value != nullptr ? value : name_start + strlen(name_start);
  while (name_end > name_start && name_end[-1] == ' ') name_end--;

  static char* name_string;
  static size_t name_size;
  size_t len = static_cast<size_t>(name_end - name_start);
  buffer_reserve(&name_string, &name_size, len + 1);
  memcpy(name_string, name_start, len);
  name_string[len] = '\0';

  // A button carries no value: "setoption name Clear Hash".
  if (my_string_equal(name_string, "Clear Hash")) {
    if (Init) trans_clear(Trans);
    return;
  }
  if (option_name(name_string) == nullptr) {
    char text[SHOWN_SIZE];
    send("info string setoption: no option named \"%s\"",
         shown(name_string, strlen(name_string), text, sizeof text));
    return;
  }
  if (value == nullptr) {
    send("info string setoption: no value for %s", option_name(name_string));
    return;
  }
  const char* value_string = value[5] == ' ' ? value + 6 : value + 5;
  if (!setoption_value_ok(name_string, value_string)) return;
  option_set(name_string, value_string);
  UciChess960 = option_get_bool("UCI_Chess960");

  if (Init && my_string_equal(name_string, "Hash") && option_parse_int(value_string) > 3) {
    trans_free(Trans);
    trans_alloc(Trans);
  }
}

static bool line_is(const char line[], const char word[]) {
  return strcmp(line, word) == 0;
}

// The first word of the line is `word`: followed by a blank or by the end of the line.
static bool line_begins(const char line[], const char word[]) {
  size_t len = strlen(word);
  return strncmp(line, word, len) == 0 && (line[len] == ' ' || line[len] == '\0');
}

static const char* skip_blanks(const char* text) {
  while (*text == ' ') text++;
  return text;
}

// The first occurrence in `text` of `word` standing alone: after the start or a blank, and
// before a blank or the end. Null when there is none.
static const char* find_word(const char* text, const char word[]) {
  size_t len = strlen(word);
  for (const char* at = strstr(text, word); at != nullptr; at = strstr(at + 1, word)) {
    if ((at == text || at[-1] == ' ') && (at[len] == ' ' || at[len] == '\0')) return at;
  }
  return nullptr;
}

// A value the option's type cannot take is refused with a line naming it; an integer outside
// a spin's range is taken (it is read within the range) and the range is named.
static bool setoption_value_ok(const char name[], const char value[]) {
  char text[SHOWN_SIZE];
  switch (option_check(name, value)) {
    case OPTION_VALUE_OK:
      return true;
    case OPTION_VALUE_OUT_OF_RANGE:
      send("info string setoption: %s for %s is outside its range (%s)",
           shown(value, strlen(value), text, sizeof text), option_name(name), option_extra(name));
      return true;
    default:
      send("info string setoption: %s is no value for %s (%s, %s)",
           shown(value, strlen(value), text, sizeof text), option_name(name), option_type(name),
           option_extra(name));
      return false;
  }
}

// Input text as an answer may show it: at most SHOWN_SIZE - 1 characters, each one that is
// not printable as '?'.
static const char* shown(const char* text, size_t len, char out[], size_t size) {
  size_t n = 0;
  for (; n < len && n + 1 < size; n++) {
    unsigned char c = static_cast<unsigned char>(text[n]);
    out[n] = c >= ' ' && c < 127 ? static_cast<char>(c) : '?';
  }
  out[n] = '\0';
  return out;
}

// The length of the first complete line waiting, or -1. A long line arriving in pieces is
// scanned only once.
static long input_find_newline() {
  size_t from = InputStart + InputScanned;
  const void* found = from < InputEnd ? memchr(Input + from, '\n', InputEnd - from) : nullptr;
  if (found == nullptr) {
    InputScanned = InputEnd - InputStart;
    return -1;
  }
  return static_cast<long>(static_cast<const char*>(found) - (Input + InputStart));
}

static void buffer_reserve(char** buffer, size_t* size, size_t need) {
  if (*size >= need) return;
  size_t grown = *size < READ_SIZE ? READ_SIZE : *size;
  while (grown < need) grown *= 2;
  char* bigger = static_cast<char*>(realloc(*buffer, grown));
  if (bigger == nullptr) my_fatal("buffer_reserve(): realloc(): %s\n", strerror(errno));
  *buffer = bigger;
  *size = grown;
}

// Repetitions look back at most reversible_plies positions, and a clock above 100 is a draw
// without looking at all, so only the newest keys need to stay.
static void board_compact_keys(board_t* board) {
  int keep = board->reversible_plies < KEY_KEEP ? board->reversible_plies : KEY_KEEP;
  if (keep > board->stack_size) keep = board->stack_size;
  memmove(board->key_stack, board->key_stack + board->stack_size - keep,
          static_cast<size_t>(keep) * sizeof board->key_stack[0]);
  board->stack_size = keep;
}

}  // namespace engine
