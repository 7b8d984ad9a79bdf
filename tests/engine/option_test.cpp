// The option table and the small utilities.
#include "engine/option.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/util.h"
#include "engine_test.h"

using namespace engine;

namespace {

// Runs f with the engine's output going to a temporary file and returns what was written.
template <typename F>
std::string captured_output(F f) {
  // EngineOutput is a global that the option listing and send write through, so it is swapped only
  // while f runs and put back before the file is read.
  FILE* file = tmpfile();
  FILE* saved = EngineOutput;
  EngineOutput = file;
  f();
  EngineOutput = saved;
  std::string text;
  // A stream that was just written must be repositioned before it can be read; rewind does that
  // and starts from the first byte.
  rewind(file);
  // c is an int so that EOF stays distinct from every byte value.
  for (int c; (c = fgetc(file)) != EOF;) text += (char)c;
  fclose(file);
  return text;
}

}  // namespace

TEST(EngineOption, ListShowsTheOptionsInOrder) {
  option_init();
  std::string text = captured_output([] { option_list(); });
  int lines = 0;
  // Each option is printed on one line, so counting newlines counts the options.
  for (char c : text) lines += c == '\n';
  EXPECT_EQ(lines, 30);
  // rfind with position 0 can match only at the very start, so this is a starts-with test: Hash
  // must come first. In the searches below, the leading and trailing newlines pin whole lines, and
  // a needle of two lines also fixes their order.
  EXPECT_EQ(text.rfind("option name Hash type spin default 16 min 4 max 1024\n", 0), 0u);
  EXPECT_NE(text.find("\noption name Ponder type check default false\n"), std::string::npos);
  EXPECT_NE(text.find("\noption name NullMove Pruning type combo default Fail High var Always "
                      "var Fail High var Never\n"),
            std::string::npos);
  EXPECT_NE(text.find("\noption name BookFile type string default book_small.bin\n"),
            std::string::npos);
  EXPECT_NE(text.find("\noption name UCI_AnalyseMode type check default false\n"
                      "option name UCI_Chess960 type check default false\n"),
            std::string::npos);
  EXPECT_NE(text.find("\noption name Passed Pawns type spin default 100 min 0 max 400\n"
                      "option name Move Overhead type spin default 10 min 0 max 5000\n"),
            std::string::npos);
  // A button has neither default nor range.
  EXPECT_NE(text.find("\noption name Clear Hash type button\n"), std::string::npos);
  EXPECT_NE(text.find("\noption name Threads type spin default 1 min 1 max 64\n"
                      "option name Skill Level type spin default 20 min 0 max 20\n"
                      "option name UCI_LimitStrength type check default false\n"),
            std::string::npos);
  std::string last =
      "option name UCI_Elo type spin default 1500 min 250 max 1950\n"
      "option name Search type combo default Classic var Classic var Modern\n";
  // Without this stop, a shorter text would make the subtraction below wrap around and substr
  // throw.
  ASSERT_GT(text.size(), last.size());
  EXPECT_EQ(text.substr(text.size() - last.size()), last);
  // The default shown is the current value.
  option_set("Hash", "64");
  text = captured_output([] { option_list(); });
  EXPECT_EQ(text.rfind("option name Hash type spin default 64 min 4 max 1024\n", 0), 0u);
  // The table is shared by the tests, so the changed Hash value is put back to its default.
  option_init();
}

TEST(EngineOption, SetAndGet) {
  option_init();
  // Names match in any case. The result tells whether the name exists, not whether the value makes
  // sense: "on" is accepted for Ponder below, yet reads as false.
  EXPECT_TRUE(option_set("hash", "64"));
  EXPECT_EQ(option_get_int("Hash"), 64);
  EXPECT_STREQ(option_get_string("HASH"), "64");
  EXPECT_FALSE(option_set("No Such Option", "1"));
  EXPECT_TRUE(option_set("Ponder", "YES"));
  EXPECT_TRUE(option_get_bool("Ponder"));
  EXPECT_TRUE(option_set("Ponder", "1"));
  EXPECT_TRUE(option_get_bool("Ponder"));
  EXPECT_TRUE(option_set("Ponder", "on"));
  EXPECT_FALSE(option_get_bool("Ponder"));
  EXPECT_TRUE(option_set("Ponder", "2"));
  EXPECT_FALSE(option_get_bool("Ponder"));
  // Numbers are read from the leading digits: "12abc" gives 12, and "abc", with none, gives 0.
  EXPECT_TRUE(option_set("Material", "12abc"));
  EXPECT_EQ(option_get_int("Material"), 12);
  EXPECT_TRUE(option_set("Material", "abc"));
  EXPECT_EQ(option_get_int("Material"), 0);
  option_init();
  EXPECT_STREQ(option_get("Material"), "100");
  EXPECT_FALSE(option_get_bool("Ponder"));
  EXPECT_TRUE(option_get_bool("OwnBook"));
}

TEST(EngineOptionDeathTest, UnknownOptionIsFatal) {
  option_init();
  // Setting an unknown name only returns false, but reading one ends the process, so the call runs
  // in a death test's child. The parentheses are escaped because the message is matched as a
  // regular expression.
  EXPECT_EXIT(option_get_int("Nonsense"), testing::ExitedWithCode(1),
              "option_get\\(\\): unknown option \"Nonsense\"");
}

TEST(EngineUtil, SendAndReadLine) {
  EXPECT_EQ(captured_output([] { send("bestmove %s ponder %s", "e2e4", "e7e5"); }),
            "bestmove e2e4 ponder e7e5\n");
  // Longer output is cut, never overrun.
  std::string long_text(5000, 'x');
  std::string sent = captured_output([&] { send("%s", long_text.c_str()); });
  // The cut leaves room for the newline: 4095 of the 5000 characters, then the line end.
  EXPECT_EQ(sent.size(), 4096u);
  EXPECT_EQ(sent.back(), '\n');

  FILE* file = tmpfile();
  fputs("abcdefghij\nshort\n", file);
  rewind(file);
  // Eight bytes hold seven characters and the terminator, so the ten-letter line arrives as
  // "abcdefg" and then "hij", with the newline dropped.
  char line[8];
  ASSERT_TRUE(my_file_read_line(file, line, sizeof line));
  EXPECT_STREQ(line, "abcdefg");
  ASSERT_TRUE(my_file_read_line(file, line, sizeof line));
  EXPECT_STREQ(line, "hij");
  ASSERT_TRUE(my_file_read_line(file, line, sizeof line));
  EXPECT_STREQ(line, "short");
  EXPECT_FALSE(my_file_read_line(file, line, sizeof line));
  fclose(file);
}

TEST(EngineUtil, StringsAndRandom) {
  EXPECT_TRUE(my_string_equal("Hash", "hASH"));
  EXPECT_FALSE(my_string_equal("Hash", "Hash "));
  EXPECT_FALSE(my_string_equal("Has", "Hash"));
  const char* text = nullptr;
  my_string_set(&text, "first");
  my_string_set(&text, "second");
  EXPECT_STREQ(text, "second");
  my_free((void*)text);
  EXPECT_EQ(my_atoll("123456789012"), 123456789012LL);
  EXPECT_EQ(my_atoll("x"), 0);
  my_random_init();
  bool seen[5] = {};
  // With 2000 draws over five values, missing one by chance is practically impossible.
  for (int i = 0; i < 2000; i++) {
    EXPECT_EQ(my_random(1), 0);
    int r = my_random(5);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 5);
    seen[r] = true;
  }
  for (bool s : seen) EXPECT_TRUE(s);
}

// The engine's random numbers come from its own state: a seed repeats them, and the C
// library's generator, which other threads use, is left where it was.
TEST(EngineRandom, OwnGeneratorRepeatsFromASeedAndLeavesRandAlone) {
  srand(99);
  // This is the first value after seeding with 99. After reseeding, rand must still return it,
  // which it would not if the 100 engine draws had advanced the library's state.
  int expected = rand();
  srand(99);
  my_random_seed(42);
  std::vector<int64_t> first;
  for (int i = 0; i < 100; i++) first.push_back(my_random(1000));
  EXPECT_EQ(rand(), expected);

  my_random_seed(42);
  for (int i = 0; i < 100; i++) EXPECT_EQ(my_random(1000), first[(size_t)i]);

  // Below any 64-bit bound, and spread over all of it.
  const int64_t big = (int64_t)1 << 40;
  bool high = false;
  for (int i = 0; i < 1000; i++) {
    int64_t r = my_random_below(big);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, big);
    // 2^39 is half the bound, so about every second draw should reach it; a generator giving only
    // 32 bits never could.
    high = high || r >= (int64_t)1 << 39;
    EXPECT_EQ(my_random_below(1), 0);
  }
  EXPECT_TRUE(high);
}
