// "zelvanchess -u" with UCI_Chess960 on: Chess960 positions searched, castling played as the
// king taking its own rook where it is the move, and games whose every move the engine
// itself accepts again when the game is replayed.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "harness/harness.h"

namespace {

const std::regex BESTMOVE("^bestmove ([a-h][1-8][a-h][1-8][nbrq]?)( ponder [a-h1-8nbrq]+)?$");

proc_t start_chess960() {
  proc_t p = harness_start({"-u"});
  harness_send(p, "uci\nsetoption name UCI_Chess960 value true\nisready\n");
  EXPECT_TRUE(harness_expect(p, "uciok\n")) << harness_rest(p);
  EXPECT_TRUE(harness_expect(p, "readyok\n")) << harness_rest(p);
  return p;
}

// The move of a search of `position` (a whole "position" line), empty if none came.
std::string best_move(proc_t& p, const std::string& position, const std::string& go) {
  harness_send(p, position + "\n" + go + "\n");
  std::string text = harness_take_line(p, "bestmove ");
  size_t at = text.rfind("bestmove ");
  std::string line = at == std::string::npos ? text : text.substr(at, text.size() - at - 1);
  std::smatch m;
  if (!std::regex_match(line, m, BESTMOVE)) {
    ADD_FAILURE() << position << ": " << line << "\n" << harness_rest(p);
    return "";
  }
  return m[1];
}

// The engine takes the position and its moves without a word: each move is legal there.
void expect_accepted(proc_t& p, const std::string& position) {
  size_t from = p.out.size();
  harness_send(p, position + "\nisready\n");
  ASSERT_TRUE(harness_expect(p, "readyok\n")) << harness_rest(p);
  EXPECT_EQ(p.out.find("info string", from), std::string::npos) << position << "\n"
                                                                << p.out.substr(from);
}

// The first positions of the Chess960 perft table, one per FEN.
std::vector<std::string> perft960_fens(size_t count) {
  std::ifstream in(ZELVAN_TEST_DATA "/perft960.tsv");
  std::vector<std::string> fens;
  std::string line;
  while (fens.size() < count && std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line.rfind("fen\t", 0) == 0) continue;
    std::string fen = line.substr(0, line.find('\t'));
    if (fens.empty() || fens.back() != fen) fens.push_back(fen);
  }
  return fens;
}

TEST(UciChess960, CastlingIsPlayedKingTakesRook) {
  proc_t p = start_chess960();
  static const struct {
    const char* fen;
    const char* move;
  } cases[] = {
      // Castling mates at once: the king stays on g1 and the rook goes to f1.
      {"4rkr1/4p1p1/8/8/2B5/8/8/6KR w H - 0 1", "g1h1"},
      // King b1 and rook a1 to c1 and d1, mate on the d file.
      {"2rkr3/2p1p3/8/5B2/8/8/8/RK6 w A - 0 1", "b1a1"},
      // The same for Black.
      {"6kr/8/8/2b5/8/8/4P1P1/4RKR1 b h - 0 1", "g8h8"},
  };
  for (const auto& c : cases) {
    std::string position = std::string("position fen ") + c.fen;
    EXPECT_EQ(best_move(p, position, "go depth 4"), c.move) << c.fen;
    expect_accepted(p, position + " moves " + c.move);
  }
  // Off again, castling in normal chess is written as the king's move, and read both ways.
  harness_send(p, "setoption name UCI_Chess960 value false\n");
  const std::string normal = "position fen 2rkr3/2p1p3/8/5B2/8/8/8/R3K3 w Q - 0 1";
  EXPECT_EQ(best_move(p, normal, "go depth 2 searchmoves e1c1"), "e1c1");
  EXPECT_EQ(best_move(p, normal, "go depth 2 searchmoves e1a1"), "e1c1");
  expect_accepted(p, normal + " moves e1a1");
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p), 0);
  harness_kill(p);
}

TEST(UciChess960, TablePositionsAndGamesGiveLegalMoves) {
  proc_t p = start_chess960();
  std::vector<std::string> fens = perft960_fens(6);
  ASSERT_EQ(fens.size(), 6u);
  for (const std::string& fen : fens) {
    std::string position = "position fen " + fen;
    std::string moves;
    // A game of up to 40 plies from the position, replayed whole after every move.
    for (int ply = 0; ply < 40; ply++) {
      std::string move = best_move(p, position + moves, "go depth 3");
      if (move.empty()) break;
      moves += (moves.empty() ? " moves " : " ") + move;
      expect_accepted(p, position + moves);
      if (HasFailure()) break;
    }
    if (HasFailure()) break;
  }
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p), 0);
  harness_kill(p);
}

}  // namespace
