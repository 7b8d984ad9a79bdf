// "zelvanchess -u" on positions, moves and options it cannot use: each is answered with one
// "info string" line naming the fault, the engine goes on, "isready" is answered, and a "go"
// answers a legal move, or "bestmove 0000" when the position was refused or has no move.
// Positions with any amount of promoted material are searched like others.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "harness/harness.h"

namespace {

enum answer_t {
  REFUSED,  // the position is refused: "bestmove 0000"
  LEGAL,    // a legal move of the position set up
  NO_MOVE,  // a position without a legal move: "bestmove 0000"
};

struct bad_input_t {
  const char* input;  // the lines sent, each ended by a newline
  const char* info;   // a text of the one "info string" line; null: no such line
  answer_t answer;
  const char* board;  // LEGAL: a "position" line for the position set up
};

const bad_input_t CASES[] = {
    // FENs that are no FEN.
    {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq\n",
     "position refused: bad FEN at character 51 (the end): a blank was expected after the "
     "castling rights",
     REFUSED, nullptr},
    {"position fen rnbqkbnr/ppppXppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n",
     "bad FEN at character 14 ('X'): a piece letter or a digit 1-8 was expected", REFUSED, nullptr},
    {"position fen rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n",
     "bad FEN at character 18 ('p'): '/' was expected after 8 squares", REFUSED, nullptr},
    {"position fen rnbqkbnr/pppppppp/36/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n",
     "bad FEN at character 20 ('6'): more than 8 squares in a rank", REFUSED, nullptr},
    {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR W KQkq - 0 1\n",
     "bad FEN at character 45 ('W'): the side to move must be w or b", REFUSED, nullptr},
    {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e3 0 1\n",
     "with White to move the en-passant square is on rank 6", REFUSED, nullptr},
    {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq z6 0 1\n",
     "the en-passant square must be - or a square", REFUSED, nullptr},
    {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ+q - 0 1\n",
     "a castling right (KQkq or a file) was expected", REFUSED, nullptr},
    {"position fen garbage\n", "bad FEN at character 1 ('g')", REFUSED, nullptr},
    {"position fen \x01\x02\xff\n", "bad FEN at character 1:", REFUSED, nullptr},
    // Positions outside the rules.
    {"position fen 8/8/8/8/8/8/8/8 w - - 0 1\n", "illegal position: no white king", REFUSED,
     nullptr},
    {"position fen 4K3/8/8/8/8/8/8/8 w - - 0 1\n", "illegal position: no black king", REFUSED,
     nullptr},
    {"position fen 4k3/8/8/8/8/8/8/K3K3 w - - 0 1\n", "illegal position: more than one white king",
     REFUSED, nullptr},
    {"position fen 3Pk3/8/8/8/8/8/8/4K3 w - - 0 1\n", "illegal position: a white pawn on rank 8",
     REFUSED, nullptr},
    {"position fen 4k3/8/8/8/8/8/8/p3K3 b - - 0 1\n", "illegal position: a black pawn on rank 1",
     REFUSED, nullptr},
    {"position fen 4k2R/8/8/8/8/8/8/4K3 w - - 0 1\n",
     "illegal position: the side not to move is in check", REFUSED, nullptr},
    {"position fen k7/8/1N6/8/8/8/8/R3K2B b - - 0 1\n",
     "illegal position: the side to move is checked by three men", REFUSED, nullptr},
    {"position fen 4k3/PPPPPPPP/8/8/8/8/NNNNNNNN/4K3 w - - 0 1\n",
     "illegal position: more than 16 white men", REFUSED, nullptr},
    {"position fen 4k3/8/8/8/8/PPPPPPPP/P7/4K3 w - - 0 1\n",
     "illegal position: more than 8 white pawns", REFUSED, nullptr},
    {"position fen 4k3/8/8/8/8/8/8/4K2K w - - 0 1 moves e1e2\n", "more than one white king",
     REFUSED, nullptr},
    // No position at all.
    {"position\n", "position refused: \"startpos\" or \"fen\" was expected", REFUSED, nullptr},
    {"position fen\n", "position refused: no FEN after \"fen\"", REFUSED, nullptr},
    {"position fen   moves e2e4\n", "position refused: no FEN after \"fen\"", REFUSED, nullptr},
    {"position start\n", "\"startpos\" or \"fen\" was expected", REFUSED, nullptr},
    // Move lists: played up to the first move that is not legal.
    {"position startpos moves e2e5\n", "move 1 (e2e5) is not legal here", LEGAL,
     "position startpos"},
    {"position startpos moves e2e4 e7e5 zz9 g1f3\n", "move 3 (zz9) is not legal here", LEGAL,
     "position startpos moves e2e4 e7e5"},
    {"position startpos moves e2e4 e7e5 e1e3 g1f3\n", "move 3 (e1e3)", LEGAL,
     "position startpos moves e2e4 e7e5"},
    {"position startpos moves e2e4 e2e4\n", "move 2 (e2e4)", LEGAL, "position startpos moves e2e4"},
    {"position startpos moves i2i4\n", "move 1 (i2i4)", LEGAL, "position startpos"},
    {"position startpos moves e2\n", "move 1 (e2)", LEGAL, "position startpos"},
    {"position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8Q\n", "move 1 (a7a8Q)", LEGAL,
     "position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1"},
    {"position startpos moves e2e4 e7e5 g1f3 b8c6b8c6b8c6b8c6b8c6b8c6b8c6b8c6b8c6b8c6\n",
     "move 4 (b8c6b8c6b8c6b8c6b8c6b8c6b8c6b8c6) is not legal here", LEGAL,
     "position startpos moves e2e4 e7e5 g1f3"},
    // Only printable characters are repeated.
    {"position startpos moves e2e4 \x07\x1b[2J\n", "move 2 (??[2J) is not legal here", LEGAL,
     "position startpos moves e2e4"},
    // A move after the mate: the mate stands.
    {"position startpos moves f2f3 e7e5 g2g4 d8h4 e1f2\n", "move 5 (e1f2)", NO_MOVE, nullptr},
    // Castling rights as files (Shredder-FEN, X-FEN): read, no line.
    {"position fen r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1 moves e1g1 e8c8\n", nullptr, LEGAL,
     "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1 e8c8"},
    {"position fen r3k2r/8/8/8/8/8/8/R3K2R b KQkqAh - 0 1 moves e8g8 e1c1\n", nullptr, LEGAL,
     "position fen r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1 moves e8g8 e1c1"},
    {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w GEge - 0 1\n", nullptr, LEGAL,
     "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1"},
    // Without the right the castling move is not legal.
    {"position fen r3k2r/8/8/8/8/8/8/R3K2R w Aa - 0 1 moves e1g1\n", "move 1 (e1g1)", LEGAL,
     "position fen r3k2r/8/8/8/8/8/8/R3K2R w Qq - 0 1"},
    // Options and go lines.
    {"setoption name No Such Thing value 3\n", "setoption: no option named \"No Such Thing\"",
     LEGAL, "position startpos moves d2d4"},
    {"setoption name Hash value plenty\n",
     "setoption: plenty is no value for Hash (spin, min 4 "
     "max 1024)",
     LEGAL, "position startpos moves d2d4"},
    {"setoption name Ponder value maybe\n", "maybe is no value for Ponder (check, true or false)",
     LEGAL, "position startpos moves d2d4"},
    {"setoption name NullMove Pruning value Seldom\n",
     "Seldom is no value for NullMove Pruning (combo, var Always var Fail High var Never)", LEGAL,
     "position startpos moves d2d4"},
    {"setoption name Threads\n", "setoption: no value for Threads", LEGAL,
     "position startpos moves d2d4"},
    {"setoption Hash 64\n", "setoption: no option name", LEGAL, "position startpos moves d2d4"},
};

// The lines of `text` that begin with `prefix`.
std::vector<std::string> lines_beginning(const std::string& text, const std::string& prefix) {
  std::vector<std::string> found;
  for (const auto& line : harness_lines(text)) {
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  }
  return found;
}

// Sends `lines` and "isready"; returns what came before "readyok".
std::string until_ready(proc_t& p, const std::string& lines) {
  harness_send(p, lines + "isready\n");
  std::string text = harness_take_line(p, "readyok");
  EXPECT_NE(text, "") << lines << harness_rest(p);
  return text;
}

proc_t start_engine() {
  std::string dir = harness_tempdir();
  proc_t p = harness_start({"-u"}, false, dir, {"ZELVANCHESS_PKGDATADIR=" + dir});
  EXPECT_TRUE(harness_expect(p, "Zelvan Chess " ZELVAN_VERSION "\n"));
  return p;
}

TEST(UciRobust, BadPositionsMovesAndOptionsAreAnsweredAndTheEngineGoesOn) {
  static const std::regex move_answer("^bestmove ([a-h][1-8][a-h][1-8][nbrq]?)( ponder .*)?$");
  proc_t p = start_engine();
  for (const bad_input_t& c : CASES) {
    // Each case after a position of its own, so that a refusal is seen to take effect.
    until_ready(p, "position startpos moves d2d4\n");
    std::string text = until_ready(p, c.input);
    std::vector<std::string> infos = lines_beginning(text, "info string ");
    if (c.info == nullptr) {
      EXPECT_TRUE(infos.empty()) << c.input << text;
    } else {
      ASSERT_EQ(infos.size(), 1u) << c.input << text;
      EXPECT_NE(infos[0].find(c.info), std::string::npos) << c.input << infos[0];
    }
    EXPECT_EQ(text.find("bestmove"), std::string::npos) << c.input << text;

    harness_send(p, "go depth 1\n");
    std::string search = harness_take_line(p, "bestmove ");
    ASSERT_NE(search, "") << c.input << harness_rest(p);
    std::string best = lines_beginning(search, "bestmove ").back();
    std::smatch m;
    switch (c.answer) {
      case REFUSED:
        // Nothing searched.
        EXPECT_EQ(best, "bestmove 0000") << c.input << search;
        EXPECT_TRUE(lines_beginning(search, "info depth").empty()) << c.input << search;
        break;
      case NO_MOVE:
        EXPECT_EQ(best, "bestmove 0000") << c.input << search;
        break;
      case LEGAL: {
        ASSERT_TRUE(std::regex_match(best, m, move_answer)) << c.input << search;
        // The move is legal in the position named: the engine takes it without a word.
        std::string board = c.board;
        board += board.find(" moves") == std::string::npos ? " moves " : " ";
        std::string check = until_ready(p, board + m[1].str() + "\n");
        EXPECT_TRUE(lines_beginning(check, "info string ").empty()) << c.input << best << "\n"
                                                                    << check;
        break;
      }
    }
  }
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p), 0) << harness_rest(p);
}

// A refused position stays refused for every kind of "go" until a good one comes; an infinite
// or pondering "go" keeps its answer for "stop" or "ponderhit" as the protocol wants.
TEST(UciRobust, EveryGoAfterARefusedPositionAnswersTheNullMove) {
  proc_t p = start_engine();
  until_ready(p, "position fen 8/8/8/8/8/8/8/8 w - - 0 1\n");
  for (const char* go : {"go depth 5", "go movetime 100", "go wtime 1000 btime 1000",
                         "go nodes 1000", "go mate 2", "go searchmoves e2e4"}) {
    harness_send(p, std::string(go) + "\n");
    std::string text = harness_take_line(p, "bestmove ");
    EXPECT_EQ(lines_beginning(text, "bestmove ").back(), "bestmove 0000") << go << text;
  }
  for (const char* go : {"go infinite\n", "go ponder wtime 1000 btime 1000\n"}) {
    std::string text = until_ready(p, go);
    EXPECT_TRUE(lines_beginning(text, "bestmove").empty()) << go << text;
    harness_send(p, std::string(go[3] == 'i' ? "stop" : "ponderhit") + "\n");
    text = harness_take_line(p, "bestmove ");
    EXPECT_EQ(lines_beginning(text, "bestmove ").back(), "bestmove 0000") << go << text;
  }
  // A go line missing a value is answered, the search runs without it.
  harness_send(p, "position startpos\ngo depth 2 movetime\n");
  std::string text = harness_take_line(p, "bestmove ");
  std::vector<std::string> infos = lines_beginning(text, "info string ");
  ASSERT_EQ(infos.size(), 1u) << text;
  EXPECT_EQ(infos[0], "info string go: movetime needs a value, ignored");
  EXPECT_NE(lines_beginning(text, "bestmove ").back(), "bestmove 0000") << text;
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p), 0) << harness_rest(p);
}

// More pieces of a kind than promotions allow (up to 16 men a side) are searched like any
// position: the material table, the evaluation, the recognisers and the move lists cope.
TEST(UciRobust, SurplusPromotedMaterialIsSearched) {
  static const char* const FENS[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBNKBNR w KQkq - 0 1",  // three knights, eight pawns
      "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5Q2/PPPP1PPP/RNBQK2R w KQkq - 0 1",  // two queens
      "4k3/8/8/8/8/8/PPPPPPPP/QQQQKQQQ w - - 0 1",
      "k7/pp6/8/8/8/8/QQQQQQQQ/QQQQKQQQ w - - 0 1",  // fifteen queens
      "3k4/8/8/8/8/8/Q7/QQQQKQQQ b - - 0 1",
      "rrrrkrrr/rrrrrrrr/8/8/8/8/PPPPPPPP/4K3 w - - 0 1",
      "nnnnknnn/nnnnnnnn/8/8/8/8/8/4K3 w - - 0 1",
      "4k3/8/8/8/8/8/NNN5/NNNNKNNN w - - 0 1",
      "bbbbkbbb/bbbbbbbb/8/8/8/8/8/4K3 w - - 0 1",
      "7k/8/8/8/8/8/8/BBB1KBBB b - - 0 1",
  };

  proc_t p = start_engine();
  for (const char* fen : FENS) {
    std::string text = until_ready(p, std::string("position fen ") + fen + "\n");
    EXPECT_TRUE(lines_beginning(text, "info string").empty()) << fen << text;
    harness_send(p, "go depth 6\n");
    std::string search = harness_take_line(p, "bestmove ", 120000);
    ASSERT_NE(search, "") << fen << harness_rest(p);
    std::string best = lines_beginning(search, "bestmove ").back();
    // Iterations to depth 6 (to 4 with a single legal move), or fewer when a mate is found.
    EXPECT_NE(lines_beginning(search, "info depth 4 seldepth").size(), 0u) << fen << search;
    ASSERT_NE(best, "bestmove 0000") << fen << search;
    std::string check =
        until_ready(p, std::string("position fen ") + fen + " moves " + best.substr(9, 5) + "\n");
    EXPECT_TRUE(lines_beginning(check, "info string").empty()) << fen << best << check;
  }
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p), 0) << harness_rest(p);
}

}  // namespace
