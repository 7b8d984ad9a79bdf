// Reading and writing positions in FEN.
#include "engine/fen.h"

#include <cstdio>

#include "engine/board.h"
#include "engine/colour.h"
#include "engine/piece.h"
#include "engine/square.h"

namespace engine {

const char StartFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// A refused text: false, with the fault and the index of the character where it was seen
// (counted from 1 in the message).
static bool bad_fen(char error[], int size, const char fen[], int pos, const char what[]) {
  if (error == nullptr || size <= 0) return false;
  int c = (unsigned char)fen[pos];
  if (c == '\0') {
    snprintf(error, (size_t)size, "bad FEN at character %d (the end): %s", pos + 1, what);
  } else if (c > ' ' && c < 127) {
    snprintf(error, (size_t)size, "bad FEN at character %d ('%c'): %s", pos + 1, c, what);
  } else {
    snprintf(error, (size_t)size, "bad FEN at character %d: %s", pos + 1, what);
  }
  return false;
}

bool board_from_fen(board_t* board, const char fen[], char error[], int size, bool chess960) {
  board_clear(board);

  int pos = 0;
  for (int rank = RANK_8; rank >= RANK_1; rank--) {
    for (int file = FILE_A; file <= FILE_H;) {
      int c = fen[pos];
      if (c >= '1' && c <= '8') {
        int len = c - '0';
        if (file + len > FILE_H + 1) {
          return bad_fen(error, size, fen, pos, "more than 8 squares in a rank");
        }
        for (int i = 0; i < len; i++) board->squares[square_make(file++, rank)] = EMPTY;
      } else {
        int piece = piece_from_char(c);
        if (piece == EMPTY) {
          return bad_fen(error, size, fen, pos, "a piece letter or a digit 1-8 was expected");
        }
        board->squares[square_make(file++, rank)] = piece;
      }
      pos++;
    }
    if (rank != RANK_1 && fen[pos] != '/') {
      return bad_fen(error, size, fen, pos, "'/' was expected after 8 squares");
    }
    if (rank == RANK_1 && fen[pos] != ' ') {
      return bad_fen(error, size, fen, pos, "a blank was expected after the eighth rank");
    }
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
      return bad_fen(error, size, fen, pos, "the side to move must be w or b");
  }
  pos++;
  if (fen[pos] != ' ') {
    return bad_fen(error, size, fen, pos, "a blank was expected after the side to move");
  }
  pos++;

  // Castling rights in any order, as KQkq or as the files of the rooks (Shredder-FEN and
  // X-FEN, "HAha"). In normal chess a right counts only when the king and that rook stand on
  // their home squares; in Chess960 the king may stand on any file of its home rank, K and Q
  // name its outermost rook on that side and a file letter names the rook itself. Any other
  // right is dropped, and so is a second one for the same side.
  if (fen[pos] == '-') {
    pos++;
  } else {
    int first = pos;
    for (; fen[pos] != ' ' && fen[pos] != '\0'; pos++) {
      int c = fen[pos];
      int colour, rook_file = 0, side = -1;
      if (c == 'K' || c == 'Q' || c == 'k' || c == 'q') {
        colour = c == 'K' || c == 'Q' ? WHITE : BLACK;
        side = c == 'K' || c == 'k' ? 0 : 1;
      } else if (c >= 'A' && c <= 'H') {
        colour = WHITE;
        rook_file = file_from_char(c - 'A' + 'a');
      } else if (c >= 'a' && c <= 'h') {
        colour = BLACK;
        rook_file = file_from_char(c);
      } else {
        return bad_fen(error, size, fen, pos, "a castling right (KQkq or a file) was expected");
      }
      int rank = colour == WHITE ? RANK_1 : RANK_8;
      int king = colour == WHITE ? WHITE_KING : BLACK_KING;
      int rook = colour == WHITE ? WHITE_ROOK : BLACK_ROOK;
      int king_file = FILE_E;
      if (chess960) {
        for (king_file = FILE_A; king_file <= FILE_H; king_file++) {
          if (board->squares[square_make(king_file, rank)] == king) break;
        }
      }
      if (king_file > FILE_H || board->squares[square_make(king_file, rank)] != king) continue;
      if (side >= 0) {
        rook_file = side == 0 ? FILE_H : FILE_A;
        if (chess960) {
          int step = side == 0 ? -1 : 1;
          while (rook_file != king_file && board->squares[square_make(rook_file, rank)] != rook) {
            rook_file += step;
          }
        }
      }
      if (!chess960 && rook_file != FILE_A && rook_file != FILE_H) continue;
      if (rook_file == king_file || board->squares[square_make(rook_file, rank)] != rook) continue;
      int right = 2 * colour + (rook_file > king_file ? 0 : 1);
      if ((board->castle_flags & (1 << right)) != 0) continue;
      board->castle_flags |= 1 << right;
      board->castle_rook[right] = square_make(rook_file, rank);
    }
    if (pos == first) return bad_fen(error, size, fen, pos, "the castling rights are missing");
  }
  if (fen[pos] != ' ') {
    return bad_fen(error, size, fen, pos, "a blank was expected after the castling rights");
  }
  pos++;

  if (fen[pos] == '-') {
    pos++;
  } else {
    if (fen[pos] < 'a' || fen[pos] > 'h') {
      return bad_fen(error, size, fen, pos, "the en-passant square must be - or a square");
    }
    int file = file_from_char(fen[pos]);
    pos++;
    if (fen[pos] != (board->turn == WHITE ? '6' : '3')) {
      return bad_fen(error, size, fen, pos,
                     board->turn == WHITE
                         ? "with White to move the en-passant square is on rank 6"
                         : "with Black to move the en-passant square is on rank 3");
    }
    int rank = rank_from_char(fen[pos]);
    pos++;
    int sq = square_make(file, rank);
    int me = board->turn;
    int inc = PawnMoveInc[me];
    int pawn = sq - inc;  // the pawn that has just advanced two squares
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
      if (n <= REVERSIBLE_MAX) n = n * 10 + (fen[pos] - '0');
    }
    board->reversible_plies = n > REVERSIBLE_MAX ? REVERSIBLE_MAX : n;
  }

  const char* fault = nullptr;
  if (!board_init_list(board, &fault)) {
    if (error != nullptr && size > 0) snprintf(error, (size_t)size, "illegal position: %s", fault);
    return false;
  }
  return true;
}

bool board_to_fen(const board_t* board, char fen[], int size) {
  if (size < FEN_SIZE) return false;

  int pos = 0;
  for (int rank = RANK_8; rank >= RANK_1; rank--) {
    for (int file = FILE_A; file <= FILE_H;) {
      int piece = board->squares[square_make(file, rank)];
      if (piece == EMPTY) {
        int len = 0;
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
    // KQkq for the rights of normal chess, the rook's file (Shredder-FEN) for any other.
    static const char STANDARD[CASTLE_RIGHT_NB + 1] = "KQkq";
    static const int CORNER[CASTLE_RIGHT_NB] = {H1, A1, H8, A8};
    for (int right = 0; right < CASTLE_RIGHT_NB; right++) {
      if ((board->castle_flags & (1 << right)) == 0) continue;
      int rook = board->castle_rook[right];
      int colour = right / 2;
      if (rook == CORNER[right] && square_file(king_pos(board, colour)) == FILE_E) {
        fen[pos++] = STANDARD[right];
      } else {
        int letter = file_to_char(square_file(rook));
        fen[pos++] = (char)(colour == WHITE ? letter - 'a' + 'A' : letter);
      }
    }
  }
  fen[pos++] = ' ';

  if (board->ep_square == SQUARE_NONE) {
    fen[pos++] = '-';
  } else {
    square_to_string(board->ep_square, &fen[pos], size - pos);
    pos += 2;
  }
  fen[pos++] = ' ';

  snprintf(&fen[pos], (size_t)(size - pos), "%d 1", board->reversible_plies);
  return true;
}

}  // namespace engine
