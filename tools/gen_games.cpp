// Writes distinct legal games as PGN on standard output, for measuring the book maker on
// inputs of any size. Game g plays random legal moves drawn from a generator seeded with
// (seed, g), up to a ply limit or the end of the game; a game equal to an earlier one (same
// moves) is drawn again, so every game of the file is distinct. A game cut at the ply limit
// gets a random result, a finished one its real result.
//
//   gen_games COUNT [PLIES [SEED]] > games.pgn
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>

#include "adapter/attack.h"
#include "adapter/board.h"
#include "adapter/hash.h"
#include "adapter/list.h"
#include "adapter/move_do.h"
#include "adapter/move_gen.h"
#include "adapter/option.h"
#include "adapter/piece.h"
#include "adapter/san.h"
#include "adapter/square.h"

using namespace adapter;

static uint64_t splitmix(uint64_t* state) {
  uint64_t z = (*state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

int main(int argc, char* argv[]) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s COUNT [PLIES [SEED]]\n", argv[0]);
    return 1;
  }
  long count = atol(argv[1]);
  int plies = argc > 2 ? atoi(argv[2]) : 80;
  uint64_t seed = argc > 3 ? strtoull(argv[3], nullptr, 10) : 1;
  piece_init();
  square_init();
  attack_init();
  hash_init();
  option_init();

  static const char* results[] = {"1-0", "0-1", "1/2-1/2"};
  std::unordered_set<uint64_t> seen;  // a hash of each game's moves
  std::string text;
  uint64_t draw = 0;
  for (long g = 0; g < count; g++) {
    for (;;) {
      uint64_t state = seed * 0x100000001B3ULL ^ (uint64_t)g ^ (draw++ << 40);
      text.clear();
      board_t board;
      board_start(&board);
      uint64_t game_hash = 0xCBF29CE484222325ULL;
      const char* result = results[splitmix(&state) % 3];
      for (int ply = 0;; ply++) {
        list_t list;
        gen_legal_moves(&list, &board);
        if (list_size(&list) == 0) {
          // The game is over: its result is the real one.
          result = board_is_check(&board) ? (ply % 2 == 0 ? "0-1" : "1-0") : "1/2-1/2";
          break;
        }
        if (ply == plies) break;
        int move = list_move(&list, (int)(splitmix(&state) % (uint64_t)list_size(&list)));
        char san[256];
        move_to_san(move, &board, san, sizeof san);
        if (ply % 2 == 0) text += std::to_string(ply / 2 + 1) + ". ";
        text += san;
        text += (ply % 16 == 15) ? '\n' : ' ';
        game_hash = (game_hash ^ (uint64_t)move) * 0x100000001B3ULL;
        move_do(&board, move);
      }
      if (!seen.insert(game_hash).second) continue;
      printf("[Event \"Random %ld\"]\n[Result \"%s\"]\n\n%s%s\n\n", g + 1, result, text.c_str(),
             result);
      break;
    }
  }
  return 0;
}
