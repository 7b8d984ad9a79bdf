// The adapter's move generation, legality and make-move, and both notations.
#include "adapter/move.h"

#include <gtest/gtest.h>

#include <string>

#include "adapter/attack.h"
#include "adapter/fen.h"
#include "adapter/hash.h"
#include "adapter/line.h"
#include "adapter/list.h"
#include "adapter/move_do.h"
#include "adapter/move_gen.h"
#include "adapter/move_legal.h"
#include "adapter/option.h"
#include "adapter/san.h"
#include "support.h"

using namespace adapter;
using adapter_test::board_of;
using adapter_test::play;

namespace {

int sq(const char* name) {
  return square_from_string(name);
}

// Encodes a move without looking at a board, so a promotion needs its flag from the caller, and
// castling is given as the king's square to the rook's square.
int mv(const char* from, const char* to, int flags = 0) {
  return move_make_flags(sq(from), sq(to), flags);
}

std::string san_of(int move, const board_t& board) {
  char san[16];
  EXPECT_TRUE(move_to_san(move, &board, san, sizeof san));
  return san;
}

std::string can_of(int move, const board_t& board) {
  char can[16];
  EXPECT_TRUE(move_to_can(move, &board, can, sizeof can));
  return can;
}

// Switches an option on for one scope. The destructor sets it to "false", not to its earlier
// value, so it suits boolean options that are off by default. The name pointer is kept, not
// copied, and must outlive the object.
struct option_value {
  const char* name;
  option_value(const char* n, const char* value) : name(n) { option_set(name, value); }
  ~option_value() { option_set(name, "false"); }
};

TEST(AdapterMove, EncodingMatchesTheBookLayout) {
  // Squares count from a1 = 0 along the ranks, so e2 is 12 and e4 is 28. The origin sits six bits
  // up: 12 * 64 + 28 = 796 = 0x031C.
  EXPECT_EQ(mv("e2", "e4"), 0x031C);
  EXPECT_EQ(move_from(0x031C), sq("e2"));
  EXPECT_EQ(move_to(0x031C), sq("e4"));
  int promote = mv("e7", "e8", MovePromoteQueen);
  // The promotion piece lies above the twelve bits of the two squares, and a queen is 4.
  EXPECT_EQ(promote >> 12, 4);
  EXPECT_TRUE(move_is_promote(promote));
  EXPECT_EQ(move_promote_hack(promote), Queen);
  // The sort key moves the squares up by three bits and puts the promotion piece below them, so
  // moves order by squares first. The mask 32760 keeps bits 3 to 14 and drops the shifted
  // promotion bits.
  EXPECT_EQ(move_order(promote), (((promote << 3) & 32760) | 4));
}

TEST(AdapterMove, CastlingKingTakesRook) {
  board_t board = board_of("rnbqkbnr/pppp2pp/8/8/8/8/PPPP2PP/RNBQK2R w KQkq - 3 5");
  // Castling is stored as the king moving onto its own rook, e1h1, while coordinate text shows the
  // king's real target, e1g1. Both the text and O-O must read back to the same code.
  int castle = mv("e1", "h1");
  EXPECT_TRUE(move_is_legal(castle, &board));
  EXPECT_TRUE(move_is_castle(castle, &board));
  EXPECT_EQ(can_of(castle, board), "e1g1");
  EXPECT_EQ(san_of(castle, board), "O-O");
  EXPECT_EQ(move_from_can("e1g1", &board), castle);
  EXPECT_EQ(move_from_san("O-O", &board), castle);
  move_do(&board, castle);
  EXPECT_EQ(board.square[sq("g1")], WhiteKing);
  EXPECT_EQ(board.square[sq("f1")], WhiteRook);
  EXPECT_EQ(board.square[sq("e1")], PieceNone);
  EXPECT_EQ(board.square[sq("h1")], PieceNone);
  EXPECT_EQ(king_pos(&board, White), sq("g1"));
  EXPECT_EQ(board.castle[White][SideH], SquareNone);
  EXPECT_EQ(board.castle[White][SideA], SquareNone);
  // Castling advances the reversible-move counter, from the FEN's 3 to 4.
  EXPECT_EQ(board.ply_nb, 4);
  // The key that move_do leaves must equal one computed afresh from the board.
  EXPECT_EQ(board.key, hash_key(&board));
}

TEST(AdapterMove, Chess960CastlingOnTheRooksSide) {
  board_t board;
  {
    option_value chess960("Chess960", "true");
    // The castling field "EA" names the rooks' files, so the FEN is read with Chess960 on. The
    // rights then belong to the board, and the legality test and SAN reading below work with the
    // option off again.
    board = board_of("1k6/8/8/8/8/8/8/RK2R3 w EA - 0 1");
  }
  int castle = mv("b1", "a1");
  EXPECT_TRUE(move_is_legal(castle, &board));
  EXPECT_EQ(move_from_san("O-O-O", &board), castle);
  {
    option_value chess960("Chess960", "true");
    // With the option on, castling is written as king takes rook. A two-square form would not fit
    // here: the king goes from b1 to c1.
    EXPECT_EQ(can_of(castle, board), "b1a1");
  }
  board_t after = board;
  move_do(&after, castle);
  // The king ends on c1 and the rook on d1 wherever they started, so the two pass each other and
  // both starting squares must end up empty.
  EXPECT_EQ(after.square[sq("c1")], WhiteKing);
  EXPECT_EQ(after.square[sq("d1")], WhiteRook);
  EXPECT_EQ(after.square[sq("a1")], PieceNone);
  EXPECT_EQ(after.square[sq("b1")], PieceNone);

  // c1 attacked, d1 occupied, or the king in check: no castling.
  for (const char* fen : {"2r4k/8/8/8/8/8/8/RK2R3 w EA - 0 1", "7k/8/8/8/8/8/8/RK1NR3 w EA - 0 1",
                          "1r5k/8/8/8/8/8/8/RK2R3 w EA - 0 1"}) {
    option_value chess960("Chess960", "true");
    board_t b = board_of(fen);
    EXPECT_FALSE(move_is_legal(castle, &b)) << fen;
  }
  // With Chess960 off the normal e1a1 is written as the two-square move.
  board_t normal = board_of("4k3/8/8/8/8/8/8/R3K3 w Q - 0 1");
  EXPECT_EQ(can_of(mv("e1", "a1"), normal), "e1c1");
}

TEST(AdapterMove, NoCastlingInCheckOrThroughAttack) {
  board_t free_path = board_of("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
  EXPECT_TRUE(move_is_legal(mv("e1", "h1"), &free_path));
  const char* refused[] = {
      "4k3/4r3/8/8/8/8/8/4K2R w K - 0 1",  // in check
      "4k3/5r2/8/8/8/8/8/4K2R w K - 0 1",  // f1 attacked
      "4k3/6r1/8/8/8/8/8/4K2R w K - 0 1",  // g1 attacked
      "4k3/8/8/8/8/8/8/4KN1R w K - 0 1",   // f1 occupied
  };
  for (const char* fen : refused) {
    board_t board = board_of(fen);
    list_t list[1];
    // Looks at the generator's output: a refused castling move must be missing from the list, not
    // just fail a later test.
    gen_moves(list, &board);
    EXPECT_FALSE(list_contain(list, mv("e1", "h1"))) << fen;
  }
  // The rook's path may be attacked: only the king's cells count.
  board_t rook_path = board_of("1r2k3/8/8/8/8/8/8/R3K3 w Q - 0 1");
  EXPECT_TRUE(move_is_legal(mv("e1", "a1"), &rook_path));
}

TEST(AdapterMove, EnPassant) {
  board_t start = board_of(StartFen);
  board_t board = play(start, "e4 a6 e5 d5");
  EXPECT_EQ(board.ep_square, sq("d6"));
  int ep = mv("e5", "d6");
  // Nothing in the move code marks en passant; the board decides it. The target d6 is empty, yet
  // move_capture reports a black pawn.
  EXPECT_TRUE(move_is_en_passant(ep, &board));
  EXPECT_EQ(move_capture(ep, &board), BlackPawn);
  EXPECT_EQ(san_of(ep, board), "exd6");
  board_t after = board;
  move_do(&after, ep);
  // The captured pawn disappears from d5, beside the capturing pawn's origin, not from the target
  // square.
  EXPECT_EQ(after.square[sq("d5")], PieceNone);
  EXPECT_EQ(after.square[sq("d6")], WhitePawn);
  EXPECT_EQ(after.ply_nb, 0);
  EXPECT_EQ(after.number[piece_to_12(BlackPawn)], 7);

  // En passant that would expose the king along the rank is not legal.
  board_t pin = board_of("8/8/8/KPp4r/8/8/8/7k w - c6 0 1");
  // The square is kept although the capture is illegal, so a set ep_square does not promise a
  // legal capture. Taking c6 would clear both b5 and c5 and open the fifth rank from the h5 rook
  // to the king on a5.
  EXPECT_EQ(pin.ep_square, sq("c6"));
  EXPECT_FALSE(move_is_legal(mv("b5", "c6"), &pin));
}

TEST(AdapterMove, PromotionCaptureClearsTheRooksRight) {
  board_t board = board_of("r3k3/1P6/8/8/8/8/8/4K3 w q - 0 1");
  int move = mv("b7", "a8", MovePromoteQueen);
  EXPECT_TRUE(move_is_legal(move, &board));
  EXPECT_EQ(san_of(move, board), "bxa8=Q+");
  move_do(&board, move);
  // Black's queenside right goes with the captured a8 rook, though neither the black king nor a
  // black piece moved.
  EXPECT_EQ(board.castle[Black][SideA], SquareNone);
  EXPECT_EQ(board.square[sq("a8")], WhiteQueen);
  EXPECT_EQ(board.number[piece_to_12(WhitePawn)], 0);
  EXPECT_EQ(board.number[piece_to_12(WhiteQueen)], 1);
}

TEST(AdapterMove, PinsAndLegality) {
  board_t board = board_of("4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1");
  // The pin test takes the target too. The bishop leaving for d3 opens the e-file to the king,
  // while the rook below, going to e5, still shields it and so does not count as pinned.
  EXPECT_TRUE(is_pinned(&board, sq("e2"), sq("d3"), White));
  EXPECT_FALSE(move_is_legal(mv("e2", "d3"), &board));
  board_t rook = board_of("4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1");
  EXPECT_FALSE(is_pinned(&rook, sq("e2"), sq("e5"), White));
  EXPECT_TRUE(move_is_legal(mv("e2", "e7"), &rook));
  EXPECT_FALSE(move_is_legal(mv("e2", "d2"), &rook));
  // The legality test also rejects codes whose squares do not suit the piece, so it can be given
  // moves read from text.
  EXPECT_FALSE(move_is_legal(mv("e2", "e4") /* not a move of any piece */, &board));
}

TEST(AdapterMove, ListSortIsStable) {
  list_t list[1];
  list_clear(list);
  int values[] = {3, 5, 3, 5, 1};
  for (int i = 0; i < 5; i++) list_add(list, 100 + i, values[i]);
  list_sort(list);
  // Higher values come first and ties keep their insertion order: 101 and 103 share value 5, 100
  // and 102 share 3, and 104 has 1.
  int expected[] = {101, 103, 100, 102, 104};
  for (int i = 0; i < 5; i++) EXPECT_EQ(list_move(list, i), expected[i]);
  // The entry at index 3, 102, goes to the front and the ones before it shift back by one, giving
  // 102, 101, 103, 100, 104.
  list_move_to_front(list, 3);
  EXPECT_EQ(list_move(list, 0), 102);
  EXPECT_EQ(list_move(list, 1), 101);
  list_remove(list, 0);
  EXPECT_EQ(list_size(list), 4);
  EXPECT_EQ(list_move(list, 0), 101);
  list_t other[1];
  list_clear(other);
  for (int m : {104, 100, 103, 101}) list_add(other, m);
  // Equality ignores order: the list now holds 101, 103, 100, 104, the same moves in another
  // sequence.
  EXPECT_TRUE(list_equal(list, other));
}

TEST(AdapterSan, ReadingTheLenientForms) {
  board_t start = board_of(StartFen);
  int nf3 = mv("g1", "f3");
  // Origin squares, a hyphen, a check mark and even a capture sign with nothing to capture are all
  // tolerated.
  for (const char* text : {"Nf3", "g1f3", "Ng1f3", "Ng1-f3", "Nf3+", "Nxf3"}) {
    EXPECT_EQ(move_from_san(text, &start), nf3) << text;
  }
  // A lower-case n does not name a knight, so this comes out as the pawn move.
  EXPECT_EQ(move_from_san("nf3", &start), mv("f2", "f3"));
  EXPECT_EQ(move_from_san("e4", &start), mv("e2", "e4"));
  EXPECT_EQ(move_from_san("e5", &start), MoveNone);
  // Castling needs the letter O; zeros are not read.
  EXPECT_EQ(move_from_san("0-0", &start), MoveNone);
  EXPECT_EQ(move_from_san("O-O", &start), mv("e1", "h1"));  // read, then refused as illegal
  EXPECT_FALSE(move_is_legal(mv("e1", "h1"), &start));
  EXPECT_EQ(move_from_san("", &start), MoveNone);
  EXPECT_EQ(move_from_san("Qd4xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", &start), MoveNone);

  // exd5 on an empty d5 is read; the legality test rejects it.
  board_t e4 = play(start, "e4 e6");
  int exd5 = move_from_san("exd5", &e4);
  EXPECT_EQ(exd5, mv("e4", "d5"));
  EXPECT_FALSE(move_is_legal(exd5, &e4));

  board_t promote = board_of("7k/4P3/8/8/8/8/8/K7 w - - 0 1");
  int queen = mv("e7", "e8", MovePromoteQueen);
  for (const char* text : {"e8=Q", "e8Q", "e8q", "e7e8q", "e8=Q+"}) {
    EXPECT_EQ(move_from_san(text, &promote), queen) << text;
  }
  EXPECT_EQ(move_from_san("e8=K", &promote), MoveNone);
  EXPECT_EQ(san_of(queen, promote), "e8=Q+");
  // From e8 the knight does not attack h8, so there is no check mark, whereas the queen checks
  // along the rank.
  EXPECT_EQ(san_of(mv("e7", "e8", MovePromoteKnight), promote), "e8=N");
}

TEST(AdapterSan, Disambiguation) {
  board_t board = board_of("4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1");
  // Both knights reach d2, and ambiguous text gives MoveNone instead of a choice between them.
  // Here the file settles it; with both knights on the b-file below, the rank is used.
  EXPECT_EQ(move_from_san("Nd2", &board), MoveNone);
  EXPECT_EQ(move_from_san("Nbd2", &board), mv("b1", "d2"));
  EXPECT_EQ(move_from_san("Nfd2", &board), mv("f3", "d2"));
  EXPECT_EQ(san_of(mv("b1", "d2"), board), "Nbd2");

  board_t same_file = board_of("4k3/8/8/8/8/1N6/8/1N2K3 w - - 0 1");
  EXPECT_EQ(san_of(mv("b1", "d2"), same_file), "N1d2");
  EXPECT_EQ(move_from_san("N1d2", &same_file), mv("b1", "d2"));

  // Three queens: file and rank both shared, the whole square is needed.
  board_t queens = board_of("8/8/6k1/8/Q6Q/8/8/Q3K3 w - - 0 1");
  // The h-file is unique to this queen, so the file is enough. The a4 queen shares its file with
  // a1 and its rank with h4 and needs both; the a1 queen shares just its file, so its rank is
  // enough.
  EXPECT_EQ(san_of(mv("h4", "d4"), queens), "Qhd4");
  EXPECT_EQ(san_of(mv("a4", "d4"), queens), "Qa4d4");
  EXPECT_EQ(san_of(mv("a1", "d4"), queens), "Q1d4");
  EXPECT_EQ(move_from_san("Qa4d4", &queens), mv("a4", "d4"));
  EXPECT_EQ(move_from_san("Qad4", &queens), MoveNone);

  // A pinned knight is no candidate.
  board_t pinned = board_of("4k3/4r3/8/8/8/8/4N3/1N2K3 w - - 0 1");
  EXPECT_EQ(move_from_san("Nd4", &pinned), MoveNone);
  // Both knights reach c3, but the one on e2 is pinned to its king, so neither reading nor writing
  // needs a file letter.
  EXPECT_EQ(move_from_san("Nc3", &pinned), mv("b1", "c3"));
  EXPECT_EQ(san_of(mv("b1", "c3"), pinned), "Nc3");
}

TEST(AdapterSan, ChecksMatesAndCastling) {
  board_t start = board_of(StartFen);
  board_t board = play(start, "e4 e5 Bc4 Nc6");
  EXPECT_EQ(san_of(mv("d1", "h5"), board), "Qh5");
  board_t mate = play(board, "Qh5 Nf6");
  EXPECT_EQ(san_of(mv("h5", "f7"), mate), "Qxf7#");

  board_t castle = board_of("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1");
  // Check and mate marks after castling are skipped without being verified: neither move here
  // gives mate.
  EXPECT_EQ(move_from_san("O-O+", &castle), mv("e8", "h8"));
  EXPECT_EQ(move_from_san("O-O-O#", &castle), mv("e8", "a8"));
  EXPECT_EQ(move_from_san("e8c8", &castle), mv("e8", "a8"));
  EXPECT_EQ(san_of(mv("e8", "a8"), castle), "O-O-O");
  board_t no_right = board_of("r3k2r/8/8/8/8/8/8/R3K2R b Qk - 0 1");
  // Without the right, castling is refused at reading. With the right but a blocked path, as in
  // the start position, it is read and left to the legality test.
  EXPECT_EQ(move_from_san("O-O-O", &no_right), MoveNone);
  EXPECT_EQ(move_from_san("e8c8", &no_right), MoveNone);
}

TEST(AdapterCan, ReadingCoordinates) {
  board_t castle = board_of("r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1");
  EXPECT_EQ(move_from_can("e1g1", &castle), MoveNone);
  // White holds just the queenside right. The two-square form is turned into king takes rook, and
  // the internal form is accepted as well.
  EXPECT_EQ(move_from_can("e1c1", &castle), mv("e1", "a1"));
  EXPECT_EQ(move_from_can("e1a1", &castle), mv("e1", "a1"));
  EXPECT_EQ(move_from_can("e1", &castle), MoveNone);
  EXPECT_EQ(move_from_can("e1e9", &castle), MoveNone);
  EXPECT_EQ(move_from_can("a1a2x", &castle), MoveNone);

  board_t promote = board_of("7k/4P3/8/8/8/8/8/K7 w - - 0 1");
  // A missing promotion letter still reads as a plain pawn move, which is not legal, so a caller
  // must check legality after reading. PromoteWorkAround fills in the queen instead.
  EXPECT_EQ(move_from_can("e7e8", &promote), mv("e7", "e8"));
  EXPECT_FALSE(move_is_legal(mv("e7", "e8"), &promote));
  EXPECT_EQ(move_from_can("e7e8N", &promote), mv("e7", "e8", MovePromoteKnight));
  {
    option_value workaround("PromoteWorkAround", "true");
    EXPECT_EQ(move_from_can("e7e8", &promote), mv("e7", "e8", MovePromoteQueen));
  }
  EXPECT_EQ(can_of(mv("e7", "e8", MovePromoteRook), promote), "e7e8r");
  char small[5];
  // Five bytes would hold "e7e8" and its terminator, yet they are refused, so buffers must be
  // sized for the longest form.
  EXPECT_FALSE(move_to_can(mv("e7", "e8"), &promote, small, sizeof small));
}

TEST(AdapterLine, ReadingAndWritingLines) {
  board_t start = board_of(StartFen);
  uint16_t line[16];
  // Reading stops at the first bad move, e1e3, and still succeeds: the two good moves are kept,
  // MoveNone ends the line and g1f3 is ignored.
  EXPECT_TRUE(line_from_can(line, &start, "e2e4 e7e5 e1e3 g1f3", 16));
  EXPECT_EQ(line[0], mv("e2", "e4"));
  EXPECT_EQ(line[1], mv("e7", "e5"));
  EXPECT_EQ(line[2], MoveNone);
  EXPECT_TRUE(line_is_ok(line));

  EXPECT_TRUE(line_from_can(line, &start, "e2e4 e7e5 g1f3 b8c6 f1b5", 16));
  char text[LINE_STRING_SIZE];
  EXPECT_TRUE(line_to_san(line, &start, text, sizeof text));
  EXPECT_STREQ(text, "e4 e5 Nf3 Nc6 Bb5");
  EXPECT_TRUE(line_to_can(line, &start, text, sizeof text));
  EXPECT_STREQ(text, "e2e4 e7e5 g1f3 b8c6 f1b5");
  // The size is checked against LINE_STRING_SIZE, not against the text, so even a short line is
  // refused a buffer one byte smaller.
  EXPECT_FALSE(line_to_can(line, &start, text, LINE_STRING_SIZE - 1));

  // More moves than the line holds.
  EXPECT_FALSE(line_from_can(line, &start, "e2e4 e7e5 g1f3", 3));
  EXPECT_TRUE(line_from_can(line, &start, "e2e4 e7e5", 3));

  uint16_t copy[16];
  line_copy(copy, line);
  EXPECT_EQ(copy[1], line[1]);
  EXPECT_EQ(copy[2], MoveNone);
  line_clear(copy);
  EXPECT_TRUE(line_to_san(copy, &start, text, sizeof text));
  EXPECT_STREQ(text, "");

  // Text beyond the work area is cut, never overrun.
  std::string long_text;
  for (int i = 0; i < 400; i++) long_text += "g1f3 g8f6 f3g1 f6g8 ";
  uint16_t long_line[300];
  EXPECT_TRUE(line_from_can(long_line, &start, long_text.c_str(), 300));
  int n = 0;
  while (long_line[n] != MoveNone) n++;
  // Each move takes five characters with its blank, so 204 moves use 1020 of the 1024, and what is
  // left does not make another. The limit comes from the text, as the line has room for 300
  // entries.
  EXPECT_EQ(n, 1024 / 5);
}

}  // namespace
