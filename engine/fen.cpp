// Reading and writing positions in FEN.
#include "engine/fen.h"

#include <cstdio>

#include "engine/board.h"
#include "engine/colour.h"
#include "engine/piece.h"
#include "engine/square.h"
#include "engine/util.h"

namespace engine {

const char StartFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Callers carry on after it without any recovery, so they count on my_fatal to end the program.
static void bad_fen(int pos) {
  my_fatal("board_from_fen(): bad FEN (pos=%d)\n", pos);
}

// Fields are read strictly left to right, with pos on the next unread character. board_clear must
// come first, as castling rights and the en passant square are only ever set here, not reset. A
// missing clock counts as 0, and whatever follows the clock is ignored.
void board_from_fen(board_t* board, const char fen[]) {
  board_clear(board);

  int pos = 0;
  for (int rank = RANK_8; rank >= RANK_1; rank--) {
    for (int file = FILE_A; file <= FILE_H;) {
      int c = fen[pos];
      if (c >= '1' && c <= '8') {
        int len = c - '0';
        // A run of empty squares may not spill over the h-file: after five men, "4" is refused and
        // "3" fits.
        if (file + len > FILE_H + 1) bad_fen(pos);
        for (int i = 0; i < len; i++) board->squares[square_make(file++, rank)] = EMPTY;
      } else {
        // The loop goes on until the h-file is filled, so a rank that is too short brings its '/'
        // here and is refused.
        int piece = piece_from_char(c);
        if (piece == EMPTY) bad_fen(pos);
        board->squares[square_make(file++, rank)] = piece;
      }
      pos++;
    }
    if (fen[pos] != (rank != RANK_1 ? '/' : ' ')) bad_fen(pos);
    pos++;
  }

  switch (fen[pos]) {
    case 'w':
      board->turn = WHITE;
      break;
    case 'b':
      board->turn = BLACK;
      break;
    default:
      bad_fen(pos);
  }
  pos++;
  if (fen[pos] != ' ') bad_fen(pos);
  pos++;

  // Castling letters in the order KQkq; a right whose king or rook is not at home is dropped.
  struct castle_right_t {
    char letter;
    int flag, king_square, king, rook_square, rook;
  };
  static const castle_right_t rights[4] = {
      {'K', FLAG_WHITE_KING_SIDE, E1, WHITE_KING, H1, WHITE_ROOK},
      {'Q', FLAG_WHITE_QUEEN_SIDE, E1, WHITE_KING, A1, WHITE_ROOK},
      {'k', FLAG_BLACK_KING_SIDE, E8, BLACK_KING, H8, BLACK_ROOK},
      {'q', FLAG_BLACK_QUEEN_SIDE, E8, BLACK_KING, A8, BLACK_ROOK},
  };
  if (fen[pos] == '-') {
    pos++;
  } else {
    // Each letter is tried once in this order, so "Kq" is read in full while "qK" leaves the K
    // unread and fails at the space test below.
    for (const castle_right_t& right : rights) {
      if (fen[pos] != right.letter) continue;
      if (board->squares[right.king_square] == right.king &&
          board->squares[right.rook_square] == right.rook) {
        board->castle_flags |= right.flag;
      }
      // Moves on even when the right was dropped, as the letter itself was valid.
      pos++;
    }
  }
  if (fen[pos] != ' ') bad_fen(pos);
  pos++;

  if (fen[pos] == '-') {
    pos++;
  } else {
    if (fen[pos] < 'a' || fen[pos] > 'h') bad_fen(pos);
    int file = file_from_char(fen[pos]);
    pos++;
    // The target lies behind the pawn that has just moved, so White to move needs rank 6 and Black
    // rank 3.
    if (fen[pos] != (board->turn == WHITE ? '6' : '3')) bad_fen(pos);
    int rank = rank_from_char(fen[pos]);
    pos++;
    int sq = square_make(file, rank);
    int me = board->turn;
    int inc = PawnMoveInc[me];
    int pawn = sq - inc;  // the pawn that has just advanced two squares
    // Kept only if an own pawn stands beside the advanced one. For White and e6 that means e6
    // empty, a black pawn on e5 and a white one on d5 or f5. Otherwise the square is dropped
    // silently, so hash_key adds no en passant term where no pawn could capture.
    if (board->squares[sq] == EMPTY && board->squares[pawn] == PawnMake[me ^ 1] &&
        (board->squares[pawn - 1] == PawnMake[me] || board->squares[pawn + 1] == PawnMake[me])) {
      board->ep_square = sq;
    }
  }

  board->reversible_plies = 0;
  if (fen[pos] == ' ' && fen[pos + 1] >= '0' && fen[pos + 1] <= '9') {
    int n = 0;
    // Any clock above the limit means the same as the limit, and keeps the key stack bounded.
    for (pos++; fen[pos] >= '0' && fen[pos] <= '9'; pos++) {
      // Growth stops once the limit is passed, so a long number cannot overflow, while its digits
      // are still consumed.
      if (n <= REVERSIBLE_MAX) n = n * 10 + (fen[pos] - '0');
    }
    board->reversible_plies = n > REVERSIBLE_MAX ? REVERSIBLE_MAX : n;
  }

  // Comes last, once squares, turn, rights, en passant square and clock are all set.
  board_init_list(board);
}

// Writes nothing and returns false unless the buffer holds FEN_SIZE characters; that one test
// covers the unchecked writes below.
bool board_to_fen(const board_t* board, char fen[], int size) {
  if (size < FEN_SIZE) return false;

  int pos = 0;
  for (int rank = RANK_8; rank >= RANK_1; rank--) {
    for (int file = FILE_A; file <= FILE_H;) {
      int piece = board->squares[square_make(file, rank)];
      if (piece == EMPTY) {
        int len = 0;
        // Joins neighbouring empty squares into one digit from 1 to 8 and moves file along with
        // it.
        for (; file <= FILE_H && board->squares[square_make(file, rank)] == EMPTY; file++) len++;
        fen[pos++] = (char)('0' + len);
      } else {
        fen[pos++] = (char)piece_to_char(piece);
        file++;
      }
    }
    fen[pos++] = rank != RANK_1 ? '/' : ' ';
  }

  fen[pos++] = board->turn == WHITE ? 'w' : 'b';
  fen[pos++] = ' ';

  if (board->castle_flags == 0) {
    fen[pos++] = '-';
  } else {
    if ((board->castle_flags & FLAG_WHITE_KING_SIDE) != 0) fen[pos++] = 'K';
    if ((board->castle_flags & FLAG_WHITE_QUEEN_SIDE) != 0) fen[pos++] = 'Q';
    if ((board->castle_flags & FLAG_BLACK_KING_SIDE) != 0) fen[pos++] = 'k';
    if ((board->castle_flags & FLAG_BLACK_QUEEN_SIDE) != 0) fen[pos++] = 'q';
  }
  fen[pos++] = ' ';

  if (board->ep_square == SQUARE_NONE) {
    fen[pos++] = '-';
  } else {
    square_to_string(board->ep_square, &fen[pos], size - pos);
    // Steps over the two characters of the square name; the next write goes right behind them.
    pos += 2;
  }
  fen[pos++] = ' ';

  // The move number is not kept on the board, so it is written as 1.
  snprintf(&fen[pos], (size_t)(size - pos), "%d 1", board->reversible_plies);
  return true;
}

}  // namespace engine
