// The PGN scanner through the reader: tags, comments, variations, annotations, odd
// spacing and line ends, and the errors that stop a load.
#include "frontend/lexpgn.h"

#include <gtest/gtest.h>

#include <string>

#include "pgn_fixture.h"

using namespace frontend;

namespace {

// The reader keeps its result in globals, so each test loads text and then looks at Game, GameCnt,
// PGNTags and the board. GameCnt is the index of the last half-move, not a count: -1 means an
// empty record, and the number of half-moves is GameCnt + 1.
class LexPgn : public RecordsTest {
 protected:
  // Loads `text` as a PGN file; returns what the load printed.
  std::string load(const std::string& text, int* result = nullptr) {
    write_file("in.pgn", text);
    int r = 0;
    // output_of hands back only the printed text, so the reader's return value leaves the lambda
    // through the captured r.
    std::string out = output_of([&] { r = PGNReadFromFile("in.pgn", 0); });
    if (result != nullptr) *result = r;
    return out;
  }

  // A tag or comment that was not given is a null pointer, from which no std::string may be built.
  // The placeholder turns it into an ordinary mismatch in the test output.
  static std::string text_or_null(const char* s) { return s != nullptr ? s : "(null)"; }

  std::vector<std::string> sans() const {
    std::vector<std::string> v;
    // The bound is inclusive because GameCnt is an index; at -1 the loop does not run and the list
    // is empty.
    for (int i = 0; i <= GameCnt; i++) v.push_back(Game[i].san);
    return v;
  }
};

TEST_F(LexPgn, CommentAttachesToTheMoveBeforeIt) {
  int r = -1;
  // The tag names are written in mixed case on purpose: [white] and [BLACK] must fill the same
  // fields as the usual spelling.
  load(
      "[Event \"Club\"]\n[white \"Ann\"]\n[BLACK \"Bob\"]\n[Result \"1-0\"]\n[ECO \"C40\"]\n\n"
      "{before} 1. e4 e5 2. Nf3 {good} Nc6 1-0\n",
      &r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(sans(), (std::vector<std::string>{"e4", "e5", "Nf3", "Nc6"}));
  EXPECT_EQ(text_or_null(Game[2].comments), "{good}");
  EXPECT_EQ(Game[3].comments, nullptr);
  // No move exists yet to carry this comment, so it is kept with the tags.
  EXPECT_EQ(text_or_null(PGNTags.initial_comments), "{before}");
  EXPECT_EQ(text_or_null(PGNTags.pgn_event), "Club");
  EXPECT_EQ(text_or_null(PGNTags.pgn_white), "Ann");
  EXPECT_EQ(text_or_null(PGNTags.pgn_black), "Bob");
  EXPECT_EQ(text_or_null(PGNTags.pgn_result), "1-0");
  // A tag without a field of its own is kept as a whole line, brackets and newline included.
  EXPECT_EQ(text_or_null(PGNTags.pgn_othertags), "[ECO \"C40\"]\n");
  EXPECT_EQ(text_or_null(PGNTags.pgn_site), "(null)");
}

TEST_F(LexPgn, VariationsNagsAndLineCommentsBecomeCommentText) {
  load(
      "1. e4 $1 (1. d4 d5 (1... Nf6 2. c4) 2. c4) e5 ; a line comment\n"
      "2. Nf3 {two\nlines} 2... Nc6 *");
  EXPECT_EQ(sans(), (std::vector<std::string>{"e4", "e5", "Nf3", "Nc6"}));
  // The annotation and the variation after it are joined without a space. The inner closing
  // bracket must not end the outer variation, so nesting has to be counted.
  EXPECT_EQ(text_or_null(Game[0].comments), "$1(1. d4 d5 (1... Nf6 2. c4) 2. c4)");
  // The newline that ends a line comment is part of the stored text.
  EXPECT_EQ(text_or_null(Game[1].comments), "; a line comment\n");
  EXPECT_EQ(text_or_null(Game[2].comments), "{two\nlines}");
  EXPECT_EQ(epd(), "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -");
}

TEST_F(LexPgn, OddSpacingAndLineEnds) {
  // The input starts with a UTF-8 byte order mark and mixes CRLF, tabs, a form feed and move
  // numbers with no space after them.
  load(
      "\xEF\xBB\xBF[Event \"x\"]\r\n[Site \"y\"]\r\n\r\n1.e4\te5\r\n2.Nf3   Nc6\r\n3.Bb5 {a\r\nb} "
      "a6\f"
      "  4.O-O 0-0-0?! 1/2-1/2");
  // The last move is not legal here (Black cannot castle queen side), so the load stops
  // there after the moves before it.
  EXPECT_EQ(sans(), (std::vector<std::string>{"e4", "e5", "Nf3", "Nc6", "Bb5", "a6", "O-O"}));
  EXPECT_EQ(text_or_null(PGNTags.pgn_site), "y");
  // The CRLF inside the comment is stored as a single newline.
  EXPECT_EQ(text_or_null(Game[4].comments), "{a\nb}");
}

TEST_F(LexPgn, ResultTokensEndTheGameAndCastlingWithZerosIsAMove) {
  for (const char* result : {"1-0", "0-1", "1/2-1/2", "*"}) {
    load(std::string("1. e4 e5 2. Nf3 Nf6 3. Bc4 Bc5 4. 0-0 ") + result + " 5. d4\n");
    // Castling is the seventh half-move, hence index 6. The 5. d4 after the result must not be
    // added.
    EXPECT_EQ(GameCnt, 6) << result;
    EXPECT_STREQ(Game[6].san, "0-0") << result;
  }
}

TEST_F(LexPgn, OnlyTheFirstGameIsRead) {
  std::string two = "[Event \"one\"]\n\n1. e4 e5\n\n[Event \"two\"]\n\n1. d4 d5 2. c4 *\n";
  // The first game has no result token, so the tag section of the second has to end it.
  load(two);
  EXPECT_EQ(text_or_null(PGNTags.pgn_event), "one");
  EXPECT_EQ(sans(), (std::vector<std::string>{"e4", "e5"}));
  // A second file starts at its own first game.
  load("[Event \"three\"]\n\n1. c4 *\n");
  EXPECT_EQ(text_or_null(PGNTags.pgn_event), "three");
  EXPECT_EQ(sans(), (std::vector<std::string>{"c4"}));
  EXPECT_EQ(Game[0].comments, nullptr);
}

TEST_F(LexPgn, UnclosedVariationEndsAtTheNextGame) {
  load("1. e4 (1. d4 d5\n[White \"next\"]\n\n1. c4 *\n");
  EXPECT_EQ(sans(), (std::vector<std::string>{"e4"}));
  // White belongs to the second game, so its tag must not leak into the first.
  EXPECT_EQ(text_or_null(PGNTags.pgn_white), "(null)");
}

TEST_F(LexPgn, SetUpGameWithBlackToMove) {
  load("[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 b - - 0 20\"]\n\n20... Kd7 21. e4 Kc6 *\n");
  EXPECT_EQ(sans(), (std::vector<std::string>{"Kd7", "e4", "Kc6"}));
  // Only the position fields are compared here; the full FEN with its counters is kept in
  // start_fen.
  EXPECT_EQ(epd(), "8/8/2k5/8/4P3/8/8/4K3 w - -");
  EXPECT_STREQ(start_fen, "4k3/8/8/8/8/8/4P3/4K3 b - - 0 20");
  // SetUp and FEN are made again by the writer from the start position.
  EXPECT_EQ(PGNTags.pgn_othertags, nullptr);
}

TEST_F(LexPgn, AnnotatedMoveIsReadWithoutItsMarks) {
  load("[FEN \"4k3/8/8/8/8/1n6/3R4/4K3 b - - 0 1\"]\n1... Nxd2!?!? *");
  EXPECT_EQ(sans(), (std::vector<std::string>{"Nxd2"}));
}

TEST_F(LexPgn, ErrorsStopTheLoadAfterTheMovesBeforeThem) {
  struct {
    const char* pgn;
    const char* message;
    // Half-moves expected in the record when the load stops, or -1 to skip that check. For "1. e4
    // e5 2. Ke3" the two moves before the bad one stay, so GameCnt is 1 and the value 2.
    int moves;
  } cases[] = {
      {"1. e4 e5 2. Qh5xf7xg8 *", "Error: move too long: Qh5xf7xg8\n", 2},
      {"1. e4 e5 2. Ke3 Nc6 *", "Invalid move: Ke3\n", 2},
      {"1. e4 & e5", "Invalid character & in input stream.\n", 1},
      {"[%x \"y\"]\n1. e4", "Bad character as tag name: %\n", 0},
      {"[Event=\"x\"]\n1. e4", "Bad character as tag separator: =\n", 0},
      {"[FEN \"8/8/8/8/8/8/8/4K3 w - - 0 1\"]\n1. Kd2", "Error: illegal position in FEN tag", -1},
      {"[FEN \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 xxxxxxxxxxxxxxxxxxxxxxxxxx"
       "xxxxxxxxxxxx\"]\n1. e4",
       "Error: FEN too long", -1},
  };
  for (const auto& c : cases) {
    int r = 0;
    std::string out = load(c.pgn, &r);
    EXPECT_EQ(r, 1) << c.pgn;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.pgn << "\n" << out;
    if (c.moves >= 0) {
      EXPECT_EQ(GameCnt + 1, c.moves) << c.pgn;
    } else if (strstr(c.message, "illegal") != nullptr) {
      // The bad FEN leaves the board marked wrong, so nothing may be played or sent on it.
      EXPECT_TRUE(flags & BOARD_WRONG);
    }
  }
}

TEST_F(LexPgn, TooLongGameIsCutAtTheRecordSize) {
  // 640 half-moves of knights going out and back.
  std::string pgn;
  // Each pass adds two full moves, or four half-moves: 160 passes give 640, more than the record
  // holds.
  for (int n = 1; n <= 320; n += 2) {
    pgn += std::to_string(n) + ". Nf3 Nf6 " + std::to_string(n + 1) + ". Ng1 Ng8 ";
  }
  pgn += "*";
  int r = 0;
  std::string out = load(pgn, &r);
  EXPECT_EQ(r, 1);
  EXPECT_NE(out.find("Error: game longer than 600 half-moves"), std::string::npos) << out;
  EXPECT_EQ(GameCnt, MAXGAMEDEPTH - 1);
  // The knights are home again after every four half-moves. 600 is a multiple of four, so the cut
  // falls on the start position, with castling rights untouched.
  EXPECT_EQ(epd(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
}

TEST_F(LexPgn, EmptyAndMissingFiles) {
  // One move is played first, so that a reset of the record would show: the missing file leaves
  // GameCnt at 0, while the empty file below brings it to -1.
  ASSERT_TRUE(PlayMoves({"e4"}));
  std::string out = output_of([&] { EXPECT_EQ(PGNReadFromFile("missing.pgn", 0), -1); });
  EXPECT_EQ(out, "Cannot open file missing.pgn\n");
  EXPECT_EQ(GameCnt, 0);

  load("");
  EXPECT_EQ(GameCnt, -1);
  EXPECT_EQ(epd(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
}

TEST_F(LexPgn, EscapedQuotesStayInTheValue) {
  load("[Event \"The \\\"big\\\" one\"]\n[Annotator \"me\"]\n[WhiteTitle \"GM\"]\n\n1. e4 *");
  // The backslashes are kept, not only the quotes they protect.
  EXPECT_EQ(text_or_null(PGNTags.pgn_event), "The \\\"big\\\" one");
  // WhiteTitle begins like the White tag but must not be taken for it, so names are matched whole.
  EXPECT_EQ(text_or_null(PGNTags.pgn_othertags), "[Annotator \"me\"]\n[WhiteTitle \"GM\"]\n");
}

TEST_F(LexPgn, HeadingShowsPlayersOrUnknown) {
  write_file("in.pgn", "[White \"Ann\"]\n[WhiteElo \"2100\"]\n[Result \"0-1\"]\n\n1. f3 e5 0-1");
  // The second argument of 1 asks for the heading; the other loads pass 0.
  std::string out = output_of([&] { PGNReadFromFile("in.pgn", 1); });
  EXPECT_NE(out.find("\n--------------------------------------------------\n"
                     "Ann (2100) x Unknown (Unknown) - 0-1\nSite: Unknown\nDate: Unknown\n"
                     "--------------------------------------------------\n"),
            std::string::npos)
      << out;
}

// Every game of the sample, scanned one after the other from one input; every twentieth
// game written and read back to the same moves and final position.
TEST_F(LexPgn, SampleGamesScanAndRoundTrip) {
  std::string text = read_file(std::string(ZELVAN_TEST_DATA) + "/sample-2000.pgn");
  ASSERT_FALSE(text.empty());
  LexPGNInput(text.data(), text.size());
  int games = 0;
  for (;;) {
    // One yylex call reads one game, and the record must be emptied before each, or moves would
    // pile up across games.
    InitVars();
    int r = yylex();
    // A return of 2 means the input has no further game.
    if (r == 2) break;
    ASSERT_EQ(LexPGNError(), 0) << "game " << games + 1;
    ASSERT_GE(GameCnt, 0) << "game " << games + 1;
    games++;
  }
  // Takes the buffer away from the scanner, since the loads below read from files and `text`
  // belongs to this test.
  LexPGNInput(nullptr, 0);
  EXPECT_EQ(games, 2000);

  std::vector<size_t> starts;
  // Later searches include the newline before the tag, so only a tag at the start of a line counts
  // and the game begins at at + 1. A game at offset 0 has no newline before it.
  for (size_t at = text.find("[Event "); at != std::string::npos;
       at = text.find("\n[Event ", at + 1))
    starts.push_back(at == 0 ? 0 : at + 1);
  ASSERT_EQ(starts.size(), 2000u);
  for (size_t g = 0; g < starts.size(); g += 20) {
    size_t end = g + 1 < starts.size() ? starts[g + 1] : text.size();
    write_file("one.pgn", text.substr(starts[g], end - starts[g]));
    output_of([] { PGNReadFromFile("one.pgn", 0); });
    // Copied now because the second load overwrites the record and the board.
    std::vector<std::string> moves = sans();
    std::string final_position = epd();
    // A game without a Result tag is saved with "*", the PGN mark for an unknown result.
    ASSERT_EQ(PGNSaveToFile("two.pgn", PGNTags.pgn_result != nullptr ? PGNTags.pgn_result : "*"),
              1);
    output_of([] { PGNReadFromFile("two.pgn", 0); });
    EXPECT_EQ(sans(), moves) << "game " << g + 1;
    EXPECT_EQ(epd(), final_position) << "game " << g + 1;
    unlink("two.pgn");
  }
}

}  // namespace
