// Command patterns of the xboard channel and the word tokenizer of engine lines.
#pragma once

namespace adapter {

constexpr int STAR_NUMBER = 16;      // captures of one pattern
constexpr int KEYWORD_NUMBER = 256;  // keywords of one tokenizer

// Texts captured by the last successful `match`, pointing into the matched line.
extern char* Star[STAR_NUMBER];

// Whole-line match: a pattern space matches one or more spaces, '*' captures the shortest
// non-blank run (spaces inside allowed) that lets the rest match, the pattern's end matches
// trailing spaces. On success the captures are cut out of the line in place.
bool match(char* line, const char* pattern);

struct parse_t {
  const char* string;
  int pos;
  int keyword_nb;
  const char* keyword[KEYWORD_NUMBER];
};

void parse_open(parse_t* parse, const char* string);
void parse_close(parse_t* parse);
void parse_add_keyword(parse_t* parse, const char* keyword);
bool parse_get_word(parse_t* parse, char* string, int size);
bool parse_get_string(parse_t* parse, char* string, int size);

}  // namespace adapter
