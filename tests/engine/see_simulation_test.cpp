// The exchange evaluation against a plain simulation: the capture sequence is played out on a
// copy of the squares, each side taking with its cheapest man that really attacks the square
// on the changed board. Positions come from the standard perft set and from seeded random
// games out of them; every legal move of each is checked.
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/attack.h"
#include "engine/fen.h"
#include "engine/move.h"
#include "engine/move_do.h"
#include "engine/move_gen.h"
#include "engine/piece.h"
#include "engine/see.h"
#include "engine/square.h"
#include "engine/value.h"
#include "harness/perft_table.h"
#include "search_test_util.h"

using namespace engine;

namespace {

struct sim_t {
  int squares[256];
  int to;
};

bool sim_attacks(const sim_t* sim, int from, int to) {
  int piece = sim->squares[from];
  if (!pseudo_attack(piece, to - from)) return false;
  int inc = delta_inc_all(to - from);
  for (int sq = from + inc; sq != to; sq += inc) {
    if (sim->squares[sq] != EMPTY) return false;
  }
  return true;
}

// The squares of colour's cheapest men attacking the square (lowest piece code): the exchange
// may go on with any of them, so every one is tried.
std::vector<int> sim_cheapest(const sim_t* sim, int colour) {
  std::vector<int> best;
  for (int sq = 0; sq < 256; sq++) {
    int piece = sim->squares[sq];
    if (piece == EMPTY || piece == EDGE || piece_colour(piece) != colour) continue;
    if (!sim_attacks(sim, sq, sim->to)) continue;
    if (!best.empty() && piece > sim->squares[best[0]]) continue;
    if (!best.empty() && piece < sim->squares[best[0]]) best.clear();
    best.push_back(sq);
  }
  return best;
}

int sim_value(int piece, int to, int* promote_gain) {
  int value = ValuePiece[piece];
  *promote_gain = 0;
  if (value == VALUE_PAWN && SquareIsPromote[to]) value = VALUE_QUEEN, *promote_gain = 900;
  return value;
}

// Colour c captures a man worth v on the square: every outcome over the choices among equal
// cheapest men.
std::set<int> sim_rec(sim_t* sim, int c, int v) {
  std::vector<int> mine = sim_cheapest(sim, c);
  if (mine.empty()) return {0};
  std::set<int> results;
  for (int s : mine) {
    int piece = sim->squares[s];
    sim->squares[s] = EMPTY;
    if (v == VALUE_KING) {
      results.insert(VALUE_KING);
    } else {
      int gain;
      int e = sim_value(piece, sim->to, &gain);
      int v2 = v + gain;
      std::vector<int> theirs = sim_cheapest(sim, c ^ 1);
      if (theirs.empty()) results.insert(v2);
      for (int s2 : theirs) {
        int piece_2 = sim->squares[s2];
        sim->squares[s2] = EMPTY;
        if (e == VALUE_KING) {
          results.insert(std::max(0, v2 - e));
        } else {
          int h = sim_value(piece_2, sim->to, &gain);
          for (int r : sim_rec(sim, c, h)) {
            results.insert(std::max(0, v2 - std::max(0, e + gain - r)));
          }
        }
        sim->squares[s2] = piece_2;
      }
    }
    sim->squares[s] = piece;
  }
  return results;
}

std::set<int> sim_see(int move, const board_t* board) {
  sim_t sim;
  std::copy(board->squares, board->squares + 256, sim.squares);
  int from = move_from(move), to = move_to(move);
  int piece = board->squares[from];
  int me = piece_colour(piece);
  if (move_is_promote(move)) piece = move_promote(move);
  int piece_value = ValuePiece[piece];
  int value = ValuePiece[board->squares[to]];
  sim.squares[from] = EMPTY;
  sim.squares[to] = piece;
  sim.to = to;
  if (move_is_promote(move)) value += piece_value - VALUE_PAWN;
  if (move_is_en_passant(move)) value += VALUE_PAWN, sim.squares[to ^ 16] = EMPTY;
  std::set<int> results;
  for (int r : sim_rec(&sim, me ^ 1, piece_value)) results.insert(value - r);
  return results;
}

TEST(AuditSearchSee, AgreesWithASimulatedExchange) {
  search_test::init_engine();
  std::vector<std::string> fens;
  for (const perft_case_t& c : perft_table_read(std::string(ZELVAN_TEST_DATA) + "/perft.tsv"))
    fens.push_back(c.fen);
  ASSERT_FALSE(fens.empty());
  ASSERT_GT(fens.size(), 5u);
  std::mt19937 random(12345);
  int checked = 0, captures = 0;
  for (const std::string& fen : fens) {
    for (int game = 0; game < 10; game++) {
      static board_t board;
      board_from_fen(&board, fen.c_str());
      for (int ply = 0; ply < 60; ply++) {
        list_t list[1];
        gen_legal_moves(list, &board);
        if (list_size(list) == 0) break;
        {
          for (int i = 0; i < list_size(list); i++) {
            int move = list_move(list, i);
            checked++;
            captures += move_is_tactical(move, &board);
            char text[MOVE_STRING_SIZE];
            move_to_string(move, text, sizeof text);
            char now[256];
            board_to_fen(&board, now, sizeof now);
            std::set<int> possible = sim_see(move, &board);
            ASSERT_EQ(possible.count(see_move(move, &board)), 1u) << now << " " << text;
          }
        }
        undo_t undo[1];
        move_do(&board, list_move(list, (int)(random() % list_size(list))), undo);
        if (board.reversible_plies >= 100) break;
      }
    }
  }
  EXPECT_GT(captures, 10000) << checked;
}

}  // namespace
