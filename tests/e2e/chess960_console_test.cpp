// Chess960 through the real program: the console command, castling typed at the console,
// the saved game read back, and (once the engine plays Chess960) games against the engine
// at the console and from a GUI.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness/harness.h"

namespace {

proc_t start_console(const std::string& dir) {
  proc_t p = harness_start({"-q"}, true, dir, {"ZELVANCHESS_PKGDATADIR=" + dir});
  EXPECT_TRUE(harness_expect(p, "White (1) : ")) << p.out;
  return p;
}

// Whether the engine offers Chess960: its UCI options name UCI_Chess960.
bool engine_plays_chess960() {
  std::string out;
  harness_run({"-u"}, "uci\nquit\n", out);
  return out.find("option name UCI_Chess960") != std::string::npos;
}

const char* const NO_ENGINE_960 =
    "the engine does not declare UCI_Chess960 yet, so the adapter keeps only normal-chess "
    "castling and the engine cannot move in Chess960";

TEST(ConsoleChess960, StartPositionsByNumber) {
  std::string dir = harness_tempdir();
  proc_t p = start_console(dir);
  harness_say(p, "force", {"White (1) : "});
  harness_say(p, "chess960 0",
              {"Chess960 position 0\n"
               "\nwhite  KQkq\n"
               "\nb b q n n r k r "
               "\np p p p p p p p ",
               "\nP P P P P P P P "
               "\nB B Q N N R K R \n",
               "White (1) : "});
  harness_say(p, "chess960 960", {"Chess960 positions are numbered 0 to 959.\n", "White (1) : "});
  harness_say(p, "chess960 x", {"Chess960 positions are numbered 0 to 959.\n", "White (1) : "});
  harness_say(p, "chess960", {"Chess960 position ", "\nwhite  KQkq\n", "White (1) : "});
  harness_say(p, "help chess960",
              {"chess960 [N]\n Sets up a new game of Chess960", "White (1) : "});
  // Moves of a Chess960 position; its EPD keeps the castling rights in X-FEN.
  harness_say(p, "chess960 959", {"Chess960 position 959\n", "White (1) : "});
  harness_say(p, "force", {"White (1) : "});
  harness_say(p, "Nd3", {"1. Nd3\n", "Black (1) : "});
  harness_say(p, "Ne6", {"1. Ne6\n", "White (2) : "});
  harness_say(p, "save pos.epd", {"Position saved to pos.epd.\n", "White (2) : "});
  harness_say(p, "new", {"White (1) : "});
  harness_say(p, "load pos.epd", {"\nwhite  KQkq\n\nr k r . n q b b ", "\nR K R N . Q B B \n"});
  harness_quit(p);
  EXPECT_EQ(harness_slurp(dir + "/pos.epd"),
            "rkr1nqbb/pppppppp/4n3/8/8/3N4/PPPPPPPP/RKRN1QBB w KQkq - bm 1; id 1;\n");
  EXPECT_EQ(p.out.find("Illegal move"), std::string::npos) << p.out;
}

// The normal start as a Chess960 game: castling typed both ways, the game saved with its
// variant and read back, by the program and by pgn-extract.
TEST(ConsoleChess960, CastlingIsSavedAndReadBack) {
  std::string dir = harness_tempdir();
  proc_t p = start_console(dir);
  harness_say(p, "chess960 518", {"Chess960 position 518\n", "White (1) : "});
  harness_say(p, "force", {"White (1) : "});
  for (const char* move : {"e4", "e5", "Nf3", "Nf6", "Bc4", "Bc5"})
    harness_say(p, move, {std::string(move) + "\n"});
  harness_say(p, "e1h1", {"4. e1h1\n", "\nblack  kq\n", "\nR N B Q . R K . \n", "Black (4) : "});
  harness_say(p, "0-0", {"4. 0-0\n", "\nr n b q . r k . \n", "White (5) : "});
  harness_say(p, "pgnsave game.pgn", {"Game saved to game.pgn.\n", "White (5) : "});
  harness_say(p, "new", {"White (1) : "});
  harness_say(p, "pgnload game.pgn",
              {"\nr n b q . r k . ", "\nR N B Q . R K . \n", "White (5) : "});
  harness_say(p, "show game", {"  4.  O-O     O-O    \n", "White (5) : "});
  harness_quit(p);
  EXPECT_EQ(p.out.find("Illegal move"), std::string::npos) << p.out;

  std::string game = harness_slurp(dir + "/game.pgn");
  EXPECT_NE(game.find("[Result \"*\"]\n[Variant \"Chess960\"]\n[SetUp \"1\"]\n"
                      "[FEN \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\"]\n"),
            std::string::npos)
      << game;
  EXPECT_NE(game.find("4. O-O O-O"), std::string::npos) << game;

  std::string tool;
  for (const char* path : {"/usr/games/pgn-extract", "/usr/bin/pgn-extract"})
    if (access(path, X_OK) == 0) tool = path;
  if (tool.empty()) GTEST_SKIP() << "pgn-extract (Debian package pgn-extract) is not installed";
  // In long algebraic form pgn-extract writes Chess960 castling as the king taking its rook.
  std::string command = "'" + tool + "' -s -Wlalg -o '" + dir + "/lalg.pgn' '" + dir +
                        "/game.pgn' >'" + dir + "/check.log' 2>&1";
  ASSERT_EQ(system(command.c_str()), 0);
  EXPECT_EQ(harness_slurp(dir + "/check.log"), "");
  EXPECT_NE(harness_slurp(dir + "/lalg.pgn").find("4. e1h1 e8h8"), std::string::npos)
      << harness_slurp(dir + "/lalg.pgn");
}

// A Chess960 game at the console with castling on both wings and moves of the engine.
TEST(ConsoleChess960, GameAgainstTheEngine) {
  if (!engine_plays_chess960()) GTEST_SKIP() << NO_ENGINE_960;
  std::string dir = harness_tempdir();
  proc_t p = start_console(dir);
  harness_say(p, "setboard rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w KQkq - 0 1", {"White (1) : "});
  harness_say(p, "force", {"White (1) : "});
  harness_say(p, "O-O-O", {"1. O-O-O\n", "\n. . K R . . . R \n", "Black (1) : "});
  harness_say(p, "b8h8", {"1. b8h8\n", "\nr . . . . r k . ", "White (2) : "});
  harness_say(p, "st 1", {"White (2) : "});
  harness_say(p, "go", {"My move is : ", "Black (2) : "});
  harness_say(p, "a6", {"2. a6\n", "My move is : ", "Black (3) : "});
  // The board as the engine's last move left it, to be seen again once the game is loaded.
  size_t prompt = p.out.rfind("Black (3) : ");
  size_t shown = p.out.rfind("\nblack  ", prompt);
  ASSERT_NE(shown, std::string::npos) << p.out;
  size_t ranks_end = p.out.find("\n\n", shown + strlen("\nblack  \n\n"));
  ASSERT_LT(ranks_end, prompt) << p.out;
  std::string board = p.out.substr(shown, ranks_end + 1 - shown);
  harness_say(p, "pgnsave game.pgn", {"Game saved to game.pgn.\n"});
  harness_say(p, "new", {"White (1) : "});
  harness_say(p, "pgnload game.pgn", {board, "Black (3) : "});
  harness_say(p, "show game", {"  1.  O-O-O   O-O    \n"});
  harness_quit(p);
  EXPECT_EQ(p.out.find("Illegal move"), std::string::npos) << p.out;
  EXPECT_EQ(p.out.find("Invalid move"), std::string::npos) << p.out;
  std::string game = harness_slurp(dir + "/game.pgn");
  EXPECT_NE(game.find("[FEN \"rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w KQkq - 0 1\"]"),
            std::string::npos)
      << game;
}

// A GUI's Chess960 game: the variant relayed, castling as xboard sends it (king takes rook,
// or O-O), and the engine's reply shown.
TEST(XboardChess960, VariantAndCastlingFromTheGui) {
  if (!engine_plays_chess960()) GTEST_SKIP() << NO_ENGINE_960;
  proc_t p = harness_start({"-x", "-q"});
  harness_send(p, "xboard\nprotover 2\n");
  ASSERT_TRUE(harness_expect(p, "feature variants=\"normal,fischerandom\"")) << harness_rest(p);
  harness_send(p,
               "new\nvariant fischerandom\nsetboard rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w KQkq - "
               "0 1\nforce\nusermove b1a1\nusermove O-O\nst 1\ngo\n");
  ASSERT_TRUE(harness_expect(p, "move ", 30000)) << harness_rest(p);
  harness_send(p, "ping 9\n");
  ASSERT_TRUE(harness_expect(p, "pong 9")) << harness_rest(p);
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p), 0);
  EXPECT_EQ(p.out.find("Illegal move"), std::string::npos) << p.out;
  harness_kill(p);
}

}  // namespace
