// The adapter's board: FEN reading and writing, Chess960 castling letters, the book key.
#include "adapter/board.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "adapter/book.h"
#include "adapter/fen.h"
#include "adapter/hash.h"
#include "adapter/option.h"
#include "adapter/random.h"
#include "adapter/util.h"
#include "support.h"

using namespace adapter;
using adapter_test::board_of;
using adapter_test::play;

namespace {

// The buffer is exactly FEN_SIZE bytes, so each use also checks that this size is enough for the
// text. One byte less is refused, as ClocksAndTrailingText shows.
std::string fen_of(const board_t& board) {
  char fen[FEN_SIZE];
  EXPECT_TRUE(board_to_fen(&board, fen, sizeof fen));
  return fen;
}

// An empty result means the FEN was accepted. The board is local and dropped, so callers see only
// the text of the refusal.
std::string fen_error_of(const char* fen) {
  board_t board;
  char error[4096];
  if (board_try_fen(&board, fen, error, sizeof error)) return "";
  return error;
}

// The option is global, so the destructor puts it back even when a failed assertion leaves the
// test early. It sets "false" rather than the earlier value: after an inner object ends, the mode
// is off even if an outer one had turned it on.
struct chess960_option {
  explicit chess960_option(bool on) { option_set("Chess960", on ? "true" : "false"); }
  ~chess960_option() { option_set("Chess960", "false"); }
};

// The keys are literals, so a change to the random table or to its indexing fails here even if
// board.key and hash_key still agree with each other. Only the last line carries an en-passant
// component: after f5 a white pawn stands on e5 and can take on f6, while after 1. e4 no black
// pawn is beside e4.
TEST(AdapterKey, PublishedKeysOfTheOpening) {
  board_t start = board_of(StartFen);
  struct {
    const char* moves;
    uint64_t key;
  } cases[] = {
      {"", 0x463B96181691FC9CULL},
      {"e4", 0x823C9B50FD114196ULL},
      {"e4 d5", 0x0756B94461C50FB0ULL},
      {"e4 d5 e5", 0x662FAFB965DB29D4ULL},
      {"e4 d5 e5 f5", 0x22A48B5A8E47FF78ULL},
  };
  for (const auto& c : cases) {
    board_t board = play(start, c.moves);
    // The key carried along by the moves and the one hash_key gives for the final board must both
    // match the literal.
    EXPECT_EQ(board.key, c.key) << c.moves;
    EXPECT_EQ(hash_key(&board), c.key) << c.moves;
  }
  // Two entries far apart in the table: a number lost or added between them would shift the second
  // one.
  EXPECT_EQ(Random64[0], 0x9D39247E33776D41ULL);
  EXPECT_EQ(Random64[780], 0xF8D626AAAF278509ULL);
}

TEST(AdapterKey, EnPassantComponentOnlyWhenATakerStands) {
  // 1. e4 with a black pawn on d4: the double step sets e3 and its key component.
  board_t with = play(board_of("rnbqkbnr/ppp1pppp/8/8/3p4/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), "e4");
  // square_make takes file and rank counted from 0, so (4, 2) is e3.
  EXPECT_EQ(with.ep_square, square_make(4, 2));
  board_t without = play(board_of(StartFen), "e4");
  EXPECT_EQ(without.ep_square, SquareNone);
  // The same position read from FEN has the same key as the one reached by moves.
  EXPECT_EQ(board_of("rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1").key, with.key);
  // XOR with the same component a second time cancels it, which leaves the key of the position
  // whose en-passant field is "-". The FEN below has that field although the pawn on d4 could
  // take, so the reader does not work out the square by itself.
  EXPECT_EQ(hash_key(&with) ^ hash_ep_key(with.ep_square),
            board_of("rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1").key);
}

TEST(AdapterKey, CastlingRightsAndMoveOrder) {
  // The two positions differ only in White's Q right, so the difference in key comes from that
  // right alone.
  EXPECT_NE(board_of("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1").key,
            board_of("r3k2r/8/8/8/8/8/8/R3K2R w Kkq - 0 1").key);
  board_t start = board_of(StartFen);
  // Both orders end in the same position, and the key must depend on the position and not on the
  // path to it.
  EXPECT_EQ(play(start, "Nf3 Nf6 Nc3").key, play(start, "Nc3 Nf6 Nf3").key);
}

// A text comes back unchanged only if it is already in the form the writer uses: rights with king
// and rook at home, an en-passant square only where a pawn can take, and both clocks present. A
// new case must meet these conditions too.
TEST(AdapterFen, RoundTrips) {
  const char* fens[] = {
      StartFen,
      "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 40",
      "r3k3/8/8/8/8/8/8/4K2R b Kq - 57 99",
  };
  for (const char* fen : fens) EXPECT_EQ(fen_of(board_of(fen)), fen);
}

TEST(AdapterFen, ClocksAndTrailingText) {
  // Missing clocks read as 0 and 1, and a lone number is taken as the halfmove clock.
  EXPECT_EQ(fen_of(board_of("4k3/8/8/8/8/8/8/4K3 w - -")), "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  EXPECT_EQ(fen_of(board_of("4k3/8/8/8/8/8/8/4K3 w - - 12")), "4k3/8/8/8/8/8/8/4K3 w - - 12 1");
  // EPD operations after the fourth field.
  EXPECT_EQ(fen_of(board_of("4k3/8/8/8/8/8/8/4K3 w - - bm Kd2; id \"x\";")),
            "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  // Huge clocks are held to four digits, so the text always fits.
  EXPECT_EQ(fen_of(board_of("4k3/8/8/8/8/8/8/4K3 w - - 123456 7654321")),
            "4k3/8/8/8/8/8/8/4K3 w - - 9999 9999");
  // The clocks are not part of the comparison: 0 1 and 30 20 give equal boards.
  board_t a = board_of("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  board_t b = board_of("4k3/8/8/8/8/8/8/4K3 w - - 30 20");
  EXPECT_TRUE(board_equal(&a, &b));
  // The refusal goes by the size of the buffer and not by the length of the text, since this FEN
  // has only 29 characters.
  char small[FEN_SIZE - 1];
  EXPECT_FALSE(board_to_fen(&a, small, sizeof small));
}

TEST(AdapterFen, EnPassantSquareKeptOnlyWhenItCanBeTaken) {
  // No black pawn beside e4: the field is read but not kept (the rule of move making).
  board_t board = board_of("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
  EXPECT_EQ(board.ep_square, SquareNone);
  // This is the same key as after 1. e4 played from the start position, so the unused e3 in the
  // text leaves no trace in it.
  EXPECT_EQ(board.key, 0x823C9B50FD114196ULL);
  // A square on the wrong rank for the side to move is not kept either.
  EXPECT_EQ(board_of("4k3/8/8/8/3pP3/8/8/4K3 w - e3 0 1").ep_square, SquareNone);
}

// A right is stored as the square of its rook, or SquareNone without the right. With the king on
// b1 and rooks on a1 and e1, E names the H-side right and A the A-side one.
TEST(AdapterFen, Chess960CastlingLetters) {
  const char* shredder = "rk2r3/8/8/8/8/8/8/RK2R3 w EAea - 0 1";
  chess960_option on(true);
  board_t board = board_of(shredder);
  EXPECT_EQ(board.castle[White][SideH], square_make(4, 0));
  EXPECT_EQ(board.castle[White][SideA], square_make(0, 0));
  EXPECT_EQ(board.castle[Black][SideH], square_make(4, 7));
  EXPECT_EQ(board.castle[Black][SideA], square_make(0, 7));
  EXPECT_EQ(fen_of(board), shredder);
  // KQkq is understood in this mode as well, but the writer answers with the files of the rooks.
  EXPECT_EQ(fen_of(board_of("rk2r3/8/8/8/8/8/8/RK2R3 w KQkq - 0 1")), shredder);

  // HAha on a normal set-up gives the same rights and key as KQkq, in both modes.
  board_t haha = board_of("r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1");
  board_t kqkq = board_of("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  EXPECT_TRUE(board_equal(&haha, &kqkq));
  EXPECT_EQ(fen_of(kqkq), "r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1");
  // The second object switches the mode for the rest of the test. The board kqkq stays as it was
  // read; only the way its rights are written changes, from HAha to KQkq.
  chess960_option off(false);
  EXPECT_EQ(fen_of(kqkq), "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  board_t normal = board_of("r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1");
  EXPECT_TRUE(board_equal(&normal, &kqkq));
}

// A right that does not fit the pieces is dropped and does not make the FEN an error, so these
// cases look at the board and not at a message.
TEST(AdapterFen, CastlingRightsNeedTheirRook) {
  {
    // The inner block ends the Chess960 mode before the checks of the normal rule that follow it.
    chess960_option on(true);
    // K takes the outermost rook right of the king.
    board_t two = board_of("4k3/8/8/8/8/8/8/1K3RR1 w K - 0 1");
    // Rooks stand on f1 and g1; the one farther from the king, g1, is file 6.
    EXPECT_EQ(two.castle[White][SideH], square_make(6, 0));
    // King on h1, or off its first rank: no H-side right.
    EXPECT_EQ(board_of("4k3/8/8/8/8/8/8/R6K w K - 0 1").castle[White][SideH], SquareNone);
    EXPECT_EQ(board_of("4k3/8/8/8/8/8/4K3/7R w K - 0 1").castle[White][SideH], SquareNone);
    // A named file without an own rook gives no right.
    EXPECT_EQ(board_of("4k3/8/8/8/8/8/8/4K1N1 w G - 0 1").castle[White][SideH], SquareNone);
  }
  EXPECT_EQ(board_of("r3k3/8/8/8/8/8/8/4K3 w q - 0 1").castle[Black][SideA], square_make(0, 7));
  // Outside Chess960 a right needs king and rook on their home squares.
  board_t moved = board_of("4k3/8/8/8/8/8/8/1K3RR1 w K - 0 1");
  EXPECT_EQ(moved.castle[White][SideH], SquareNone);
  EXPECT_EQ(fen_of(moved), "4k3/8/8/8/8/8/8/1K3RR1 w - - 0 1");
  // The king is at home here, but the rook on g1 is not on h1, which is enough to lose the right.
  EXPECT_EQ(board_of("4k3/8/8/8/8/8/8/4K1R1 w K - 0 1").castle[White][SideH], SquareNone);
}

// Positions count characters from 0. In the second case the first rank and its slash fill 0 to 8
// and seven pawns fill 9 to 15, so the slash at 16 stands where an eighth man is due. In the last
// case the text simply ends, and 18 is one past its last character.
TEST(AdapterFen, SyntaxErrorsNameTheirPlace) {
  struct {
    const char* fen;
    const char* message;
    int pos;
  } cases[] = {
      {"9/8/8/8/8/8/8/4K2k w - - 0 1", "a file was expected at pos=0", 0},
      {"rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "a piece was expected at pos=16",
       16},
      {"4k3/8/8/8/8/8/8/4K3/ w - - 0 1", "a space was expected at pos=19", 19},
      {"4k3/8/8/8/8/8/8/4K3 x - - 0 1", "the active colour ('w' or 'b') was expected at pos=20",
       20},
      {"4k3/8/8/8/8/8/8/4K3 w KX - 0 1", "invalid castling availability at pos=23", 23},
      {"4k3/8/8/8/8/8/8/4K3 w - i3 0 1", "invalid en-passant file at pos=24", 24},
      {"4k3/8/8/8/8/8/8/4K3 w - e9 0 1", "invalid en-passant rank at pos=25", 25},
      {"4k3/8/8/8/8/8/8/4K3 w -- - 0 1", "a space was expected at pos=23", 23},
      {"4k3/8/8/8/8/8/8/4K3w - - 0 1", "a space was expected at pos=19", 19},
      {"4k3/8/8/8/8/8/8/4K", "a piece was expected at pos=18", 18},
  };
  for (const auto& c : cases) {
    // The whole report is compared: the message, the FEN, and a line whose star stands under the
    // offending character.
    std::string expected = std::string("board_from_fen(): bad FEN (") + c.message + ")\n" + c.fen +
                           "\n" + std::string(c.pos, ' ') + "*\n";
    EXPECT_EQ(fen_error_of(c.fen), expected) << c.fen;
  }
}

// The one set-up rule: one king a side, at most 16 men and 8 pawns a side, no pawn on the
// first or last rank, the side not to move not in check, at most a double check.
TEST(AdapterFen, SetupRuleRefusesAndAdmits) {
  // Several cases break more than one rule, so the expected text also fixes the order of the
  // checks. The empty board names the black king first, and the board full of queens is refused
  // for its number of men although the king on c6 is also attacked with White to move. Among the
  // admitted cases, seven knights beside eight pawns show that only men and pawns are counted, not
  // whether promotions could explain them.
  struct {
    const char* fen;
    const char* fault;  // nullptr: admitted
  } cases[] = {
      {"8/8/8/8/8/8/8/8 w - - 0 1", "not exactly one black king"},
      {"4k3/8/8/8/8/8/8/3KK3 w - - 0 1", "not exactly one white king"},
      {"4k3/8/8/8/8/8/8/8 w - - 0 1", "not exactly one white king"},
      {"QQQQQQQQ/QQQQQQQQ/QQk5/8/8/8/8/4K3 w - - 0 1", "more than 16 white men"},
      {"4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1", "more than 8 white pawns"},
      {"4k3/pppppppp/p7/8/8/8/8/4K3 b - - 0 1", "more than 8 black pawns"},
      {"4k2P/8/8/8/8/8/8/4K3 w - - 0 1", "a pawn on rank 8"},
      {"4k3/8/8/8/8/8/8/p3K3 w - - 0 1", "a pawn on rank 1"},
      {"4k3/8/8/8/8/8/8/4K2r b - - 0 1", "the side not to move is in check"},
      {"4r2k/8/8/b7/8/3n4/8/4K3 w - - 0 1", "the side to move is checked by more than 2 men"},
      {"7k/8/8/8/8/5n2/3p4/4K2r w - - 0 1", "the side to move is checked by more than 2 men"},
      // Surplus promoted pieces, a double check, 16 men with 8 pawns.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBNKBNR w KQkq - 0 1", nullptr},
      {"4k3/8/8/8/8/8/PPPPPPPP/NNNNKNNN w - - 0 1", nullptr},
      {"4r2k/8/8/b7/8/8/8/4K3 w - - 0 1", nullptr},
      {"4k3/8/8/8/8/5n2/8/4K2r w - - 0 1", nullptr},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", nullptr},
  };
  for (const auto& c : cases) {
    std::string error = fen_error_of(c.fen);
    if (c.fault == nullptr) {
      EXPECT_EQ(error, "") << c.fen;
      continue;
    }
    // An illegal position has no single place in the text, so this report ends after the FEN
    // without a star line.
    EXPECT_EQ(error,
              std::string("board_from_fen(): illegal position (") + c.fault + ")\n" + c.fen + "\n")
        << c.fen;
  }
  // Refusing leaves the board as it was.
  board_t board = board_of(StartFen);
  char error[4096];
  EXPECT_FALSE(board_try_fen(&board, "8/8/8/8/8/8/8/8 w - - 0 1", error, sizeof error));
  EXPECT_EQ(board.key, 0x463B96181691FC9CULL);
}

TEST(AdapterFenDeathTest, BoardFromFenIsFatalOnBadText) {
  board_t board;
  // The call runs in a child process, so its exit does not end the test program. The expected text
  // is a regular expression matched against stderr, hence the escaped brackets.
  EXPECT_EXIT(board_from_fen(&board, "9/8 w - - 0 1"), ::testing::ExitedWithCode(1),
              "bad FEN \\(a file was expected at pos=0\\)");
}

TEST(AdapterSquare, NamesAndMaps) {
  // The numbers follow 36 + file + 16 * rank, both counted from 0: e4 is 36 + 4 + 48 = 88 and h8
  // is 36 + 7 + 112 = 155.
  EXPECT_EQ(square_from_string("e4"), 88);
  EXPECT_EQ(square_from_string("a1"), 36);
  EXPECT_EQ(square_from_string("h8"), 155);
  for (const char* bad : {"e9", "i1", "e", "e4x", ""})
    EXPECT_EQ(square_from_string(bad), SquareNone) << bad;
  // The dual of an en-passant square is the square of the pawn that made the double step: one rank
  // up from e3, one rank down from e6.
  EXPECT_EQ(square_ep_dual(square_from_string("e3")), square_from_string("e4"));
  EXPECT_EQ(square_ep_dual(square_from_string("e6")), square_from_string("e5"));
  EXPECT_EQ(square_colour(square_from_string("a1")), 0);
  EXPECT_EQ(square_colour(square_from_string("h1")), 1);
  char name[3];
  EXPECT_TRUE(square_to_string(40, name, sizeof name));
  EXPECT_STREQ(name, "e1");
  // Two characters and the closing NUL need three bytes, so a size of 2 is refused.
  EXPECT_FALSE(square_to_string(40, name, 2));
  EXPECT_EQ(piece_from_char('x'), PieceNone);
  EXPECT_EQ(piece_from_char('Q'), WhiteQueen);
  EXPECT_FALSE(char_is_piece('q'));
}

TEST(AdapterBoard, StartPositionLists) {
  board_t board = board_of(StartFen);
  EXPECT_EQ(king_pos(&board, White), square_make(4, 0));
  EXPECT_EQ(king_pos(&board, Black), square_make(4, 7));
  EXPECT_EQ(board.list_size[White], 16);
  // The entry after the last man must be SquareNone, which ends the list.
  EXPECT_EQ(board.list[White][16], SquareNone);
  EXPECT_EQ(board.number[piece_to_12(WhitePawn)], 8);
  EXPECT_EQ(board_flags(&board), 15);
  // Sixteen pawn moves and four knight moves.
  EXPECT_EQ(board_mobility(&board), 20);
  EXPECT_FALSE(board_is_check(&board));
  board_t mate = play(board, "f3 e5 g4 Qh4");
  EXPECT_TRUE(board_is_mate(&mate));
  // The queen on b6 covers a7, b7 and b8 but not a8, so Black has no move and is not in check.
  board_t stalemate = board_of("k7/8/1Q6/8/8/8/8/7K b - - 0 1");
  EXPECT_TRUE(board_is_stalemate(&stalemate));
  EXPECT_FALSE(board_is_mate(&stalemate));
}

}  // namespace

namespace {

TEST(AdapterBoard, DisplayGoesToTheLog) {
  char pattern[] = "/tmp/zelvan-disp-log-XXXXXX";
  int fd = mkstemp(pattern);
  ASSERT_GE(fd, 0);
  // Only the unique name is needed, since the log opens the file by its path.
  close(fd);
  my_log_open(pattern);
  board_t board = board_of("4k3/8/8/8/8/8/8/4K2R b K - 0 1");
  board_disp(&board);
  // The log is closed before the file is read, so the text compared is complete.
  my_log_close();
  std::ifstream in(pattern);
  std::stringstream text;
  text << in.rdbuf();
  unlink(pattern);
  EXPECT_EQ(text.str(),
            "VANTOR 4k3/8/8/8/8/8/8/4K2R b K - 0 1\n"
            "VANTOR\n"
            "VANTOR - - - - k - - - \n"
            "VANTOR - - - - - - - - \n"
            "VANTOR - - - - - - - - \n"
            "VANTOR - - - - - - - - \n"
            "VANTOR - - - - - - - - \n"
            "VANTOR - - - - - - - - \n"
            "VANTOR - - - - - - - - \n"
            "VANTOR - - - - K - - R \n"
            "VANTOR\n"
            "VANTOR black to play\n"
            "VANTOR\n");
}

// Each damage to a derived field is reported; an undamaged board has no fault.
TEST(AdapterBoardFault, NamesTheFirstDerivedFieldThatDisagrees) {
  // The undamaged board stays const, and each case works on its own copy, so one damage cannot
  // carry over into the next.
  const board_t start = board_of(StartFen);
  EXPECT_EQ(board_fault(&start), nullptr);
  EXPECT_TRUE(board_is_ok(&start));
  EXPECT_FALSE(board_is_ok(nullptr));

  // The damages need one occupied and one empty square: e2 holds a white pawn and e4 holds
  // nothing.
  const int e2 = square_make(4, 1), e4 = square_make(4, 3);
  struct {
    const char* fault;
    // The lambdas capture nothing so that they convert to this plain function pointer, which is
    // why the two squares are passed as arguments.
    void (*damage)(board_t*, int, int);
  } cases[] = {
      {"key disagrees", [](board_t* b, int, int) { b->key ^= 1; }},
      {"number disagrees", [](board_t* b, int, int) { b->number[0]++; }},
      {"pos disagrees with the list", [](board_t* b, int sq, int) { b->pos[sq]++; }},
      {"pos set on an empty cell", [](board_t* b, int, int empty) { b->pos[empty] = 3; }},
      {"list not terminated",
       [](board_t* b, int, int) { b->list[White][b->list_size[White]] = 0x44; }},
      {"list holds a wrong cell",
       [](board_t* b, int sq, int empty) {
         // The pawn moves on the squares alone, while its list still names e2.
         b->square[empty] = b->square[sq];
         b->square[sq] = PieceNone;
       }},
      {"men missing from lists",
       [](board_t* b, int, int empty) { b->square[empty] = b->square[king_pos(b, Black)]; }},
  };
  for (const auto& c : cases) {
    board_t board = start;
    c.damage(&board, e2, e4);
    const char* fault = board_fault(&board);
    ASSERT_NE(fault, nullptr) << c.fault;
    EXPECT_STREQ(fault, c.fault);
    // board_is_ok reports the damage only when BOARD_CHECKS is set; without it a damaged board
    // still counts as ok, while board_fault finds the damage in both settings.
    EXPECT_EQ(board_is_ok(&board), !BOARD_CHECKS) << c.fault;
  }
}

}  // namespace
