// xboard commands of the front end and of GUIs: features, moves and their errors, set-up
// positions, take-backs, options, the book commands with hints, listings and learning, and
// the configuration file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "adapter/adapter.h"
#include "adapter/book.h"
#include "adapter/fen.h"
#include "adapter/game.h"
#include "adapter/main.h"
#include "adapter/move.h"
#include "adapter/option.h"
#include "adapter/uci.h"
#include "adapter/util.h"
#include "support.h"
#include "xboard_fixture.h"

using namespace adapter;
using adapter_test::AdapterTest;
using adapter_test::write_book;
using strings = std::vector<std::string>;

namespace {

const char* const AFTER_E4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
const char* const AFTER_E4_E5 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2";

const strings FEATURES = {
    "feature done=0",
    "feature analyze=1",
    "feature colors=0",
    "feature draw=1",
    "feature ics=1",
    "feature myname=\"Zelvan Chess\"",
    "feature name=1",
    "feature pause=0",
    "feature ping=1",
    "feature playother=1",
    "feature reuse=1",
    "feature san=0",
    "feature setboard=1",
    "feature sigint=0",
    "feature sigterm=0",
    "feature time=1",
    "feature usermove=1",
    "feature variants=\"normal\"",
    // Of the fake engine's options, the adapter drives Hash, Ponder and OwnBook itself.
    "feature option=\"NullMove Pruning -combo Always /// *Fail High /// Never\"",
};

class CommandTest : public AdapterTest {
 protected:
  // A small book: the start position (e4 10, d4 10, Nf3 0), after 1. e4 (e5 5), and after
  // 1. e4 e5 (Nf3 3).
  void make_book() {
    write_book("book.bin", {{adapter_test::START_FEN, "e2e4", 10},
                            {adapter_test::START_FEN, "d2d4", 10},
                            {adapter_test::START_FEN, "g1f3", 0},
                            {AFTER_E4, "e7e5", 5},
                            {AFTER_E4_E5, "g1f3", 3}});
  }
  entry_t entry_of(const char* fen, const char* move) {
    board_t board = adapter_test::board_of(fen);
    int m = move_from_can(move, &board);
    FILE* file = fopen("book.bin", "rb");
    entry_t entry{};
    EXPECT_NE(file, nullptr);
    if (file == nullptr) return entry;
    fseek(file, 0, SEEK_END);
    int n = static_cast<int>(ftell(file) / 16);
    for (int i = 0; i < n; i++) {
      read_entry(file, &entry, i);
      if (entry.key == board.key && entry.move == m) break;
    }
    fclose(file);
    return entry;
  }
};

}  // namespace

TEST_F(CommandTest, FeaturesBeforeAndAfterTheFirstReadyok) {
  start(adapter_test::FakeEngineHandshake, false);
  xb("xboard");
  xb("protover 2");
  EXPECT_EQ(to_xboard(), FEATURES);
  eng("readyok");
  EXPECT_EQ(to_xboard(), strings{"feature done=1"});
  xb("protover 2");
  strings all = FEATURES;
  all.push_back("feature done=1");
  EXPECT_EQ(to_xboard(), all);
}

TEST_F(CommandTest, ProtocolOneGetsNoDelayedDone) {
  start(adapter_test::FakeEngineHandshake, false);
  eng("readyok");
  EXPECT_EQ(to_xboard(), strings{});
}

TEST_F(CommandTest, EngineNameOfTheFeatureList) {
  start();
  option_set("EngineName", "Tester");
  xb("protover 2");
  strings out = to_xboard();
  ASSERT_GT(out.size(), 5u);
  EXPECT_EQ(out[5], "feature myname=\"Tester\"");
}

TEST_F(CommandTest, MovesInEveryFormAndTheirErrors) {
  start();
  xb("force");
  for (const char* line : {"e2e4", "usermove e2e4", "usermove e4", "e4"}) {
    xb("new");
    xb("force");
    xb(line);
    EXPECT_EQ(to_xboard(), strings{}) << line;
    EXPECT_EQ(fen(), AFTER_E4) << line;
  }
  xb("new");
  xb("force");
  xb("usermove e5");
  xb("e7e5");
  xb("foo");
  xb("e2e5");
  EXPECT_EQ(to_xboard(), (strings{"Illegal move: e5", "Illegal move: e7e5",
                                  "Error (unknown command): foo", "Illegal move: e2e5"}));
  EXPECT_EQ(fen(), adapter_test::START_FEN);
  // Lines the adapter knows but refuses.
  for (const char* line : {"edit", "pause", "reset", "resume"}) {
    xb(line);
    EXPECT_EQ(to_xboard(), strings{std::string("Error (unknown command): ") + line});
  }
  // Lines that are silently accepted.
  for (const char* line : {"accepted setboard", "rejected ics", "draw", "random", "ics nobody",
                           "rating 2000 1800", "computer", "name Some One", "xboard", "nopost"}) {
    xb(line);
    EXPECT_EQ(to_xboard(), strings{}) << line;
  }
  // Only the new games reached the engine.
  EXPECT_EQ(to_engine(), strings(5, "ucinewgame"));
}

TEST_F(CommandTest, BadSetupIsRefusedAndTheGameKept) {
  start();
  xb("force");
  xb("e2e4");
  xb("setboard rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  xb("setboard 8/8/8/8/8/8/8/8 w - - 0 1");        // no kings
  xb("setboard 4k3/8/8/8/8/8/8/4R1K1 w - - 0 1");  // Black, not to move, in check
  xb("setboard QQQQQQQQ/QQQQQQQQ/QQ6/8/8/8/8/K1k5 w - - 0 1");
  xb("setboard 4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1");  // nine pawns
  xb("setboard");
  strings out = to_xboard();
  ASSERT_EQ(out.size(), 6u);
  for (int i = 0; i < 5; i++)
    EXPECT_EQ(out[i].rfind("Error (illegal position): ", 0), 0u) << out[i];
  EXPECT_EQ(out[5], "Error (unknown command): setboard");
  EXPECT_EQ(fen(), AFTER_E4);
  // GUIs get the form they show to the user.
  xb("protover 2");
  to_xboard();
  xb("setboard nonsense");
  EXPECT_EQ(to_xboard(), strings{"tellusererror Illegal position"});
  EXPECT_EQ(fen(), AFTER_E4);
  EXPECT_EQ(to_engine(), strings{});
}

TEST_F(CommandTest, SetupPositionAndItsResult) {
  start();
  xb("setboard 7k/5Q2/6K1/8/8/8/8/8 b - - 10 50");
  EXPECT_EQ(to_xboard(), strings{"1/2-1/2 {Stalemate}"});
  xb("setboard 4k3/8/8/8/8/8/8/4K2R w K - 0 1");
  EXPECT_EQ(to_xboard(), strings{});
  EXPECT_EQ(fen(), "4k3/8/8/8/8/8/8/4K2R w K - 0 1");
  EXPECT_EQ(State->state, WAIT);
  // Castling rights whose king or rook is off its square are dropped: the engine only
  // castles from the standard squares.
  xb("setboard 4k3/8/8/8/8/8/8/5K1R w K - 0 1");
  EXPECT_EQ(fen(), "4k3/8/8/8/8/8/8/5K1R w - - 0 1");
  EXPECT_EQ(to_engine(), strings{});
}

TEST_F(CommandTest, UndoAndRemove) {
  start();
  xb("force");
  xb("undo");
  xb("remove");
  EXPECT_EQ(fen(), adapter_test::START_FEN);
  xb("e2e4");
  xb("remove");  // a single move is taken back, as the front end does
  EXPECT_EQ(fen(), adapter_test::START_FEN);
  xb("e2e4");
  xb("e7e5");
  xb("g1f3");
  xb("remove");
  EXPECT_EQ(fen(), AFTER_E4);
  xb("undo");
  EXPECT_EQ(fen(), adapter_test::START_FEN);
  EXPECT_EQ(to_xboard(), strings{});
  EXPECT_EQ(to_engine(), strings{});
}

TEST_F(CommandTest, UndoOfTheUsersMoveStopsTheSearch) {
  start();
  xb("easy");
  xb("e2e4");
  to_engine();
  xb("force");
  xb("undo");
  EXPECT_EQ(to_engine(), strings{"stop"});
  EXPECT_EQ(fen(), adapter_test::START_FEN);
}

TEST_F(CommandTest, WhiteBlackAndPlayother) {
  start();
  xb("easy");
  xb("black");  // White is to move: ignored
  EXPECT_EQ(State->computer[Black], true);
  xb("white");
  EXPECT_TRUE(State->computer[Black]);
  EXPECT_FALSE(State->computer[White]);
  EXPECT_EQ(to_engine(), strings{});  // "white" waits for a go or a move
  xb("playother");                    // the engine plays Black, the user White
  EXPECT_EQ(to_engine(), strings{});
  xb("e2e4");
  EXPECT_EQ(to_engine(), (strings{"position startpos moves e2e4", "go wtime 300000 btime 300000"}));
}

TEST_F(CommandTest, PingIsAnsweredInOrder) {
  start();
  xb("force");
  xb("foo");
  xb("ping 42");
  EXPECT_EQ(to_xboard(), (strings{"Error (unknown command): foo", "pong 42"}));
}

TEST_F(CommandTest, MemoryAndSearchSwitches) {
  start();
  xb("memory");
  EXPECT_EQ(to_xboard(), strings{"Current HashSize is 16 MB"});
  xb("memory 128");
  EXPECT_EQ(to_engine(), strings{"setoption name Hash value 128"});  // no "uci" after it
  xb("memory 128");
  xb("memory abc");
  xb("memory");
  EXPECT_EQ(to_xboard(), strings{"Current HashSize is 128 MB"});
  xb("memory 5000");  // the engine's declared maximum
  xb("memory 1");
  xb("memory");
  EXPECT_EQ(to_xboard(), strings{"Current HashSize is 4 MB"});
  xb("nullon");
  xb("nulloff");
  xb("hashoff");
  xb("hashon");
  // A table size right behind another waits until the engine is done with that one; the
  // sizes asked for meanwhile come to the last.
  EXPECT_EQ(to_engine(),
            (strings{"isready", "setoption name NullMove Pruning value Always",
                     "setoption name NullMove Pruning value Never", "hashoff", "hashon"}));
  eng("readyok");
  EXPECT_EQ(to_engine(), strings{"setoption name Hash value 4"});
  xb("memory 4");
  xb("memory 64");
  xb("memory 4");
  EXPECT_EQ(to_engine(), strings{"isready"});
  eng("readyok");
  EXPECT_EQ(to_engine(), strings{});  // back to the size the engine has
  EXPECT_EQ(to_xboard(), strings{});
}

TEST_F(CommandTest, OptionChangedWhilePonderingReachesTheEngineAfterwards) {
  start();
  xb("e2e4");
  to_engine();
  xb("memory 64");
  EXPECT_EQ(to_engine(), strings{});
  eng("bestmove e7e5");
  strings e = to_engine();
  ASSERT_FALSE(e.empty());
  EXPECT_EQ(e[0], "setoption name Hash value 64");
}

TEST_F(CommandTest, NewGameStopsAndResets) {
  start();
  xb("e2e4");
  to_engine();
  xb("sd 3");
  xb("new");
  EXPECT_EQ(to_engine(), (strings{"stop", "ucinewgame"}));
  EXPECT_EQ(fen(), adapter_test::START_FEN);
  EXPECT_TRUE(State->computer[Black]);
  EXPECT_FALSE(State->computer[White]);
  EXPECT_FALSE(XB->depth_limit);
  eng("bestmove e7e5");  // stale
  EXPECT_EQ(to_xboard(), strings{});
  option_set("UCIVersion", "1");
  xb("new");
  EXPECT_EQ(to_engine(), strings{});
}

TEST_F(CommandTest, ResultEndsTheGameWithOrWithoutComment) {
  start();
  xb("e2e4");
  to_engine();
  xb("result 1-0 {White mates}");
  EXPECT_EQ(to_engine(), strings{"stop"});
  EXPECT_TRUE(XB->result);
  XB->result = false;
  xb("result 1-0 {}");
  EXPECT_EQ(to_xboard(), strings{"Error (unknown command): result 1-0 {}"});
  xb("result 0-1");
  EXPECT_TRUE(XB->result);
  EXPECT_EQ(to_xboard(), strings{});
}

TEST_F(CommandTest, BookMovesHintAndListing) {
  start();
  make_book();
  xb("easy");
  xb("book on");
  xb("book best");
  xb("hint");
  xb("bk");
  EXPECT_EQ(to_xboard(), (strings{"Hint: e4", " e4 (50%)", " d4 (50%)", ""}));
  // A position the book does not hold says so, in the listing's form.
  xb("setboard 8/8/4k3/8/8/4K3/r7/7R b - - 0 1");
  to_xboard();
  xb("bk");
  EXPECT_EQ(to_xboard(), (strings{" No book move for this position.", ""}));
  xb("new");
  to_xboard();
  to_engine();
  EXPECT_EQ(to_engine(), strings{});  // OwnBook is already on
  // The engine plays White from the book, without asking the engine.
  xb("go");
  EXPECT_EQ(to_xboard(), strings{"move e2e4"});
  EXPECT_EQ(to_engine(), strings{});
  EXPECT_EQ(fen(), AFTER_E4);
}

TEST_F(CommandTest, NoPonderingOnAReplyThatIsInTheBook) {
  start();
  make_book();
  xb("book on");
  xb("book best");
  xb("go");
  EXPECT_EQ(to_xboard(), strings{"move e2e4"});
  // The predicted reply e5 leads into the book: nothing to ponder.
  EXPECT_EQ(to_engine(), strings{});
  EXPECT_EQ(State->state, WAIT);
  xb("e7e5");
  EXPECT_EQ(to_xboard(), strings{"move g1f3"});
}

TEST_F(CommandTest, WorstAndRandomChoice) {
  start();
  make_book();
  xb("book on");
  xb("book worst");
  xb("force");
  xb("go");
  EXPECT_EQ(to_xboard(), strings{"move g1f3"});
  xb("new");
  xb("book random");
  for (int i = 0; i < 20; i++) {
    xb("new");
    xb("go");
    strings out = to_xboard();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0] == "move e2e4" || out[0] == "move d2d4") << out[0];
  }
}

TEST_F(CommandTest, BookOffStopsAllBookPlay) {
  start();
  make_book();
  xb("easy");
  xb("book on");
  xb("book off");
  EXPECT_EQ(to_engine(), strings{"setoption name OwnBook value false"});
  xb("go");
  EXPECT_EQ(to_xboard(), strings{});
  EXPECT_EQ(to_engine(), (strings{"position startpos", "go wtime 300000 btime 300000"}));
  EXPECT_TRUE(book_is_open());
}

TEST_F(CommandTest, MissingBookIsAnErrorLineNotTheEnd) {
  start();
  option_set("BookFile", "nosuch.bin");
  xb("book on");
  strings out = to_xboard();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].rfind("Error (cannot open book): ", 0), 0u) << out[0];
  EXPECT_FALSE(option_get_bool("Book"));
  eng_queue("bestmove e2e4");  // with no book the hint comes from a short search
  xb("hint");
  xb("bk");
  xb("ping 1");
  EXPECT_EQ(to_xboard(), (strings{"Hint: e4", " Book is off.", "", "pong 1"}));
}

TEST_F(CommandTest, LearningFromTheResult) {
  start();
  make_book();
  option_set("BookLearn", "true");
  xb("book on");
  xb("book best");
  xb("go");  // engine White plays e2e4 from the book
  xb("easy");
  xb("force");
  xb("e7e5");
  xb("go");  // engine White again: Nf3 from the book
  to_xboard();
  xb("result 1-0 {White wins}");
  entry_t e4 = entry_of(adapter_test::START_FEN, "e2e4");
  EXPECT_EQ(e4.n, 1);
  EXPECT_EQ(e4.sum, 2);
  entry_t nf3 = entry_of(AFTER_E4_E5, "g1f3");
  EXPECT_EQ(nf3.n, 1);
  EXPECT_EQ(nf3.sum, 2);
  // Black's move is not the engine's: not learned.
  EXPECT_EQ(entry_of(AFTER_E4, "e7e5").n, 0);

  // With no engine colour nothing is learned, and nothing breaks.
  xb("force");
  xb("result 0-1 {Black wins}");
  EXPECT_EQ(entry_of(adapter_test::START_FEN, "e2e4").n, 1);
}

TEST_F(CommandTest, LearningWhenTheGameStartedWithBlackToMove) {
  start();
  make_book();
  option_set("BookLearn", "true");
  xb("book on");
  xb("setboard rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
  xb("go");  // engine Black: e5 from the book
  EXPECT_EQ(to_xboard(), strings{"move e7e5"});
  xb("g1f3");
  to_engine();
  xb("result 0-1 {Black wins}");
  entry_t e5 = entry_of(AFTER_E4, "e7e5");
  EXPECT_EQ(e5.n, 1);
  EXPECT_EQ(e5.sum, 2);
  EXPECT_EQ(entry_of(AFTER_E4_E5, "g1f3").n, 0);
}

TEST_F(CommandTest, BookAddBuildsAndReopens) {
  start();
  {
    std::ofstream pgn("games.pgn");
    for (int i = 0; i < 3; i++) pgn << "[Result \"1-0\"]\n\n1. d4 d5 1-0\n\n";
  }
  make_book();
  xb("book on");
  xb("book add games.pgn");
  xb("book add");
  xb("book best");
  xb("hint");
  EXPECT_EQ(to_xboard(), strings{"Hint: d4"});
  // A file that cannot be read leaves the program running.
  xb("book add nosuch.pgn");
  xb("ping 2");
  strings out = to_xboard();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].rfind("Error (book add failed): ", 0), 0u) << out[0];
  EXPECT_EQ(out[1], "pong 2");
  // The book of the earlier build is still there and open.
  xb("hint");
  EXPECT_EQ(to_xboard(), strings{"Hint: d4"});
}

TEST_F(CommandTest, VariantNeedsAnEngineThatDeclaresIt) {
  start();
  xb("variant fischerandom");
  EXPECT_FALSE(option_get_bool("Chess960"));
}

// The fake engine's handshake with one more option before "uciok".
std::string handshake_with(const std::string& option) {
  std::string text = adapter_test::FakeEngineHandshake;
  return text.insert(text.rfind("uciok\n"), option + "\n");
}

TEST_F(CommandTest, OnlyACheckOptionUciChess960Counts) {
  std::string handshake = handshake_with("option name UCI_Chess960 type string default false");
  start(handshake.c_str());
  xb("protover 2");
  strings out = to_xboard();
  EXPECT_NE(std::find(out.begin(), out.end(), "feature variants=\"normal\""), out.end());
  xb("variant fischerandom");
  EXPECT_FALSE(option_get_bool("Chess960"));
}

// With an engine that plays Chess960: the variant announced and taken, the engine told, the
// book left alone, castling passed on king-takes-rook, and all of it undone by "new".
TEST_F(CommandTest, Chess960GameWithAnEngineThatDeclaresIt) {
  std::string handshake = handshake_with("option name UCI_Chess960 type check default false");
  start(handshake.c_str());
  make_book();
  xb("book on");
  xb("book best");
  xb("protover 2");
  strings out = to_xboard();
  EXPECT_NE(std::find(out.begin(), out.end(), "feature variants=\"normal,fischerandom\""),
            out.end());
  xb("new");
  xb("variant fischerandom");
  EXPECT_TRUE(option_get_bool("Chess960"));
  // Start position 518 is the normal one, which the book holds: not used in Chess960.
  xb("setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  xb("bk");
  EXPECT_EQ(to_xboard(), (strings{" Book is off.", ""}));
  to_engine();
  xb("go");
  strings e = to_engine();
  ASSERT_GE(e.size(), 3u);
  EXPECT_EQ(e[0], "setoption name UCI_Chess960 value true");
  EXPECT_EQ(e[e.size() - 2],
            "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1");
  EXPECT_EQ(e.back().rfind("go ", 0), 0u) << e.back();
  EXPECT_EQ(to_xboard(), strings{});
  eng("bestmove g1f3");
  EXPECT_EQ(to_xboard(), strings{"move g1f3"});

  // Castling both ways as a GUI sends it; the engine's castling reaches the GUI as SAN.
  xb("new");
  xb("variant fischerandom");
  xb("setboard rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w KQkq - 0 1");
  xb("force");
  xb("usermove b1a1");
  xb("usermove O-O");
  EXPECT_EQ(fen(), "r4rk1/pppppppp/8/8/8/8/PPPPPPPP/2KR3R w - - 2 2");
  to_xboard();
  to_engine();
  xb("undo");
  xb("go");
  e = to_engine();
  ASSERT_GE(e.size(), 2u);
  EXPECT_EQ(e[e.size() - 2],
            "position fen rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w HAha - 0 1 moves b1a1");
  eng("bestmove b8h8");
  EXPECT_EQ(to_xboard(), strings{"move O-O"});

  // A normal game again: the engine is told, and the book is back.
  xb("new");
  EXPECT_FALSE(option_get_bool("Chess960"));
  xb("setboard 8/8/4k3/8/8/4K3/r7/7R b - - 0 1");
  to_engine();
  xb("go");
  e = to_engine();
  ASSERT_GE(e.size(), 1u);
  EXPECT_EQ(e[0], "setoption name UCI_Chess960 value false");
  eng("bestmove a2a3");
  to_xboard();
  xb("new");
  xb("go");
  EXPECT_EQ(to_xboard(), strings{"move e2e4"});
}

// The configuration file: adapter options, then engine options after "[Engine]".
class ConfigTest : public AdapterTest {
 protected:
  void write_ini(const std::string& text) {
    std::ofstream("zelvanchess.ini") << text;
    option_set("OptionFile", "zelvanchess.ini");
  }
};

TEST_F(ConfigTest, OptionsAndEngineSection) {
  write_ini(
      "; adapter options\n"
      "Book = true ; comment\n"
      "  BookFile=my.bin   # comment\n"
      "NoSuchOption = 1\n"
      "Resign =\n"
      "= true\n"
      "EngineName = <empty>\n"
      "[ENGINE]\n"
      "Hash = 64\n"
      "Undeclared Option = 3\n"
      "NullMove Pruning = Fail High\n");
  std::string handshake = adapter_test::FakeEngineHandshake;
  ASSERT_EQ(write(pipefd_e2a[1], handshake.data(), handshake.size()),
            static_cast<ssize_t>(handshake.size()));
  parse_option(&channels_);
  EXPECT_TRUE(option_get_bool("Book"));
  EXPECT_STREQ(option_get_string("BookFile"), "my.bin");
  EXPECT_FALSE(option_get_bool("Resign"));
  EXPECT_EQ(HashSize, 64);
  EXPECT_STREQ(option_get_string("EngineName"), "Fake Engine 1.0");
  EXPECT_EQ(to_engine(), (strings{"uci", "setoption name Hash value 64", "isready"}));
}

TEST_F(ConfigTest, SectionHeaderWithOtherTextIsNoEngineSection) {
  write_ini("Book = true\n[Engine] x\n");
  EXPECT_EXIT(parse_option(&channels_), ::testing::ExitedWithCode(1),
              "missing \\[Engine\\] section");
}

TEST_F(ConfigTest, UnknownSectionAfterTheEngineSection) {
  write_ini("[engine]\nHash = 32\n[Other]\n");
  std::string handshake = adapter_test::FakeEngineHandshake;
  ASSERT_EQ(write(pipefd_e2a[1], handshake.data(), handshake.size()),
            static_cast<ssize_t>(handshake.size()));
  EXPECT_EXIT(parse_option(&channels_), ::testing::ExitedWithCode(1),
              "unknown section \\[Other\\]");
}

TEST_F(ConfigTest, MissingFileUsesDefaults) {
  option_set("OptionFile", "nosuch.ini");
  std::string handshake = adapter_test::FakeEngineHandshake;
  ASSERT_EQ(write(pipefd_e2a[1], handshake.data(), handshake.size()),
            static_cast<ssize_t>(handshake.size()));
  testing::internal::CaptureStderr();
  parse_option(&channels_);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("Can't open file \"nosuch.ini\": ", 0), 0u) << err;
  EXPECT_NE(err.find(" - using defaults\n"), std::string::npos) << err;
  EXPECT_EQ(to_engine(), (strings{"uci", "isready"}));
  EXPECT_STREQ(option_get_string("EngineName"), "Zelvan Chess");
}

TEST_F(CommandTest, LinesSplitOrJoinedInTheChannel) {
  start();
  xb("ping 1\nping 2");  // two lines in one write
  EXPECT_EQ(to_xboard(), (strings{"pong 1", "pong 2"}));
  ASSERT_EQ(write(pipefd_f2a[1], "pi", 2), 2);
  adapter_step(false);
  EXPECT_EQ(to_xboard(), strings{});
  xb("ng 3");
  EXPECT_EQ(to_xboard(), strings{"pong 3"});
  xb("ping 4\r");  // a carriage return is dropped
  EXPECT_EQ(to_xboard(), strings{"pong 4"});
}

TEST_F(CommandTest, OverLongLinesAreDroppedNotFatal) {
  start();
  xb("name " + std::string(4090, 'x'));  // 4095 characters: accepted
  EXPECT_EQ(strlen(XB->name), 4090u);
  xb("name " + std::string(4091, 'y'));  // 4096: too long for the line buffer
  EXPECT_EQ(strlen(XB->name), 4090u);
  xb("ping " + std::string(20000, 'z'));  // longer than the channel buffer
  xb("ping 5");
  strings out = to_xboard();
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), "pong 5");
}

TEST_F(CommandTest, LearningALossOfTheEnginePlayingBlack) {
  start();
  make_book();
  option_set("BookLearn", "true");
  xb("book on");
  xb("easy");
  xb("e2e4");  // the engine answers e5 from the book
  EXPECT_EQ(to_xboard(), strings{"move e7e5"});
  xb("g1f3");
  to_engine();
  xb("result 1-0 {Black resigns}");
  entry_t e5 = entry_of(AFTER_E4, "e7e5");
  EXPECT_EQ(e5.n, 1);
  EXPECT_EQ(e5.sum, 0);
  EXPECT_EQ(entry_of(adapter_test::START_FEN, "e2e4").n, 0);
}

// Whatever a user or a GUI types, the adapter answers or ignores it and goes on; the game
// and the engine's commands stay sound. (Over 80 lines only by its table of odd lines.)
TEST_F(CommandTest, OddInputNeverStopsTheAdapter) {
  start();
  xb("easy");
  xb("force");
  const char* lines[] = {
      "",
      "   ",
      "\t",
      "level",
      "level x y z",
      "level 99999999999 99999999999 99999999999",
      "level -5 -5 -5",
      "level 40 5:99999999999 0",
      "st",
      "st abc",
      "sd",
      "sd -3",
      "time",
      "time 99999999999",
      "otim -99999999999",
      "setboard",
      "setboard   ",
      "setboard w",
      "usermove",
      "usermove e2e9",
      "usermove e7e8q",
      "usermove O-O",
      "book",
      "book add",
      "book on extra",
      "book nonsense",
      "memory -5",
      "memory 99999999999999999999",
      "memory 12x",
      "result",
      "result * {",
      "ping",
      "name",
      "protover",
      "protover abc",
      "variant",
      "variant nonsense",
      "accepted",
      "rating",
      "ics",
      ".",
      "?",
      "e2e4 e7e5",
      "O-O-O",
      "0-0",
      "Nbd7",
      "e8=Q",
      "a1a1",
      "%s%s%s%n",
      "quit now",
      "go now",
      "new game",
  };
  for (const char* line : lines) xb(line);
  xb("ping 9");
  strings out = to_xboard();
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), "pong 9");
  EXPECT_FALSE(adapter_has_quit());
  EXPECT_EQ(fen(), adapter_test::START_FEN);

  // Only the memory lines reached the engine, inside the declared range; the second waits
  // for the engine to finish the first.
  EXPECT_EQ(to_engine(), (strings{"setoption name Hash value 4", "isready"}));

  // The clocks that reach the engine are numbers it can read. A search takes what is held
  // back with it.
  xb("time 99999999999");
  xb("otim 99999999999");
  xb("level 0 99999999999 99999999999");
  xb("go");
  strings e = to_engine();
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0], "setoption name Hash value 1024");
  EXPECT_EQ(e[2], "go wtime 1000000000 btime 1000000000 winc 1000000000 binc 1000000000 depth -3");
}

TEST_F(CommandTest, LevelStartsBothClocksAtItsBaseTime) {
  start();
  xb("level 40 1 0");
  EXPECT_DOUBLE_EQ(XB->my_time, 60.0);
  EXPECT_DOUBLE_EQ(XB->opp_time, 60.0);
  xb("level 0 2:30 5");
  EXPECT_DOUBLE_EQ(XB->my_time, 150.0);
  // An interface's own clock readings still take over.
  xb("time 4500");
  xb("otim 6000");
  EXPECT_DOUBLE_EQ(XB->my_time, 45.0);
  EXPECT_DOUBLE_EQ(XB->opp_time, 60.0);
}

TEST_F(CommandTest, FractionalIncrementReachesTheEngine) {
  start();
  const struct {
    const char* level;
    const char* go;
  } cases[] = {
      {"level 0 0:10 0.1", "go wtime 10000 btime 10000 winc 100 binc 100"},
      {"level 40 5 2.5", "go wtime 300000 btime 300000 winc 2500 binc 2500 movestogo 40"},
      {"level 0 1 0", "go wtime 60000 btime 60000"},
      {"level 0 1 nan", "go wtime 60000 btime 60000"},
  };
  for (const auto& c : cases) {
    xb("force");
    xb(c.level);
    xb("go");
    strings e = to_engine();
    ASSERT_FALSE(e.empty()) << c.level;
    EXPECT_EQ(e.back(), c.go) << c.level;
    xb("force");
    eng("bestmove e2e4");
    to_engine();
    to_xboard();
  }
}

// Without a book hint: the predicted move of a running ponder, the reply the engine's last
// line predicts, or a short search of the position, which leaves the game and the client's
// record of the last search as they were.
TEST_F(CommandTest, HintWithoutTheBookComesFromTheEngine) {
  start();
  xb("e2e4");  // the engine plays Black
  to_engine();
  eng("info depth 3 score cp 12 time 10 nodes 100 pv e7e5 g1f3 b8c6");
  eng("bestmove e7e5 ponder g1f3");
  EXPECT_EQ(to_xboard(), strings{"move e7e5"});
  to_engine();
  ASSERT_EQ(State->state, PONDER);
  xb("hint");
  EXPECT_EQ(to_xboard(), strings{"Hint: Nf3"});
  EXPECT_EQ(to_engine(), strings{});
  EXPECT_EQ(State->state, PONDER);

  // Not pondering: the reply of the last line, still without asking the engine.
  xb("easy");
  eng("bestmove g1f3");  // the stopped ponder's answer
  to_engine();
  xb("hint");
  EXPECT_EQ(to_xboard(), strings{"Hint: Nf3"});
  EXPECT_EQ(to_engine(), strings{});

  // Another position: a short search, whose answer is only the hint.
  xb("g1f3");
  eng("bestmove b8c6");
  xb("force");
  xb("undo");
  xb("undo");
  EXPECT_EQ(fen(), AFTER_E4_E5);
  to_xboard();
  to_engine();
  eng_queue("info depth 2 score cp 30 time 5 nodes 50 pv b1c3 b8c6");
  eng_queue("bestmove b1c3 ponder b8c6");
  int last_depth = Uci->best_depth;
  xb("hint");
  EXPECT_EQ(to_xboard(), strings{"Hint: Nc3"});
  EXPECT_EQ(to_engine(), (strings{"position startpos moves e2e4 e7e5", "go movetime 300"}));
  EXPECT_EQ(fen(), AFTER_E4_E5);
  EXPECT_EQ(State->state, WAIT);
  EXPECT_FALSE(Uci->searching);
  EXPECT_EQ(Uci->pending_nb, 0);
  EXPECT_EQ(Uci->best_depth, last_depth);
  // The game goes on normally afterwards.
  xb("go");
  EXPECT_EQ(to_engine().size(), 2u);
}

// A draw offer is accepted ("offer draw") in a position no side can win, or after two
// engine searches scored at +0.25 or less for the engine; otherwise it gets no answer.
TEST_F(CommandTest, DrawOffersAcceptedOnlyWhenTheEngineCannotWin) {
  start();
  const struct {
    const char* fen;
    bool accepted;
  } positions[] = {
      {"8/8/4k3/8/8/3BK3/8/8 w - - 0 1", true},    // drawn by the rules
      {"8/8/4kn2/8/8/3BK3/8/8 w - - 0 1", true},   // a minor piece each
      {"8/8/4k3/8/8/2NNK3/8/8 b - - 0 1", true},   // two knights
      {"8/8/4k3/8/8/2BNK3/8/8 b - - 0 1", false},  // bishop and knight can mate
      {"8/8/4k3/8/8/3QK3/8/8 b - - 0 1", false},
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", true},   // stalemate
      {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", false},  // mate
      {adapter_test::START_FEN, false},
  };
  for (const auto& c : positions) {
    xb(std::string("setboard ") + c.fen);
    xb("draw");
    xb("ping 1");
    strings out = to_xboard();
    ASSERT_FALSE(out.empty()) << c.fen;
    EXPECT_EQ(out.back(), "pong 1") << c.fen;
    EXPECT_EQ(std::count(out.begin(), out.end(), "offer draw"), c.accepted ? 1 : 0) << c.fen;
  }

  // Scores of the engine's own moves (it plays Black).
  const struct {
    std::vector<int> scores;
    bool accepted;
  } games[] = {
      {{-60, -50}, true},
      {{-400}, false},  // one search is not enough
      {{0, 0}, true},
      {{25, -5}, true},    // level
      {{-60, 26}, false},  // the last one is better than level
      {{-300, 120, -90}, false},
      {{120, -90, 25}, true},
  };
  for (const auto& g : games) {
    xb("new");
    const char* white[] = {"g1f3", "f3g1", "g1f3", "f3g1"};
    const char* black[] = {"g8f6", "f6g8", "g8f6", "f6g8"};
    for (size_t i = 0; i < g.scores.size(); i++) {
      xb(std::string("usermove ") + white[i]);
      eng("info depth 5 score cp " + std::to_string(g.scores[i]) + " pv " + black[i]);
      eng(std::string("bestmove ") + black[i]);
    }
    to_xboard();
    xb("draw");
    xb("ping 2");
    strings out = to_xboard();
    EXPECT_EQ(out, g.accepted ? (strings{"offer draw", "pong 2"}) : strings{"pong 2"})
        << g.scores.size() << " " << g.scores.back();
  }
  xb("new");  // a new game forgets the scores
  xb("draw");
  EXPECT_EQ(to_xboard(), strings{});
}
