// Command patterns of the xboard channel, the engine-line tokenizer and configuration lines.
#include "adapter/parse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adapter/main.h"

using namespace adapter;

namespace {

// Matches a copy of the line; returns the captures, or a single "<no match>".
std::vector<std::string> captures(const std::string& line, const char* pattern) {
  // match needs a writable, terminated buffer, so the line is copied first. The captures are
  // copied into strings before returning, as Star is shared and the next match may replace its
  // contents.
  std::vector<char> buf(line.begin(), line.end());
  buf.push_back('\0');
  if (!match(buf.data(), pattern)) return {"<no match>"};
  std::vector<std::string> out;
  // The pattern decides how many Star entries count: "level * *:* *" has four, so Star[0] to
  // Star[3] are taken.
  int stars = 0;
  for (const char* p = pattern; *p; p++) stars += *p == '*';
  for (int i = 0; i < stars; i++) out.push_back(Star[i]);
  return out;
}

using caps = std::vector<std::string>;
// Differs from an empty list, which means the line matched a pattern without captures.
const caps NO = {"<no match>"};

}  // namespace

// The rows fix the pattern rules. Blanks at the end of a line are ignored but not at its start,
// and a blank in the pattern accepts a run of them. The last star takes the rest of the line,
// inner blanks included. A star must capture something, so "ping" fails against "ping *", and a
// capture may not begin or end with a blank, hence the variants with blanks inside the braces. A
// question mark is an ordinary character.
TEST(ParseMatch, PatternTable) {
  struct {
    const char* line;
    const char* pattern;
    caps expected;
  } cases[] = {
      {"new", "new", {}},
      {"new  ", "new", {}},
      {" new", "new", NO},
      {"New", "new", NO},
      {"newgame", "new", NO},
      {"memory", "memory", {}},
      {"memory", "memory *", NO},
      {"memory 128", "memory *", {"128"}},
      {"level 40 5:30 0", "level * *:* *", {"40", "5", "30", "0"}},
      {"level 40 5 0", "level * *:* *", NO},
      {"level 40 5 0", "level * * *", {"40", "5", "0"}},
      {"level   0  2   12 ", "level * * *", {"0", "2", "12"}},
      {"name John  Smith ", "name *", {"John  Smith"}},
      {"setboard 8/8/8/8/8/8/8/K1k5 w - - 0 1", "setboard *", {"8/8/8/8/8/8/8/K1k5 w - - 0 1"}},
      {"result 1-0 {White mates}", "result * {*}", {"1-0", "White mates"}},
      {"result 1-0 { White mates }", "result * {*}", NO},
      {"result 1-0 { White mates }", "result * { * }", {"1-0", "White mates"}},
      {"result 1-0 {White mates }", "result * {* }", {"1-0", "White mates"}},
      {"result 1-0 { White mates}", "result * { *}", {"1-0", "White mates"}},
      {"result 1-0 {}", "result * {*}", NO},
      {"result 1-0 {}", "result * {* }", NO},
      {"?", "?", {}},
      {"x", "?", NO},
      {".", ".", {}},
      {"ping 7", "ping *", {"7"}},
      {"ping", "ping *", NO},
      {"book add my games.pgn", "book *", {"add my games.pgn"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(captures(c.line, c.pattern), c.expected) << c.line << " ~ " << c.pattern;
  }
}

TEST(ParseMatch, FailedPatternLeavesLineIntact) {
  char line[] = "level 40 5 0";
  // The pattern fails at the colon after "40" and "5" could already have been taken. The line must
  // survive that, so a caller can try one pattern after another on the same buffer.
  EXPECT_FALSE(match(line, "level * *:* *"));
  EXPECT_STREQ(line, "level 40 5 0");
  EXPECT_TRUE(match(line, "level * * *"));
  EXPECT_STREQ(Star[2], "0");
}

TEST(ParseTokenizer, WordsAndStringsStopAtKeywords) {
  parse_t parse[1];
  char word[64], string[64];
  parse_open(parse, "depth 12 score cp 31 nodes 4000 pv e2e4 e7e5");
  // Keywords are registered before the first read, because they decide where each string ends.
  for (const char* k : {"depth", "score", "nodes", "pv"}) parse_add_keyword(parse, k);

  ASSERT_TRUE(parse_get_word(parse, word, sizeof word));
  EXPECT_STREQ(word, "depth");
  // A string runs up to the next keyword and may hold several words, such as "cp 31" before
  // "nodes". Reading therefore alternates: a word for the keyword, then a string for its value.
  ASSERT_TRUE(parse_get_string(parse, string, sizeof string));
  EXPECT_STREQ(string, "12");
  ASSERT_TRUE(parse_get_word(parse, word, sizeof word));
  EXPECT_STREQ(word, "score");
  ASSERT_TRUE(parse_get_string(parse, string, sizeof string));
  EXPECT_STREQ(string, "cp 31");
  ASSERT_TRUE(parse_get_word(parse, word, sizeof word));
  ASSERT_TRUE(parse_get_string(parse, string, sizeof string));
  EXPECT_STREQ(string, "4000");
  ASSERT_TRUE(parse_get_word(parse, word, sizeof word));
  EXPECT_STREQ(word, "pv");
  ASSERT_TRUE(parse_get_string(parse, string, sizeof string));
  // Neither move is a keyword, so the last string runs to the end of the text.
  EXPECT_STREQ(string, "e2e4 e7e5");
  // Once the text is used up, both calls return false, which is how a reading loop ends.
  EXPECT_FALSE(parse_get_word(parse, word, sizeof word));
  EXPECT_FALSE(parse_get_string(parse, string, sizeof string));
  parse_close(parse);
}

TEST(ParseTokenizer, KeywordsAreWholeWordsAndLongWordsAreCut) {
  parse_t parse[1];
  char string[8];
  parse_open(parse, "name NullMove Pruning type combo");
  parse_add_keyword(parse, "name");
  parse_add_keyword(parse, "type");
  parse_add_keyword(parse, "Null");  // a prefix of a word is no keyword
  char word[16];
  ASSERT_TRUE(parse_get_word(parse, word, sizeof word));
  ASSERT_TRUE(parse_get_string(parse, string, sizeof string));
  // Eight bytes hold seven characters and the terminator. The registered "Null" did not stop the
  // string, since it matches just the start of "NullMove".
  EXPECT_STREQ(string, "NullMov");  // bounded by the buffer
  // What did not fit is skipped, not left for the next read: the next word is "type", not the rest
  // of "NullMove Pruning".
  ASSERT_TRUE(parse_get_word(parse, word, sizeof word));
  EXPECT_STREQ(word, "type");
  parse_close(parse);
}

TEST(ParseConfig, LineSyntax) {
  struct {
    const char* line;
    bool ok;
    const char* name;
    const char* value;
  } cases[] = {
      {"Book = true ; use the book", true, "Book", "true"},
      {"  BookFile=my.bin   # mine", true, "BookFile", "my.bin"},
      {"EngineName = Zelvan  Chess", true, "EngineName", "Zelvan  Chess"},
      {"NullMove Pruning = Fail High", true, "NullMove Pruning", "Fail High"},
      {"Book =", false, "", ""},
      {"= true", false, "", ""},
      {"no equal sign", false, "", ""},
      {"; Book = true", false, "", ""},
      {"Log = true #= false", true, "Log", "true"},
      {"", false, "", ""},
  };
  // Text from ; or # on is a comment, so "Log = true #= false" gives "true". Blanks around name
  // and value are trimmed, while those inside stay, as in "Zelvan  Chess". A line lacking a name,
  // a value or the equal sign is refused.
  for (const auto& c : cases) {
    char name[CONFIG_LINE_SIZE] = "", value[CONFIG_LINE_SIZE] = "";
    EXPECT_EQ(parse_line(c.line, name, value), c.ok) << c.line;
    // After a refusal the two buffers are not checked, so a caller should not rely on their
    // contents.
    if (c.ok) {
      EXPECT_STREQ(name, c.name) << c.line;
      EXPECT_STREQ(value, c.value) << c.line;
    }
  }
}
