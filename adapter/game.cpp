// The game record: start position, moves, keys for repetitions, a cursor and the status.
#include "adapter/game.h"

#include <cassert>
#include <initializer_list>

#include "adapter/attack.h"
#include "adapter/fen.h"
#include "adapter/move.h"
#include "adapter/move_do.h"
#include "adapter/util.h"

namespace adapter {

static void game_comp_status(game_t* game);

// The cursor may stand anywhere from 0 to size; moves at or beyond it are kept so that game_goto
// can go forward again.
bool game_is_ok(const game_t* game) {
  return game != nullptr && game->size <= GAME_SIZE && game->pos >= 0 && game->pos <= game->size;
}

// A FEN that does not read leaves the game as it was and gives false: positions come from
// users and interfaces, and a typing error must not end the program.
bool game_init(game_t* game, const char* fen) {
  char error[4096];
  board_t board[1];
  if (!board_try_fen(board, fen, error, sizeof error)) {
    my_log("VANTOR %s", error);
    return false;
  }
  game->start_board = *board;
  game->board = *board;
  game->size = 0;
  game->pos = 0;
  // The status is stored, not computed on demand, so whatever changes the board or the cursor must
  // end with this call.
  game_comp_status(game);
  return true;
}

void game_clear(game_t* game) {
  game_init(game, StartFen);
}

int game_status(const game_t* game) {
  return game->status;
}

int game_size(const game_t* game) {
  return game->size;
}

int game_pos(const game_t* game) {
  return game->pos;
}

int game_move(const game_t* game, int index) {
  return game->move[index];
}

int game_turn(const game_t* game) {
  return game->board.turn;
}

int game_move_nb(const game_t* game) {
  return game->board.move_nb;
}

// Fills the caller's board with the position after n moves and leaves the cursor alone; a negative
// n means the cursor, and an n beyond the end is cut to size. With pos 10, n = 12 plays moves 10
// and 11 on a copy of the current board, while n = 4 replays moves 0 to 3 from the start.
void game_get_board(const game_t* game, board_t* board, int n) {
  if (n < 0) n = game->pos;
  if (n > game->size) n = game->size;
  int start;
  if (n >= game->pos) {
    *board = game->board;
    start = game->pos;
  } else {
    *board = game->start_board;
    start = 0;
  }
  for (int i = start; i < n; i++) move_do(board, game->move[i]);
}

void game_add_move(game_t* game, int move) {
  if (game->pos >= GAME_SIZE) my_fatal("game_add_move(): game overflow\n");
  game->move[game->pos] = static_cast<uint16_t>(move);
  // The key must be taken before move_do changes the board: key[i] belongs to the position in
  // which move[i] was played, which the repetition test relies on.
  game->key[game->pos] = game->board.key;
  move_do(&game->board, move);
  game->pos++;
  // A move added after going back discards the old continuation.
  game->size = game->pos;
  game_comp_status(game);
}

// Takes back the move before the cursor by replaying all earlier ones from the start position;
// moves after the cursor are lost too.
void game_rem_move(game_t* game) {
  if (game->pos <= 0) return;
  game->board = game->start_board;
  for (int i = 0; i < game->pos - 1; i++) move_do(&game->board, game->move[i]);
  game->pos--;
  game->size = game->pos;
  game_comp_status(game);
}

// Going forward plays on from the current board, going back replays from the start. Moves and keys
// stay recorded, so size does not change.
void game_goto(game_t* game, int n) {
  if (n < 0) n = 0;
  if (n > game->size) n = game->size;
  if (n < game->pos) {
    game->board = game->start_board;
    game->pos = 0;
  }
  for (int i = game->pos; i < n; i++) move_do(&game->board, game->move[i]);
  game->pos = static_cast<int16_t>(n);
  game_comp_status(game);
}

// Gives nullptr while the game is still being played, so test for it before printing.
const char* game_result_string(int status) {
  switch (status) {
    case WHITE_MATES:
      return "1-0 {White mates}";
    case BLACK_MATES:
      return "0-1 {Black mates}";
    case STALEMATE:
      return "1/2-1/2 {Stalemate}";
    case DRAW_MATERIAL:
      return "1/2-1/2 {Draw by insufficient material}";
    case DRAW_FIFTY:
      return "1/2-1/2 {Draw by fifty-move rule}";
    case DRAW_REPETITION:
      return "1/2-1/2 {Draw by repetition}";
    default:
      return nullptr;
  }
}

// True for bare kings, for a single minor piece on the board, or for one bishop each on squares of
// the same colour. Two knights do not count as a draw here.
static bool is_material_draw(const board_t* board) {
  const uint8_t* number = board->number;
  for (int piece : {BlackPawn, WhitePawn, BlackRook, WhiteRook, BlackQueen, WhiteQueen}) {
    if (number[piece_to_12(piece)] != 0) return false;
  }
  int knights = number[piece_to_12(BlackKnight)] + number[piece_to_12(WhiteKnight)];
  int white_bishops = number[piece_to_12(WhiteBishop)];
  int black_bishops = number[piece_to_12(BlackBishop)];
  if (knights + white_bishops + black_bishops < 2) return true;
  if (knights == 0 && white_bishops == 1 && black_bishops == 1) {
    int colour[3] = {0, 0, 0};
    for (int c = Black; c <= White; c++) {
      for (const uint8_t* p = board->list[c]; *p != SquareNone; p++) {
        if (piece_is_bishop(board->square[*p])) colour[c] = square_colour(*p);
      }
    }
    return colour[Black] == colour[White];
  }
  return false;
}

// The order of the tests matters: a mate given on the hundredth ply is a mate, not a fifty-move
// draw.
static void game_comp_status(game_t* game) {
  const board_t* board = &game->board;
  assert(board_is_ok(board));
  if (!board_can_play(board)) {
    if (is_in_check(board, Black))
      game->status = WHITE_MATES;
    else if (is_in_check(board, White))
      game->status = BLACK_MATES;
    else
      game->status = STALEMATE;
    return;
  }
  if (is_material_draw(board)) {
    game->status = DRAW_MATERIAL;
    return;
  }
  // The counter is in plies, so 100 means fifty moves by each side.
  if (board->ply_nb >= 100) {
    game->status = DRAW_FIFTY;
    return;
  }
  int p = game->pos;
  int s = p - board->ply_nb;
  // A start position from a FEN can bring a ply count larger than the number of recorded moves.
  if (s < 0) s = 0;
  int found = 0;
  // Steps by two to compare only positions with the same side to move, starting four plies back,
  // the soonest a position can recur. With p = 12 and ply_nb = 8 it looks at keys 8, 6 and 4; two
  // matches plus the current position make three occurrences.
  for (int i = p - 4; i >= s; i -= 2) {
    if (game->key[i] == board->key && ++found == 2) {
      game->status = DRAW_REPETITION;
      return;
    }
  }
  game->status = PLAYING;
}

}  // namespace adapter
