// Solve mode through the real program: the engine searches each position of a suite, the
// score is kept, and positions without a move or a missing file do not stop the console.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "harness/harness.h"

namespace {

// Time enough for one position searched for a second, with the adapter's start-up.
constexpr int POSITION_MS = 20000;

void write_file(const std::string& path, const std::string& text) {
  FILE* fp = fopen(path.c_str(), "w");
  ASSERT_NE(fp, nullptr) << path;
  fputs(text.c_str(), fp);
  fclose(fp);
}

// Starts the program quietly at the console in `dir` and waits for the first prompt.
proc_t start_console(const std::string& dir) {
  proc_t p = harness_start({"-q"}, true, dir);
  EXPECT_TRUE(harness_expect(p, "White (1) : ")) << p.out;
  return p;
}

void expect_texts(proc_t& p, const std::vector<std::string>& texts, int timeout_ms) {
  for (const auto& text : texts)
    EXPECT_TRUE(harness_expect(p, text, timeout_ms)) << "expected '" << text << "' in:\n"
                                                     << harness_rest(p);
}

TEST(SolveSuite, ThreePositionsAreSolvedAndTheGameGoesOnFromTheLast) {
  std::string dir = harness_tempdir();
  write_file(dir + "/suite.epd",
             "# mate in one, a winning capture, a quiet move that mates next\n"
             "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - bm Qxf7#; id "
             "\"mate\";\n"
             "4k3/8/8/3q4/8/8/3R4/4K3 w - - bm Rxd5; id \"capture\";\n"
             "7k/8/5K2/8/8/8/8/6R1 w - - bm Kf7; id \"quiet\";\n");
  proc_t p = start_console(dir);
  harness_send(p, "st 1\n");
  harness_send(p, "solve suite.epd\n");
  expect_texts(p,
               {"\n\"mate\" : Best move = Qxf7#\n\nwhite  KQkq\n",
                "\nSolve position:\n\tr1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w "
                "KQkq - bm Qxf7#; id \"mate\";\n\n",
                "\nMy move is : Qxf7#\n", "id: \"mate\" : Correct:  <Qxf7#> Qxf7#\n",
                "Correct=1 Total=1\n", "\n\"capture\" : Best move = Rxd5\n",
                "\nMy move is : Rxd5\n", "id: \"capture\" : Correct:  <Rxd5> Rxd5\n",
                "Correct=2 Total=2\n", "\n\"quiet\" : Best move = Kf7\n", "\nMy move is : Kf7\n",
                "id: \"quiet\" : Correct:  <Kf7> Kf7\n", "Correct=3 Total=3\n"},
               POSITION_MS);
  // The adapter holds the last position with the engine's move: Black's only reply is
  // answered with the mate.
  harness_send(p, "Kh7\n");
  expect_texts(p, {"\nMy move is : Rh1#\n"}, POSITION_MS);
  harness_quit(p);
  EXPECT_EQ(p.out.find("1-0 {White mates}\n\n\"capture\""), std::string::npos)
      << "the first position's result is not shown under the next one";
}

TEST(SolveSuite, PositionsWithoutAMoveAreCountedAndTheRunGoesOn) {
  std::string dir = harness_tempdir();
  write_file(dir + "/over.epd",
             "r1bqkb1r/pppp1Qpp/2n2n2/4p3/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - bm Ke7; id "
             "\"mated\";\n"
             "7k/5Q2/6K1/8/8/8/8/8 b - - bm Kh7; id \"stalemate\";\n"
             "4k3/8/8/3q4/8/8/3R4/4K3 w - - bm Kd1 Rxd5; id \"two moves\";\n");
  proc_t p = start_console(dir);
  harness_send(p, "st 1\n");
  harness_send(p, "solve over.epd\n");
  expect_texts(p,
               {"1-0 {White mates}\n\nNo move: the game is over in this position.\n",
                "id: \"mated\" : Incorrect:  <> Ke7\nCorrect=0 Total=1\n",
                "1/2-1/2 {Stalemate}\n\nNo move: the game is over in this position.\n",
                "id: \"stalemate\" : Incorrect:  <> Kh7\nCorrect=0 Total=2\n",
                "id: \"two moves\" : Correct:  <Rxd5> Kd1 Rxd5\nCorrect=1 Total=3\n"},
               POSITION_MS);
  harness_quit(p);
}

TEST(SolveSuite, MissingFilePrintsTheOpenErrorAndNoScore) {
  proc_t p = start_console(harness_tempdir());
  harness_send(p, "solve missing.epd\n");
  expect_texts(p, {"Error opening file missing.epd\n", "White (1) : "}, 10000);
  harness_send(p, "solveepd missing.epd\n");
  expect_texts(p, {"Error opening file missing.epd\n", "White (1) : "}, 10000);
  harness_quit(p);
  EXPECT_EQ(p.out.find("Correct="), std::string::npos) << p.out;
  EXPECT_EQ(p.out.find("Solve position:"), std::string::npos) << p.out;
}

}  // namespace
