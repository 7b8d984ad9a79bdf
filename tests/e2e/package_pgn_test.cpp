// The PGN files the program writes are accepted by Debian's pgn-extract (skipped when the
// tool is not installed).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness/harness.h"

namespace {

std::string find_pgn_extract() {
  for (const char* path : {"/usr/games/pgn-extract", "/usr/bin/pgn-extract"}) {
    if (access(path, X_OK) == 0) return path;
  }
  return "";
}

TEST(PackagePgn, SavedGamesPassPgnExtract) {
  std::string tool = find_pgn_extract();
  if (tool.empty()) GTEST_SKIP() << "pgn-extract (Debian package pgn-extract) is not installed";

  std::string dir = harness_tempdir();
  proc_t p = harness_start({"-q"}, true, dir, {"ZELVANCHESS_PKGDATADIR=" + dir});
  ASSERT_TRUE(harness_expect(p, "White (1) : ")) << p.out;
  // En passant, castling, a check, a promotion with capture and check, then one move of the
  // program's own.
  harness_send(p, "force\n");
  for (const char* move : {"e4", "Nf6", "e5", "d5", "exd6", "c5", "Nf3", "c4", "Bxc4", "b5",
                           "Bxb5+", "Nbd7", "O-O", "Ba6", "dxe7", "Qb6", "exf8=Q+", "Kxf8"}) {
    harness_send(p, std::string(move) + "\n");
    ASSERT_TRUE(harness_expect(p, std::string(move) + "\n")) << harness_rest(p);
  }
  harness_send(p, "st 1\ngo\n");
  ASSERT_TRUE(harness_expect(p, "My move is : ", 30000)) << harness_rest(p);
  ASSERT_TRUE(harness_expect(p, "Black (10) : ")) << harness_rest(p);
  // The file is written whole before the prompt comes back.
  harness_send(p, "pgnsave game.pgn\n");
  ASSERT_TRUE(harness_expect(p, "Black (10) : ")) << harness_rest(p);
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p), 0);
  harness_kill(p);

  std::string game = harness_slurp(dir + "/game.pgn");
  std::string command = "'" + tool + "' -s -o '" + dir + "/checked.pgn' '" + dir + "/game.pgn' >'" +
                        dir + "/check.log' 2>&1";
  ASSERT_EQ(system(command.c_str()), 0);
  EXPECT_EQ(harness_slurp(dir + "/check.log"), "") << game;
  // pgn-extract writes out only games whose every move it could play.
  std::string checked = harness_slurp(dir + "/checked.pgn");
  EXPECT_NE(checked.find("[Event "), std::string::npos) << game;
  EXPECT_NE(checked.find("9. exf8=Q+ Kxf8 10."), std::string::npos) << checked;
}

}  // namespace
