// The adapter's board: construction, comparison, list rebuilding and position queries.
#include "adapter/board.h"

#include <cstring>

#include "adapter/attack.h"
#include "adapter/fen.h"
#include "adapter/hash.h"
#include "adapter/list.h"
#include "adapter/move_gen.h"
#include "adapter/move_legal.h"
#include "adapter/util.h"

namespace adapter {

// Builds, compares and queries positions, with the cells as the source from which the other data
// is derived. board_clear lays down the blank state and its sentinels; once the cells are filled,
// board_init_list rebuilds the piece lists, pos, number and key from them. board_fault recomputes
// the same data to find a disagreement, and with BOARD_CHECKS off board_is_ok is just a null test.
// Check, mate and mobility are answered from the same board by the attack code and the move
// generator.
bool board_is_ok(const board_t* board) {
  if (board == nullptr) return false;
  return !BOARD_CHECKS || board_fault(board) == nullptr;
}

// The order of the tests matters: a size is bounded before it indexes the list, and a cell is
// known to be on the board before it indexes square and pos. The result is a string literal, so
// the caller must not free it.
const char* board_fault(const board_t* board) {
  int number[12] = {};
  for (int colour = Black; colour <= White; colour++) {
    int size = board->list_size[colour];
    if (size < 1 || size > MAX_MEN) return "list size out of range";
    if (board->list[colour][size] != SquareNone) return "list not terminated";
    for (int i = 0; i < size; i++) {
      int sq = board->list[colour][i];
      if (!square_is_ok(sq)) return "list holds a cell off the board";
      int piece = board->square[sq];
      if (!colour_equal(piece, colour)) return "list holds a wrong cell";
      if (board->pos[sq] != i) return "pos disagrees with the list";
      // Catches both another piece in slot 0 and a second king further down; king_pos reads slot 0
      // without looking.
      if ((i == 0) != piece_is_king(piece)) return "king not first in its list";
      number[piece_to_12(piece)]++;
    }
  }
  // Listed cells are by now known to be occupied and distinct, since pos can match one index at a
  // time. Equal totals therefore mean that no man on the board is absent from the lists.
  int men = 0;
  for (int i = 0; i < 64; i++) {
    int sq = square_from_64(i);
    if (board->square[sq] != PieceNone)
      men++;
    else if (board->pos[sq] != -1)
      return "pos set on an empty cell";
  }
  if (men != board->list_size[White] + board->list_size[Black]) return "men missing from lists";
  for (int i = 0; i < 12; i++) {
    if (number[i] != board->number[i]) return "number disagrees";
  }
  if (board->key != hash_key(board)) return "key disagrees";
  return nullptr;
}

void board_clear(board_t* board) {
  memset(board, 0, sizeof *board);
  for (int sq = 0; sq < SQUARE_NB; sq++) {
    board->square[sq] = PieceEdge;
    board->pos[sq] = -1;
  }
  // The cells outside these 64 keep the PieceEdge set above.
  for (int i = 0; i < 64; i++) board->square[square_from_64(i)] = PieceNone;
  for (int colour = 0; colour < 3; colour++) {
    board->list[colour][0] = SquareNone;
    board->castle[colour][SideH] = SquareNone;
    board->castle[colour][SideA] = SquareNone;
  }
  board->turn = ColourNone;
  board->ep_square = SquareNone;
}

void board_start(board_t* board) {
  board_from_fen(board, StartFen);
}

void board_copy(board_t* dst, const board_t* src) {
  *dst = *src;
}

// Unequal keys settle it cheaply, but equal keys prove nothing, so the position is still compared
// in full. ply_nb, move_nb and the order of the lists do not count.
bool board_equal(const board_t* board_1, const board_t* board_2) {
  if (board_1->key != board_2->key) return false;
  for (int i = 0; i < 64; i++) {
    int sq = square_from_64(i);
    if (board_1->square[sq] != board_2->square[sq]) return false;
  }
  if (board_1->turn != board_2->turn) return false;
  for (int colour = Black; colour <= White; colour++) {
    if (board_1->castle[colour][SideH] != board_2->castle[colour][SideH]) return false;
    if (board_1->castle[colour][SideA] != board_2->castle[colour][SideA]) return false;
  }
  return board_1->ep_square == board_2->ep_square;
}

// The cell must already hold its piece, because number is counted from it. Stopping at 31 leaves
// the last of the 32 places for the SquareNone terminator.
static void list_append(board_t* board, int colour, int sq) {
  int size = board->list_size[colour];
  if (size >= 31) return;  // the FEN reader refuses such positions; never overrun the row
  board->pos[sq] = static_cast<int8_t>(size);
  board->list[colour][size] = static_cast<uint8_t>(sq);
  board->list_size[colour] = static_cast<uint8_t>(size + 1);
  board->number[piece_to_12(board->square[sq])]++;
}

// Call this after the cells, turn, castling rooks and en passant square are set: the key is
// computed last, from the whole board.
void board_init_list(board_t* board) {
  for (int i = 0; i < 64; i++) board->pos[square_from_64(i)] = -1;
  memset(board->number, 0, sizeof board->number);

  for (int colour = White; colour >= Black; colour--) {
    board->list_size[colour] = 0;
    for (int i = 0; i < 64; i++) {
      int sq = square_from_64(i);
      int piece = board->square[sq];
      // The king gets a pass of its own so that it lands at index 0, wherever it stands.
      if (colour_equal(piece, colour) && piece_is_king(piece)) list_append(board, colour, sq);
    }
    for (int i = 0; i < 64; i++) {
      int sq = square_from_64(i);
      int piece = board->square[sq];
      if (colour_equal(piece, colour) && !piece_is_king(piece)) list_append(board, colour, sq);
    }
    board->list[colour][board->list_size[colour]] = SquareNone;
  }
  board->key = hash_key(board);
}

// One bit per castling right: both for White and the h-side for Black give 1 + 2 + 4 = 7.
int board_flags(const board_t* board) {
  int flags = 0;
  if (board->castle[White][SideH] != SquareNone) flags |= FlagsWhiteH;
  if (board->castle[White][SideA] != SquareNone) flags |= FlagsWhiteA;
  if (board->castle[Black][SideH] != SquareNone) flags |= FlagsBlackH;
  if (board->castle[Black][SideA] != SquareNone) flags |= FlagsBlackA;
  return flags;
}

// The generated moves may leave the king in check, hence the test on each. It stops at the first
// legal move, where board_mobility has to build the whole legal list.
bool board_can_play(const board_t* board) {
  list_t list[1];
  gen_moves(list, board);
  for (int i = 0; i < list_size(list); i++) {
    if (pseudo_is_legal(list_move(list, i), board)) return true;
  }
  return false;
}

int board_mobility(const board_t* board) {
  list_t list[1];
  gen_legal_moves(list, board);
  return list_size(list);
}

bool board_is_check(const board_t* board) {
  return is_in_check(board, board->turn);
}

bool board_is_mate(const board_t* board) {
  return board_is_check(board) && !board_can_play(board);
}

bool board_is_stalemate(const board_t* board) {
  return !board_is_check(board) && !board_can_play(board);
}

// Goes to the log, not to standard output. Rank 7 comes first so that White's side is at the
// bottom; a position that has no FEN leaves that line empty.
void board_disp(const board_t* board) {
  char fen[FEN_SIZE + 8];
  if (!board_to_fen(board, fen, sizeof fen)) fen[0] = '\0';
  my_log("VANTOR %s\n", fen);
  my_log("VANTOR\n");
  for (int rank = 7; rank >= 0; rank--) {
    my_log("VANTOR ");
    for (int file = 0; file < 8; file++) {
      int piece = board->square[square_make(file, rank)];
      my_log("%c ", piece != PieceNone ? piece_to_char(piece) : '-');
    }
    my_log("\n");
  }
  my_log("VANTOR\n");
  my_log("VANTOR %s to play\n", colour_is_black(board->turn) ? "black" : "white");
  my_log("VANTOR\n");
}

}  // namespace adapter
