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

// Input waiting to be cut into lines: one full line and one read's worth more.
constexpr int INPUT_SIZE = 2 * LINE_SIZE;
// Keys kept when a long game fills the key stack: more than a draw by the fifty-move rule needs.
constexpr int KEY_KEEP = 128;
// Room left on the key stack for the deepest search line.
constexpr int HEIGHT_STACK_RESERVE = 512;

bool Quit;

static bool Init;
static bool Searching;
static bool Infinite;
static bool Delay;

static int InputFd = -1;
static char Input[INPUT_SIZE];
static int InputLen;
static bool InputEof;
static bool InputDiscard;  // inside an overlong line, which is dropped whole

static bool line_is(const char line[], const char word[]);
static bool line_begins(const char line[], const char word[]);
static int input_find_newline();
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
  Searching = false;
  Infinite = false;
  Delay = false;
  Quit = false;
  search_clear();
  board_from_fen(SearchInput->board, StartFen);
  while (!Quit) loop_step();
}

void loop_step() {
  static char line[LINE_SIZE];
  if (!protocol_read_line(line, sizeof line)) exit(EXIT_SUCCESS);

  // Trailing blanks and a carriage return (lines from other systems) are not part of a command.
  int len = (int)strlen(line);
  while (len > 0 && (line[len - 1] == ' ' || line[len - 1] == '\t' || line[len - 1] == '\r')) {
    line[--len] = '\0';
  }

  if (line_begins(line, "debug")) {
    // Nothing.
  } else if (line_begins(line, "go")) {
    if (!Searching && !Delay) {
      search_mark_start();
      init_deferred();
      go_param_t param;
      parse_go(line, &param);
      search_set_limits(&param);
      Searching = true;
      Infinite = param.infinite || param.ponder;
      Delay = false;
      search();
      Searching = false;
      if (SearchInfo->quit) {
        Quit = true;
        return;
      }
      Delay = Infinite;
      if (!Infinite) send_best_move();
    }
  } else if (line_is(line, "isready")) {
    if (!Searching && !Delay && !Init) init_deferred();
    send("readyok");
  } else if (line_is(line, "ponderhit")) {
    if (Searching) {
      Infinite = false;
      SearchInput->infinite = false;
    } else if (Delay) {
      send_best_move();
      Delay = false;
    }
  } else if (line_begins(line, "position")) {
    if (!Searching && !Delay) {
      init_deferred();
      parse_position(line);
    }
  } else if (line_is(line, "quit")) {
    if (Searching) {
      SearchInfo->quit = true;
      SearchInfo->stop = true;
    } else {
      Quit = true;
    }
  } else if (line_begins(line, "setoption")) {
    if (!Searching && !Delay) parse_setoption(line);
  } else if (line_is(line, "stop")) {
    if (Searching) {
      SearchInfo->stop = true;
      Infinite = false;
    } else if (Delay) {
      send_best_move();
      Delay = false;
    }
  } else if (line_is(line, "uci")) {
    send("id name Zelvan Chess " ZELVAN_VERSION);
    send("id author Zelvan Chess team");
    option_list();
    send("uciok");
  } else if (line_is(line, "ucinewgame")) {
    if (!Searching && !Delay && Init) trans_clear(Trans);
  } else if (line_is(line, "hashon")) {
    UseTrans = true;
  } else if (line_is(line, "hashoff")) {
    UseTrans = false;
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
  InputLen = 0;
  InputEof = false;
  InputDiscard = false;
}

int protocol_input_fd() {
  return InputFd;
}

bool protocol_line_ready() {
  return InputEof || input_find_newline() >= 0;
}

void protocol_read_available() {
  if (InputEof || InputFd < 0) return;
  if (InputLen == INPUT_SIZE) {
    // No newline in a full buffer: the line is too long and is dropped up to its end.
    InputLen = 0;
    InputDiscard = true;
  }
  ssize_t n;
  do {
    n = read(InputFd, Input + InputLen, (size_t)(INPUT_SIZE - InputLen));
  } while (n == -1 && errno == EINTR);
  if (n == -1) my_fatal("protocol_read_available(): read(): %s\n", strerror(errno));
  if (n == 0) {
    InputEof = true;
    return;
  }
  InputLen += (int)n;
}

bool protocol_read_line(char line[], int size) {
  for (;;) {
    int newline = input_find_newline();
    if (newline >= 0) {
      int len = newline;
      bool drop = InputDiscard || len > size - 1;
      if (!drop) {
        memcpy(line, Input, (size_t)len);
        line[len] = '\0';
      }
      InputLen -= newline + 1;
      memmove(Input, Input + newline + 1, (size_t)InputLen);
      InputDiscard = false;
      if (!drop) return true;
      continue;
    }
    if (InputEof) {
      // A last line without its newline still counts.
      if (InputLen > 0 && !InputDiscard && InputLen <= size - 1) {
        memcpy(line, Input, (size_t)InputLen);
        line[InputLen] = '\0';
        InputLen = 0;
        return true;
      }
      InputLen = 0;
      return false;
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
      if (argument == nullptr) my_fatal("parse_go(): missing argument\n");
      if (time != nullptr) *time = (double)option_parse_int(argument) / 1000.0;
      if (number != nullptr) *number = option_parse_int(argument);
      if (nodes) {
        long long count = strtoll(argument, nullptr, 10);
        param->nodes = count >= 0 ? (int64_t)count : -1;
      }
    }
    token = strtok_r(nullptr, " ", &save);
  }
}

void parse_position(const char line[]) {
  static char fen[LINE_SIZE];
  const char* fen_start = strstr(line, "fen ");
  const char* moves = strstr(line, "moves ");
  board_t* board = SearchInput->board;

  if (fen_start != nullptr) {
    fen_start += 4;
    const char* fen_end = line + strlen(line);
    if (moves != nullptr && moves > fen_start) fen_end = moves - 1;
    int len = (int)(fen_end - fen_start);
    if (len < 0) len = 0;
    memcpy(fen, fen_start, (size_t)len);
    fen[len] = '\0';
    board_from_fen(board, fen);
  } else {
    board_from_fen(board, StartFen);
  }

  if (moves == nullptr) return;
  const char* ptr = moves + 6;
  list_t legal[1];
  for (;;) {
    while (*ptr == ' ') ptr++;
    if (*ptr == '\0') break;
    char move_string[MOVE_STRING_SIZE];
    int len = 0;
    while (len < 4 && ptr[len] != '\0') {
      move_string[len] = ptr[len];
      len++;
    }
    if (len == 4 && ptr[4] != ' ' && ptr[4] != '\0') {
      move_string[4] = ptr[4];
      len++;
    }
    move_string[len] = '\0';
    ptr += len;

    int move = move_from_string(move_string, board);
    // A move that converts but is not legal here would leave the board inconsistent.
    if (move != MOVE_NONE) {
      gen_legal_moves(legal, board);
      if (!list_contain(legal, move)) move = MOVE_NONE;
    }
    if (move == MOVE_NONE) my_fatal("parse_position(): invalid move:%s\n", move_string);

    if (board->stack_size >= STACK_SIZE - HEIGHT_STACK_RESERVE) board_compact_keys(board);
    undo_t undo[1];
    move_do(board, move, undo);
  }
}

void parse_setoption(const char line[]) {
  const char* name = strstr(line, "name ");
  const char* value = strstr(line, "value ");
  if (name == nullptr) return;
  const char* name_start = name + 5;
  static char name_string[LINE_SIZE];

  // A button carries no value: "setoption name Clear Hash".
  if (value == nullptr || value < name) {
    if (my_string_equal(name_start, "Clear Hash") && Init) trans_clear(Trans);
    return;
  }

  int len = (int)(value - name_start) - 1;  // up to the blank before "value "
  if (len < 0) len = 0;
  memcpy(name_string, name_start, (size_t)len);
  name_string[len] = '\0';
  const char* value_string = value + 6;

  if (my_string_equal(name_string, "Clear Hash")) {
    if (Init) trans_clear(Trans);
    return;
  }
  option_set(name_string, value_string);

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

static int input_find_newline() {
  const void* found = memchr(Input, '\n', (size_t)InputLen);
  return found == nullptr ? -1 : (int)((const char*)found - Input);
}

// Repetitions look back at most reversible_plies positions, and a clock above 100 is a draw
// without looking at all, so only the newest keys need to stay.
static void board_compact_keys(board_t* board) {
  int keep = board->reversible_plies < KEY_KEEP ? board->reversible_plies : KEY_KEEP;
  if (keep > board->stack_size) keep = board->stack_size;
  memmove(board->key_stack, board->key_stack + board->stack_size - keep,
          (size_t)keep * sizeof board->key_stack[0]);
  board->stack_size = keep;
}

}  // namespace engine
