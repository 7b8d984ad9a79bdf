// Playing a move on a board, keeping lists, rights and key up to date.
#include "adapter/move_do.h"

#include <cassert>

#include "adapter/hash.h"
#include "adapter/move.h"

namespace adapter {

// Plays one move on a board in place and keeps nothing to take it back, so callers that still need
// the old position pass a copy. A piece is recorded in square, in its colour's list, in pos (its
// index in that list), in number and in key, and the three helpers keep these in step. move_do
// first updates turn, castling rights, en-passant square and counters, then moves the pieces,
// clearing a captured one before another lands there. The king may be left attacked:
// pseudo_is_legal plays the move to find that out.
static void square_clear(board_t* board, int sq) {
  int piece = board->square[sq];
  int colour = piece_colour(piece);
  int pos = board->pos[sq];
  assert(colour_is_ok(colour) && pos >= 0 && pos < board->list_size[colour]);

  // The list's last entry fills the hole.
  int size = board->list_size[colour] - 1;
  int last = board->list[colour][size];
  board->list[colour][pos] = static_cast<uint8_t>(last);
  board->pos[last] = static_cast<int8_t>(pos);
  board->list[colour][size] = SquareNone;
  board->list_size[colour] = static_cast<uint8_t>(size);
  // Must follow the write to pos[last]: when sq is itself the last entry, both are the same slot.
  board->pos[sq] = -1;

  board->square[sq] = PieceNone;
  board->number[piece_to_12(piece)]--;
  // Xor is its own inverse, so this takes out the key that square_set put in.
  board->key ^= hash_piece_key(piece, sq);
}

// Places a piece at list index pos: whatever holds that index moves to the end, so that a
// piece lifted and set back keeps its place in the list.
static void square_set(board_t* board, int sq, int piece, int pos) {
  int colour = piece_colour(piece);
  int size = board->list_size[colour];
  assert(board->square[sq] == PieceNone && pos >= 0 && pos <= size);
  // With a list A, B, C, lifting A leaves C, B; setting it back at 0 sends C to index 2 and
  // restores A, B, C.
  if (pos < size) {
    int moved = board->list[colour][pos];
    board->list[colour][size] = static_cast<uint8_t>(moved);
    board->pos[moved] = static_cast<int8_t>(size);
  }
  board->list[colour][pos] = static_cast<uint8_t>(sq);
  board->pos[sq] = static_cast<int8_t>(pos);
  board->list_size[colour] = static_cast<uint8_t>(size + 1);
  board->list[colour][size + 1] = SquareNone;

  board->square[sq] = static_cast<uint8_t>(piece);
  board->number[piece_to_12(piece)]++;
  board->key ^= hash_piece_key(piece, sq);
}

// List index and piece count stay as they are; a captured piece must already be gone from the
// target.
static void square_move(board_t* board, int from, int to) {
  int piece = board->square[from];
  int colour = piece_colour(piece);
  int pos = board->pos[from];
  assert(board->square[to] == PieceNone && pos >= 0 && pos < board->list_size[colour]);
  board->list[colour][pos] = static_cast<uint8_t>(to);
  board->pos[to] = static_cast<int8_t>(pos);
  board->pos[from] = -1;
  board->square[to] = static_cast<uint8_t>(piece);
  board->square[from] = PieceNone;
  board->key ^= hash_piece_key(piece, from) ^ hash_piece_key(piece, to);
}

void move_do(board_t* board, int move) {
  int me = board->turn;
  int opp = colour_opp(me);
  int from = move_from(move);
  int to = move_to(move);
  int piece = board->square[from];
  int capture = board->square[to];
  bool castle = colour_equal(capture, me);
  assert(move_is_ok(move) && square_is_ok(from) && square_is_ok(to));
  assert(colour_equal(piece, me) && !piece_is_king(capture));

  board->turn = static_cast<int8_t>(opp);
  board->key ^= hash_turn_key(White);

  int old_flags = board_flags(board);
  if (piece_is_king(piece)) {
    board->castle[me][SideH] = SquareNone;
    board->castle[me][SideA] = SquareNone;
  }
  // The castle entries are rook squares: a right ends when its rook leaves that square or is
  // captured on it.
  for (int side = SideH; side <= SideA; side++) {
    if (board->castle[me][side] == from) board->castle[me][side] = SquareNone;
    if (board->castle[opp][side] == to) board->castle[opp][side] = SquareNone;
  }
  // The xor of old and new flags leaves just the rights lost by this move, so an unchanged set
  // passes 0.
  board->key ^= hash_castle_key(old_flags ^ board_flags(board));

  // Kept because the en-passant capture below needs it after the field is reset.
  int old_ep = board->ep_square;
  if (old_ep != SquareNone) {
    board->key ^= hash_ep_key(old_ep);
    board->ep_square = SquareNone;
  }

  // Counts half-moves since the last pawn move or capture; castling returns before the capture
  // branch and so counts.
  board->ply_nb++;
  if (piece_is_pawn(piece)) board->ply_nb = 0;
  if (colour_is_black(me)) board->move_nb++;

  if (castle) {
    int rank = colour_is_white(me) ? 0 : 7;
    int king_to = square_make(to > from ? 6 : 2, rank);
    int rook_to = square_make(to > from ? 5 : 3, rank);
    int rook = capture;
    // Read before square_clear sets it to -1.
    int rook_pos = board->pos[to];
    // The rook is lifted first because the squares can overlap in Chess960: with king f1 and rook
    // g1, the king goes to g1 and the rook to f1.
    square_clear(board, to);
    // A king already on its target is skipped, as square_move onto the same square would erase it.
    if (king_to != from) square_move(board, from, king_to);
    square_set(board, rook_to, rook, rook_pos);
    return;
  }

  // The captured pawn is not on the destination: a white pawn reaching d6 removes the one on d5.
  if (piece_is_pawn(piece) && to == old_ep) {
    square_clear(board, square_ep_dual(to));
  } else if (capture != PieceNone) {
    square_clear(board, to);
    board->ply_nb = 0;
  }

  // The new piece inherits the pawn's list index; clearing and setting, rather than moving,
  // corrects both piece counts and the key.
  if (move_is_promote(move)) {
    int pos = board->pos[from];
    square_clear(board, from);
    square_set(board, to, move_promote_hack(move) | me, pos);
  } else {
    square_move(board, from, to);
  }

  // The en-passant square is set only when an opponent pawn could take at once.
  if (piece_is_pawn(piece) && (to - from == 32 || from - to == 32)) {
    int opp_pawn = piece_make_pawn(opp);
    if (board->square[to - 1] == opp_pawn || board->square[to + 1] == opp_pawn) {
      // Ranks are 16 apart, so a step from s to s + 32 gives s + 16, the square passed over.
      board->ep_square = static_cast<uint8_t>((from + to) / 2);
      board->key ^= hash_ep_key(board->ep_square);
    }
  }
}

}  // namespace adapter
