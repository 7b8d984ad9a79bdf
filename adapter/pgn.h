// PGN reader of the book maker: a character reader that tracks line and column, a tokenizer,
// and a game reader that delivers the Result and FEN tags and the main-line move texts.
// Errors never end the program: the first one is recorded in `error_string` and every later
// call reports failure.
#pragma once

#include <cstdio>

namespace adapter {

constexpr int PGN_STRING_SIZE = 256;

enum {
  TOKEN_ERROR = -1,
  TOKEN_EOF = 256,
  TOKEN_SYMBOL = 257,
  TOKEN_STRING = 258,
  TOKEN_INTEGER = 259,
  TOKEN_NAG = 260,
  TOKEN_RESULT = 261,
};

constexpr int PGN_CHAR_EOF = 256;

struct pgn_t {
  FILE* file;
  int char_hack;    // the current character, PGN_CHAR_EOF at end of file
  int char_line;    // from 1
  int char_column;  // from 0
  bool char_unread;
  bool char_first;
  int token_type;
  char token_string[PGN_STRING_SIZE];
  int token_length;
  int token_line;
  int token_column;
  bool token_unread;
  bool token_first;
  char result[PGN_STRING_SIZE];  // Result tag of the current game, "*" when absent
  char fen[PGN_STRING_SIZE];     // FEN tag of the current game, empty when absent
  int move_line;                 // position of the last move text delivered
  int move_column;
  int game_line;  // line of the current game's first token
  bool error;
  char error_string[PGN_STRING_SIZE];  // the first error, "function(): what at line L, column C"
};

bool pgn_open(pgn_t* pgn, const char file_name[]);
void pgn_open_stream(pgn_t* pgn, FILE* file);  // reads an already open stream, closed by pgn_close
void pgn_close(pgn_t* pgn);
bool pgn_next_game(pgn_t* pgn);
bool pgn_next_move(pgn_t* pgn, char string[], int size);

// Exposed for the tests of the tokenizer.
void pgn_token_read(pgn_t* pgn);
void pgn_token_unread(pgn_t* pgn);

}  // namespace adapter
