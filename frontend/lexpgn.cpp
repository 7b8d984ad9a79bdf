// The PGN scanner: a hand-written longest-match scanner with seven states. At each step
// every rule of the current state is measured at the read position; the longest match
// wins, and between matches of equal length the earlier rule.
#include "frontend/lexpgn.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "frontend/common.h"
#include "frontend/components.h"
#include "frontend/debug.h"
#include "frontend/epd.h"
#include "frontend/move.h"
#include "frontend/pgn.h"

namespace frontend {

enum scan_state_t { INITIAL, TAGNAME, TAGSEP, TAGVALUE, TAGEND, COMMENT, VARIATION };

enum tag_kind_t {
  TAG_WHITE,
  TAG_BLACK,
  TAG_RESULT,
  TAG_WHITETITLE,
  TAG_BLACKTITLE,
  TAG_FEN,
  TAG_EVENT,
  TAG_SITE,
  TAG_DATE,
  TAG_ROUND,
  TAG_WHITEELO,
  TAG_BLACKELO,
  TAG_OTHER
};

// Tag names the scanner knows, in the order of `tag_kind_t`.
static const char* const TAG_NAMES[] = {"White",      "Black", "Result",   "WhiteTitle",
                                        "BlackTitle", "FEN",   "Event",    "Site",
                                        "Date",       "Round", "WhiteElo", "BlackElo"};
constexpr int KNOWN_TAGS = 12;
constexpr size_t MAX_TAGNAME = 78;
constexpr size_t MAX_FEN = 82;
constexpr size_t MAX_MOVE = 7;

static const char* in = nullptr;
static size_t in_len = 0;
static size_t pos = 0;

static scan_state_t state;
static int variation_depth;
static bool tags_seen;
static bool seen;
static bool moves_played;
static tag_kind_t tag_kind;
static char other_tag[MAX_TAGNAME + 2];
static bool scan_error;

// The text `append` grew last: where it is kept, its value then, its length and room.
struct grown_text_t {
  char** text;
  char* value;
  size_t len;
  size_t room;
};
static grown_text_t grown = {nullptr, nullptr, 0, 0};

static int scan_initial(int* result);
static int scan_tagname(int* result);
static int scan_tagsep(int* result);
static int scan_tagvalue(int* result);
static int scan_tagend();
static int scan_comment();
static int scan_variation(int* result);

void LexPGNInput(const char* text, size_t len) {
  in = text;
  in_len = len;
  pos = 0;
  // A UTF-8 byte-order mark is no part of the game.
  if (len >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0) pos = 3;
}

int LexPGNError() {
  return scan_error ? 1 : 0;
}

int yylex() {
  state = INITIAL;
  variation_depth = 0;
  tags_seen = false;
  seen = false;
  moves_played = false;
  tag_kind = TAG_OTHER;
  other_tag[0] = '\0';
  scan_error = false;
  grown = {nullptr, nullptr, 0, 0};

  while (pos < in_len) {
    int result = -1;
    int go_on;
    switch (state) {
      case INITIAL:
        go_on = scan_initial(&result);
        break;
      case TAGNAME:
        go_on = scan_tagname(&result);
        break;
      case TAGSEP:
        go_on = scan_tagsep(&result);
        break;
      case TAGVALUE:
        go_on = scan_tagvalue(&result);
        break;
      case TAGEND:
        go_on = scan_tagend();
        break;
      case COMMENT:
        go_on = scan_comment();
        break;
      default:
        go_on = scan_variation(&result);
        break;
    }
    if (!go_on) {
      scan_error = result == 1;
      return result;
    }
  }
  return (tags_seen || seen) ? 1 : 2;
}

// Character classes.
static bool is_blank(char c) {
  return c == ' ' || c == '\t';
}
static bool is_white(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}
static bool is_line_end(char c) {
  return c == '\n' || c == '\r';
}
static bool is_move_char(char c) {
  return isalnum(static_cast<unsigned char>(c)) || strchr("!#+,-=?", c) != nullptr;
}

static char at(size_t i) {
  return i < in_len ? in[i] : '\0';
}

// Length of the run of characters from `i` on that satisfy `pred`.
static size_t run(size_t i, bool (*pred)(char)) {
  size_t n = 0;
  while (i + n < in_len && pred(in[i + n])) n++;
  return n;
}

static size_t up_to_line_end(size_t i) {
  size_t n = 0;
  while (i + n < in_len && !is_line_end(in[i + n])) n++;
  return n;
}

// Length of `word` plus the white space after it when the input holds it at `i`, else 0.
static size_t literal_then_white(size_t i, const char* word) {
  size_t n = strlen(word);
  if (i + n > in_len || memcmp(in + i, word, n) != 0) return 0;
  return n + run(i + n, is_white);
}

static void out_of_memory() {
  fprintf(stderr, "out of memory while reading the PGN input\n");
  exit(2);
}

// Grows a heap text by `n` characters of `s`. The text appended to last is remembered with
// its length and room, which grows by doubling, so that a long run of appends (a game
// with many tags, a long comment) takes time in proportion to what it adds.
static void append(char** text, const char* s, size_t n) {
  size_t old, room;
  if (text == grown.text && *text == grown.value && *text != nullptr) {
    old = grown.len;
    room = grown.room;
  } else {
    old = *text != nullptr ? strlen(*text) : 0;
    room = *text != nullptr ? old + 1 : 0;
  }
  if (old + n + 1 > room) {
    room = old + n + 1 > 2 * room ? old + n + 1 : 2 * room;
    char* bigger = static_cast<char*>(realloc(*text, room));
    if (bigger == nullptr) out_of_memory();
    *text = bigger;
  }
  memcpy(*text + old, s, n);
  (*text)[old + n] = '\0';
  grown = {text, *text, old + n, room};
}

// Comment text goes to the initial comments before the first move, then to the last move.
static void append_comment(const char* s, size_t n) {
  if (!moves_played || GameCnt < 0)
    append(&PGNTags.initial_comments, s, n);
  else
    append(&Game[GameCnt].comments, s, n);
}

static void replace(char** text, const char* value) {
  if (text == grown.text) grown = {nullptr, nullptr, 0, 0};
  free(*text);
  *text = strdup(value);
  if (*text == nullptr) out_of_memory();
}

static void append_tag_line(const char* tag, const char* value) {
  append(&PGNTags.pgn_othertags, "[", 1);
  append(&PGNTags.pgn_othertags, tag, strlen(tag));
  append(&PGNTags.pgn_othertags, " \"", 2);
  append(&PGNTags.pgn_othertags, value, strlen(value));
  append(&PGNTags.pgn_othertags, "\"]\n", 3);
}

// Stores a tag value by the tag's kind; false when the scan must stop.
// The names PGN programs give Chess960 in their Variant tag.
static bool IsChess960Name(const char* value) {
  static const char* const NAMES[] = {"Chess960",
                                      "Chess 960",
                                      "Fischerandom",
                                      "Fischer Random",
                                      "FischerRandom",
                                      "Fischer Random Chess",
                                      "960"};
  for (const char* known : NAMES)
    if (strcasecmp(value, known) == 0) return true;
  return false;
}

static bool store_tag(const char* value) {
  switch (tag_kind) {
    case TAG_EVENT:
      replace(&PGNTags.pgn_event, value);
      break;
    case TAG_SITE:
      replace(&PGNTags.pgn_site, value);
      break;
    case TAG_DATE:
      replace(&PGNTags.pgn_date, value);
      break;
    case TAG_ROUND:
      replace(&PGNTags.pgn_round, value);
      break;
    case TAG_WHITE:
      replace(&PGNTags.pgn_white, value);
      break;
    case TAG_BLACK:
      replace(&PGNTags.pgn_black, value);
      break;
    case TAG_RESULT:
      replace(&PGNTags.pgn_result, value);
      break;
    case TAG_WHITEELO:
      replace(&PGNTags.pgn_whiteELO, value);
      break;
    case TAG_BLACKELO:
      replace(&PGNTags.pgn_blackELO, value);
      break;
    case TAG_WHITETITLE:
      append_tag_line("WhiteTitle", value);
      break;
    case TAG_BLACKTITLE:
      append_tag_line("BlackTitle", value);
      break;
    case TAG_FEN: {
      if (strlen(value) > MAX_FEN) {
        printf("Error: FEN too long: %s\n", value);
        return false;
      }
      // The FEN and SetUp tags are not kept: the writer makes them from the start
      // position of the history.
      char fen[MAX_FEN + 2];
      snprintf(fen, sizeof fen, "%s", value);
      if (ParseEPD(fen) != 0 || BoardWrong()) {
        SET(BOARD_WRONG);
        printf("Error: illegal position in FEN tag: %s\n", value);
        return false;
      }
      break;
    }
    case TAG_OTHER:
      // The writer makes the variant tag of a Chess960 game itself.
      if (strcasecmp(other_tag, "Variant") == 0 && IsChess960Name(value)) {
        Chess960 = 1;
        break;
      }
      if (strcasecmp(other_tag, "SetUp") != 0) append_tag_line(other_tag, value);
      break;
  }
  return true;
}

// Plays a move token; false when the scan must stop.
static bool play_move(const char* text, size_t n) {
  char token[128];
  if (n >= sizeof token) n = sizeof token - 1;
  memcpy(token, text, n);
  token[n] = '\0';
  // Annotation marks such as "!?" are not part of the move.
  while (n > 0 && (token[n - 1] == '!' || token[n - 1] == '?')) token[--n] = '\0';
  if (n > MAX_MOVE) {
    printf("Error: move too long: %s\n", token);
    return false;
  }
  if (GameCnt + 1 >= MAXGAMEDEPTH) {
    printf("Error: game longer than %d half-moves, the rest is not read.\n", MAXGAMEDEPTH);
    return false;
  }
  char copy[128];
  memcpy(copy, token, n + 1);
  leaf* ptr = ValidateMove(copy);
  if (ptr == nullptr) {
    printf("Invalid move: %s\n", token);
    return false;
  }
  MakeMove(board.side, &ptr->move);
  ClearComment(GameCnt);
  memcpy(Game[GameCnt].san, token, n + 1);
  moves_played = true;
  return true;
}

// Each scanner returns 1 to go on, or 0 with the scan's result in *result.

// The rule of the longest match at `pos` in the initial state, as a scanner generator
// would pick it (the earlier rule wins a tie), and the length it matches: 1 white space,
// 2 an escape line, 3 a tag, 4 a line comment, 5 a brace comment, 6 a numeric annotation,
// 7-10 a game result ("*", "1/2-1/2", "0-1", "1-0"), 11 a move number, 12 continuation
// dots, 13 a move, 14 a variation, 15 any other character.
static int initial_rule(size_t* length) {
  size_t len[16] = {0};
  char c = in[pos];
  len[1] = run(pos, is_white);
  if (c == '%') len[2] = up_to_line_end(pos);
  if (c == '[') len[3] = 1 + run(pos + 1, is_blank);
  if (c == ';') len[4] = up_to_line_end(pos);
  if (c == '{') len[5] = 1;
  if (c == '$') {
    size_t n = 1;
    while (pos + n < in_len && !is_white(in[pos + n])) n++;
    len[6] = n;
  }
  if (c == '*') len[7] = 1 + run(pos + 1, is_white);
  len[8] = literal_then_white(pos, "1/2-1/2");
  len[9] = literal_then_white(pos, "0-1");
  len[10] = literal_then_white(pos, "1-0");
  if (c >= '1' && c <= '9') {
    size_t n = 1;
    while (isdigit(static_cast<unsigned char>(at(pos + n)))) n++;
    if (at(pos + n) == '.') n++;
    len[11] = n;
  }
  if (c == '.' && at(pos + 1) == '.') {
    size_t n = 2;
    while (at(pos + n) == '.') n++;
    len[12] = n;
  }
  if (isalpha(static_cast<unsigned char>(c)) || c == '0') {
    size_t n = 1;
    while (pos + n < in_len && is_move_char(in[pos + n])) n++;
    len[13] = n;
  }
  if (c == '(') len[14] = 1;
  len[15] = 1;

  int rule = 1;
  for (int r = 2; r <= 15; r++)
    if (len[r] > len[rule]) rule = r;
  *length = len[rule];
  return rule;
}

static int scan_initial(int* result) {
  char c = in[pos];
  size_t n;
  int rule = initial_rule(&n);
  const char* text = in + pos;

  switch (rule) {
    case 1:
    case 2:
      break;
    case 3:
      if (seen) {
        // The next game's tags: left unread for a later scan.
        *result = 0;
        return 0;
      }
      tags_seen = true;
      state = TAGNAME;
      break;
    case 4:
      append_comment(text, n);
      append_comment("\n", 1);
      seen = true;
      break;
    case 5:
      append_comment("{", 1);
      seen = true;
      state = COMMENT;
      break;
    case 6:
      append_comment(text, n);
      seen = true;
      break;
    case 7:
    case 8:
    case 9:
    case 10:
      pos += n;
      *result = 0;
      return 0;
    case 11:
      seen = true;
      break;
    case 12:
      // Continuation dots: Black moves next. The moves themselves are always read for
      // the side to move of the board.
      seen = true;
      break;
    case 13:
      seen = true;
      if (!play_move(text, n)) {
        pos += n;
        *result = 1;
        return 0;
      }
      break;
    case 14:
      append_comment("(", 1);
      variation_depth = 1;
      state = VARIATION;
      break;
    default:
      printf("Invalid character %c in input stream.\n", c);
      pos += 1;
      *result = 1;
      return 0;
  }
  pos += n;
  return 1;
}

static bool is_name_char(char c) {
  return isalnum(static_cast<unsigned char>(c)) || c == '_';
}

static int scan_tagname(int* result) {
  char c = in[pos];
  size_t known = 0;
  int kind = TAG_OTHER;
  for (int k = 0; k < KNOWN_TAGS; k++) {
    size_t n = strlen(TAG_NAMES[k]);
    if (n > known && pos + n <= in_len && strncasecmp(in + pos, TAG_NAMES[k], n) == 0) {
      known = n;
      kind = k;
    }
  }
  size_t other = run(pos, is_name_char);
  size_t closing = run(pos, is_blank);
  closing = at(pos + closing) == ']' ? closing + 1 : 0;

  if (known > 0 && known >= other && known >= closing) {
    tag_kind = static_cast<tag_kind_t>(kind);
    state = TAGSEP;
    pos += known;
    return 1;
  }
  if (other > 0 && other >= closing) {
    if (other > MAX_TAGNAME) {
      printf("Error, tagname too long: %.*s", static_cast<int>(other), in + pos);
      pos += other;
      *result = 1;
      return 0;
    }
    memcpy(other_tag, in + pos, other);
    other_tag[other] = '\0';
    tag_kind = TAG_OTHER;
    state = TAGSEP;
    pos += other;
    return 1;
  }
  if (closing > 0) {
    state = INITIAL;
    pos += closing;
    return 1;
  }
  if (is_line_end(c)) {
    state = INITIAL;
    pos += 1;
    return 1;
  }
  printf("Bad character as tag name: %c\n", c);
  pos += 1;
  *result = 1;
  return 0;
}

static int scan_tagsep(int* result) {
  char c = in[pos];
  size_t blanks = run(pos, is_blank);
  if (blanks > 0) {
    if (at(pos + blanks) == '"') blanks++;
    state = TAGVALUE;
    pos += blanks;
    return 1;
  }
  if (c == '\n') {
    dbg_printf("\n");
    pos += 1;
    return 1;
  }
  printf("Bad character as tag separator: %c\n", c);
  pos += 1;
  *result = 1;
  return 0;
}

static int scan_tagvalue(int* result) {
  // Rule 1: the value, with backslash pairs kept as written.
  size_t value = 0;
  for (;;) {
    char c = at(pos + value);
    if (pos + value >= in_len || c == '"' || is_line_end(c)) break;
    if (c == '\\') {
      if (pos + value + 1 >= in_len || is_line_end(at(pos + value + 1))) break;
      value += 2;
    } else {
      value += 1;
    }
  }
  size_t closed = 0, rest = 0;
  if (in[pos] == '"') {
    size_t n = 1 + run(pos + 1, is_blank);
    if (at(pos + n) == ']') closed = n + 1 + run(pos + n + 1, is_line_end);
    rest = 1 + up_to_line_end(pos + 1);
  }
  size_t line_end = is_line_end(in[pos]) ? 1 : 0;

  if (value > 0 && value >= closed && value >= rest && value >= line_end) {
    char text[4096];
    size_t n = value < sizeof text ? value : sizeof text - 1;
    memcpy(text, in + pos, n);
    text[n] = '\0';
    pos += value;
    state = TAGEND;
    if (!store_tag(text)) {
      *result = 1;
      return 0;
    }
    return 1;
  }
  size_t n = closed >= rest ? closed : rest;
  if (n < line_end) n = line_end;
  if (n == 0) {
    // A backslash at the end of a line matches no rule; it is passed over.
    dbg_printf("%c", in[pos]);
    pos += 1;
    return 1;
  }
  state = INITIAL;
  pos += n;
  return 1;
}

static int scan_tagend() {
  size_t n = up_to_line_end(pos);
  if (n > 0) {
    state = INITIAL;
    pos += n;
  } else {
    dbg_printf("\n");
    pos += 1;
  }
  return 1;
}

static int scan_comment() {
  char c = in[pos];
  if (c == '}') {
    append_comment("}", 1);
    state = INITIAL;
    pos += 1;
    return 1;
  }
  if (is_line_end(c)) {
    char d = at(pos + 1);
    bool pair = pos + 1 < in_len && ((c == '\n' && d == '\r') || (c == '\r' && d == '\n'));
    append_comment("\n", 1);
    pos += pair ? 2 : 1;
    return 1;
  }
  size_t n = 1;
  while (pos + n < in_len && in[pos + n] != '}' && in[pos + n] != '\r') n++;
  append_comment(in + pos, n);
  pos += n;
  return 1;
}

static int scan_variation(int* result) {
  char c = in[pos];
  if (c == '[' && (pos == 0 || in[pos - 1] == '\n') && pos + 6 <= in_len &&
      strncasecmp(in + pos + 1, "White", 5) == 0) {
    // An unclosed variation ran into the next game.
    state = INITIAL;
    *result = 0;
    return 0;
  }
  if (c == '(') {
    variation_depth++;
    append_comment("(", 1);
  } else if (c == ')') {
    variation_depth--;
    append_comment(")", 1);
    if (variation_depth < 1) state = INITIAL;
  } else if (c == '[') {
    append_comment("[", 1);
  } else {
    size_t n = 1;
    while (pos + n < in_len && strchr("()[", in[pos + n]) == nullptr) n++;
    append_comment(in + pos, n);
    pos += n;
    return 1;
  }
  pos += 1;
  return 1;
}

}  // namespace frontend
