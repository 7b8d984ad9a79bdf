// Standard algebraic notation, read leniently (coordinate forms included) and written.
#include "adapter/san.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "adapter/attack.h"
#include "adapter/list.h"
#include "adapter/move.h"
#include "adapter/move_gen.h"

namespace adapter {

// Writes a move as text and finds the move that a text means, both against a given board.
// move_to_san builds the text in a local buffer and copies it out only when complete, using the
// legal moves to see how much of the origin must be named. move_from_san strips the text from both
// ends, then takes one of four ways: castling, pawn push, known origin square, or a search through
// the side's pieces. It does not test the resulting move for legality, so that is left to the
// caller.
constexpr int SAN_TEXT_MAX = 32;  // longer text is no move

// '?' stands for no promotion and gives 0; -1 refuses 'K' and 'P', which char_is_piece accepts as
// letters.
static int promote_flags(int letter) {
  switch (letter) {
    case '?':
      return 0;
    case 'N':
      return MovePromoteKnight;
    case 'B':
      return MovePromoteBishop;
    case 'R':
      return MovePromoteRook;
    case 'Q':
      return MovePromoteQueen;
    default:
      return -1;
  }
}

static int upper_piece_letter(int piece) {
  return toupper(piece_to_char(piece));
}

bool move_to_san(int move, const board_t* board, char* string, int size) {
  if (size < SAN_SIZE) return false;
  char text[SAN_TEXT_MAX];
  int pos = 0;
  int from = move_from(move);
  int to = move_to(move);
  int piece = move_piece(move, board);
  char name[3];

  if (move_is_castle(move, board)) {
    // A castling move goes from the king to its own rook's square, as move_from_san builds it, so
    // a higher target is the h-side rook.
    pos = snprintf(text, sizeof text, "%s", to > from ? "O-O" : "O-O-O");
  } else if (piece_is_pawn(piece)) {
    if (move_is_capture(move, board)) {
      text[pos++] = static_cast<char>(file_to_char(square_file(from)));
      text[pos++] = 'x';
    }
    square_to_string(to, name, sizeof name);
    pos += snprintf(text + pos, sizeof text - pos, "%s", name);
    if (move_is_promote(move)) {
      pos += snprintf(text + pos, sizeof text - pos, "=%c",
                      upper_piece_letter(move_promote(move, board)));
    }
  } else {
    text[pos++] = static_cast<char>(upper_piece_letter(piece));

    // Disambiguation among the legal moves of identical pieces to the same destination.
    list_t list[1];
    gen_legal_moves(list, board);
    int n = 0, same_file = 0, same_rank = 0;
    for (int i = 0; i < list_size(list); i++) {
      int other = list_move(list, i);
      int other_from = move_from(other);
      if (move_to(other) != to || board->square[other_from] != piece) continue;
      n++;
      if (square_file(other_from) == square_file(from)) same_file++;
      if (square_rank(other_from) == square_rank(from)) same_rank++;
    }
    // The counts include the move itself, so n is 1 when no other piece competes. Rooks on a1 and
    // a5 going to a3 give same_file 2 and same_rank 1, hence "R1a3"; knights on b1 and f3 going to
    // d2 give same_file 1, hence "Nbd2".
    if (n != 1) {
      if (same_file == 1) {
        text[pos++] = static_cast<char>(file_to_char(square_file(from)));
      } else if (same_rank == 1) {
        text[pos++] = static_cast<char>(rank_to_char(square_rank(from)));
      } else {
        square_to_string(from, name, sizeof name);
        text[pos++] = name[0];
        text[pos++] = name[1];
      }
    }
    if (move_is_capture(move, board)) text[pos++] = 'x';
    square_to_string(to, name, sizeof name);
    text[pos++] = name[0];
    text[pos++] = name[1];
    text[pos] = '\0';
  }

  // Mate is tested first because a mating move also gives check.
  if (move_is_mate(move, board)) {
    text[pos++] = '#';
  } else if (move_is_check(move, board)) {
    text[pos++] = '+';
  }
  text[pos] = '\0';

  if (pos >= size) return false;
  memcpy(string, text, pos + 1);
  return true;
}

int move_from_san(const char* string, const board_t* board) {
  int n = static_cast<int>(strnlen(string, SAN_TEXT_MAX));
  if (n >= SAN_TEXT_MAX) return MoveNone;
  if (n > 0 && (string[n - 1] == '+' || string[n - 1] == '#')) n--;

  int me = board->turn;
  int king = king_pos(board, me);

  if ((n == 3 && strncmp(string, "O-O", 3) == 0) || (n == 5 && strncmp(string, "O-O-O", 5) == 0)) {
    int rook = board->castle[me][n == 3 ? SideH : SideA];
    if (rook == SquareNone) return MoveNone;
    return move_make(king, rook);
  }

  int piece_letter = '?', from_file = -1, from_rank = -1, to_file = -1, to_rank = -1;
  int promote = '?';
  int start = 0, end = n;

  // Only capitals count here, so "bxc3" keeps its b as a file while "Bxc3" names a bishop.
  if (start < end && char_is_piece(string[start])) piece_letter = string[start++];

  // From the end: promotion, destination rank and file, an ignored piece letter, '-' or 'x'.
  if (end > start && char_is_piece(toupper(static_cast<unsigned char>(string[end - 1])))) {
    promote = toupper(static_cast<unsigned char>(string[--end]));
    if (end > start && string[end - 1] == '=') end--;
  }
  if (end > start && char_is_rank(string[end - 1])) to_rank = rank_from_char(string[--end]);
  if (end > start && char_is_file(string[end - 1])) to_file = file_from_char(string[--end]);
  // In "e5xNf6" the f6 is already taken off; the N goes here, the x next, and "e5" remains as the
  // origin.
  if (end > start && char_is_piece(string[end - 1])) end--;
  if (end > start && (string[end - 1] == '-' || string[end - 1] == 'x')) end--;

  // From the start: origin file and rank; other characters are passed over.
  for (int i = start; i < end; i++) {
    if (char_is_file(string[i])) {
      from_file = file_from_char(string[i]);
      if (i + 1 < end && char_is_rank(string[i + 1])) from_rank = rank_from_char(string[++i]);
    } else if (char_is_rank(string[i])) {
      from_rank = rank_from_char(string[i]);
    }
  }

  int flags = promote_flags(promote);
  if (flags < 0 || to_file < 0 || to_rank < 0) return MoveNone;
  int to = square_make(to_file, to_rank);

  if (from_file < 0 && piece_letter == '?') {
    // A pawn push.
    if (board->square[to] != PieceNone) return MoveNone;
    // Ranks lie 16 squares apart. For White, "e4" tries e3 first and steps back to e2 only when e3
    // is empty, so no piece is jumped over. Rank 3, counted from 0, is the only one a double push
    // can reach.
    int back = colour_is_white(me) ? -16 : 16;
    int from = to + back;
    if (board->square[from] == PieceNone && square_side_rank(to, me) == 3) from += back;
    if (board->square[from] != piece_make_pawn(me)) return MoveNone;
    return move_make_flags(from, to, flags);
  }

  // Coordinate forms such as "e2e4" and full ones such as "Ng1f3" end here: the origin is known,
  // so no search is needed.
  if (from_file >= 0 && from_rank >= 0) {
    int from = square_make(from_file, from_rank);
    to = move_castle_target(board, from, to);
    if (to == SquareNone) return MoveNone;
    return move_make_flags(from, to, flags);
  }

  int letter = piece_letter == '?' ? 'P' : piece_letter;
  int found = MoveNone, count = 0;
  for (const uint8_t* p = board->list[me]; *p != SquareNone; p++) {
    int from = *p;
    int piece = board->square[from];
    if (upper_piece_letter(piece) != letter) continue;
    if (!piece_attack(board, piece, from, to)) continue;
    if (from_file >= 0 && square_file(from) != from_file) continue;
    if (from_rank >= 0 && square_rank(from) != from_rank) continue;
    // A pinned piece is no candidate, so when one of two knights that reach d2 is pinned, "Nd2"
    // still finds the other.
    if (is_pinned(board, from, to, me)) continue;
    found = move_make_flags(from, to, flags);
    count++;
  }
  // No candidate and several candidates are both refused; an ambiguous text is never settled by
  // list order.
  return count == 1 ? found : MoveNone;
}

}  // namespace adapter
