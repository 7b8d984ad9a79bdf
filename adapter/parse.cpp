// Command patterns of the xboard channel and the word tokenizer of engine lines.
#include "adapter/parse.h"

#include <cstring>

namespace adapter {

char* Star[STAR_NUMBER];

namespace {

// Capture bounds found by the matcher; the line is cut only once the whole pattern matched,
// so a failed pattern leaves the line intact for the next one.
struct capture_t {
  int start[STAR_NUMBER];
  int end[STAR_NUMBER];
};

bool match_rec(const char* line, int i, const char* pattern, int j, int star, capture_t* cap) {
  for (;;) {
    char p = pattern[j];
    if (p == '\0') {
      while (line[i] == ' ') i++;
      return line[i] == '\0';
    }
    if (p == ' ') {
      if (line[i] != ' ') return false;
      while (line[i] == ' ') i++;
      j++;
      continue;
    }
    if (p == '*') {
      if (star >= STAR_NUMBER) return false;
      while (line[i] == ' ') i++;
      int start = i;
      for (int end = start + 1; line[end - 1] != '\0'; end++) {
        if (line[end - 1] == ' ') continue;  // a capture ends on a non-space
        if (match_rec(line, end, pattern, j + 1, star + 1, cap)) {
          cap->start[star] = start;
          cap->end[star] = end;
          return true;
        }
      }
      return false;
    }
    if (line[i] != p) return false;
    i++;
    j++;
  }
}

bool is_keyword(const parse_t* parse, const char* word) {
  for (int i = 0; i < parse->keyword_nb; i++) {
    if (strcmp(parse->keyword[i], word) == 0) return true;
  }
  return false;
}

// Length of the word at pos (no leading spaces).
int word_length(const char* string, int pos) {
  int n = 0;
  while (string[pos + n] != '\0' && string[pos + n] != ' ') n++;
  return n;
}

}  // namespace

bool match(char* line, const char* pattern) {
  capture_t cap;
  if (!match_rec(line, 0, pattern, 0, 0, &cap)) return false;
  int stars = 0;
  for (const char* p = pattern; *p != '\0'; p++) stars += *p == '*';
  if (stars > STAR_NUMBER) stars = STAR_NUMBER;
  for (int i = 0; i < stars; i++) {
    Star[i] = line + cap.start[i];
    line[cap.end[i]] = '\0';
  }
  return true;
}

void parse_open(parse_t* parse, const char* string) {
  parse->string = string;
  parse->pos = 0;
  parse->keyword_nb = 0;
}

void parse_close(parse_t* parse) {
  parse->string = nullptr;
  parse->pos = 0;
  parse->keyword_nb = 0;
}

void parse_add_keyword(parse_t* parse, const char* keyword) {
  if (parse->keyword_nb < KEYWORD_NUMBER) parse->keyword[parse->keyword_nb++] = keyword;
}

bool parse_get_word(parse_t* parse, char* string, int size) {
  const char* s = parse->string;
  while (s[parse->pos] == ' ') parse->pos++;
  if (s[parse->pos] == '\0') return false;
  int len = word_length(s, parse->pos);
  int copy = len < size - 1 ? len : size - 1;
  memcpy(string, s + parse->pos, copy);
  string[copy] = '\0';
  parse->pos += len;
  return true;
}

bool parse_get_string(parse_t* parse, char* string, int size) {
  const char* s = parse->string;
  while (s[parse->pos] == ' ') parse->pos++;
  int start = parse->pos;
  int end = start;  // end of the last word taken
  char word[256];
  for (;;) {
    int pos = end;
    while (s[pos] == ' ') pos++;
    if (s[pos] == '\0') break;
    int len = word_length(s, pos);
    int copy = len < static_cast<int>(sizeof word) - 1 ? len : static_cast<int>(sizeof word) - 1;
    memcpy(word, s + pos, copy);
    word[copy] = '\0';
    if (is_keyword(parse, word)) break;
    end = pos + len;
  }
  parse->pos = end;
  if (end == start) return false;
  int len = end - start;
  int copy = len < size - 1 ? len : size - 1;
  memcpy(string, s + start, copy);
  string[copy] = '\0';
  return true;
}

}  // namespace adapter
