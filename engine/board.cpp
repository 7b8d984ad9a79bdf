// The engine's position: set-up of the derived fields, consistency, and the check, mate,
// stalemate and repetition predicates.
#include "engine/board.h"

#include <cstring>

#include "engine/attack.h"
#include "engine/colour.h"
#include "engine/hash.h"
#include "engine/list.h"
#include "engine/move_evasion.h"
#include "engine/move_gen.h"
#include "engine/move_legal.h"
#include "engine/piece.h"
#include "engine/pst.h"
#include "engine/square.h"
#include "engine/util.h"

namespace engine {

// Turns a bare placement of men into a full engine position and answers questions about its state.
// The order is board_clear, then the caller's men, side to move, rights and clock, then
// board_init_list, which builds the lists, sums, keys and castling masks and refuses unusable
// set-ups. board_is_consistent recomputes those fields to catch drift after moves. The check, mate
// and stalemate predicates rely on the lists being closed by SQUARE_NONE with the king at index 0,
// while repetition relies on the key stack.
static bool refuse(const char** fault, const char* text);
static int checker_count(const board_t* board);

// Leaves lists, counts and keys untouched, so the board is not usable until board_init_list has
// run. The turn of -1 is neither side and has to be set before that call.
void board_clear(board_t* board) {
  for (int sq = 0; sq < SQUARE_NB; sq++) board->squares[sq] = EDGE;
  for (int i = 0; i < 64; i++) board->squares[SquareFrom64[i]] = EMPTY;
  board->turn = -1;
  board->castle_flags = 0;
  board->castle_rook[0] = H1;
  board->castle_rook[1] = A1;
  board->castle_rook[2] = H8;
  board->castle_rook[3] = A8;
  board->ep_square = SQUARE_NONE;
  board->reversible_plies = 0;
}

// The rights kept by a move from or to each square: a king's square holds both of its side's,
// a castling rook's square its own.
static void castle_mask_init(board_t* board) {
  memset(board->castle_mask, 0xF, sizeof board->castle_mask);
  for (int right = 0; right < CASTLE_RIGHT_NB; right++) {
    if ((board->castle_flags & (1 << right)) == 0) continue;
    int colour = right / 2;
    // For Black the shift is 2, so 0xF becomes 3 and only White's two rights survive. With both
    // rights present this runs twice on the same square, which changes nothing more.
    board->castle_mask[king_pos(board, colour)] &= (uint8_t) ~(3 << (2 * colour));
    // Black's king side is right 2, so its rook square goes from 0xF to 0xB. Squares of rights
    // that are already gone keep the full mask.
    board->castle_mask[board->castle_rook[right]] &= (uint8_t) ~(1 << right);
  }
}

// A flat copy is enough because board_t holds no pointers. It always includes the whole key stack,
// 4453 keys or 35,624 bytes, however few are in use.
void board_copy(board_t* dst, const board_t* src) {
  memcpy(dst, src, sizeof(board_t));
}

// Reads the squares, turn, castling fields and reversible_plies as input. The steps depend on each
// other: sorting puts the king first, the castling masks need king_pos, and the attack tests at
// the end need closed lists. A refusal returns at once and leaves the derived fields half built.
bool board_init_list(board_t* board, const char** fault) {
  // The faults, by colour.
  static const char* const NO_KING[2] = {"no white king", "no black king"};
  static const char* const KINGS[2] = {"more than one white king", "more than one black king"};
  static const char* const MEN[2] = {"more than 16 white men", "more than 16 black men"};
  static const char* const PAWNS[2] = {"more than 8 white pawns", "more than 8 black pawns"};
  static const char* const PAWN_RANK[2][2] = {{"a white pawn on rank 1", "a white pawn on rank 8"},
                                              {"a black pawn on rank 1", "a black pawn on rank 8"}};

  // Squares without a man keep -1, which board_is_consistent insists on.
  for (int sq = 0; sq < SQUARE_NB; sq++) board->list_index[sq] = -1;
  board->total_count = 0;
  for (int kind = 0; kind < 12; kind++) board->kind_count[kind] = 0;

  for (int colour = 0; colour < 2; colour++) {
    int flag = colour_flag(colour);

    int n = 0;
    for (int i = 0; i < 64; i++) {
      int sq = SquareFrom64[i];
      int piece = board->squares[sq];
      if (piece == EMPTY) continue;
      if (!piece_is_ok(piece)) return refuse(fault, "a square holds no known piece");
      if ((piece & flag) == 0 || piece_is_pawn(piece)) continue;
      // Tested before the store, so a crowded set-up cannot run past the list and there is room
      // for the closing SQUARE_NONE.
      if (n >= 16) return refuse(fault, MEN[colour]);
      board->piece_list[colour][n] = sq;
      board->list_index[sq] = n++;
      board->total_count++;
      board->kind_count[PieceTo12[piece]]++;
    }
    // Exactly one king must be known before sorting, since king_pos simply reads index 0 of the
    // sorted list.
    int kings = board->kind_count[PieceTo12[KING_FLAG | flag]];
    if (kings == 0) return refuse(fault, NO_KING[colour]);
    if (kings > 1) return refuse(fault, KINGS[colour]);
    board->piece_list[colour][n] = SQUARE_NONE;
    board->piece_count[colour] = n;

    // Stable insertion sort by descending kind order: king, queens, rooks, bishops, knights.
    int* list = board->piece_list[colour];
    // Rook, knight, king becomes king, rook, knight: the knight stays at i = 1, then the king
    // shifts both up at i = 2. The strict comparison keeps equal pieces in scan order, and
    // list_index follows every shift.
    for (int i = 1; i < n; i++) {
      int sq = list[i];
      int order = PieceOrder[board->squares[sq]];
      int j = i;
      for (; j > 0 && PieceOrder[board->squares[list[j - 1]]] < order; j--) {
        list[j] = list[j - 1];
        board->list_index[list[j]] = j;
      }
      list[j] = sq;
      board->list_index[sq] = j;
    }

    for (int file = 0; file < 16; file++) board->pawn_files[colour][file] = 0;
    n = 0;
    for (int i = 0; i < 64; i++) {
      int sq = SquareFrom64[i];
      int piece = board->squares[sq];
      if (piece != PawnMake[colour]) continue;
      if (SquareIsPromote[sq]) return refuse(fault, PAWN_RANK[colour][square_rank(sq) == RANK_8]);
      if (n >= 8) return refuse(fault, PAWNS[colour]);
      board->pawn_list[colour][n] = sq;
      board->list_index[sq] = n++;
      board->total_count++;
      board->kind_count[PieceTo12[piece]]++;
      // One bit per rank, counted from the pawn's own side: a white pawn on e2 and a black one on
      // e7 both set bit 1. White pawns on e2 and e4 give 2 | 8 = 10.
      board->pawn_files[colour][square_file(sq)] |= 1 << (square_rank_rel(sq, colour) - RANK_1);
    }
    board->pawn_list[colour][n] = SQUARE_NONE;
    board->pawn_count[colour] = n;
    // Each list can pass its own limit and still be too many together: 10 pieces and 7 pawns make
    // 17 men.
    if (board->pawn_count[colour] + board->piece_count[colour] > 16) {
      return refuse(fault, MEN[colour]);
    }
  }

  board->tactical_square = SQUARE_NONE;
  board->opening = board_opening(board);
  board->endgame = board_endgame(board);

  // Repetition checks never look before the set-up position; the clamp keeps the stack bounded.
  if (board->reversible_plies > REVERSIBLE_MAX) board->reversible_plies = REVERSIBLE_MAX;
  if (board->reversible_plies < 0) board->reversible_plies = 0;
  // Fills the stack so that looking back stays inside it: with 6 reversible plies,
  // board_is_repetition reads entries 2 and 0.
  for (int i = 0; i < board->reversible_plies; i++) board->key_stack[i] = 0;
  board->stack_size = board->reversible_plies;

  castle_mask_init(board);
  board->key = hash_key(board);
  board->pawn_key = hash_pawn_key(board);
  board->material_key = hash_material_key(board);

  // Runs last because is_attacked walks the finished lists and needs both kings in place.
  if (!board_is_legal(board)) return refuse(fault, "the side not to move is in check");
  // No move can give more than a double check; three checkers would also overrun attack_t.
  if (checker_count(board) > 2) return refuse(fault, "the side to move is checked by three men");
  return true;
}

bool BoardCheckFull = false;

bool board_is_ok(const board_t* board) {
  if (board == nullptr) return false;
#ifdef NDEBUG
  return true;  // asserts are off: keep the Release build's callers at no cost
#else
  // The constant-time part always; the recomputation of everything when switched on, since
  // it costs far more than the node it checks.
  if (board->turn != WHITE && board->turn != BLACK) return false;
  // A full key stack is sound: making a move on it is refused with its own message.
  if (board->stack_size < 0 || board->stack_size > STACK_SIZE) return false;
  for (int colour = 0; colour < 2; colour++) {
    if (board->piece_count[colour] < 1 || board->piece_count[colour] > 16) return false;
    if (board->pawn_count[colour] < 0 || board->pawn_count[colour] > 8) return false;
    if (!piece_is_king(board->squares[king_pos(board, colour)])) return false;
  }
  // The full recomputation runs only when the switch is on and the cheap tests above have passed.
  return !BoardCheckFull || board_is_consistent(board);
#endif
}

// Every derived field against a recomputation from the squares: lists and their indexes,
// counts, pawn files, the three keys and the piece-square sums.
bool board_is_consistent(const board_t* board) {
  int kind_count[12] = {};
  int pawn_files[2][16] = {};
  int total = 0;
  for (int sq = 0; sq < SQUARE_NB; sq++) {
    int piece = board->squares[sq];
    if (!square_is_ok(sq)) {
      // The border must stay EDGE, as the sliding walks rely on it to stop.
      if (piece != EDGE || board->list_index[sq] != -1) return false;
      continue;
    }
    if (piece == EMPTY) {
      if (board->list_index[sq] != -1) return false;
      continue;
    }
    if (!piece_is_ok(piece)) return false;
    int colour = piece_colour(piece);
    int index = board->list_index[sq];
    const int* list = piece_is_pawn(piece) ? board->pawn_list[colour] : board->piece_list[colour];
    int count = piece_is_pawn(piece) ? board->pawn_count[colour] : board->piece_count[colour];
    // Square and list slot must point at each other, so two men cannot claim the same slot.
    if (index < 0 || index >= count || list[index] != sq) return false;
    kind_count[PieceTo12[piece]]++;
    total++;
    if (piece_is_pawn(piece)) {
      pawn_files[colour][square_file(sq)] |= 1 << (square_rank_rel(sq, colour) - RANK_1);
    }
  }
  for (int colour = 0; colour < 2; colour++) {
    int n = board->piece_count[colour];
    if (n < 1 || n > 16 || board->pawn_count[colour] < 0 || board->pawn_count[colour] > 8) {
      return false;
    }
    if (board->piece_list[colour][n] != SQUARE_NONE) return false;
    if (board->pawn_list[colour][board->pawn_count[colour]] != SQUARE_NONE) return false;
    if (!piece_is_king(board->squares[board->piece_list[colour][0]])) return false;
    // Kings first, then the other pieces from the most valuable down.
    for (int i = 1; i < n; i++) {
      if (PieceOrder[board->squares[board->piece_list[colour][i - 1]]] <
          PieceOrder[board->squares[board->piece_list[colour][i]]]) {
        return false;
      }
    }
    for (int file = 0; file < 16; file++) {
      if (board->pawn_files[colour][file] != pawn_files[colour][file]) return false;
    }
  }
  // Every man on the board has its own slot by now, so equal totals prove that the lists hold no
  // leftover entries.
  if (board->piece_count[0] + board->piece_count[1] + board->pawn_count[0] + board->pawn_count[1] !=
      total) {
    return false;
  }
  if (board->total_count != total) return false;
  for (int kind = 0; kind < 12; kind++) {
    if (board->kind_count[kind] != kind_count[kind]) return false;
  }
  if (board->turn != WHITE && board->turn != BLACK) return false;
  if (board->stack_size < 0 || board->stack_size > STACK_SIZE) return false;
  // Each castling right has its rook at home and its king on the home rank.
  for (int right = 0; right < CASTLE_RIGHT_NB; right++) {
    if ((board->castle_flags & (1 << right)) == 0) continue;
    int colour = right / 2;
    int rook = board->castle_rook[right];
    if (board->squares[rook] != (ROOK_FLAG | colour_flag(colour))) return false;
    // Only the rank is compared, because in Chess960 the king may start on different files.
    if (square_rank(king_pos(board, colour)) != square_rank(rook)) return false;
  }
  return board->key == hash_key(board) && board->pawn_key == hash_pawn_key(board) &&
         board->material_key == hash_material_key(board) &&
         board->opening == board_opening(board) && board->endgame == board_endgame(board);
}

bool board_is_check(const board_t* board) {
  return is_attacked(board, king_pos(board, board->turn), board->turn ^ 1);
}

// Looks at the side that has just moved: its king must not be open to capture by the side to move.
// board_is_check asks the same of the other king.
bool board_is_legal(const board_t* board) {
  return !is_attacked(board, king_pos(board, board->turn ^ 1), board->turn);
}

// Evasions are searched only when there is a checker, so a quiet position costs one attack_set.
bool board_is_mate(board_t* board) {
  attack_t attack;
  attack_set(&attack, board);
  return attack.checker_count != 0 && !legal_evasion_exist(board, &attack);
}

// Being in check rules stalemate out, even when it is mate. gen_moves may list moves that leave
// the king in check, so each is tested, and the first legal one ends the search.
bool board_is_stalemate(board_t* board) {
  if (board_is_check(board)) return false;
  list_t list;
  gen_moves(&list, board);
  for (int i = 0; i < list.move_count; i++) {
    if (pseudo_is_legal(list.moves[i], board)) return false;
  }
  return true;
}

// Covers the fifty-move rule as well as repetition. One earlier occurrence of the position is
// enough for true.
bool board_is_repetition(board_t* board) {
  int n = board->reversible_plies;
  // Past 100 no mate test is needed; a clock clamped to REVERSIBLE_MAX, 101, also ends here.
  if (n > 100) return true;
  if (n == 100) {
    // A mate given with the hundredth reversible ply stands.
    attack_t attack;
    attack_set(&attack, board);
    return attack.checker_count == 0 || legal_evasion_exist(board, &attack);
  }
  if (n < 4) return false;
  // Entry stack_size - i is the position i plies ago. Steps of 2 keep the same side to move, and 4
  // plies is the shortest way back, as each side must move out and return. Stopping at n avoids
  // positions before the last irreversible move, which cannot recur.
  for (int i = 4; i <= n; i += 2) {
    if (board->key_stack[board->stack_size - i] == board->key) return true;
  }
  return false;
}

// Both colours are added with no sign change here, so any difference between the sides must come
// from the Pst values. The lists must be closed first.
static int pst_sum(const board_t* board, int stage) {
  int sum = 0;
  for (int colour = 0; colour < 2; colour++) {
    for (const int* ptr = board->piece_list[colour]; *ptr != SQUARE_NONE; ptr++) {
      sum += Pst[PieceTo12[board->squares[*ptr]]][SquareTo64[*ptr]][stage];
    }
    for (const int* ptr = board->pawn_list[colour]; *ptr != SQUARE_NONE; ptr++) {
      sum += Pst[PieceTo12[board->squares[*ptr]]][SquareTo64[*ptr]][stage];
    }
  }
  return sum;
}

int board_opening(const board_t* board) {
  return pst_sum(board, OPENING);
}

int board_endgame(const board_t* board) {
  return pst_sum(board, ENDGAME);
}

// Returns false so that a caller can record the fault and leave in one statement; a null `fault`
// just drops the text.
static bool refuse(const char** fault, const char* text) {
  if (fault != nullptr) *fault = text;
  return false;
}

// Counts without storing, so unlike attack_set it can meet any number of checkers. It starts at
// index 1 to pass over the enemy king.
static int checker_count(const board_t* board) {
  int me = board->turn;
  int opp = me ^ 1;
  int king = king_pos(board, me);
  int inc = PawnMoveInc[opp];
  int n = 0;
  if (board->squares[king - inc + 1] == PawnMake[opp]) n++;
  if (board->squares[king - inc - 1] == PawnMake[opp]) n++;
  for (const int* ptr = &board->piece_list[opp][1]; *ptr != SQUARE_NONE; ptr++) {
    if (piece_attack(board, board->squares[*ptr], *ptr, king)) n++;
  }
  return n;
}

}  // namespace engine
