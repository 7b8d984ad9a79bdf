// What UCI clients ask of "zelvanchess -u" beyond the basic loop: node limits, root move
// lists, analysis without the own book, clearing the table, and the exchanges a client
// library (python-chess's engine module) makes for its analyse and play calls.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "harness/harness.h"

namespace {

// An engine in a fresh directory; with `book` its data directory is the build tree's, so
// that the own book answers, else the fresh directory, so that no book answers.
proc_t start_engine(bool book = false) {
  std::string dir = harness_tempdir();
  std::string data = book ? std::string(ZELVAN_BUILD_DIR "/share/zelvanchess") : dir;
  proc_t p = harness_start({"-u"}, false, dir, {"ZELVANCHESS_PKGDATADIR=" + data});
  EXPECT_TRUE(harness_expect(p, "Zelvan Chess " ZELVAN_VERSION "\n"));
  return p;
}

// Sends `lines` and returns everything up to and including the line that begins with `last`.
std::string exchange(proc_t& p, const std::string& lines, const std::string& last,
                     int timeout_ms = 30000) {
  harness_send(p, lines);
  return harness_take_line(p, last, timeout_ms);
}

// The node count of the final "info time" line.
long long final_nodes(const std::string& text) {
  std::smatch m;
  std::string last;
  for (const auto& line : harness_lines(text)) {
    if (line.rfind("info time ", 0) == 0) last = line;
  }
  static const std::regex nodes(" nodes ([0-9]+) ");
  if (!std::regex_search(last, m, nodes)) return -1;
  return std::stoll(m[1]);
}

// The position after 1. e4 e5 2. Nf3 Nc6 3. Bc4 Nf6 4. Ng5 d5 5. exd5: the own book holds only
// 5... Na5 there, which no shallow search plays.
const char* const BOOK_POSITION =
    "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 f3g5 d7d5 e4d5\n";

TEST(UciClient, GoNodesEndsCloseToTheLimit) {
  proc_t p = start_engine();
  harness_send(p, "uci\nisready\n");
  ASSERT_TRUE(harness_expect(p, "readyok\n")) << p.out;
  // Past the first iteration the search stops within a thousand nodes of the limit.
  for (long long limit : {5000LL, 20000LL, 100000LL}) {
    std::string text =
        exchange(p, "position startpos\ngo nodes " + std::to_string(limit) + "\n", "bestmove");
    ASSERT_FALSE(text.empty()) << p.out;
    long long nodes = final_nodes(text);
    EXPECT_GE(nodes, limit) << text;
    EXPECT_LE(nodes, limit + 1000) << text;
  }
  // A limit reached inside the first iteration: that iteration still completes and gives the
  // move. The depth limit ends the search first when it comes first.
  std::string text = exchange(p, "position startpos\ngo nodes 1\n", "bestmove");
  EXPECT_NE(text.find("\ninfo depth 1 seldepth"), std::string::npos) << text;
  EXPECT_EQ(text.find("info depth 2\n"), std::string::npos) << text;
  EXPECT_NE(harness_bestmove(text), "");
  text = exchange(p, "position startpos\ngo depth 2 nodes 100000000\n", "bestmove");
  EXPECT_EQ(text.find("info depth 3\n"), std::string::npos) << text;
  harness_quit(p);
}

TEST(UciClient, SearchmovesRestrictsTheRoot) {
  proc_t p = start_engine();
  struct case_t {
    const char* go;
    std::set<std::string> allowed;
  };
  // Illegal and unknown moves are dropped; with none legal the whole root is searched.
  const case_t cases[] = {
      {"go depth 4 searchmoves a2a3", {"a2a3"}},
      {"go depth 4 searchmoves a2a3 h2h3 depth 3", {"a2a3", "h2h3"}},
      {"go searchmoves g2g4 e2e5 zz b1b3 e7e5 movetime 200", {"g2g4"}},
      {"go movetime 100 searchmoves", {}},
      {"go depth 3 searchmoves e2e5 x", {}},
  };
  for (const auto& c : cases) {
    std::string text = exchange(p, std::string("position startpos\n") + c.go + "\n", "bestmove");
    ASSERT_FALSE(text.empty()) << c.go << "\n" << p.out;
    std::string move = harness_bestmove(text);
    if (c.allowed.empty()) {
      EXPECT_NE(move, "") << c.go;
    } else {
      EXPECT_TRUE(c.allowed.count(move)) << c.go << " gave " << move;
      // Every root move the search reports lies in the list too.
      static const std::regex pv(" pv ([a-h][1-8][a-h][1-8][qrbn]?)");
      for (const auto& line : harness_lines(text)) {
        std::smatch m;
        if (std::regex_search(line, m, pv)) {
          EXPECT_TRUE(c.allowed.count(m[1])) << line;
        }
      }
    }
  }
  // The own book does not answer with a move outside the list.
  harness_quit(p);
  proc_t q = start_engine(true);
  std::string text =
      exchange(q, std::string(BOOK_POSITION) + "go depth 1 searchmoves c6e7 h7h6\n", "bestmove");
  std::string move = harness_bestmove(text);
  EXPECT_TRUE(move == "c6e7" || move == "h7h6") << text;
  harness_quit(q);
}

TEST(UciClient, AnalysisNeverAnswersFromTheOwnBook) {
  proc_t p = start_engine(true);
  harness_send(p, "uci\n");
  ASSERT_TRUE(harness_expect(p, "uciok\n")) << p.out;
  // The fixture: a normal search answers from the book, without an iteration.
  std::string text = exchange(p, std::string(BOOK_POSITION) + "go depth 1\n", "bestmove");
  EXPECT_EQ(harness_bestmove(text), "c6a5") << text;
  EXPECT_EQ(text.find("info depth 1\n"), std::string::npos) << text;
  // go infinite searches.
  harness_send(p, std::string(BOOK_POSITION) + "go infinite\n");
  ASSERT_TRUE(harness_expect(p, "info depth 2\n")) << p.out;
  text = exchange(p, "stop\n", "bestmove");
  EXPECT_NE(harness_bestmove(text), "c6a5") << text;
  // So does any search with UCI_AnalyseMode on, and the book is back once it is off.
  text = exchange(
      p,
      std::string("setoption name UCI_AnalyseMode value true\n") + BOOK_POSITION + "go depth 1\n",
      "bestmove");
  EXPECT_NE(text.find("info depth 1\n"), std::string::npos) << text;
  EXPECT_NE(harness_bestmove(text), "c6a5") << text;
  text = exchange(
      p,
      std::string("setoption name UCI_AnalyseMode value false\n") + BOOK_POSITION + "go depth 1\n",
      "bestmove");
  EXPECT_EQ(harness_bestmove(text), "c6a5") << text;
  harness_quit(p);
}

TEST(UciClient, ClearHashEmptiesTheTable) {
  proc_t p = start_engine();
  harness_send(p, "isready\n");
  ASSERT_TRUE(harness_expect(p, "readyok\n")) << p.out;
  const std::string search = "position startpos moves e2e4 e7e5\ngo depth 6\n";
  std::string fresh = exchange(p, search, "bestmove");
  std::string again = exchange(p, search, "bestmove");
  // The second search finds the first one's entries and needs fewer nodes; after the button
  // (with or without a value, as GUIs send it) the table is empty again and the count is
  // that of the first.
  EXPECT_LT(final_nodes(again), final_nodes(fresh)) << again;
  for (const char* button :
       {"setoption name Clear Hash\n", "setoption name clear hash value x\n"}) {
    std::string cleared = exchange(p, std::string(button) + search, "bestmove");
    EXPECT_EQ(final_nodes(cleared), final_nodes(fresh)) << button << cleared;
  }
  harness_quit(p);
}

// python-chess's SimpleEngine.analyse(board, Limit(nodes=5000)): it sets UCI_AnalyseMode and
// MultiPV (the engine declares them), starts a new game, waits for readiness, and reads the
// info lines up to "bestmove".
TEST(UciClient, PythonChessAnalyseWithANodeLimit) {
  proc_t p = start_engine(true);
  std::string text = exchange(p, "uci\n", "uciok");
  ASSERT_NE(text.find("option name UCI_AnalyseMode type check default false\n"), std::string::npos)
      << text;
  text = exchange(p,
                  "setoption name UCI_AnalyseMode value true\nsetoption name MultiPV value 1\n"
                  "ucinewgame\nisready\n",
                  "readyok");
  ASSERT_FALSE(text.empty()) << p.out;
  text = exchange(p, "position startpos\ngo nodes 5000\n", "bestmove");
  ASSERT_FALSE(text.empty()) << p.out;
  long long nodes = final_nodes(text);
  EXPECT_GE(nodes, 5000);
  EXPECT_LE(nodes, 6000);
  // The last score line is the analysis: a searched depth with a score and a principal
  // variation that begins with the best move.
  std::string last;
  for (const auto& line : harness_lines(text)) {
    if (line.find(" score ") != std::string::npos) last = line;
  }
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      last, m,
      std::regex("^info depth ([0-9]+) seldepth [0-9]+ score cp -?[0-9]+ time [0-9]+ "
                 "nodes [0-9]+ pv ([a-h][1-8][a-h][1-8])")))
      << last;
  EXPECT_GE(std::stoi(m[1]), 3);
  EXPECT_EQ(m[2], harness_bestmove(text));
  harness_quit(p);
}

// python-chess's SimpleEngine.play(board, Limit(time=0.2), root_moves=[...]): UCI_AnalyseMode
// off, Ponder off, MultiPV 1, a new game, readiness, then the root moves after "searchmoves".
TEST(UciClient, PythonChessPlayWithRootMoves) {
  proc_t p = start_engine(true);
  ASSERT_FALSE(exchange(p, "uci\n", "uciok").empty()) << p.out;
  std::string text =
      exchange(p,
               "setoption name UCI_AnalyseMode value false\nsetoption name Ponder value false\n"
               "setoption name MultiPV value 1\nucinewgame\nisready\n",
               "readyok");
  ASSERT_FALSE(text.empty()) << p.out;
  // From the start position, where the own book has moves, and from the book position.
  text = exchange(p, "position startpos\ngo movetime 200 searchmoves a2a3 h2h4\n", "bestmove");
  std::string move = harness_bestmove(text);
  EXPECT_TRUE(move == "a2a3" || move == "h2h4") << text;
  text = exchange(p, std::string(BOOK_POSITION) + "go movetime 200 searchmoves f6d5 c6d4\n",
                  "bestmove");
  move = harness_bestmove(text);
  EXPECT_TRUE(move == "f6d5" || move == "c6d4") << text;
  harness_quit(p);
}

}  // namespace

// Spin options set far outside their ranges before the tables are built: held in range,
// the engine searches normally (the sanitizer build aborts on any overflow).
TEST(UciClient, CraftedOptionValuesAreHeldInRange) {
  proc_t p = start_engine();
  std::string lines;
  for (const char* name :
       {"Hash", "NullMove Reduction", "Verification Reduction", "History Threshold",
        "Futility Margin", "Delta Margin", "Quiescence Check Plies", "Material", "Piece Activity",
        "King Safety", "Pawn Structure", "Passed Pawns", "Move Overhead"}) {
    lines += std::string("setoption name ") + name + " value 2147483647\n";
  }
  lines += "setoption name Futility Pruning value true\nsetoption name Delta Pruning value true\n";
  std::string text = exchange(p, lines + "isready\nposition startpos\ngo depth 4\n", "bestmove");
  EXPECT_NE(harness_bestmove(text), "") << p.out;
  text =
      exchange(p, "setoption name Move Overhead value -2147483648\ngo movetime 50\n", "bestmove");
  EXPECT_NE(harness_bestmove(text), "") << p.out;
  harness_quit(p);
}

struct pv_line_t {
  int depth, multipv;
  std::string score, first_move;
};

// The "multipv" lines of a search's output, in order.
std::vector<pv_line_t> multipv_lines(const std::string& text) {
  std::vector<pv_line_t> found;
  static const std::regex line_re(
      "^info depth ([0-9]+) seldepth [0-9]+ multipv ([0-9]+) score ((cp|mate) -?[0-9]+) time "
      "[0-9]+ nodes [0-9]+ pv ([a-h][1-8][a-h][1-8][qrbn]?)( [a-h][1-8][a-h][1-8][qrbn]?)*$");
  for (const auto& line : harness_lines(text)) {
    std::smatch m;
    if (std::regex_match(line, m, line_re)) {
      found.push_back({std::stoi(m[1]), std::stoi(m[2]), m[3], m[5]});
    }
  }
  return found;
}

// python-chess's SimpleEngine.analyse(board, Limit(depth=5), multipv=3): it sets
// UCI_AnalyseMode and MultiPV, and keeps the last line of each multipv number.
TEST(UciClient, PythonChessAnalyseWithThreeLines) {
  proc_t p = start_engine();
  std::string text = exchange(p, "uci\n", "uciok");
  ASSERT_NE(text.find("option name MultiPV type spin default 1 min 1 max 64\n"), std::string::npos)
      << text;
  ASSERT_FALSE(exchange(p,
                        "setoption name UCI_AnalyseMode value true\nsetoption name MultiPV value "
                        "3\nucinewgame\nisready\n",
                        "readyok")
                   .empty());
  text = exchange(p,
                  "position fen r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3\n"
                  "go depth 5\n",
                  "bestmove");
  std::vector<pv_line_t> lines = multipv_lines(text);
  // Every iteration sends lines 1, 2, 3 in turn, with exact scores best first and three
  // different moves; there is no other score line.
  ASSERT_EQ(lines.size(), 15u) << text;
  EXPECT_EQ(text.find("bound"), std::string::npos) << text;
  for (size_t i = 0; i < lines.size(); i += 3) {
    std::set<std::string> moves;
    for (int k = 0; k < 3; k++) {
      EXPECT_EQ(lines[i + k].depth, (int)i / 3 + 1) << text;
      EXPECT_EQ(lines[i + k].multipv, k + 1) << text;
      moves.insert(lines[i + k].first_move);
    }
    EXPECT_EQ(moves.size(), 3u) << text;
    auto cp = [](const std::string& score) { return std::stoi(score.substr(3)); };
    EXPECT_GE(cp(lines[i].score), cp(lines[i + 1].score)) << text;
    EXPECT_GE(cp(lines[i + 1].score), cp(lines[i + 2].score)) << text;
  }
  EXPECT_EQ(harness_bestmove(text), lines[12].first_move);
  // Three mating moves: each line a mate in one. More lines than moves: one per legal move.
  text = exchange(p, "position fen 7k/8/5KQ1/8/8/8/8/R7 w - - 0 1\ngo depth 3\n", "bestmove");
  lines = multipv_lines(text);
  ASSERT_GE(lines.size(), 3u) << text;
  std::set<std::string> mates;
  for (size_t i = lines.size() - 3; i < lines.size(); i++) {
    EXPECT_EQ(lines[i].score, "mate 1") << text;
    mates.insert(lines[i].first_move);
  }
  EXPECT_EQ(mates, (std::set<std::string>{"a1a8", "a1h1", "g6g7"})) << text;
  text = exchange(p,
                  "setoption name MultiPV value 64\nposition fen 7k/8/8/8/8/8/8/K6R b - - 0 1\n"
                  "go depth 2\n",
                  "bestmove");
  lines = multipv_lines(text);
  ASSERT_EQ(lines.size(), 4u) << text;  // Kg7 and Kg8, at depths 1 and 2
  harness_quit(p);
}

// At depth 1 both search every root move with an open window: the first line and the best
// move are those of a single line.
TEST(UciClient, FirstOfThreeLinesIsTheSingleLineAtDepthOne) {
  proc_t p = start_engine();
  for (const char* fen : {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
                          "2rq1rk1/pp1bppbp/3p1np1/8/3NP3/1BN1BP2/PPPQ2PP/2KR3R b - - 8 12",
                          "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"}) {
    std::string search = std::string("ucinewgame\nposition fen ") + fen + "\ngo depth 1\n";
    std::string one = exchange(p, "setoption name MultiPV value 1\n" + search, "bestmove");
    std::string three = exchange(p, "setoption name MultiPV value 3\n" + search, "bestmove");
    std::vector<pv_line_t> lines = multipv_lines(three);
    ASSERT_EQ(lines.size(), 3u) << three;
    std::smatch m;
    std::string last;
    for (const auto& line : harness_lines(one)) {
      if (line.find(" score ") != std::string::npos) last = line;
    }
    ASSERT_TRUE(std::regex_search(last, m, std::regex(" score (cp -?[0-9]+) .* pv ([a-h1-8]{4})")))
        << one;
    EXPECT_EQ(lines[0].score, m[1]) << fen;
    EXPECT_EQ(lines[0].first_move, m[2]) << fen;
    EXPECT_EQ(harness_bestmove(three), harness_bestmove(one)) << fen;
  }
  harness_quit(p);
}

// A book move is one line, with MultiPV as without, also right after a search of several.
TEST(UciClient, BookMoveIsOneLineWithSeveralLinesAsked) {
  proc_t p = start_engine(true);
  for (const char* multipv : {"1", "3"}) {
    std::string setup = std::string("setoption name MultiPV value ") + multipv +
                        "\nposition fen 7k/8/8/8/8/8/8/K6R b - - 0 1\ngo depth 1\n";
    ASSERT_FALSE(exchange(p, setup, "bestmove").empty()) << p.out;
    std::string text = exchange(p, std::string(BOOK_POSITION) + "go depth 1\n", "bestmove");
    EXPECT_NE(text.find("info depth 1 seldepth 0 score cp 1 time "), std::string::npos) << text;
    EXPECT_NE(text.find(" pv c6a5\n"), std::string::npos) << text;
    EXPECT_EQ(harness_bestmove(text), "c6a5") << text;
  }
  harness_quit(p);
}
