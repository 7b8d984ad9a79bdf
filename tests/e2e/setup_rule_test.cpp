// One rule for a set-up position through the real program, on every way a position comes
// in (console and xboard setboard, a PGN FEN tag, load, solve): a position that breaks it
// gets that path's error and never reaches the adapter; one with surplus promoted pieces is
// taken by the front end, the adapter and the engine alike and is played from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_support.h"
#include "harness/harness.h"

using namespace game_test;

namespace {

// Time enough for the start-up and a search of one second.
constexpr int SEARCH_MS = 30000;

// A third white knight in the place of the queen: 16 men, as many as the rule allows.
const std::string SURPLUS = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBNKBNR w KQkq - 0 1";

// One way a position comes in: the files it needs, the mode, what is typed, and what the
// program prints when the position is refused and when it has played from it.
struct entry_path_t {
  const char* name;
  bool xboard;
  std::string file;  // the name of the file the position is written to, if any
  std::string (*file_text)(const std::string& fen);
  std::string (*commands)(const std::string& fen);
  std::string (*refused)(const std::string& fen);
  const char* played;  // after the search
};

std::string pgn_with(const std::string& fen) {
  return "[Event \"set-up\"]\n[SetUp \"1\"]\n[FEN \"" + fen + "\"]\n\n*\n";
}
std::string epd_with(const std::string& fen) {
  // The four position fields, then the operations.
  std::string fields = fen.substr(0, fen.rfind(' ', fen.rfind(' ') - 1));
  return fields + " bm Nc3; id \"set-up\";\n";
}

const entry_path_t PATHS[] = {
    {"console setboard", false, "", nullptr,
     [](const std::string& fen) { return "setboard " + fen + "\n"; },
     [](const std::string&) { return std::string("Board is wrong!\n"); }, "My move is : "},
    {"xboard setboard", true, "", nullptr,
     [](const std::string& fen) { return "force\nsetboard " + fen + "\n"; },
     [](const std::string&) { return std::string("telluser Board is wrong!\n"); }, "move "},
    {"PGN FEN tag", false, "p.pgn", pgn_with,
     [](const std::string&) { return std::string("pgnload p.pgn\n"); },
     [](const std::string& fen) { return "Error: illegal position in FEN tag: " + fen + "\n"; },
     "My move is : "},
    {"load", false, "p.epd", epd_with,
     [](const std::string&) { return std::string("load p.epd\n"); },
     [](const std::string&) { return std::string("Board is wrong!\nBoard is wrong!\n"); },
     "My move is : "},
    {"solve", false, "p.epd", epd_with,
     [](const std::string&) { return std::string("solve p.epd\n"); },
     [](const std::string& fen) { return "Board is wrong!\nPosition skipped: " + epd_with(fen); },
     "Total=1\n"},
};

// Starts the program on the path's mode in a directory of its own with the adapter's log on
// and no book; types the path's commands for `fen`.
proc_t start_on(const entry_path_t& path, const std::string& fen, std::string* dir) {
  *dir = logged_dir();
  if (path.file_text != nullptr) write_file(*dir + "/" + path.file, path.file_text(fen));
  proc_t p = harness_start({"-q"}, false, *dir, {"ZELVANCHESS_PKGDATADIR=" + *dir});
  EXPECT_TRUE(harness_expect(p, "White (1) : ")) << p.out;
  harness_send(p, path.xboard ? "xboard\nprotover 2\nst 1\n" : "st 1\n");
  harness_send(p, path.commands(fen));
  return p;
}

// The adapter's log has a setboard line from the front end with the position's fields.
bool adapter_got(const std::string& dir, const std::string& fen) {
  return adapter_log(dir).find("< XBOARD setboard " + fen_core(fen)) != std::string::npos;
}

TEST(SetupRule, PositionBreakingTheRuleIsRefusedOnEveryPathAndNotSentOn) {
  const char* broken[] = {
      "4r2k/8/8/8/1b6/3n4/8/4K3 w - - 0 1",                         // three checkers
      "rnbqkbnr/pppppppp/8/8/8/P7/PPPPPPPP/RNBQKBNR w KQkq - 0 1",  // nine pawns
      "rnbqkbnr/pppppppp/8/8/8/N7/PPPPPPPP/RNBQKBNR w KQkq - 0 1",  // seventeen men
      "3Pk3/8/8/8/8/8/8/4K3 w - - 0 1",                             // pawn on the last rank
      "4k3/8/8/8/8/8/4r3/4K3 b - - 0 1",                            // the side not to move in check
  };
  for (const entry_path_t& path : PATHS) {
    for (const char* fen : broken) {
      SCOPED_TRACE(std::string(path.name) + ": " + fen);
      std::string dir;
      proc_t p = start_on(path, fen, &dir);
      EXPECT_TRUE(harness_expect(p, path.refused(fen))) << harness_rest(p);
      // Still answering.
      harness_send(p, "ping 5\n");
      EXPECT_TRUE(harness_expect(p, "pong 5\n")) << harness_rest(p);
      harness_send(p, "quit\n");
      EXPECT_EQ(harness_wait(p), 0) << p.out;
      EXPECT_FALSE(adapter_got(dir, fen)) << adapter_log(dir);
    }
  }
}

// Nothing in the output says the position was refused.
void expect_taken(const std::string& out) {
  for (const char* refusal : {"rong", "Error", "llegal", "skipped"})
    EXPECT_EQ(out.find(refusal), std::string::npos) << out;
}

TEST(SetupRule, SurplusPromotedPiecesArePlayedFromOnEveryPath) {
  for (const entry_path_t& path : PATHS) {
    SCOPED_TRACE(path.name);
    std::string dir;
    proc_t p = start_on(path, SURPLUS, &dir);
    // Solve searches at once; elsewhere the front end's handling is seen to its end first,
    // then the program is asked to move.
    bool solve = std::string(path.name) == "solve";
    if (!solve) {
      harness_send(p, "ping 6\n");
      ASSERT_TRUE(harness_expect(p, "pong 6\n")) << harness_rest(p);
      expect_taken(p.out);
      harness_send(p, "go\n");
    }
    bool played = harness_expect(p, path.played, SEARCH_MS);
    if (played) harness_send(p, "quit\n");
    int status = harness_wait(p, played ? 10000 : 5000);
    EXPECT_TRUE(adapter_got(dir, SURPLUS)) << adapter_log(dir);
    // The adapter takes it too: it is what the engine is asked to search.
    EXPECT_NE(
        adapter_log(dir).find("> ENGINE position fen " + SURPLUS.substr(0, SURPLUS.find(' '))),
        std::string::npos)
        << adapter_log(dir);
    EXPECT_TRUE(played) << "no move: " << p.out;
    EXPECT_EQ(status, 0) << p.out;
    if (solve) expect_taken(p.out);
  }
}

}  // namespace
