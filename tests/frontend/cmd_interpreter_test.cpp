// The command interpreter: the table, word matching, the simple commands, help and usage.
#include <string.h>

#include <string>
#include <vector>

#include "cmd_fixture.h"

using namespace frontend;

namespace {

// Feeds command lines through the fixture's `run` and checks three results: the text meant for the
// adapter, which `run` returns, the text printed, left in `out`, and the details in `res`. Mode
// bits such as XBOARD outlive a single `run`, so a test that sets one changes what its later lines
// do. Other tests read `commands` and `helpstr` directly, both ended by a null entry, and hold the
// two tables against each other. A new command therefore needs its place in the name list here, a
// help heading with a text, and a new `helpstr` count.
TEST_F(Cmd, TableHoldsTheCommandsInOrder) {
  const std::vector<std::string> names = {
      "?",        "accepted",  "activate", "analyze",   "bk",       "black",    "book",
      "depth",    "easy",      "edit",     "epdload",   "epdsave",  "exit",     "force",
      "go",       "graphic",   "hard",     "hash",      "help",     "hint",     "ics",
      "last",     "level",     "list",     "load",      "manual",   "memory",   "name",
      "new",      "next",      "n",        "nographic", "nopost",   "null",     "otim",
      "pgnload",  "pgnreplay", "pgnsave",  "ping",      "post",     "previous", "p",
      "first",    "protover",  "quit",     "random",    "rating",   "rejected", "remove",
      "result",   "save",      "setboard", "show",      "solve",    "solveepd", "st",
      "switch",   "test",      "time",     "undo",      "usage",    "usermove", "variant",
      "version",  "white",     "xboard",   "coords",    "nocoords", "draw",     "chess960",
      "strength", "search"};
  size_t n = 0;
  while (commands[n].name != nullptr) n++;
  // Stops the test on a different count, because the loop below indexes `names` by the table's
  // length and would read past its end.
  ASSERT_EQ(n, names.size());
  for (size_t i = 0; i < n; i++) {
    // The right side is a `std::string`, so this compares characters, not pointers.
    EXPECT_EQ(commands[i].name, names[i]) << "entry " << i;
    EXPECT_NE(commands[i].handler, nullptr);
  }
  // Aliases share their handler.
  auto handler = [](const char* name) {
    for (const command_t* c = commands; c->name; c++)
      if (strcmp(c->name, name) == 0) return c->handler;
    // The cast gives both returns of the lambda the same type, which return type deduction
    // requires. An unknown name yields null, so two missing names would compare equal below; the
    // list above is what shows that they exist.
    return static_cast<void (*)(command_result_t*)>(nullptr);
  };
  EXPECT_EQ(handler("epdload"), handler("load"));
  EXPECT_EQ(handler("epdsave"), handler("save"));
  EXPECT_EQ(handler("n"), handler("next"));
  EXPECT_EQ(handler("p"), handler("previous"));
  EXPECT_EQ(handler("solveepd"), handler("solve"));

  size_t h = 0;
  while (helpstr[h] != nullptr) h++;
  // Headings and text lines both count, so adding or dropping even one line of help changes this
  // number.
  EXPECT_EQ(h, 166u);
}

// The whole name must match, case included, and a blank, a tab or the end must follow. "gox" fails
// on the x after "go", while "g" fails because the name is longer than the word.
TEST(WordMatch, StopsAtABlankOrTheEnd) {
  struct {
    const char* word;
    const char* name;
    bool match;
  } cases[] = {{"go", "go", true},    {"go   x", "go", true}, {"go\tx", "go", true},
               {"gox", "go", false},  {"g", "go", false},     {"Go", "go", false},
               {"", "go", false},     {"on", "on", true},     {"onx", "on", false},
               {"off 3", "off", true}};
  for (const auto& c : cases) EXPECT_EQ(WordMatch(c.word, c.name), c.match) << c.word;
}

// A token is the rest of the line from its word on, not the word alone. Blanks at both ends are
// dropped, but those inside stay, so token[1] still holds the three blanks before the 0. Absent
// arguments are empty strings, not null.
TEST_F(Cmd, TokensPointAtTheLineItsArgumentsAndTheRest) {
  run("  level\t40 5   0  ");
  EXPECT_STREQ(token[0], "level\t40 5   0");
  EXPECT_STREQ(token[1], "40 5   0");
  EXPECT_STREQ(token[2], "5   0");
  run("hash");
  EXPECT_STREQ(token[0], "hash");
  EXPECT_STREQ(token[1], "");
  EXPECT_STREQ(token[2], "");
}

// A missing number counts as zero ("depth" sends "sd 0"), but a memory size that is no number or
// is too large sends nothing. "memory 64" sends two lines, the setting and then a query, and yet
// expects no answer, unlike a bare "memory".
TEST_F(Cmd, SimpleCommandsSendTheirText) {
  struct {
    const char* line;
    const char* sent;
    int answer;
  } cases[] = {
      {"?", "?", 0},
      {"accepted setboard", "accepted setboard", 0},
      {"easy", "easy", 0},
      {"hard", "hard", 0},
      {"ics freechess.org", "ics freechess.org", 0},
      {"otim 3000", "otim 3000", 0},
      {"time 3000", "time 3000", 0},
      {"protover 2", "protover 2", 0},
      {"nopost", "nopost", 0},
      {"post", "post", 0},
      {"force", "force", 0},
      {"manual", "force", 0},
      {"depth 7", "sd 7", 0},
      {"depth", "sd 0", 0},
      {"memory", "memory", 1},
      {"memory 64", "memory 64\nmemory", 0},
      {"memory lots", "", 0},
      {"memory 99999999999", "", 0},
      {"rejected", "", 0},
      {"variant normal", "", 0},
      {"edit", "", 0},
      {"go\t", "go", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.line), c.sent) << c.line;
    EXPECT_EQ(res.expects_answer, c.answer != 0) << c.line;
  }
  // The adapter may not answer these at all: at the console an internal ping follows, whose
  // pong lets the prompt come back; in xboard mode the line goes alone.
  for (const char* line : {"bk", "hint"}) {
    // `rfind` with position 0 tests for a prefix, so whatever follows "fence-" in the ping is left
    // open.
    EXPECT_EQ(run(line).rfind(std::string(line) + "\nping zelvanchess-fence-", 0), 0u) << line;
    SET(XBOARD);
    EXPECT_EQ(run(line), line);
    // The next word of the loop must start in console mode again.
    CLEAR(XBOARD);
  }
  // Unlike the unsupported commands that send nothing, this one reaches the adapter and still
  // prints the message.
  EXPECT_EQ(run("random"), "random");
  EXPECT_EQ(out, "Command 'random' is currently not supported.\n");
}

TEST_F(Cmd, ModeCommandsSetTheirBits) {
  run("force");
  EXPECT_TRUE(FLAG(MANUAL));
  // Clears the bit that "force" left, so that only "manual" can have set it for the next check.
  flags = 0;
  run("manual");
  EXPECT_TRUE(FLAG(MANUAL));
  run("post");
  EXPECT_TRUE(FLAG(POST));
  EXPECT_FALSE(res.expects_answer);
  run("nopost");
  EXPECT_FALSE(FLAG(POST));
  SET(XBOARD);
  run("post");
  EXPECT_TRUE(res.expects_answer) << "in xboard mode post expects an answer";
  run("quit");
  EXPECT_TRUE(FLAG(QUIT));
  EXPECT_EQ(res.to_adapter, "") << "quit is sent at shutdown, not here";
}

TEST_F(Cmd, UnsupportedCommandsPrintTheirLineAndSendNothing) {
  for (const char* name : {"activate", "black", "white", "switch", "test"}) {
    EXPECT_EQ(run(name), "") << name;
    EXPECT_EQ(out, std::string("Command '") + name + "' is currently not supported.\n");
  }
  // "edit" is silent at the console and reports an error only in xboard mode.
  EXPECT_EQ(run("edit"), "");
  EXPECT_EQ(out, "");
  SET(XBOARD);
  run("edit");
  EXPECT_EQ(out, "tellusererror command 'edit' not implemented\n");
}

TEST_F(Cmd, PingAnswersAtOnceOnlyAtTheConsole) {
  // At the console the pong is printed without waiting, and the ping still goes to the adapter.
  EXPECT_EQ(run("ping 7"), "ping 7");
  EXPECT_EQ(out, "pong 7\n");
  SET(XBOARD);
  EXPECT_EQ(run("ping 8"), "ping 8");
  EXPECT_EQ(out, "") << "in xboard mode the adapter's pong is the only one";
}

TEST_F(Cmd, VersionAndUsage) {
  run("version");
  EXPECT_EQ(out, std::string("Zelvan Chess ") + ZELVAN_VERSION + "\n");
  SET(XBOARD);
  run("version");
  EXPECT_EQ(out, "Chess\n");
  progname = "zc";
  EXPECT_EQ(run("usage"), "");
  EXPECT_EQ(out.rfind("\nUsage: zc [OPTION]...\n\nPlay the game of chess\n\nOptions:\n", 0), 0u);
  EXPECT_NE(out.find(" -a filename, --addbook=filename   compile book.bin from pgn book "
                     "'filename'\n"),
            std::string::npos);
  std::string last = std::string("<") + ZELVAN_BUGREPORT + ">.\n\n";
  // Without this guard a shorter output would make the unsigned subtraction below wrap around, and
  // `substr` would throw.
  ASSERT_GE(out.size(), last.size());
  EXPECT_EQ(out.substr(out.size() - last.size()), last);
}

TEST_F(Cmd, HelpForOneCommand) {
  // An abbreviation is answered under the full command's heading.
  run("help p");
  EXPECT_EQ(out, "previous\n Backs up one move in pgn loaded game.\n");
  run("help n");
  EXPECT_EQ(out, "next\n Advances one move in pgn loaded game.\n");
  run("help force");
  EXPECT_EQ(out,
            "force\n Makes the program stop moving. You may now enter moves\n to reach some "
            "position in the future.\n \n");
  run("help book");
  // Only the start and the end of this longer text are fixed; the lines between may change freely.
  EXPECT_EQ(out.rfind("book\n add - compiles book.bin from a pgn book file\n", 0), 0u);
  EXPECT_TRUE(out.ends_with("\n random - plays any move from book\n")) << out;
  EXPECT_EQ(res.to_adapter, "");
}

// Checks the command listing: every heading's first word in order, two blanks after each,
// and each row ended by the word that took its width past 60 characters.
static void check_listing(const std::string& listing) {
  std::vector<std::string> words;
  for (int i = 0; helpstr[i]; i++) {
    // Text lines begin with a blank, so their length here is 0 and only headings add a word.
    size_t len = strcspn(helpstr[i], " ");
    if (len > 0) words.emplace_back(helpstr[i], len);
  }
  std::string expected_words;
  std::vector<std::string> rows;
  size_t start = 0;
  while (start < listing.size()) {
    size_t nl = listing.find('\n', start);
    // Must stop here: with `npos`, `nl + 1` wraps to 0 and the loop would start over forever.
    ASSERT_NE(nl, std::string::npos);
    rows.push_back(listing.substr(start, nl - start));
    start = nl + 1;
  }
  size_t w = 0;
  for (size_t r = 0; r < rows.size(); r++) {
    const std::string& row = rows[r];
    size_t pos = 0, width = 0;
    while (pos < row.size()) {
      ASSERT_LT(w, words.size()) << row;
      ASSERT_EQ(row.compare(pos, words[w].size() + 2, words[w] + "  "), 0) << row;
      width += words[w].size() + 2;
      pos += words[w].size() + 2;
      w++;
      // More words follow, so the width so far must not have passed 60. At exactly 60 the row goes
      // on; at 58 a four-letter word with its two blanks makes 64 and ends it.
      if (pos < row.size()) {
        EXPECT_LE(width, 60u) << "row runs on past 60: " << row;
      }
    }
    // The last row is exempt, since the words may run out before it is full.
    if (r + 1 < rows.size()) {
      EXPECT_GT(width, 60u) << "row ended early: " << row;
    }
  }
  // Catches a listing that ends before all headings were shown.
  EXPECT_EQ(w, words.size());
}

TEST_F(Cmd, HelpListsEveryHeading) {
  run("help");
  const std::string head = "List of commands: (help COMMAND to get more help)\n";
  ASSERT_EQ(out.rfind(head, 0), 0u);
  check_listing(out.substr(head.size()));
  EXPECT_EQ(out.substr(head.size(), 12), "quit  exit  ");

  // An unknown name gets the message first and then the same full listing as a bare "help".
  run("help nosuch");
  const std::string missing = "Help for command nosuch not found\n\n";
  ASSERT_EQ(out.rfind(missing + head, 0), 0u) << out;
  check_listing(out.substr(missing.size() + head.size()));
}

// Every command of the table has its help, found by "help NAME" as the user types it:
// the first heading that begins with NAME leads a group of headings that holds NAME, and
// the group has a text. Every heading names a command. A command added without help
// fails here.
TEST_F(Cmd, EveryCommandHasHelpAndEveryHelpACommand) {
  // A heading may carry arguments after the command, so only the part before the first blank is
  // compared.
  auto first_word = [](const char* entry) { return std::string(entry, strcspn(entry, " ")); };
  auto is_command = [](const std::string& word) {
    for (const command_t* c = commands; c->name != nullptr; c++)
      if (word == c->name) return true;
    return false;
  };
  for (const command_t* c = commands; c->name != nullptr; c++) {
    SCOPED_TRACE(c->name);
    size_t n = strlen(c->name);
    // Searches by prefix, which makes the order of headings matter. For "p" the length is 1 and
    // the first heading starting with p wins; another such heading placed before the "previous"
    // group would take over "help p".
    int i = 0;
    while (helpstr[i] != nullptr && strncmp(helpstr[i], c->name, n) != 0) i++;
    ASSERT_NE(helpstr[i], nullptr) << "no help";
    ASSERT_NE(helpstr[i][0], ' ');
    bool named = false;
    // Leaves `i` on the first text line after the group of headings, which the checks below rely
    // on.
    for (; helpstr[i] != nullptr && helpstr[i][0] != ' '; i++)
      named |= first_word(helpstr[i]) == c->name;
    EXPECT_TRUE(named) << "help " << c->name << " shows another command's text";
    ASSERT_NE(helpstr[i], nullptr) << "heading without a text";
    run(std::string("help ") + c->name);
    EXPECT_EQ(out.find("not found"), std::string::npos) << out;
    // The newline in front requires the text to start a line of its own, below a heading.
    EXPECT_NE(out.find(std::string("\n") + helpstr[i] + "\n"), std::string::npos) << out;
  }
  for (int i = 0; helpstr[i] != nullptr; i++) {
    if (helpstr[i][0] == ' ') continue;
    EXPECT_TRUE(is_command(first_word(helpstr[i]))) << "help for no command: " << helpstr[i];
  }
}

TEST_F(Cmd, EmptyLineDoesNothing) {
  EXPECT_EQ(run(""), "");
  EXPECT_EQ(out, "");
  EXPECT_EQ(run("  \t "), "");
  EXPECT_EQ(out, "");
  // The counter stays at -1, its value before any move, so a blank line is not taken for a move.
  EXPECT_EQ(GameCnt, -1);
}

}  // namespace
