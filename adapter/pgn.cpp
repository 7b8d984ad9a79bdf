// PGN reader of the book maker: characters with their positions, tokens, tags and main-line
// moves. Comments, numeric annotation glyphs, move numbers and variations are skipped.
#include "adapter/pgn.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "adapter/util.h"

namespace adapter {

// Turns a character stream into tokens and tokens into games: one pgn_next_game call, then
// pgn_next_move until it returns false. All state lives in the caller's pgn_t, including a
// one-step pushback flag for characters and another for tokens, so a layer can hand an item back
// without touching the stream. pgn_next_game pushes back the first token that is no tag;
// pgn_next_move consumes the result token, which leaves the reader at the next game. Errors are
// sticky: only the first message is kept, and the game calls fail from then on.
static constexpr int TAB_WIDTH = 8;

// Character classes, indexed by character code and PGN_CHAR_EOF; the tokenizer looks at every
// character of the file, so the tests are single table look-ups.
enum { CHAR_SPACE = 1, CHAR_SYMBOL_START = 2, CHAR_SYMBOL_NEXT = 4, CHAR_PUNCTUATION = 8 };

// The constexpr constructor fills the table at compile time. The extra entry makes PGN_CHAR_EOF,
// 256, a valid index; its flags stay 0, so the end of the file belongs to no class and ends a
// symbol.
struct char_class_t {
  unsigned char flags[PGN_CHAR_EOF + 1];
  constexpr char_class_t() : flags() {
    for (const char* p = " \t\n\r\f\v"; *p != '\0'; p++)
      flags[static_cast<unsigned char>(*p)] = CHAR_SPACE;
    for (int c = 0; c < 256; c++) {
      bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
      if (alnum) flags[c] = CHAR_SYMBOL_START | CHAR_SYMBOL_NEXT;
    }
    // These continue a symbol but cannot start one, which keeps "O-O", "e8=Q" and "1/2-1/2" single
    // tokens. '.' is not among them, so "1.e4" splits into 1, '.' and e4.
    for (const char* p = "_+#=:-/"; *p != '\0'; p++)
      flags[static_cast<unsigned char>(*p)] = CHAR_SYMBOL_NEXT;
    for (const char* p = ".[]()<>"; *p != '\0'; p++)
      flags[static_cast<unsigned char>(*p)] = CHAR_PUNCTUATION;
  }
  constexpr unsigned char operator[](int c) const { return flags[c]; }
};

static constexpr char_class_t CharClass;

static void pgn_fail(pgn_t* pgn, const char* format, ...) __attribute__((format(printf, 2, 3)));
static void pgn_char_read(pgn_t* pgn);
static void pgn_char_unread(pgn_t* pgn);
static void pgn_skip_blanks(pgn_t* pgn);
static void pgn_read_symbol(pgn_t* pgn);
static void pgn_read_string(pgn_t* pgn);
static void pgn_read_nag(pgn_t* pgn);
static void pgn_token_set(pgn_t* pgn, int type, const char* string);
static bool is_symbol_start(int c);
static bool is_symbol_next(int c);
static bool is_space(int c);

static void pgn_init(pgn_t* pgn, FILE* file) {
  pgn->file = file;
  pgn->char_hack = PGN_CHAR_EOF;
  pgn->char_line = 1;
  pgn->char_column = 0;
  pgn->char_unread = false;
  pgn->char_first = true;
  pgn->token_type = TOKEN_ERROR;
  strcpy(pgn->token_string, "?");
  pgn->token_length = -1;
  pgn->token_line = -1;
  pgn->token_column = -1;
  pgn->token_unread = false;
  pgn->token_first = true;
  strcpy(pgn->result, "?");
  strcpy(pgn->fen, "?");
  pgn->move_line = -1;
  pgn->move_column = -1;
  pgn->game_line = -1;
  pgn->error = false;
  pgn->error_string[0] = '\0';
}

bool pgn_open(pgn_t* pgn, const char file_name[]) {
  const char* reason;
  FILE* file = my_file_open(file_name, "r", 0, &reason);
  // Must come before pgn_fail, which records its message only while the error flag is clear. A
  // null file is kept as it is, and pgn_close skips it.
  pgn_init(pgn, file);
  if (file == nullptr) {
    pgn_fail(pgn, "pgn_open(): can't open file \"%s\": %s", file_name, reason);
    return false;
  }
  return true;
}

void pgn_open_stream(pgn_t* pgn, FILE* file) {
  pgn_init(pgn, file);
}

void pgn_close(pgn_t* pgn) {
  if (pgn->file != nullptr) fclose(pgn->file);
  pgn->file = nullptr;
}

// Reads the tags up to the first other token. False with `error` unset means the file has ended.
// Moves left over from the previous game are not skipped, so that game must have been read to its
// result first.
bool pgn_next_game(pgn_t* pgn) {
  strcpy(pgn->result, "*");
  pgn->fen[0] = '\0';
  pgn->game_line = -1;
  if (pgn->error) return false;

  for (;;) {
    pgn_token_read(pgn);
    if (pgn->game_line < 0) pgn->game_line = pgn->token_line;
    if (pgn->token_type != '[') break;

    pgn_token_read(pgn);
    if (pgn->token_type != TOKEN_SYMBOL) {
      if (pgn->token_type != TOKEN_ERROR) {
        pgn_fail(pgn, "pgn_next_game(): malformed tag at line %d, column %d", pgn->token_line,
                 pgn->token_column);
      }
      return false;
    }
    char name[PGN_STRING_SIZE];
    // The next token overwrites token_string, so the name is saved now. Both buffers hold
    // PGN_STRING_SIZE bytes, the limit the tokenizer keeps to.
    strcpy(name, pgn->token_string);

    pgn_token_read(pgn);
    if (pgn->token_type != TOKEN_STRING) {
      if (pgn->token_type != TOKEN_ERROR) {
        pgn_fail(pgn, "pgn_next_game(): malformed tag at line %d, column %d", pgn->token_line,
                 pgn->token_column);
      }
      return false;
    }
    char value[PGN_STRING_SIZE];
    strcpy(value, pgn->token_string);

    pgn_token_read(pgn);
    if (pgn->token_type == TOKEN_ERROR) return false;
    bool needed = strcmp(name, "Result") == 0 || strcmp(name, "FEN") == 0;
    if (pgn->token_type != ']') {
      if (needed) {
        pgn_fail(pgn, "pgn_next_game(): malformed tag at line %d, column %d", pgn->token_line,
                 pgn->token_column);
        return false;
      }
      // A tag the maker does not use is not worth stopping for: resynchronise at its ']'.
      my_log("VANTOR pgn_next_game(): malformed tag at line %d, column %d\n", pgn->token_line,
             pgn->token_column);
      // Scans characters, not tokens, because a lexical error in the rest of the tag would be
      // final. In [Event "a" b] the symbol b has pushed ']' back, so the first read returns it and
      // the loop ends at once.
      do {
        pgn_char_read(pgn);
      } while (pgn->char_hack != ']' && pgn->char_hack != PGN_CHAR_EOF);
      if (pgn->error) return false;
      continue;
    }

    if (strcmp(name, "Result") == 0) strcpy(pgn->result, value);
    if (strcmp(name, "FEN") == 0) strcpy(pgn->fen, value);
  }

  if (pgn->token_type == TOKEN_EOF || pgn->token_type == TOKEN_ERROR) return false;
  pgn_token_unread(pgn);
  return true;
}

// Delivers one main-line move per call. With "e4 (d4 d5) e5" the second call raises depth to 1 at
// '(', passes over d4 and d5, returns to 0 at ')' and delivers e5. depth can be local because
// success is returned only at 0. False means the result was reached or an error occurred; `error`
// tells which.
bool pgn_next_move(pgn_t* pgn, char string[], int size) {
  if (pgn->error) return false;
  int depth = 0;

  for (;;) {
    pgn_token_read(pgn);
    if (pgn->token_type == TOKEN_ERROR) return false;

    if (pgn->token_type == '(') {
      depth++;
      continue;
    }
    if (pgn->token_type == ')') {
      if (depth == 0) {
        pgn_fail(pgn, "pgn_next_move(): malformed variation at line %d, column %d", pgn->token_line,
                 pgn->token_column);
        return false;
      }
      depth--;
      continue;
    }
    if (pgn->token_type == TOKEN_RESULT) {
      if (depth > 0) {
        pgn_fail(pgn, "pgn_next_move(): malformed variation at line %d, column %d", pgn->token_line,
                 pgn->token_column);
      }
      return false;
    }
    // Annotation glyphs may stand after any element of the move text, not only after a move.
    if (pgn->token_type == TOKEN_NAG) continue;

    if (pgn->token_type == TOKEN_INTEGER) {
      // Passes over any number of dots, so "1." and "1..." both lead to the move behind them.
      do {
        pgn_token_read(pgn);
      } while (pgn->token_type == '.');
      if (pgn->token_type == TOKEN_ERROR) return false;
    }

    if (pgn->token_type != TOKEN_SYMBOL) {
      pgn_fail(pgn, "pgn_next_move(): malformed move at line %d, column %d", pgn->token_line,
               pgn->token_column);
      return false;
    }

    if (depth == 0) {
      // The terminator needs a byte too: a size of 8 takes at most 7 characters.
      if (pgn->token_length >= size) {
        pgn_fail(pgn, "pgn_next_move(): move too long at line %d, column %d", pgn->token_line,
                 pgn->token_column);
        return false;
      }
      memcpy(string, pgn->token_string, static_cast<size_t>(pgn->token_length) + 1);
      pgn->move_line = pgn->token_line;
      pgn->move_column = pgn->token_column;
    }

    // Looks beyond the move to swallow its glyphs. The token that ends the loop may be a '(', the
    // result or the next move, so it is pushed back for the next round.
    do {
      pgn_token_read(pgn);
    } while (pgn->token_type == TOKEN_NAG);
    if (pgn->token_type == TOKEN_ERROR) return false;
    pgn_token_unread(pgn);

    if (depth == 0) return true;
  }
}

// Punctuation uses its character code as token type; the named types are -1 or from 256 up, so
// they cannot collide. A pushed-back token is still in the fields, and clearing the flag delivers
// it again. Each call starts by reading a character, so a token reader that has read one too many
// must push it back.
void pgn_token_read(pgn_t* pgn) {
  if (pgn->token_unread) {
    pgn->token_unread = false;
    return;
  }
  pgn->token_first = false;
  if (pgn->error) {
    pgn_token_set(pgn, TOKEN_ERROR, "?");
    return;
  }

  pgn_skip_blanks(pgn);
  if (pgn->error) {
    pgn_token_set(pgn, TOKEN_ERROR, "?");
    return;
  }
  // Taken once blanks and comments are behind, so this is the position of the token's first
  // character.
  pgn->token_line = pgn->char_line;
  pgn->token_column = pgn->char_column;

  int c = pgn->char_hack;
  if (c == PGN_CHAR_EOF) {
    pgn_token_set(pgn, TOKEN_EOF, "");
  } else if ((CharClass[c] & CHAR_PUNCTUATION) != 0) {
    char text[2] = {static_cast<char>(c), '\0'};
    pgn_token_set(pgn, c, text);
  } else if (c == '*') {
    pgn_token_set(pgn, TOKEN_RESULT, "*");
  } else if (c == '!' || c == '?') {
    // Needs one character of look-ahead: "!?" becomes glyph 5, while "!" before a space pushes the
    // space back and stays 1.
    pgn_char_read(pgn);
    int d = pgn->char_hack;
    const char* nag = c == '!' ? "1" : "2";
    if (c == '!' && d == '!') {
      nag = "3";
    } else if (c == '?' && d == '?') {
      nag = "4";
    } else if (c == '!' && d == '?') {
      nag = "5";
    } else if (c == '?' && d == '!') {
      nag = "6";
    } else {
      pgn_char_unread(pgn);
    }
    pgn_token_set(pgn, TOKEN_NAG, nag);
  } else if (is_symbol_start(c)) {
    pgn_read_symbol(pgn);
  } else if (c == '"') {
    pgn_read_string(pgn);
  } else if (c == '$') {
    pgn_read_nag(pgn);
  } else {
    pgn_fail(pgn, "pgn_token_read(): lexical error at line %d, column %d", pgn->char_line,
             pgn->char_column);
  }
}

void pgn_token_unread(pgn_t* pgn) {
  pgn->token_unread = true;
}

// Helpers.

static void pgn_fail(pgn_t* pgn, const char* format, ...) {
  if (!pgn->error) {
    va_list ap;
    va_start(ap, format);
    vsnprintf(pgn->error_string, sizeof pgn->error_string, format, ap);
    va_end(ap);
    pgn->error = true;
  }
  pgn_token_set(pgn, TOKEN_ERROR, "?");
}

static void pgn_char_read(pgn_t* pgn) {
  if (pgn->char_unread) {
    pgn->char_unread = false;
    return;
  }
  if (!pgn->char_first) {
    if (pgn->char_hack == '\n') {
      pgn->char_line++;
      pgn->char_column = 0;
    } else if (pgn->char_hack == '\t') {
      pgn->char_column += TAB_WIDTH - pgn->char_column % TAB_WIDTH;
    } else {
      pgn->char_column++;
    }
  }
  bool first = pgn->char_first;
  pgn->char_first = false;

  // getc_unlocked takes no lock, so no other thread may use the stream meanwhile. It yields 0 to
  // 255 or EOF, which becomes 256 below, so char_hack can always index CharClass.
  int c = getc_unlocked(pgn->file);
  if (first && c == 0xEF) {
    // Editors on some systems start UTF-8 files with a byte-order mark; it is no character of
    // the text. Any other byte 0xEF here is a lexical error whatever follows it.
    int c2 = getc_unlocked(pgn->file);
    int c3 = c2 == 0xBB ? getc_unlocked(pgn->file) : EOF;
    if (c2 == 0xBB && c3 == 0xBF) c = getc_unlocked(pgn->file);
  }
  if (c == EOF) {
    if (ferror(pgn->file)) pgn_fail(pgn, "pgn_char_read(): fgetc(): %s", strerror(errno));
    c = PGN_CHAR_EOF;
  }
  pgn->char_hack = c;
}

static void pgn_char_unread(pgn_t* pgn) {
  pgn->char_unread = true;
}

static void pgn_skip_blanks(pgn_t* pgn) {
  for (;;) {
    pgn_char_read(pgn);
    int c = pgn->char_hack;
    if (is_space(c)) continue;

    // '%' opens an escape line only in column 0; elsewhere it is returned and ends as a lexical
    // error in pgn_token_read.
    if (c == ';' || (c == '%' && pgn->char_column == 0)) {
      // A line comment or an escape line; the end of the file also ends it, since the last
      // line of a file often lacks its line feed.
      do {
        pgn_char_read(pgn);
      } while (pgn->char_hack != '\n' && pgn->char_hack != PGN_CHAR_EOF);
      if (pgn->char_hack == PGN_CHAR_EOF) return;
      continue;
    }

    if (c == '{') {
      // The start is saved because char_line and char_column have moved on by the time a missing
      // '}' is noticed. Braces do not nest: the first '}' ends the comment.
      int line = pgn->char_line;
      int column = pgn->char_column;
      do {
        pgn_char_read(pgn);
      } while (pgn->char_hack != '}' && pgn->char_hack != PGN_CHAR_EOF);
      if (pgn->char_hack == PGN_CHAR_EOF) {
        pgn_fail(pgn, "pgn_skip_blanks(): EOF in comment at line %d, column %d", line, column);
        return;
      }
      continue;
    }

    return;
  }
}

// Starts with the symbol's first character already in char_hack. The finished text decides the
// type: "12" is all digits and becomes an integer, "1-0" a result, "e4" and "0-0" symbols.
static void pgn_read_symbol(pgn_t* pgn) {
  int length = 0;
  bool digits = true;
  do {
    if (length >= PGN_STRING_SIZE - 1) {
      pgn_fail(pgn, "pgn_read_token(): symbol too long at line %d, column %d", pgn->token_line,
               pgn->token_column);
      return;
    }
    int c = pgn->char_hack;
    if (c < '0' || c > '9') digits = false;
    pgn->token_string[length++] = static_cast<char>(c);
    pgn_char_read(pgn);
  } while (is_symbol_next(pgn->char_hack));
  pgn_char_unread(pgn);
  pgn->token_string[length] = '\0';
  pgn->token_length = length;

  const char* s = pgn->token_string;
  if (digits) {
    pgn->token_type = TOKEN_INTEGER;
  } else if ((s[0] == '0' || s[0] == '1') &&
             (strcmp(s, "1-0") == 0 || strcmp(s, "0-1") == 0 || strcmp(s, "1/2-1/2") == 0)) {
    pgn->token_type = TOKEN_RESULT;
  } else {
    pgn->token_type = TOKEN_SYMBOL;
  }
}

static void pgn_read_string(pgn_t* pgn) {
  int length = 0;
  for (;;) {
    pgn_char_read(pgn);
    int c = pgn->char_hack;
    if (c == '"') break;
    bool escaped = false;
    // The escaped character is read here, past the closing test, so \" does not end the string.
    // The end-of-file test comes afterwards and so also covers a backslash that ends the file.
    if (c == '\\') {
      pgn_char_read(pgn);
      c = pgn->char_hack;
      escaped = true;
    }
    if (c == PGN_CHAR_EOF) {
      pgn_fail(pgn, "pgn_read_token(): EOF in string at line %d, column %d", pgn->token_line,
               pgn->token_column);
      return;
    }
    // Only \" and \\ are escapes; any other backslash stays in the text with its character.
    int needed = escaped && c != '"' && c != '\\' ? 2 : 1;
    if (length + needed > PGN_STRING_SIZE - 1) {
      pgn_fail(pgn, "pgn_read_token(): string too long at line %d, column %d", pgn->token_line,
               pgn->token_column);
      return;
    }
    if (needed == 2) pgn->token_string[length++] = '\\';
    pgn->token_string[length++] = static_cast<char>(c);
  }
  pgn->token_string[length] = '\0';
  pgn->token_length = length;
  pgn->token_type = TOKEN_STRING;
}

// Takes one to three digits after '$': "$12" gives "12", while a bare "$" and "$1234" fail.
static void pgn_read_nag(pgn_t* pgn) {
  static constexpr int NAG_DIGITS = 3;
  int length = 0;
  for (;;) {
    pgn_char_read(pgn);
    int c = pgn->char_hack;
    if (c < '0' || c > '9') break;
    if (length >= NAG_DIGITS) {
      pgn_fail(pgn, "pgn_read_token(): NAG too long at line %d, column %d", pgn->token_line,
               pgn->token_column);
      return;
    }
    pgn->token_string[length++] = static_cast<char>(c);
  }
  pgn_char_unread(pgn);
  if (length == 0) {
    pgn_fail(pgn, "pgn_read_token(): malformed NAG at line %d, column %d", pgn->token_line,
             pgn->token_column);
    return;
  }
  pgn->token_string[length] = '\0';
  pgn->token_length = length;
  pgn->token_type = TOKEN_NAG;
}

static void pgn_token_set(pgn_t* pgn, int type, const char* string) {
  pgn->token_type = type;
  size_t length = strlen(string);
  memcpy(pgn->token_string, string, length + 1);
  pgn->token_length = static_cast<int>(length);
}

static bool is_symbol_start(int c) {
  return (CharClass[c] & CHAR_SYMBOL_START) != 0;
}

static bool is_symbol_next(int c) {
  return (CharClass[c] & CHAR_SYMBOL_NEXT) != 0;
}

static bool is_space(int c) {
  return (CharClass[c] & CHAR_SPACE) != 0;
}

}  // namespace adapter
