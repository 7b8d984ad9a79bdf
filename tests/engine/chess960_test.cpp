// Chess960: castling rights read from Shredder-FEN and X-FEN, castling made and unmade from
// any start files, and the king-takes-rook text form.
#include <cstring>
#include <string>

#include "engine_test.h"

using namespace engine;
using engine_test::fen_of;

namespace {

board_t* board_960(const char* fen) {
  static board_t board;
  engine_test::init_tables();
  char error[FEN_ERROR_SIZE] = "";
  EXPECT_TRUE(board_from_fen(&board, fen, error, sizeof error, true)) << fen << ": " << error;
  return &board;
}

std::string text_of(int move, const board_t* board) {
  char text[MOVE_STRING_SIZE];
  move_to_string(move, text, sizeof text, board);
  return text;
}

// The castling moves among the legal ones, as text.
std::string castles_of(board_t* board) {
  list_t list;
  gen_legal_moves(&list, board);
  std::string text;
  for (int i = 0; i < list.move_count; i++) {
    if (!move_is_castle(list.moves[i])) continue;
    if (!text.empty()) text += ' ';
    text += text_of(list.moves[i], board);
  }
  return text;
}

// Sets UciChess960 for one test and puts it back.
struct notation_t {
  bool saved = UciChess960;
  explicit notation_t(bool on) { UciChess960 = on; }
  ~notation_t() { UciChess960 = saved; }
};

}  // namespace

TEST(EngineChess960, CastlingRightsFromShredderAndXFen) {
  static const struct {
    const char* fen;
    int flags;
    int rooks[4];  // by right: White king side, White queen side, Black king side, queen side
    const char* written;
  } cases[] = {
      // Start position 518 is normal chess: KQkq either way, and KQkq written back.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", 15, {H1, A1, H8, A8}, "KQkq"},
      // Start position 0 (BBQNNRKR): the rooks on f and h.
      {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1", 15, {H1, F1, H8, F8}, "HFhf"},
      {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1", 15, {H1, F1, H8, F8}, "HFhf"},
      // X-FEN's K names the outermost rook; a file letter names an inner one.
      {"4k3/8/8/8/8/8/8/1R1K1RR1 w K - 0 1", 1, {G1, A1, H8, A8}, "G"},
      {"4k3/8/8/8/8/8/8/1R1K1RR1 w FB - 0 1", 3, {F1, B1, H8, A8}, "FB"},
      // A right whose rook is missing is dropped, so is a second one for the same side.
      {"4k3/8/8/8/8/8/8/1R1K1RR1 w CGF - 0 1", 1, {G1, A1, H8, A8}, "G"},
      // The king on its destination file, and a rook on the king's destination.
      {"r5kr/8/8/8/8/8/8/1KR5 w CAha - 0 1", 1 | 4 | 8, {C1, A1, H8, A8}, "Cha"},
  };
  for (const auto& c : cases) {
    board_t* board = board_960(c.fen);
    EXPECT_EQ(board->castle_flags, c.flags) << c.fen;
    for (int right = 0; right < 4; right++) {
      if ((c.flags & (1 << right)) == 0) continue;
      EXPECT_EQ(board->castle_rook[right], c.rooks[right]) << c.fen << " right " << right;
    }
    std::string fen = fen_of(board);
    EXPECT_EQ(fen.substr(fen.find(' ', fen.find(' ') + 1) + 1, strlen(c.written)), c.written)
        << c.fen;
    EXPECT_EQ(board->key, hash_key(board)) << c.fen;
  }
  // Without Chess960 only the rights of normal chess count.
  board_t* board =
      engine_test::board_from("bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1");
  EXPECT_EQ(board->castle_flags, 0);
}

TEST(EngineChess960, CastlingMovesTextAndMakeUnmake) {
  static const struct {
    const char* fen;
    const char* castles;  // king-takes-rook, as UCI_Chess960 writes them
    const char* after;    // the position after the first one
  } cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1 e1a1", "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 1"},
      // King b1, rook a1: the king goes to c1, the rook to d1.
      {"r5kr/8/8/8/8/8/8/RK5R w HAha - 0 1", "b1h1 b1a1", "r5kr/8/8/8/8/8/8/R4RK1 b ha - 1 1"},
      // The king already on g1: only the rook moves.
      {"4k3/8/8/8/8/8/8/6KR w H - 0 1", "g1h1", "4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},
      // The rook on g1, the king's destination; the king on f1, the rook's.
      {"4k3/8/8/8/8/8/8/4K1R1 w G - 0 1", "e1g1", "4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},
      {"4k3/8/8/8/8/8/8/5K1R w H - 0 1", "f1h1", "4k3/8/8/8/8/8/8/5RK1 b - - 1 1"},
      {"4k3/8/8/8/8/8/8/R1K5 w A - 0 1", "c1a1", "4k3/8/8/8/8/8/8/2KR4 b - - 1 1"},
      // No castling past a man, nor across an attacked square (the rook's may be attacked),
      // nor with a rook on b1 that shields c1 from a1.
      {"4k3/8/8/8/8/8/8/RN2K3 w A - 0 1", "", nullptr},
      {"4k3/8/8/8/8/8/5r2/1R4KR w HB - 0 1", "g1h1", "4k3/8/8/8/8/8/5r2/1R3RK1 b - - 1 1"},
      {"7k/8/8/8/8/8/8/qR1K4 w B - 0 1", "", nullptr},
      {"7k/8/8/8/8/8/8/1R1K4 w B - 0 1", "d1b1", "7k/8/8/8/8/8/8/2KR4 b - - 1 1"},
  };
  notation_t on(true);
  for (const auto& c : cases) {
    board_t* board = board_960(c.fen);
    EXPECT_EQ(castles_of(board), c.castles) << c.fen;
    if (c.after == nullptr) continue;
    std::string first(c.castles, strcspn(c.castles, " "));
    int move = move_from_string(first.c_str(), board);
    ASSERT_TRUE(move_is_castle(move)) << c.fen;
    static board_t before;
    memcpy(&before, board, sizeof before);
    undo_t undo;
    move_do(board, move, &undo);
    EXPECT_EQ(fen_of(board), c.after) << c.fen;
    EXPECT_TRUE(board_is_consistent(board)) << c.fen;
    move_undo(board, move, &undo);
    EXPECT_EQ(memcmp(board, &before, offsetof(board_t, key_stack)), 0) << c.fen;
  }
}

TEST(EngineChess960, NormalChessNotationUnchangedWithTheOptionOff) {
  notation_t off(false);
  board_t* board = engine_test::board_from("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  EXPECT_EQ(castles_of(board), "e1g1 e1c1");
  // The king-takes-rook form is read as well.
  EXPECT_EQ(move_from_string("e1h1", board), move_from_string("e1g1", board));
  EXPECT_EQ(move_from_string("e1a1", board), move_from_string("e1c1", board));
  EXPECT_FALSE(move_is_castle(move_from_string("e1h1q", board)));
  // A Chess960 castling whose king does not move two squares is written king-takes-rook
  // even then, since its king's move would read as an ordinary one.
  board = board_960("4k3/8/8/8/8/8/8/5K1R w H - 0 1");
  EXPECT_EQ(castles_of(board), "f1h1");
}
