// The book maker's PGN reader: tokens with their positions, tags, main-line moves and errors.
#include "adapter/pgn.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace adapter;

namespace {

// Runs the reader over a string in memory. The stream reads the member's own storage, not a copy,
// so text has to stay unchanged and alive as long as pgn is in use.
struct pgn_text_t {
  std::string text;
  pgn_t pgn;

  explicit pgn_text_t(const std::string& s) : text(s) {
    FILE* file = fmemopen(text.data(), text.size(), "r");
    EXPECT_NE(file, nullptr);
    pgn_open_stream(&pgn, file);
  }
  // The destructor's body runs before the members are destroyed, so the reader is closed while its
  // text still exists.
  ~pgn_text_t() { pgn_close(&pgn); }
};

struct game_read_t {
  std::string result;
  std::string fen;
  std::vector<std::string> moves;
};

// Every game of the text, and the error that stopped the reading ("" when none).
struct read_t {
  std::vector<game_read_t> games;
  std::string error;
};

// Drives the reader in the order it needs: pgn_next_game takes the tags, then pgn_next_move is
// called until it returns false, which means either the end of the game or an error.
read_t read_all(const std::string& text) {
  pgn_text_t in(text);
  read_t out;
  while (pgn_next_game(&in.pgn)) {
    game_read_t game;
    game.result = in.pgn.result;
    game.fen = in.pgn.fen;
    char move[256];
    while (pgn_next_move(&in.pgn, move, sizeof move)) game.moves.push_back(move);
    out.games.push_back(game);
    // A game cut short by an error has already been stored with the moves read up to there.
    if (in.pgn.error) break;
  }
  out.error = in.pgn.error_string;
  return out;
}

// For texts holding exactly one game without errors. EXPECT does not stop the test, so an empty
// list is returned rather than indexing a game that is not there.
std::vector<std::string> moves_of(const std::string& text) {
  read_t r = read_all(text);
  EXPECT_EQ(r.error, "") << text;
  EXPECT_EQ(r.games.size(), 1u) << text;
  return r.games.empty() ? std::vector<std::string>{} : r.games[0].moves;
}

using moves_t = std::vector<std::string>;

}  // namespace

// Moves come out as text and are not played: a game may begin at "12...", and castling at move 3
// passes unchecked. Signs such as "+", "#" and "=Q" belong to the move, while "!?" and the like
// are separate tokens and vanish. A lone "*" is a game without moves.
TEST(PgnMoves, MainLineSkipsCommentsVariationsNumbersAndAnnotations) {
  struct {
    const char* text;
    moves_t moves;
  } cases[] = {
      {"1. e4 e5 2. Nf3 {best} Nc6 (2... d6 3. d4) 3. Bb5 a6 1-0",
       {"e4", "e5", "Nf3", "Nc6", "Bb5", "a6"}},
      {"12... Nf6 13. Nc3 *", {"Nf6", "Nc3"}},
      {"e4!? e5?! Nf3! Nc6? Bb5!! a6?? *", {"e4", "e5", "Nf3", "Nc6", "Bb5", "a6"}},
      {"1. e4 $1 $14 e5 (1... c5 $2) $10 2. Nf3 *", {"e4", "e5", "Nf3"}},
      // Nested variations, numbers inside them, and a result token only at depth 0.
      {"1. e4 (1. d4 d5 (1... Nf6 2. c4 (2. Nf3 g6)) 2. c4) 1... e5 (1... c5 2. Nf3 (2. c3)) "
       "2. Nf3 1/2-1/2",
       {"e4", "e5", "Nf3"}},
      // Both kinds of comments and an escape line, across line ends.
      {"1. e4 ; the rest of this line e5 is a comment\n"
       "{ a comment\nover ( two lines ) 1-0 } e5\n"
       "%escape line 2. d4 d5\n"
       "2. Nf3 0-1",
       {"e4", "e5", "Nf3"}},
      {"1.e4 e5 2.Nf3 Nc6 3.O-O-O+ e8=Q# exd8=N 0-1",
       {"e4", "e5", "Nf3", "Nc6", "O-O-O+", "e8=Q#", "exd8=N"}},
      {"*", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(moves_of(c.text), c.moves) << c.text;
}

// A tag section after a result token opens the next game. The escaped quotes in the White tag must
// not end its string, and the third game shows that no blank line is needed between tags and
// moves.
TEST(PgnGames, TagsGiveResultAndFenAndSeparateGames) {
  read_t r = read_all(
      "[Event \"first\"]\n[Result \"1-0\"]\n[White \"Jo \\\"The Rock\\\" Smith\"]\n\n"
      "1. e4 e5 1-0\n\n"
      "[Event \"second\"]\n[FEN \"8/8/8/8/8/8/8/K6k w - - 0 1\"]\n\n1. Kb1 *\n\n"
      "[Event \"third\"]\n[Result \"0-1\"]\n1. d4 0-1\n");
  EXPECT_EQ(r.error, "");
  // ASSERT rather than EXPECT, because the checks below index all three games.
  ASSERT_EQ(r.games.size(), 3u);
  EXPECT_EQ(r.games[0].result, "1-0");
  EXPECT_EQ(r.games[0].fen, "");
  EXPECT_EQ(r.games[0].moves, (moves_t{"e4", "e5"}));
  // A missing Result tag leaves "*"; the FEN tag is delivered as written.
  EXPECT_EQ(r.games[1].result, "*");
  EXPECT_EQ(r.games[1].fen, "8/8/8/8/8/8/8/K6k w - - 0 1");
  EXPECT_EQ(r.games[1].moves, (moves_t{"Kb1"}));
  EXPECT_EQ(r.games[2].result, "0-1");
  EXPECT_EQ(r.games[2].moves, (moves_t{"d4"}));
}

// Blanks and comments yield no token, so there is neither a game nor an error, even where the line
// comment lacks its line feed.
TEST(PgnGames, EmptyInputHasNoGame) {
  for (const char* text : {"", "\n\n  \t\n", "; only a comment", "{ only a comment }\n"}) {
    read_t r = read_all(text);
    EXPECT_EQ(r.error, "") << text;
    EXPECT_TRUE(r.games.empty()) << text;
  }
}

// The second string makes the Event tag malformed, yet reading goes on and the Result tag behind
// it still counts. The same kind of surplus inside a Result tag is an error, as PgnErrors checks.
TEST(PgnGames, MalformedTagOfAnUnusedTagIsSkipped) {
  read_t r = read_all("[Event \"x\" \"y\"]\n[Result \"0-1\"]\n1. e4 0-1\n");
  EXPECT_EQ(r.error, "");
  ASSERT_EQ(r.games.size(), 1u);
  EXPECT_EQ(r.games[0].result, "0-1");
  EXPECT_EQ(r.games[0].moves, (moves_t{"e4"}));
}

// The position is that of the offending token: in "1. e4 e5 2. Nf3" it is the end of the text,
// column 15. An unclosed comment or string is reported where it opens, not where the text runs
// out, so the brace behind a tab gives column 8. The prefix names the function that noticed the
// error.
TEST(PgnErrors, MessagesNameLineAndColumn) {
  struct {
    const char* text;
    const char* error;
  } cases[] = {
      // The game's result is missing, so the next tag section is read as moves.
      {"[Result \"1-0\"]\n1. e4 e5\n\n[Result \"0-1\"]\n1. d4 0-1\n",
       "pgn_next_move(): malformed move at line 4, column 0"},
      {"1. e4 e5 2. Nf3", "pgn_next_move(): malformed move at line 1, column 15"},
      {"1. e4 e5 ) 2. Nf3 *", "pgn_next_move(): malformed variation at line 1, column 9"},
      {"1. e4 (1. d4 1-0) *", "pgn_next_move(): malformed variation at line 1, column 13"},
      {"1. e4 e5\n  % not at the line start\n*",
       "pgn_token_read(): lexical error at line 2, column 2"},
      {"1. e4 @ *", "pgn_token_read(): lexical error at line 1, column 6"},
      {"1. e4 < *", "pgn_next_move(): malformed move at line 1, column 6"},
      {"1. e4\n\t{ never closed\n", "pgn_skip_blanks(): EOF in comment at line 2, column 8"},
      {"[Event \"never closed]\n1. e4 *", "pgn_read_token(): EOF in string at line 1, column 7"},
      {"[Event \"ends in a backslash \\", "pgn_read_token(): EOF in string at line 1, column 7"},
      {"1. e4 $1234 *", "pgn_read_token(): NAG too long at line 1, column 6"},
      {"1. e4 $ e5 *", "pgn_read_token(): malformed NAG at line 1, column 6"},
      {"[Result 1-0]\n", "pgn_next_game(): malformed tag at line 1, column 8"},
      {"[\"Result\" \"1-0\"]\n", "pgn_next_game(): malformed tag at line 1, column 1"},
      {"[Result \"1-0\" x]\n1. e4 1-0", "pgn_next_game(): malformed tag at line 1, column 14"},
      {"[FEN \"8/8/8/8/8/8/8/K6k w - - 0 1\"\n1. Kb1 *",
       "pgn_next_game(): malformed tag at line 2, column 0"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_all(c.text).error, c.error) << c.text;
}

// Tests the limit from both sides: 256 characters are refused, and substr(1) leaves 255, which
// pass. The 255-character move also just fits the 256-byte buffer in read_all.
TEST(PgnErrors, OverlongSymbolStringAndMove) {
  std::string symbol(256, 'a');
  EXPECT_EQ(read_all("1. " + symbol + " *").error,
            "pgn_read_token(): symbol too long at line 1, column 3");
  EXPECT_EQ(read_all("1. " + symbol.substr(1) + " *").error, "");

  std::string value(256, 'v');
  EXPECT_EQ(read_all("[Event \"" + value + "\"]\n*").error,
            "pgn_read_token(): string too long at line 1, column 7");
  EXPECT_EQ(read_all("[Event \"" + value.substr(1) + "\"]\n*").error, "");

  pgn_text_t in("1. Nf3 Nc6 *");
  ASSERT_TRUE(pgn_next_game(&in.pgn));
  // Room for two characters and the terminator, one too few for "Nf3". A move that does not fit is
  // an error and is not cut short.
  char move[3];
  EXPECT_FALSE(pgn_next_move(&in.pgn, move, sizeof move));
  EXPECT_STREQ(in.pgn.error_string, "pgn_next_move(): move too long at line 1, column 3");
  // The error sticks: nothing more is read.
  EXPECT_FALSE(pgn_next_game(&in.pgn));
  EXPECT_STREQ(in.pgn.error_string, "pgn_next_move(): move too long at line 1, column 3");
}

// After a failed open the structure can still be used: it holds the message, including the
// system's reason, and asking for a game simply returns false.
TEST(PgnErrors, MissingFileIsReportedNotFatal) {
  pgn_t pgn;
  EXPECT_FALSE(pgn_open(&pgn, "/nonexistent/dir/games.pgn"));
  EXPECT_STREQ(pgn.error_string,
               "pgn_open(): can't open file \"/nonexistent/dir/games.pgn\": No such file or "
               "directory");
  EXPECT_FALSE(pgn_next_game(&pgn));
}

TEST(PgnTokens, TypesTextsAndPositions) {
  // One expected token. For punctuation the type is the character itself, such as '['; the other
  // kinds have TOKEN_ constants.
  struct token_case_t {
    int type;
    const char* text;
    int line;
    int column;
  };
  // Columns count from 0, lines from 1; a tab moves to the next multiple of 8.
  const char* text =
      "[White \"Jo \\\"The Rock\\\" Smith \\\\ \\n\"]\n"
      "\tNf3 ab\tc\n"
      "x\t\t y 12. 1-0 0-1 1/2-1/2 * $14 ! ? !! ?? !? ?! !x\n"
      "e8=Q+ O-O-O# a_b:c/d ( ) < > .";
  token_case_t expected[] = {
      {'[', "[", 1, 0},
      {TOKEN_SYMBOL, "White", 1, 1},
      {TOKEN_STRING, "Jo \"The Rock\" Smith \\ \\n", 1, 7},
      {']', "]", 1, 36},
      {TOKEN_SYMBOL, "Nf3", 2, 8},
      {TOKEN_SYMBOL, "ab", 2, 12},
      {TOKEN_SYMBOL, "c", 2, 16},
      {TOKEN_SYMBOL, "x", 3, 0},
      {TOKEN_SYMBOL, "y", 3, 17},
      {TOKEN_INTEGER, "12", 3, 19},
      {'.', ".", 3, 21},
      {TOKEN_RESULT, "1-0", 3, 23},
      {TOKEN_RESULT, "0-1", 3, 27},
      {TOKEN_RESULT, "1/2-1/2", 3, 31},
      {TOKEN_RESULT, "*", 3, 39},
      {TOKEN_NAG, "14", 3, 41},
      {TOKEN_NAG, "1", 3, 45},
      {TOKEN_NAG, "2", 3, 47},
      {TOKEN_NAG, "3", 3, 49},
      {TOKEN_NAG, "4", 3, 52},
      {TOKEN_NAG, "5", 3, 55},
      {TOKEN_NAG, "6", 3, 58},
      {TOKEN_NAG, "1", 3, 61},
      {TOKEN_SYMBOL, "x", 3, 62},
      {TOKEN_SYMBOL, "e8=Q+", 4, 0},
      {TOKEN_SYMBOL, "O-O-O#", 4, 6},
      {TOKEN_SYMBOL, "a_b:c/d", 4, 13},
      {'(', "(", 4, 21},
      {')', ")", 4, 23},
      {'<', "<", 4, 25},
      {'>', ">", 4, 27},
      {'.', ".", 4, 29},
      {TOKEN_EOF, "", 4, 30},
  };
  // Tokens are read straight after opening, with no pgn_next_game before them, as that would
  // consume some itself.
  pgn_text_t in(text);
  for (const auto& e : expected) {
    pgn_token_read(&in.pgn);
    EXPECT_EQ(in.pgn.token_type, e.type) << e.text;
    EXPECT_STREQ(in.pgn.token_string, e.text);
    EXPECT_EQ(in.pgn.token_length, static_cast<int>(strlen(e.text))) << e.text;
    EXPECT_EQ(in.pgn.token_line, e.line) << e.text;
    EXPECT_EQ(in.pgn.token_column, e.column) << e.text;
  }
  // Reaching the end of the text is an ordinary token with an empty string, not an error.
  EXPECT_FALSE(in.pgn.error) << in.pgn.error_string;
}

TEST(PgnTokens, UnreadTokenIsDeliveredAgain) {
  pgn_text_t in("e4 e5");
  pgn_token_read(&in.pgn);
  EXPECT_STREQ(in.pgn.token_string, "e4");
  // Puts the current token back, so the next read delivers "e4" again and the one after it goes on
  // with "e5".
  pgn_token_unread(&in.pgn);
  pgn_token_read(&in.pgn);
  EXPECT_STREQ(in.pgn.token_string, "e4");
  pgn_token_read(&in.pgn);
  EXPECT_STREQ(in.pgn.token_string, "e5");
  EXPECT_EQ(in.pgn.token_column, 3);
}

TEST(PgnMoves, MovePositionsAreRecorded) {
  pgn_text_t in("[Result \"*\"]\n1. e4 e5\n2.\tNf3 *");
  ASSERT_TRUE(pgn_next_game(&in.pgn));
  EXPECT_EQ(in.pgn.game_line, 1);
  char move[16];
  struct {
    const char* move;
    int line, column;
  } expected[] = {{"e4", 2, 3}, {"e5", 2, 6}, {"Nf3", 3, 8}};
  for (const auto& e : expected) {
    ASSERT_TRUE(pgn_next_move(&in.pgn, move, sizeof move));
    EXPECT_STREQ(move, e.move);
    EXPECT_EQ(in.pgn.move_line, e.line) << e.move;
    EXPECT_EQ(in.pgn.move_column, e.column) << e.move;
  }
  // False alone does not tell the end of a game from a failure; the caller has to look at the
  // error flag as well.
  EXPECT_FALSE(pgn_next_move(&in.pgn, move, sizeof move));
  EXPECT_FALSE(in.pgn.error);
  EXPECT_FALSE(pgn_next_game(&in.pgn));
  EXPECT_FALSE(in.pgn.error);
}

// The end of the file closes a ";" comment or a "%" line just as a line feed would, whereas a
// brace comment left open there is an error.
TEST(PgnMoves, LastLineCommentWithoutLineFeedEndsTheFile) {
  read_t r = read_all("1. e4 e5 1-0 ; last words");
  EXPECT_EQ(r.error, "");
  ASSERT_EQ(r.games.size(), 1u);
  EXPECT_EQ(r.games[0].moves, (moves_t{"e4", "e5"}));
  EXPECT_EQ(read_all("1. e4 *\n%escape without line feed").error, "");
}

TEST(PgnGames, ByteOrderMarkAtTheStartIsSkipped) {
  read_t r = read_all("\xEF\xBB\xBF[Result \"1-0\"]\n1. e4 1-0\n");
  EXPECT_EQ(r.error, "");
  ASSERT_EQ(r.games.size(), 1u);
  EXPECT_EQ(r.games[0].result, "1-0");
  // The tab also ends the hex escape in the source: an "e" directly after \xBF would be read as
  // another hex digit.
  pgn_text_t in("\xEF\xBB\xBF\te4");
  pgn_token_read(&in.pgn);
  EXPECT_STREQ(in.pgn.token_string, "e4");
  EXPECT_EQ(in.pgn.token_column, 8);
  // Anywhere else, or incomplete, it is no blank.
  EXPECT_EQ(read_all("\xEF\xBB[Result \"1-0\"]\n").error,
            "pgn_token_read(): lexical error at line 1, column 0");
  EXPECT_EQ(read_all("1. e4 \xEF\xBB\xBF *").error,
            "pgn_token_read(): lexical error at line 1, column 6");
}
