// Reading and writing positions in FEN, Chess960 castling letters included.
#include "adapter/fen.h"

#include <cassert>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "adapter/attack.h"
#include "adapter/option.h"
#include "adapter/util.h"

namespace adapter {

// Converts between FEN text and the adapter's board. Reading walks the text once with a single
// cursor, filling a local board: the pieces come first because the castling and en-passant fields
// are checked against them. Rights are then filtered, the piece lists built and the whole position
// tested, and only a position that passes is copied to the caller. The strict entry point wraps
// the tolerant one and hands its error text to my_fatal. Writing is the reverse walk, and both
// directions consult the Chess960 option, which decides the castling rights kept and the letters
// written.
const char StartFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The clocks are kept within four digits so that every FEN fits in FEN_SIZE bytes.
constexpr int CLOCK_MAX = 9999;
constexpr int ERROR_FEN_MAX = 1024;  // longest FEN text echoed in an error
constexpr int MAX_CHECKERS = 2;      // no move can give more than a double check

// Composes the error text: the message, the FEN and a line with '*' under character pos
// (no marker when pos < 0 or lies beyond the echoed text).
static void fen_error(char* error, int size, const char* fen, int pos, const char* message) {
  if (size <= 0) return;
  int fen_len = static_cast<int>(strnlen(fen, ERROR_FEN_MAX));
  int len = snprintf(error, size, "%s%.*s\n", message, fen_len, fen);
  if (pos < 0 || pos >= fen_len + 1 || len < 0 || len + pos + 2 >= size) return;
  memset(error + len, ' ', pos);
  snprintf(error + len + pos, size - len - pos, "*\n");
}

static int first_rank(int colour) {
  return colour_is_white(colour) ? 0 : 7;
}

// The outermost own rook between the corner of the given side and the king, or none.
static int castle_scan(const board_t* board, int colour, int king, int side) {
  // Walks from the corner towards the king and stops before it, so with rooks on f1 and h1 and the
  // king on e1, 'K' yields h1. The result may be SquareNone, which the caller stores as no right.
  int rank = first_rank(colour);
  if (king == SquareNone || square_rank(king) != rank) return SquareNone;
  int rook = colour == White ? WhiteRook : BlackRook;
  if (side == SideH) {
    for (int sq = square_make(7, rank); sq > king; sq--) {
      if (board->square[sq] == rook) return sq;
    }
  } else {
    for (int sq = square_make(0, rank); sq < king; sq++) {
      if (board->square[sq] == rook) return sq;
    }
  }
  return SquareNone;
}

// A named rook file counts only when an own rook stands there and the king is on the same rank.
static void castle_file(board_t* board, int colour, int king, int file) {
  int rank = first_rank(colour);
  int sq = square_make(file, rank);
  int rook = colour == White ? WhiteRook : BlackRook;
  if (king == SquareNone || square_rank(king) != rank || board->square[sq] != rook) return;
  board->castle[colour][king < sq ? SideH : SideA] = static_cast<uint8_t>(sq);
}

// An en-passant square counts only when the side to move can take on it, the same rule
// as move making, so that keys of positions read from FEN match the engine's and books.
static bool ep_is_capturable(const board_t* board, int sq) {
  int me = board->turn;
  int opp = colour_opp(me);
  // Ranks count from 0 as seen by the side to move, so 5 is its sixth rank. For White to move, e6
  // passes when it is empty, a black pawn stands on e5 and a white pawn on d5 or f5.
  if (square_side_rank(sq, me) != 5 || board->square[sq] != PieceNone) return false;
  int pawn = square_ep_dual(sq);
  if (board->square[pawn] != piece_make_pawn(opp)) return false;
  int my_pawn = piece_make_pawn(me);
  return board->square[pawn - 1] == my_pawn || board->square[pawn + 1] == my_pawn;
}

// In normal chess a right needs the king on its e-file square and the rook in its corner,
// the rule the engine applies too; other rooks castle only in Chess960.
static void keep_normal_rights(board_t* board) {
  for (int colour = Black; colour <= White; colour++) {
    int rank = first_rank(colour);
    int king = colour_is_white(colour) ? WhiteKing : BlackKing;
    bool king_home = board->square[square_make(4, rank)] == king;
    // The stored square is compared, not just its presence: with the king on e1 and its outermost
    // rook on g1, 'K' was read as g1, and that right is dropped here.
    if (!king_home || board->castle[colour][SideH] != square_make(7, rank)) {
      board->castle[colour][SideH] = SquareNone;
    }
    if (!king_home || board->castle[colour][SideA] != square_make(0, rank)) {
      board->castle[colour][SideA] = SquareNone;
    }
  }
}

static int read_clock(const char* fen, int* pos) {
  int n = 0;
  while (isdigit(static_cast<unsigned char>(fen[*pos]))) {
    if (n <= CLOCK_MAX) n = n * 10 + (fen[*pos] - '0');
    (*pos)++;
  }
  return n > CLOCK_MAX ? CLOCK_MAX : n;
}

// The men of `colour` that attack its opponent's king.
static int checker_count(const board_t* board, int colour) {
  int king = king_pos(board, colour_opp(colour));
  int count = 0;
  for (const uint8_t* p = board->list[colour]; *p != SquareNone; p++) {
    if (piece_attack(board, board->square[*p], *p, king)) count++;
  }
  return count;
}

// The one rule for a set-up position that the program's three boards share: every position
// that passes it can be played by each of them.
static bool position_error(const board_t* board, char* message, int size) {
  for (int colour = Black; colour <= White; colour++) {
    const char* name = colour_is_white(colour) ? "white" : "black";
    int king = colour_is_white(colour) ? WhiteKing : BlackKing;
    if (board->number[piece_to_12(king)] != 1) {
      snprintf(message, size, "board_from_fen(): illegal position (not exactly one %s king)\n",
               name);
      return true;
    }
    if (board->list_size[colour] > MAX_MEN) {
      snprintf(message, size, "board_from_fen(): illegal position (more than %d %s men)\n", MAX_MEN,
               name);
      return true;
    }
    if (board->number[piece_to_12(piece_make_pawn(colour))] > MAX_PAWNS) {
      snprintf(message, size, "board_from_fen(): illegal position (more than %d %s pawns)\n",
               MAX_PAWNS, name);
      return true;
    }
  }
  for (int file = 0; file < 8; file++) {
    for (int rank = 0; rank < 8; rank += 7) {
      if (piece_is_pawn(board->square[square_make(file, rank)])) {
        snprintf(message, size, "board_from_fen(): illegal position (a pawn on rank %d)\n",
                 rank + 1);
        return true;
      }
    }
  }
  if (is_in_check(board, colour_opp(board->turn))) {
    snprintf(message, size,
             "board_from_fen(): illegal position (the side not to move is in check)\n");
    return true;
  }
  if (checker_count(board, colour_opp(board->turn)) > MAX_CHECKERS) {
    snprintf(message, size,
             "board_from_fen(): illegal position (the side to move is checked by more than %d "
             "men)\n",
             MAX_CHECKERS);
    return true;
  }
  return false;
}

// Reports a syntax error at character pos of the FEN text.
static bool fen_fail(char* error, int size, const char* fen, int pos, const char* what) {
  // The message ends with a line feed, so the echoed FEN starts in column 0 and the '*' lines up
  // with pos. The constant false lets the parser return this call directly.
  char message[256];
  snprintf(message, sizeof message, "board_from_fen(): bad FEN (%s at pos=%d)\n", what, pos);
  fen_error(error, size, fen, pos, message);
  return false;
}

// Placement, rank 8 down to rank 1, and the space after it; finds the kings on the way.
static bool fen_read_placement(board_t* tmp, const char* fen, int* at, int king[3], char* error,
                               int size) {
  int pos = *at;
  int men = 0;
  for (int rank = 7; rank >= 0; rank--) {
    for (int file = 0; file < 8;) {
      int c = fen[pos];
      if (c >= '1' && c <= '9') {
        file += c - '0';
        if (file > 8) return fen_fail(error, size, fen, pos, "a file was expected");
      } else {
        int piece = piece_from_char(c);
        if (piece == PieceNone) return fen_fail(error, size, fen, pos, "a piece was expected");
        if (++men > 2 * MAX_MEN) return fen_fail(error, size, fen, pos, "too many men");
        int sq = square_make(file, rank);
        tmp->square[sq] = static_cast<uint8_t>(piece);
        if (piece_is_king(piece)) king[piece_colour(piece)] = sq;
        file++;
      }
      pos++;
    }
    if (rank > 0 && fen[pos] != '/') return fen_fail(error, size, fen, pos, "'/' was expected");
    if (rank == 0 && fen[pos] != ' ')
      return fen_fail(error, size, fen, pos, "a space was expected");
    pos++;
  }

  *at = pos;
  return true;
}

// Castling: KQkq and the Chess960 rook files A-H / a-h, and the space after it.
static bool fen_read_castling(board_t* tmp, const char* fen, int* at, const int king[3],
                              char* error, int size) {
  int pos = *at;
  if (fen[pos] == '-') {
    pos++;
    if (fen[pos] != ' ') return fen_fail(error, size, fen, pos, "a space was expected");
  } else {
    if (fen[pos] == '\0' || fen[pos] == ' ') {
      return fen_fail(error, size, fen, pos, "invalid castling availability");
    }
    for (; fen[pos] != ' '; pos++) {
      int c = fen[pos];
      if (c == 'K') {
        tmp->castle[White][SideH] =
            static_cast<uint8_t>(castle_scan(tmp, White, king[White], SideH));
      } else if (c == 'Q') {
        tmp->castle[White][SideA] =
            static_cast<uint8_t>(castle_scan(tmp, White, king[White], SideA));
      } else if (c == 'k') {
        tmp->castle[Black][SideH] =
            static_cast<uint8_t>(castle_scan(tmp, Black, king[Black], SideH));
      } else if (c == 'q') {
        tmp->castle[Black][SideA] =
            static_cast<uint8_t>(castle_scan(tmp, Black, king[Black], SideA));
      } else if (c >= 'A' && c <= 'H') {
        castle_file(tmp, White, king[White], c - 'A');
      } else if (c >= 'a' && c <= 'h') {
        castle_file(tmp, Black, king[Black], c - 'a');
      } else {
        return fen_fail(error, size, fen, pos, "invalid castling availability");
      }
    }
  }
  pos++;

  *at = pos;
  return true;
}

bool board_try_fen(board_t* board, const char* fen, char* error, int size) {
  board_t tmp[1];
  board_clear(tmp);
  int pos = 0;
  int king[3] = {SquareNone, SquareNone, SquareNone};

  if (!fen_read_placement(tmp, fen, &pos, king, error, size)) return false;

  // Active colour.
  if (fen[pos] == 'w') {
    tmp->turn = White;
  } else if (fen[pos] == 'b') {
    tmp->turn = Black;
  } else {
    return fen_fail(error, size, fen, pos, "the active colour ('w' or 'b') was expected");
  }
  pos++;
  if (fen[pos] != ' ') return fen_fail(error, size, fen, pos, "a space was expected");
  pos++;

  if (!fen_read_castling(tmp, fen, &pos, king, error, size)) return false;

  // En passant.
  if (fen[pos] == '-') {
    pos++;
  } else {
    if (!char_is_file(fen[pos])) return fen_fail(error, size, fen, pos, "invalid en-passant file");
    int file = file_from_char(fen[pos++]);
    if (!char_is_rank(fen[pos])) return fen_fail(error, size, fen, pos, "invalid en-passant rank");
    int sq = square_make(file, rank_from_char(fen[pos++]));
    if (ep_is_capturable(tmp, sq)) tmp->ep_square = static_cast<uint8_t>(sq);
  }

  // Optional clocks; anything after them (EPD operations) is ignored.
  if (fen[pos] == ' ' && isdigit(static_cast<unsigned char>(fen[pos + 1]))) {
    pos++;
    tmp->ply_nb = static_cast<int16_t>(read_clock(fen, &pos));
    if (fen[pos] == ' ' && isdigit(static_cast<unsigned char>(fen[pos + 1]))) {
      pos++;
      int move_nb = read_clock(fen, &pos);
      tmp->move_nb = static_cast<int16_t>(move_nb > 0 ? move_nb - 1 : 0);
    }
  }

  if (!option_get_bool("Chess960")) keep_normal_rights(tmp);
  board_init_list(tmp);

  char message[256];
  if (position_error(tmp, message, sizeof message)) {
    fen_error(error, size, fen, -1, message);
    return false;
  }
  *board = *tmp;
  assert(board_is_ok(board));
  return true;
}

bool board_from_fen(board_t* board, const char* fen) {
  char error[4096];
  // The text goes through "%s" because it echoes the FEN, where a '%' would otherwise be taken as
  // a format.
  if (!board_try_fen(board, fen, error, sizeof error)) my_fatal("%s", error);
  return true;
}

bool board_to_fen(const board_t* board, char* string, int size) {
  if (size < FEN_SIZE) return false;
  int pos = 0;
  for (int rank = 7; rank >= 0; rank--) {
    int empty = 0;
    for (int file = 0; file < 8; file++) {
      int piece = board->square[square_make(file, rank)];
      if (piece == PieceNone) {
        empty++;
        continue;
      }
      if (empty > 0) string[pos++] = static_cast<char>('0' + empty);
      empty = 0;
      string[pos++] = static_cast<char>(piece_to_char(piece));
    }
    if (empty > 0) string[pos++] = static_cast<char>('0' + empty);
    if (rank > 0) string[pos++] = '/';
  }
  string[pos++] = ' ';
  string[pos++] = colour_is_white(board->turn) ? 'w' : 'b';
  string[pos++] = ' ';

  int start = pos;
  if (option_get_bool("Chess960")) {
    static const int Order[4][2] = {{White, SideH}, {White, SideA}, {Black, SideH}, {Black, SideA}};
    for (const auto& o : Order) {
      int sq = board->castle[o[0]][o[1]];
      if (sq == SquareNone) continue;
      int c = file_to_char(square_file(sq));
      string[pos++] = static_cast<char>(colour_is_white(o[0]) ? toupper(c) : c);
    }
  } else {
    if (board->castle[White][SideH] != SquareNone) string[pos++] = 'K';
    if (board->castle[White][SideA] != SquareNone) string[pos++] = 'Q';
    if (board->castle[Black][SideH] != SquareNone) string[pos++] = 'k';
    if (board->castle[Black][SideA] != SquareNone) string[pos++] = 'q';
  }
  if (pos == start) string[pos++] = '-';
  string[pos++] = ' ';

  if (board->ep_square != SquareNone) {
    square_to_string(board->ep_square, string + pos, 3);
    pos += 2;
  } else {
    string[pos++] = '-';
  }

  int ply_nb = board->ply_nb < 0 ? 0 : board->ply_nb > CLOCK_MAX ? CLOCK_MAX : board->ply_nb;
  int move_nb = board->move_nb < 0            ? 1
                : board->move_nb >= CLOCK_MAX ? CLOCK_MAX
                                              : board->move_nb + 1;
  snprintf(string + pos, size - pos, " %d %d", ply_nb, move_nb);
  return true;
}

}  // namespace adapter
