// The move pickers against the ordering rules written out a second time: the stage order, the
// filters of each stage, the ordering values and the merit handed back with each move, on
// positions from seeded random games with random killers, transposition moves and history.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/attack.h"
#include "engine/fen.h"
#include "engine/move.h"
#include "engine/move_check.h"
#include "engine/move_do.h"
#include "engine/move_evasion.h"
#include "engine/move_gen.h"
#include "engine/move_legal.h"
#include "engine/piece.h"
#include "engine/search.h"
#include "engine/see.h"
#include "engine/sort.h"
#include "engine/value.h"
#include "harness/perft_table.h"
#include "search_test_util.h"

using namespace engine;

namespace {

// One handed-out move with its merit. Both quiescence lists store 0 as the merit, so there the
// comparison rests on the moves and their order.
struct pick_t {
  int move;
  int value;
  bool operator==(const pick_t& o) const { return move == o.move && value == o.value; }
};

// Turns a sequence into one string such as "e2e4/16384 ", so a single string comparison covers
// moves, order and merits, and a failure prints both sequences readably.
std::string text(const std::vector<pick_t>& picks) {
  std::string s;
  for (const pick_t& p : picks) {
    char t[MOVE_STRING_SIZE];
    move_to_string(p.move, t, sizeof t);
    s += std::string(t) + "/" + std::to_string(p.value) + " ";
  }
  return s;
}

// Ranks a man from 0 for a pawn to 4 for a queen. Whatever matches none of the tests gets 5, which
// is how the king is ranked.
int order(int piece) {
  if (piece_is_pawn(piece)) return 0;
  if (piece_is_knight(piece)) return 1;
  if (piece_is_bishop(piece)) return 2;
  if (piece_is_rook(piece)) return 3;
  if (piece_is_queen(piece)) return 4;
  return 5;
}

// Six points per victim rank outweigh the attacker's range of 0 to 5: king takes queen is 24 - 5 +
// 5 = 24, still above pawn takes rook with 18 - 0 + 5 = 23. En passant gets the 5 of pawn takes
// pawn. A promotion without capture falls below zero, a queen giving 4 - 5 = -1.
int ref_mvv_lva(int move, const board_t* board) {
  if (move_is_en_passant(move)) return 5;
  int victim = board->squares[move_to(move)];
  if (victim != EMPTY) return 6 * order(victim) - order(board->squares[move_from(move)]) + 5;
  return order(move_promote(move)) - 5;
}

// The cheap answers come first and the exchange evaluation settles the rest. A promotion whose two
// bits from bit 12 are not 3 is refused even when it captures. A capture of an equal or dearer man
// passes unevaluated, while rook takes pawn needs an exchange result of at least 0.
bool ref_good(int move, const board_t* board) {
  if (move_is_en_passant(move)) return true;
  if (move_is_promote(move) && (move >> 12 & 3) != 3) return false;
  int victim = board->squares[move_to(move)];
  if (victim != EMPTY && move_is_promote(move)) return true;
  if (victim != EMPTY && ValuePiece[victim] >= ValuePiece[board->squares[move_from(move)]]) {
    return true;
  }
  return see_move(move, board) >= 0;
}

// Gives the slot shared by the history and success counters: 64 per kind of man, chosen by the
// move's low six bits. The man is read from the origin square, so this must be called before the
// move is made.
int index_of(int move, const board_t* board) {
  return PieceTo12[board->squares[move_from(move)]] * 64 + (move & 63);
}

// Stable, highest value first.
std::vector<int> sorted(const list_t* list, const std::vector<int>& values) {
  // Positions are sorted instead of moves so that each stays tied to its entry in values, which
  // must be as long as the list. Values 5, 9, 5 give positions 1, 0, 2: equal values keep the
  // generator's order, and the pickers are held to the same tie-break.
  std::vector<int> idx(list_size(list));
  for (size_t i = 0; i < idx.size(); i++) idx[i] = (int)i;
  std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) { return values[a] > values[b]; });
  std::vector<int> moves;
  for (int i : idx) moves.push_back(list_move(list, i));
  return moves;
}

// The scores form separate bands: the transposition move at 32766, good tactical moves near 4000,
// killers at 4 and 3, then quiet moves by history, and bad tactical moves near -28000. The
// transposition test comes first, so a losing capture still leads if it is that move.
int ref_note(int move, const board_t* board, int height, int trans) {
  if (move == trans) return 32766;
  if (move_is_tactical(move, board)) {
    if (move_is_en_passant(move)) return 4005;
    if (move_is_promote(move) && (move >> 12 & 3) != 3) return ref_mvv_lva(move, board) - 28000;
    return ref_mvv_lva(move, board) + (ref_good(move, board) ? 4000 : -28000);
  }
  // Killers are looked up after the tactical branch has returned, so a killer that is a capture on
  // this board keeps its capture score.
  if (move == SearchMain->sort->killer[height][0]) return 4;
  if (move == SearchMain->sort->killer[height][1]) return 3;
  // With history from 0 to 16383 this spans -24000 to -7617, below the killers and above the bad
  // captures.
  return SearchMain->sort->history[index_of(move, board)] - 24000;
}

// Builds the whole sequence at once, reading the same killers and counters in SearchMain->sort
// that the engine's picker is given. Neither those tables nor the transposition move may change
// between the two runs.
std::vector<pick_t> ref_main(board_t* board, int trans, int height) {
  attack_t attack[1];
  attack_set(attack, board);
  std::vector<pick_t> out;
  list_t list[1];
  if (attack_is_check(attack)) {
    gen_legal_evasions(list, board, attack);
    std::vector<int> values;
    for (int i = 0; i < list_size(list); i++) {
      // A lone evasion needs no score, as there is nothing to order. The transposition move has no
      // stage of its own in check: its score puts it in front if it is in the list, otherwise it
      // is never handed out.
      values.push_back(list_size(list) < 2 ? 0
                                           : ref_note(list_move(list, i), board, height, trans));
    }
    for (int m : sorted(list, values)) out.push_back({m, 16384});
    return out;
  }
  int k1 = SearchMain->sort->killer[height][0], k2 = SearchMain->sort->killer[height][1];
  // The move may belong to another position, so it must first prove possible on this board; only
  // then is its legality asked.
  if (trans != 0 && move_is_pseudo(trans, board) && pseudo_is_legal(trans, board)) {
    out.push_back({trans, 16384});
  }
  gen_captures(list, board);
  std::vector<int> values;
  for (int i = 0; i < list_size(list); i++)
    values.push_back(ref_mvv_lva(list_move(list, i), board));
  std::vector<int> bad;
  for (int m : sorted(list, values)) {
    // Nothing is lost by skipping it: a transposition move found in this list was either handed
    // out above or is illegal.
    if (m == trans) continue;
    if (!ref_good(m, board)) {
      // Set aside before any legality test, so this list can hold illegal moves until the last
      // stage filters them.
      bad.push_back(m);
    } else if (pseudo_is_legal(m, board)) {
      out.push_back({m, 16384});
    }
  }
  for (int k : {k1, k2}) {
    // Drops an empty slot, a repeat of the transposition move and a killer that is no possible
    // quiet move here. The two killers are not compared with each other, so they must differ or be
    // 0.
    if (k != 0 && k != trans && quiet_is_pseudo(k, board) && pseudo_is_legal(k, board)) {
      out.push_back({k, 16384});
    }
  }
  gen_quiet_moves(list, board);
  // The list is refilled for the quiet moves, so the capture values must go, or positions and
  // values would no longer match.
  values.clear();
  for (int i = 0; i < list_size(list); i++) {
    values.push_back(SearchMain->sort->history[index_of(list_move(list, i), board)] - 24000);
  }
  for (int m : sorted(list, values)) {
    if (m == trans || m == k1 || m == k2 || !pseudo_is_legal(m, board)) continue;
    int i = index_of(m, board);
    // History decides the order, but the merit comes from the success counters: 3 hits in 4 tries
    // give 3 * 16384 / 4 = 12288. The total must not be 0.
    out.push_back({m, SearchMain->sort->hist_hit[i] * 16384 / SearchMain->sort->hist_tot[i]});
  }
  for (int m : bad) {
    if (pseudo_is_legal(m, board)) out.push_back({m, 16384});
  }
  return out;
}

// Quiescence uses no transposition move, killers or history. In check it returns the evasions,
// quiet ones included, and ignores the checks flag.
std::vector<pick_t> ref_qs(board_t* board, bool checks) {
  attack_t attack[1];
  attack_set(attack, board);
  std::vector<pick_t> out;
  list_t list[1];
  std::vector<int> values;
  if (attack_is_check(attack)) {
    gen_pseudo_evasions(list, board, attack);
    for (int i = 0; i < list_size(list); i++) {
      int m = list_move(list, i);
      // Quiet evasions tie far below any tactical score, so they follow the captures in generation
      // order. Losing captures stay in, since ref_good is not consulted here.
      values.push_back(move_is_tactical(m, board) ? ref_mvv_lva(m, board) : -24000);
    }
    for (int m : sorted(list, values)) {
      if (pseudo_is_legal(m, board)) out.push_back({m, 0});
    }
    return out;
  }
  gen_captures(list, board);
  for (int i = 0; i < list_size(list); i++)
    values.push_back(ref_mvv_lva(list_move(list, i), board));
  for (int m : sorted(list, values)) {
    // Bad captures are dropped for good, not postponed as in ref_main.
    if (ref_good(m, board) && pseudo_is_legal(m, board)) out.push_back({m, 0});
  }
  if (checks) {
    gen_quiet_checks(list, board);
    for (int i = 0; i < list_size(list); i++) {
      int m = list_move(list, i);
      // Quiet checks keep the generator's order and must not lose material in the exchange
      // evaluation.
      if (see_move(m, board) >= 0 && pseudo_is_legal(m, board)) out.push_back({m, 0});
    }
  }
  return out;
}

// Drains the engine's picker until it returns 0. The merit is read from sort->value right after
// each call, before the next one can replace it.
std::vector<pick_t> engine_main(board_t* board, int trans, int height) {
  attack_t attack[1];
  attack_set(attack, board);
  sort_t sort[1];
  sort_init(sort, SearchMain->sort, board, attack, 5, height, trans);
  std::vector<pick_t> out;
  int move;
  while ((move = sort_next(sort)) != 0) out.push_back({move, sort->value});
  return out;
}

std::vector<pick_t> engine_qs(board_t* board, bool checks) {
  attack_t attack[1];
  attack_set(attack, board);
  sort_t sort[1];
  sort_init_qs(sort, board, attack, checks);
  std::vector<pick_t> out;
  int move;
  while ((move = sort_next_qs(sort)) != 0) out.push_back({move, 0});
  return out;
}

TEST(AuditSearchSort, PickersFollowTheOrderingRules) {
  search_test::init_engine();
  std::vector<std::string> fens;
  for (const perft_case_t& c : perft_table_read(std::string(ZELVAN_TEST_DATA) + "/perft.tsv"))
    fens.push_back(c.fen);
  ASSERT_FALSE(fens.empty());
  // The fixed seed replays the same games and tables on each run, so a failure can be reproduced.
  std::mt19937 random(777);
  int positions = 0, checks = 0;
  for (const std::string& fen : fens) {
    for (int game = 0; game < 6; game++) {
      static board_t board;
      board_from_fen(&board, fen.c_str());
      for (int ply = 0; ply < 50; ply++) {
        list_t legal[1], all[1];
        gen_legal_moves(legal, &board);
        // Mate or stalemate ends the game. This must come before the draws below, which take a
        // remainder by the size of this list.
        if (list_size(legal) == 0) break;
        gen_moves(all, &board);
        // Fresh tables with random contents, killers and a transposition move taken from
        // this position's moves (legal or not), from another position, or none.
        sort_clear(SearchMain->sort);
        for (int i = 0; i < HISTORY_SIZE; i++) {
          SearchMain->sort->history[i] = (uint16_t)(random() % 16384);
          // Totals run from 1 to 16383, so the merit division is defined. Hits are drawn
          // afterwards from 1 up to that total, which keeps the merit at 16384 or less.
          SearchMain->sort->hist_tot[i] = (uint16_t)(1 + random() % 16383);
          SearchMain->sort->hist_hit[i] = (uint16_t)(1 + random() % SearchMain->sort->hist_tot[i]);
        }
        int height = (int)(random() % 255);
        auto pick_any = [&]() -> int {
          switch (random() % 4) {
            case 0:
              return 0;
            case 1:
              return list_move(legal, (int)(random() % list_size(legal)));
            case 2:
              return list_move(all, (int)(random() % list_size(all)));
            default:
              // An arbitrary origin and target: the mask clears bit 12 and above, where the
              // promotion bits are read.
              return (int)(random() % 65536) & 0x0FFF;
          }
        };
        SearchMain->sort->killer[height][0] = pick_any();
        SearchMain->sort->killer[height][1] = pick_any();
        // Equal killers would be listed twice by ref_main, so the second slot is emptied.
        if (SearchMain->sort->killer[height][1] == SearchMain->sort->killer[height][0])
          SearchMain->sort->killer[height][1] = 0;
        // About a third of the time the transposition move is forced to equal the first killer, to
        // exercise the filter against handing it out twice.
        int trans = random() % 3 == 0 ? SearchMain->sort->killer[height][0] : pick_any();

        char now[FEN_SIZE];
        board_to_fen(&board, now, sizeof now);
        SCOPED_TRACE(std::string(now) + " trans " + std::to_string(trans));
        std::vector<pick_t> want = ref_main(&board, trans, height);
        std::vector<pick_t> got = engine_main(&board, trans, height);
        ASSERT_EQ(text(got), text(want));
        for (bool with_checks : {false, true}) {
          ASSERT_EQ(text(engine_qs(&board, with_checks)), text(ref_qs(&board, with_checks)));
        }
        // The root's and the evasions' scoring of a whole list.
        list_t noted[1];
        // Scores go into a copy, leaving the legal list in place for a comparison by position.
        // Lists with fewer than two moves are not compared.
        list_copy(noted, legal);
        note_moves(SearchMain->sort, noted, &board, height, trans);
        for (int i = 0; list_size(legal) >= 2 && i < list_size(legal); i++) {
          ASSERT_EQ(list_value(noted, i), ref_note(list_move(legal, i), &board, height, trans));
        }
        positions++;
        checks += board_is_check(&board);

        undo_t undo[1];
        move_do(&board, list_move(legal, (int)(random() % list_size(legal))), undo);
        if (board.reversible_plies >= 100) break;
      }
    }
  }
  // These floors make the test fail if the games end too early or hardly ever reach a check, when
  // agreement would prove little.
  EXPECT_GT(positions, 1000);
  EXPECT_GT(checks, 20);
}

// Both success counters halve (rounding up) when the total passes 16383; captures leave
// them alone; a killer already first is not pushed down again.
TEST(AuditSearchSort, CountersAndKillers) {
  search_test::init_engine();
  static board_t board;
  board_from_fen(&board, "4k3/r7/8/8/8/8/8/R3K3 w - - 0 1");
  int quiet = move_from_string("a1a5", &board);
  int other = move_from_string("e1d2", &board);
  int capture = move_from_string("a1a7", &board);
  int index = index_of(quiet, &board);
  sort_clear(SearchMain->sort);
  // One below the limit: the first success gives 16383 and 102 without halving. The second reaches
  // 16384 and 103, which halve to 8192 and 52.
  SearchMain->sort->hist_tot[index] = 16382;
  SearchMain->sort->hist_hit[index] = 101;
  history_good(SearchMain->sort, quiet, &board);
  EXPECT_EQ(SearchMain->sort->hist_tot[index], 16383);
  EXPECT_EQ(SearchMain->sort->hist_hit[index], 102);
  history_good(SearchMain->sort, quiet, &board);
  EXPECT_EQ(SearchMain->sort->hist_tot[index], (16384 + 1) / 2);
  EXPECT_EQ(SearchMain->sort->hist_hit[index], (103 + 1) / 2);
  SearchMain->sort->hist_tot[index] = 16383;
  SearchMain->sort->hist_hit[index] = 6;
  // A failure raises the total alone: 16384 halves to 8192, and the 6 hits halve to (6 + 1) / 2 =
  // 3.
  history_bad(SearchMain->sort, quiet, &board);
  EXPECT_EQ(SearchMain->sort->hist_tot[index], 8192);
  EXPECT_EQ(SearchMain->sort->hist_hit[index], 3);
  int capture_index = index_of(capture, &board);
  history_good(SearchMain->sort, capture, &board);
  history_bad(SearchMain->sort, capture, &board);
  // The values checked next, 1, 1 and 0 with no killer, are those left by sort_clear.
  good_move(SearchMain->sort, capture, &board, 9, 7);
  EXPECT_EQ(SearchMain->sort->hist_tot[capture_index], 1);
  EXPECT_EQ(SearchMain->sort->hist_hit[capture_index], 1);
  EXPECT_EQ(SearchMain->sort->history[capture_index], 0);
  EXPECT_EQ(SearchMain->sort->killer[7][0], 0);

  // A quiet move adds the square of its depth to history, so depths 2 and 3 give 4 + 9 = 13.
  good_move(SearchMain->sort, quiet, &board, 2, 7);
  good_move(SearchMain->sort, quiet, &board, 3, 7);
  EXPECT_EQ(SearchMain->sort->killer[7][0], quiet);
  EXPECT_EQ(SearchMain->sort->killer[7][1], 0);
  EXPECT_EQ(SearchMain->sort->history[index], 4 + 9);
  // A different quiet move takes the first slot and pushes the old killer into the second.
  good_move(SearchMain->sort, other, &board, 1, 7);
  EXPECT_EQ(SearchMain->sort->killer[7][0], other);
  EXPECT_EQ(SearchMain->sort->killer[7][1], quiet);
}

}  // namespace
