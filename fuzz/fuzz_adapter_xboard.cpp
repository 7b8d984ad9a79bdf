// The adapter's xboard command patterns on arbitrary lines: every line is matched against every
// pattern the xboard handler uses, as the handler does, in place. A failed match must leave the
// line as it was; a successful one must give captures that are non-empty texts inside the line
// without surrounding blanks. The engine-line tokenizer reads the same lines word by word.
#include <cstring>
#include <string>

#include "adapter/parse.h"
#include "adapter_check.h"
#include "fuzz_support.h"

using namespace adapter;

// Each pattern gets a fresh copy of the line, so their order does not affect the check; "level *
// *:* *" has the most captures, four.
static const char* const Patterns[] = {
    ".",
    "?",
    "accepted *",
    "analyze",
    "bk",
    "black",
    "book *",
    "computer",
    "draw",
    "easy",
    "edit",
    "exit",
    "force",
    "go",
    "hard",
    "hashoff",
    "hashon",
    "hint",
    "ics *",
    "level * * *",
    "level * *:* *",
    "memory *",
    "memory",
    "name *",
    "new",
    "nopost",
    "nulloff",
    "nullon",
    "otim *",
    "pause",
    "ping *",
    "playother",
    "post",
    "protover *",
    "quit",
    "random",
    "rating * *",
    "rejected *",
    "remove",
    "reset",
    "result * { * }",
    "result * { *}",
    "result * {* }",
    "result * {*}",
    "result *",
    "resume",
    "sd *",
    "setboard *",
    "st *",
    "time *",
    "undo",
    "usermove *",
    "variant *",
    "white",
    "xboard",
};

static const char* const Keywords[] = {
    "depth", "seldepth", "score",   "cp",      "mate",       "lowerbound",     "upperbound",
    "time",  "nodes",    "pv",      "multipv", "currmove",   "currmovenumber", "hashfull",
    "nps",   "tbhits",   "cpuload", "string",  "refutation", "currline",       "name",
    "type",  "default",  "min",     "max",     "var",        "ponder"};

// Puts one line through two checks: first the patterns, on copies, then the tokenizer, which gets
// the line itself.
static void check_line(const std::string& text) {
  char line[4096];
  // Text beyond 4095 characters is cut off, so length + 1 bytes fit in work as well.
  snprintf(line, sizeof line, "%s", text.c_str());
  size_t length = strlen(line);
  for (const char* pattern : Patterns) {
    char work[4096];
    // Matching happens in place, so what one pattern did to the text must not reach the next.
    memcpy(work, line, length + 1);
    int stars = 0;
    for (const char* c = pattern; *c; c++) stars += *c == '*';
    if (!match(work, pattern)) {
      // The terminator is compared too, so a line made longer is also noticed.
      if (memcmp(work, line, length + 1) != 0) fuzz_fail("failed match changes the line", line);
      continue;
    }
    for (int i = 0; i < stars; i++) {
      const char* star = Star[i];
      // An empty capture on the final terminator already fails here; the test for n == 0 finds
      // those further in.
      if (star < work || star >= work + length) fuzz_fail("capture outside the line", line);
      size_t n = strlen(star);
      // If the final terminator were overwritten, strlen would run on past it and show here.
      if (star + n > work + length) fuzz_fail("capture runs past the line", line);
      if (n == 0) fuzz_fail(("empty capture for " + std::string(pattern)).c_str(), line);
      if (star[0] == ' ' || star[n - 1] == ' ')
        fuzz_fail(("capture with blanks around for " + std::string(pattern)).c_str(), line);
    }
  }

  parse_t parse[1];
  parse_open(parse, line);
  for (const char* keyword : Keywords) parse_add_keyword(parse, keyword);
  char word[256];
  // The limit of 1000 words ends the loop even if the tokenizer stops advancing.
  for (int i = 0; i < 1000 && parse_get_word(parse, word, sizeof word); i++) {
    if (strnlen(word, sizeof word) >= sizeof word) fuzz_fail("word overflows", line);
    // Words 0, 3, 6 and so on are followed by a string read, which mixes the two calls; finding no
    // string is not a failure.
    if (i % 3 == 0 && parse_get_string(parse, word, sizeof word) &&
        strnlen(word, sizeof word) >= sizeof word)
      fuzz_fail("string overflows", line);
  }
  parse_close(parse);
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  adapter_fuzz_init();
  std::string text = fuzz_text(data, size);
  size_t from = 0;
  // The <= lets an empty text be checked once, and gives a text ending in a newline a last empty
  // line: for "a\n" from becomes 2, the size, and "" is checked.
  for (int lines = 0; lines < 64 && from <= text.size(); lines++) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    check_line(text.substr(from, end - from));
    from = end + 1;
  }
  return 0;
}
