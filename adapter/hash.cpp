// The book position key over the adapter's board; the key is linear in its components.
#include "adapter/hash.h"

#include "adapter/random.h"

namespace adapter {

// Computes a position key from scratch by XORing one random number per piece, castling flag, en
// passant file and side to move; hash_init must fill this table before hash_key is used.
static uint64_t Castle64[16];

void hash_init() {
  for (int flags = 0; flags < 16; flags++) {
    uint64_t key = 0;
    for (int bit = 0; bit < 4; bit++) {
      // Flags 5 (bits 0 and 2) gives the XOR of entries 0 and 2 from RandomCastle; flags 0 gives
      // 0.
      if ((flags & (1 << bit)) != 0) key ^= random_64(RandomCastle + bit);
    }
    Castle64[flags] = key;
  }
}

uint64_t hash_key(const board_t* board) {
  uint64_t key = 0;
  for (int colour = Black; colour <= White; colour++) {
    for (int i = 0; i < board->list_size[colour]; i++) {
      int square = board->list[colour][i];
      key ^= hash_piece_key(board->square[square], square);
    }
  }
  key ^= hash_castle_key(board_flags(board));
  if (board->ep_square != SquareNone) key ^= hash_ep_key(board->ep_square);
  key ^= hash_turn_key(board->turn);
  return key;
}

uint64_t hash_piece_key(int piece, int square) {
  return random_64(RandomPiece + 64 * piece_to_12(piece) + square_to_64(square));
}

uint64_t hash_castle_key(int flags) {
  return Castle64[flags];
}

uint64_t hash_ep_key(int square) {
  return random_64(RandomEnPassant + square_file(square));
}

uint64_t hash_turn_key(int colour) {
  // Black to move contributes nothing, so only this term separates two otherwise equal positions.
  return colour_is_white(colour) ? random_64(RandomTurn) : 0;
}

}  // namespace adapter
