// Making and unmaking moves and null moves, with every derived field kept exact.
#include "engine/move_do.h"

#include <cassert>

#include "engine/hash.h"
#include "engine/hot.h"
#include "engine/move.h"
#include "engine/piece.h"
#include "engine/pst.h"
#include "engine/random.h"
#include "engine/square.h"
#include "engine/util.h"

namespace engine {

// Plays and takes back moves on one board while keeping squares, man lists, counts, square sums
// and hash keys in step. Doing a move saves the old scalar fields in an undo record and pushes the
// old key. Undoing moves the men back, copies those fields and pops the key, so moves must be
// undone in reverse order, each with its own record. Ordinary moves have a short path of their
// own; the others go through general helpers, whose update argument says whether sums and keys
// change too. Undo passes false, since the record restores them.
__attribute__((noinline)) static void square_clear(board_t* board, int square, int piece,
                                                   bool update);
__attribute__((noinline)) static void square_set(board_t* board, int square, int piece, int index,
                                                 bool update);
static inline void square_move(board_t* board, int from, int to, int piece, bool update);
static inline void push_key(board_t* board);
static void promote_do(board_t* board, int move, int from, int to, int piece, undo_t* undo);
static void promote_undo(board_t* board, int from, int to, int me, const undo_t* undo);
static void castle_do(board_t* board, int from, int to, int king);
static void castle_undo(board_t* board, int from, int to, int me);
static inline int pawn_file_bit(int square, int colour);
static void move_do_any(board_t* board, int move, undo_t* undo);
static void move_undo_any(board_t* board, int move, const undo_t* undo);
static void capture_remove(board_t* board, int square, int piece, int index);

// The castling masks belong to each board (board_init_list): nothing to set up here.
void move_do_init() {}

// Ordinary moves, captures included, take a path with no call before its end, so that it needs
// no saved registers; the other kinds take the general one. The captured man leaves its list
// last: it belongs to the other side's list, so the result is the same.
ENGINE_HOT void move_do(board_t* board, int move, undo_t* undo) {
  // The move must belong to the side to move; its legality is not tested.
  assert(board_is_ok(board));
  assert(move_is_ok(move));
  assert(piece_colour(board->squares[move_from(move)]) == board->turn);
  // A full key stack goes the general way too, where it is refused.
  if (move_kind(move) != MOVE_NORMAL || board->stack_size >= STACK_SIZE) {
    return move_do_any(board, move, undo);
  }

  // The move holds squares numbered 0 to 63, as the score and hash tables use them; the board's
  // own arrays use the wider numbering with 16 to a rank.
  int from_64 = (move >> 6) & 63;
  int to_64 = move & 63;
  int from = SquareFrom64[from_64];
  int to = SquareFrom64[to_64];
  int me = board->turn;
  int piece = board->squares[from];
  int capture = board->squares[to];

  // Everything is saved before the first change. The capture fields are filled in further down,
  // and only when this flag is true.
  undo->captured = capture != EMPTY;
  undo->turn = me;
  undo->castle_flags = board->castle_flags;
  undo->ep_square = board->ep_square;
  undo->reversible_plies = board->reversible_plies;
  undo->tactical_square = board->tactical_square;
  undo->opening = board->opening;
  undo->endgame = board->endgame;
  undo->key = board->key;
  undo->pawn_key = board->pawn_key;
  undo->material_key = board->material_key;

  // The stack receives the key of the position being left, not of the one reached.
  board->key_stack[board->stack_size++] = board->key;
  board->turn = me ^ 1;
  // The new key is built in a local and must be stored before capture_remove, which changes
  // board->key directly.
  uint64_t key = board->key ^ Random64[RANDOM_TURN];

  int old_flags = board->castle_flags;
  if (old_flags != 0) {
    // Both squares are masked: leaving the origin can lose the mover's rights, and a capture on a
    // rook's start square can lose the opponent's.
    int flags = old_flags & board->castle_mask[from] & board->castle_mask[to];
    // The table is indexed by the rights lost, not by those that remain.
    key ^= Castle64[old_flags ^ flags];
    board->castle_flags = flags;
  }
  if (board->ep_square != SQUARE_NONE) {
    // An en passant chance lasts one move, so its key goes out before a new one may go in.
    key ^= hash_ep_key(board->ep_square);
    board->ep_square = SQUARE_NONE;
  }

  // Both indexes are read now, since the mover's index overwrites the captured man's below.
  int index = board->list_index[from];
  int capture_index = board->list_index[to];
  board->squares[from] = EMPTY;
  board->squares[to] = piece;
  board->list_index[from] = -1;
  board->list_index[to] = index;
  int piece_12 = PieceTo12[piece];
  const int16_t(*pst)[STAGE_NB] = Pst[piece_12];
  // The sums change by the difference between the two squares, so the cost does not depend on how
  // many men are left.
  board->opening += pst[to_64][OPENING] - pst[from_64][OPENING];
  board->endgame += pst[to_64][ENDGAME] - pst[from_64][ENDGAME];
  // Each kind has 64 numbers in the table, and the table has the two colours of a kind exchanged
  // compared with PieceTo12.
  const uint64_t* random = &Random64[64 * (piece_12 ^ 1)];
  uint64_t piece_key = random[from_64] ^ random[to_64];
  key ^= piece_key;

  if (piece_is_pawn(piece)) {
    int opp = me ^ 1;
    int delta = to - from;
    // A double push sets the square only if an enemy pawn stands beside the destination. Otherwise
    // the same position would get two different keys depending on how the pawn arrived.
    if ((delta == 32 || delta == -32) &&
        (board->squares[to - 1] == PawnMake[opp] || board->squares[to + 1] == PawnMake[opp])) {
      // The average of the two squares is the one jumped over: from and from + 32 give from + 16.
      board->ep_square = (from + to) / 2;
      key ^= hash_ep_key(board->ep_square);
    }
    board->reversible_plies = 0;
    board->pawn_list[me][index] = to;
    // One bit leaves the origin's file and one enters the destination's. For a push both are in
    // the same mask, for a capture in two.
    board->pawn_files[me][square_file(from)] ^= pawn_file_bit(from, me);
    board->pawn_files[me][square_file(to)] ^= pawn_file_bit(to, me);
    board->pawn_key ^= piece_key;
  } else {
    board->reversible_plies++;
    board->piece_list[me][index] = to;
  }
  board->key = key;
  board->tactical_square = SQUARE_NONE;

  if (capture != EMPTY) {
    undo->capture_square = to;
    undo->capture_piece = capture;
    undo->capture_index = capture_index;
    // This undoes the count made above for a piece move, as a capture cannot be reversed.
    board->reversible_plies = 0;
    board->tactical_square = to;
    // The square and its index now belong to the mover, so only the captured man's list, counts,
    // sums and keys are changed.
    capture_remove(board, to, capture, capture_index);
  }
}

ENGINE_HOT void move_undo(board_t* board, int move, const undo_t* undo) {
  assert(board_is_ok(board));
  assert(move_is_ok(move));
  assert(piece_colour(board->squares[move_to(move)]) == undo->turn);
  // The kind of move decides the path, as in move_do; the two paths must treat a given kind alike.
  if (move_kind(move) != MOVE_NORMAL) return move_undo_any(board, move, undo);

  int from = move_from(move);
  int to = move_to(move);
  int me = undo->turn;
  int piece = board->squares[to];
  // The mover has kept its place in the list, so one entry is changed and nothing has to be
  // shifted.
  int index = board->list_index[to];
  board->squares[to] = EMPTY;
  board->squares[from] = piece;
  board->list_index[to] = -1;
  board->list_index[from] = index;
  if (piece_is_pawn(piece)) {
    board->pawn_list[me][index] = from;
    // The same two toggles as when the move was made restore the file masks.
    board->pawn_files[me][square_file(from)] ^= pawn_file_bit(from, me);
    board->pawn_files[me][square_file(to)] ^= pawn_file_bit(to, me);
  } else {
    board->piece_list[me][index] = from;
  }

  board->turn = me;
  board->castle_flags = undo->castle_flags;
  board->ep_square = undo->ep_square;
  board->reversible_plies = undo->reversible_plies;
  board->tactical_square = undo->tactical_square;
  // Sums and keys are copied back rather than recomputed, so no change to the move's arithmetic
  // needs a mirror image here.
  board->opening = undo->opening;
  board->endgame = undo->endgame;
  board->key = undo->key;
  board->pawn_key = undo->pawn_key;
  board->material_key = undo->material_key;
  board->stack_size--;

  if (undo->captured) {
    // The captured man can return only after the mover has left the square, because square_set
    // writes the square and its index. It goes back to its old place in the list, so that the list
    // order is exactly what it was.
    square_set(board, undo->capture_square, undo->capture_piece, undo->capture_index, false);
  }
}

__attribute__((noinline)) static void move_do_any(board_t* board, int move, undo_t* undo) {
  int from_64 = (move >> 6) & 63;
  int to_64 = move & 63;
  int from = SquareFrom64[from_64];
  int to = SquareFrom64[to_64];
  int me = board->turn;
  int opp = me ^ 1;
  int piece = board->squares[from];

  // A move that captures nothing leaves the other capture fields unset; they must not be read
  // unless this becomes true.
  undo->captured = false;
  undo->turn = me;
  undo->castle_flags = board->castle_flags;
  undo->ep_square = board->ep_square;
  undo->reversible_plies = board->reversible_plies;
  undo->tactical_square = board->tactical_square;
  undo->opening = board->opening;
  undo->endgame = board->endgame;
  undo->key = board->key;
  undo->pawn_key = board->pawn_key;
  undo->material_key = board->material_key;

  // This comes before any change to the board, so a full stack is refused with the position
  // intact.
  push_key(board);

  board->turn = opp;
  uint64_t key = board->key ^ Random64[RANDOM_TURN];

  int old_flags = board->castle_flags;
  if (old_flags != 0) {
    int flags = old_flags & board->castle_mask[from] & board->castle_mask[to];
    key ^= Castle64[old_flags ^ flags];
    board->castle_flags = flags;
  }

  if (board->ep_square != SQUARE_NONE) {
    key ^= hash_ep_key(board->ep_square);
    board->ep_square = SQUARE_NONE;
  }

  bool is_pawn = piece_is_pawn(piece);
  if (is_pawn) {
    int delta = to - from;
    if ((delta == 32 || delta == -32) &&
        (board->squares[to - 1] == PawnMake[opp] || board->squares[to + 1] == PawnMake[opp])) {
      board->ep_square = (from + to) / 2;
      key ^= hash_ep_key(board->ep_square);
    }
    board->reversible_plies = 0;
  } else {
    board->reversible_plies++;
  }
  // The key is stored now because the helpers below combine their changes into board->key.
  board->key = key;

  board->tactical_square = SQUARE_NONE;

  int kind = move_kind(move);
  // For en passant, flipping the bit worth 16 goes one rank back from the destination: from the
  // sixth to the fifth rank for White, from the third to the fourth for Black.
  int capture_square = kind == MOVE_EN_PASSANT ? to ^ 16 : to;
  // A castling king may land on its own rook's square, or stay where it is.
  int capture = kind == MOVE_CASTLE ? EMPTY : board->squares[capture_square];
  if (capture != EMPTY) {
    undo->captured = true;
    undo->capture_square = capture_square;
    undo->capture_piece = capture;
    // The index is saved before square_clear, which sets it to -1.
    undo->capture_index = board->list_index[capture_square];
    // A capturing promotion needs the destination emptied first, since square_set adds a man
    // without removing another.
    square_clear(board, capture_square, capture, true);
    board->reversible_plies = 0;
    // For en passant too this is where the capturing pawn lands, not where the captured one stood.
    board->tactical_square = to;
  }

  // Of the moves sent here with room on the key stack, en passant is the one that takes this
  // branch.
  if (kind != MOVE_PROMOTE && kind != MOVE_CASTLE) {
    // The common case, written out: one man moves, with the sums and keys updated from the
    // squares' 64-indexes already in the move.
    int index = board->list_index[from];
    board->squares[from] = EMPTY;
    board->squares[to] = piece;
    board->list_index[from] = -1;
    board->list_index[to] = index;
    int piece_12 = PieceTo12[piece];
    const int16_t(*pst)[STAGE_NB] = Pst[piece_12];
    board->opening += pst[to_64][OPENING] - pst[from_64][OPENING];
    board->endgame += pst[to_64][ENDGAME] - pst[from_64][ENDGAME];
    const uint64_t* random = &Random64[64 * (piece_12 ^ 1)];
    uint64_t piece_key = random[from_64] ^ random[to_64];
    board->key ^= piece_key;
    if (is_pawn) {
      board->pawn_list[me][index] = to;
      board->pawn_files[me][square_file(from)] ^= pawn_file_bit(from, me);
      board->pawn_files[me][square_file(to)] ^= pawn_file_bit(to, me);
      board->pawn_key ^= piece_key;
    } else {
      board->piece_list[me][index] = to;
    }
  } else if (kind == MOVE_PROMOTE) {
    promote_do(board, move, from, to, piece, undo);
  } else {
    castle_do(board, from, to, piece);
  }
}

__attribute__((noinline)) static void move_undo_any(board_t* board, int move, const undo_t* undo) {
  int from = move_from(move);
  int to = move_to(move);
  int me = undo->turn;

  if (move_is_castle(move)) {
    // The men go back without touching sums or keys, which are copied from the record at the end.
    castle_undo(board, from, to, me);
  } else if (move_is_promote(move)) {
    promote_undo(board, from, to, me, undo);
  } else {
    square_move(board, to, from, board->squares[to], false);
  }

  if (undo->captured) {
    // As on the short path, the mover must have left first; after a capturing promotion both used
    // the same square.
    square_set(board, undo->capture_square, undo->capture_piece, undo->capture_index, false);
  }

  board->turn = undo->turn;
  board->castle_flags = undo->castle_flags;
  board->ep_square = undo->ep_square;
  board->reversible_plies = undo->reversible_plies;
  board->tactical_square = undo->tactical_square;
  board->opening = undo->opening;
  board->endgame = undo->endgame;
  board->key = undo->key;
  board->pawn_key = undo->pawn_key;
  board->material_key = undo->material_key;
  board->stack_size--;
}

// Passes the turn without moving a man. Castling rights, sums, and the pawn and material keys
// cannot change, so they are not saved, and the record is fit for move_undo_null only.
void move_do_null(board_t* board, undo_t* undo) {
  assert(board_is_ok(board));
  undo->turn = board->turn;
  undo->ep_square = board->ep_square;
  undo->reversible_plies = board->reversible_plies;
  undo->tactical_square = board->tactical_square;
  undo->key = board->key;

  push_key(board);

  board->turn ^= 1;
  board->key ^= Random64[RANDOM_TURN];
  if (board->ep_square != SQUARE_NONE) {
    // The chance to capture en passant belongs to the side that passes, so it ends here and its
    // term leaves the key.
    board->key ^= hash_ep_key(board->ep_square);
    board->ep_square = SQUARE_NONE;
  }
  // Repetition detection never looks back across a null move.
  board->reversible_plies = 0;
  board->tactical_square = SQUARE_NONE;
}

// Puts back the five fields saved by move_do_null and drops the pushed key.
void move_undo_null(board_t* board, const undo_t* undo) {
  assert(board->turn == (undo->turn ^ 1));
  board->turn = undo->turn;
  board->ep_square = undo->ep_square;
  board->reversible_plies = undo->reversible_plies;
  board->tactical_square = undo->tactical_square;
  board->key = undo->key;
  board->stack_size--;
}

// The rare kinds of moves are kept out of line, so that the common path needs few registers.

__attribute__((noinline)) static void promote_do(board_t* board, int move, int from, int to,
                                                 int piece, undo_t* undo) {
  int me = piece_colour(piece);
  // The pawn's place is noted before square_clear erases it, so that undo can restore the order of
  // the pawn list.
  undo->pawn_index = board->list_index[from];
  square_clear(board, from, piece, true);
  int promote = move_promote(move);
  // The new piece goes behind the last piece whose code is not smaller, keeping the list
  // ordered king, queens, rooks, bishops, knights.
  const int* list = board->piece_list[me];
  // With king, queen, rook and knight in the list, a new rook starts at 4, passes the knight and
  // goes in at 3. The king at 0 stops the search, as its code is larger than that of any piece a
  // pawn can become.
  int index = board->piece_count[me];
  while (board->squares[list[index - 1]] < promote) index--;
  square_set(board, to, promote, index, true);
  // A promotion counts as tactical even when nothing is captured.
  board->tactical_square = to;
}

__attribute__((noinline)) static void promote_undo(board_t* board, int from, int to, int me,
                                                   const undo_t* undo) {
  // The new piece goes before the pawn returns, the reverse of promote_do. The pawn is rebuilt
  // from the colour, as the square holds the promoted piece.
  square_clear(board, to, board->squares[to], false);
  square_set(board, from, PawnMake[me], undo->pawn_index, false);
}

// Castling in any start position: the king goes to the g or c file and its rook to the f or d
// file. Both men leave their squares before either lands, since a destination may be the
// other one's start square.
static void castle_place(board_t* board, int me, int king_from, int king_to, int rook_from,
                         int rook_to, bool update) {
  // All four values are read before any square is emptied, because the writes below may overlap.
  int king_index = board->list_index[king_from];
  int rook_index = board->list_index[rook_from];
  int king = board->squares[king_from];
  int rook = board->squares[rook_from];
  board->squares[king_from] = EMPTY;
  board->squares[rook_from] = EMPTY;
  board->list_index[king_from] = -1;
  board->list_index[rook_from] = -1;
  board->squares[king_to] = king;
  board->squares[rook_to] = rook;
  board->list_index[king_to] = king_index;
  board->list_index[rook_to] = rook_index;
  board->piece_list[me][king_index] = king_to;
  board->piece_list[me][rook_index] = rook_to;

  if (update) {
    // If one of the two stays where it is, its differences are zero and its two equal key terms
    // cancel, so no special case is needed. No pawn moves and no count changes, so the pawn and
    // material keys stay.
    const int moves[2][3] = {{king, king_from, king_to}, {rook, rook_from, rook_to}};
    for (const auto& m : moves) {
      int piece_12 = PieceTo12[m[0]];
      int from_64 = SquareTo64[m[1]];
      int to_64 = SquareTo64[m[2]];
      board->opening += Pst[piece_12][to_64][OPENING] - Pst[piece_12][from_64][OPENING];
      board->endgame += Pst[piece_12][to_64][ENDGAME] - Pst[piece_12][from_64][ENDGAME];
      board->key ^= hash_piece_key(m[0], m[1]) ^ hash_piece_key(m[0], m[2]);
    }
  }
}

// The right of a castling move, from its colour and the king's destination file.
static inline int castle_right(int me, int to) {
  // The numbers 0 to 3 are White's g and c side, then Black's. The same number indexes castle_rook
  // and gives the bit in castle_flags.
  return 2 * me + (square_file(to) == FILE_G ? 0 : 1);
}

static inline int castle_rook_to(int to) {
  // The rook lands beside the king on the inner side: f1 for a king on g1, d8 for a king on c8.
  return square_make(square_file(to) == FILE_G ? FILE_F : FILE_D, square_rank(to));
}

__attribute__((noinline)) static void castle_do(board_t* board, int from, int to, int king) {
  int me = piece_colour(king);
  // The move does not say where the rook stands. castle_rook still does, although the rights have
  // already been cleared.
  int rook_from = board->castle_rook[castle_right(me, to)];
  castle_place(board, me, from, to, rook_from, castle_rook_to(to), true);
}

__attribute__((noinline)) static void castle_undo(board_t* board, int from, int to, int me) {
  int rook_from = board->castle_rook[castle_right(me, to)];
  // Starts and destinations are exchanged; the rook's two squares are worked out again from the
  // king's destination.
  castle_place(board, me, to, from, castle_rook_to(to), rook_from, false);
}

static inline void push_key(board_t* board) {
  // Callers bound the moves they make (position commands and search depth), so this only
  // stops a runaway caller before it writes past the board.
  if (board->stack_size >= STACK_SIZE) my_fatal("move_do(): key stack overflow\n");
  board->key_stack[board->stack_size++] = board->key;
}

static inline int pawn_file_bit(int square, int colour) {
  // Ranks are counted from the pawn's own side, so White's e4 and Black's e5 both give 1 << 3 = 8.
  return 1 << (square_rank_rel(square, colour) - RANK_1);
}

// A man leaves its list and its counts, and with `update` the sums and keys too; the caller
// has already dealt with the square itself.
static inline void man_remove(board_t* board, int square, int piece, int index, bool update) {
  int colour = piece_colour(piece);
  if (piece_is_pawn(piece)) {
    int* list = board->pawn_list[colour];
    // After the decrement, count is the index of the old last entry.
    int count = --board->pawn_count[colour];
    for (int i = index; i < count; i++) {
      // Later men move down one place instead of the last one filling the gap. That keeps the
      // order, which square_set relies on to restore the list exactly. Removing b from a, b, c
      // puts c at 1 and the end mark at 2.
      list[i] = list[i + 1];
      board->list_index[list[i]] = i;
    }
    list[count] = SQUARE_NONE;
    // The bit is known to be set, so the toggle clears it.
    board->pawn_files[colour][square_file(square)] ^= pawn_file_bit(square, colour);
  } else {
    int* list = board->piece_list[colour];
    int count = --board->piece_count[colour];
    for (int i = index; i < count; i++) {
      list[i] = list[i + 1];
      board->list_index[list[i]] = i;
    }
    list[count] = SQUARE_NONE;
  }

  int piece_12 = PieceTo12[piece];
  board->total_count--;
  // n is the count after removal. square_set uses the count before adding, so going from 2 to 1
  // and from 1 to 2 both use the term for 1 and cancel in the material key.
  int n = --board->kind_count[piece_12];

  if (update) {
    int sq_64 = SquareTo64[square];
    board->opening -= Pst[piece_12][sq_64][OPENING];
    board->endgame -= Pst[piece_12][sq_64][ENDGAME];
    uint64_t key = hash_piece_key(piece, square);
    board->key ^= key;
    if (piece_is_pawn(piece)) board->pawn_key ^= key;
    board->material_key ^= hash_material_term(piece_12, n);
  }
}

__attribute__((noinline)) static void square_clear(board_t* board, int square, int piece,
                                                   bool update) {
  // The index must be read before it is overwritten, since man_remove needs it to close the gap.
  int index = board->list_index[square];
  board->squares[square] = EMPTY;
  board->list_index[square] = -1;
  man_remove(board, square, piece, index, update);
}

// The captured man leaves its list, counts, sums and keys; its square already holds the mover.
ENGINE_HOT __attribute__((noinline)) static void capture_remove(board_t* board, int square,
                                                                int piece, int index) {
  man_remove(board, square, piece, index, true);
}

// The inverse of square_clear: puts a man on an empty square at a given place in its list. With
// the index saved at removal it restores the former order, and the index must lie between 0 and
// the present count.
__attribute__((noinline)) static void square_set(board_t* board, int square, int piece, int index,
                                                 bool update) {
  int colour = piece_colour(piece);
  board->squares[square] = piece;

  if (piece_is_pawn(piece)) {
    int* list = board->pawn_list[colour];
    int count = board->pawn_count[colour]++;
    // The shift runs from the end, so that no entry is overwritten before it has been copied.
    for (int i = count; i > index; i--) {
      list[i] = list[i - 1];
      board->list_index[list[i]] = i;
    }
    list[index] = square;
    // The end mark moves up by one, so the list needs room for one entry beyond its men.
    list[count + 1] = SQUARE_NONE;
    board->pawn_files[colour][square_file(square)] |= pawn_file_bit(square, colour);
  } else {
    int* list = board->piece_list[colour];
    int count = board->piece_count[colour]++;
    for (int i = count; i > index; i--) {
      list[i] = list[i - 1];
      board->list_index[list[i]] = i;
    }
    list[index] = square;
    list[count + 1] = SQUARE_NONE;
  }
  board->list_index[square] = index;

  int piece_12 = PieceTo12[piece];
  board->total_count++;
  // n is the count before the addition, the partner of the count after removal in man_remove.
  int n = board->kind_count[piece_12]++;

  if (update) {
    int sq_64 = SquareTo64[square];
    board->opening += Pst[piece_12][sq_64][OPENING];
    board->endgame += Pst[piece_12][sq_64][ENDGAME];
    uint64_t key = hash_piece_key(piece, square);
    board->key ^= key;
    if (piece_is_pawn(piece)) board->pawn_key ^= key;
    board->material_key ^= hash_material_term(piece_12, n);
  }
}

static inline void square_move(board_t* board, int from, int to, int piece, bool update) {
  int colour = piece_colour(piece);
  // The man keeps its place in the list, so no other man's index changes.
  int index = board->list_index[from];
  board->squares[from] = EMPTY;
  board->squares[to] = piece;
  board->list_index[from] = -1;
  board->list_index[to] = index;

  if (piece_is_pawn(piece)) {
    board->pawn_list[colour][index] = to;
    board->pawn_files[colour][square_file(from)] ^= pawn_file_bit(from, colour);
    board->pawn_files[colour][square_file(to)] ^= pawn_file_bit(to, colour);
  } else {
    board->piece_list[colour][index] = to;
  }

  if (update) {
    int piece_12 = PieceTo12[piece];
    int from_64 = SquareTo64[from];
    int to_64 = SquareTo64[to];
    board->opening += Pst[piece_12][to_64][OPENING] - Pst[piece_12][from_64][OPENING];
    board->endgame += Pst[piece_12][to_64][ENDGAME] - Pst[piece_12][from_64][ENDGAME];
    // Removing the man from one square and adding it on the other are both XORs, so one combined
    // term serves the main key and, for a pawn, the pawn key. The material key depends on counts
    // alone and stays.
    uint64_t key = hash_piece_key(piece, from) ^ hash_piece_key(piece, to);
    board->key ^= key;
    if (piece_is_pawn(piece)) board->pawn_key ^= key;
  }
}

}  // namespace engine
