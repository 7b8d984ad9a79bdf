// The texts of the game records through the real program: the order of `list reverse`,
// the messages of a failed `load`, and the line length of saved move text.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "game_support.h"
#include "harness/harness.h"

using namespace game_test;

namespace {

// A scratch directory with the adapter's log on, removed with everything in it at the end.
struct scratch_t {
  std::string dir = logged_dir();
  ~scratch_t() { std::filesystem::remove_all(dir); }
};

// Runs a console session in manual mode and returns the answer to each input line: the
// output is split at the prompt, which stays "White (1) : " as long as no line changes the
// side to move.
std::vector<std::string> answers(const std::string& dir, const std::string& input) {
  std::string out;
  EXPECT_EQ(harness_run({"-q", "-m"}, input + "quit\n", out, 20000, dir), 0) << out;
  std::vector<std::string> parts;
  const std::string prompt = "White (1) : ";
  size_t at = out.find(prompt);
  while (at != std::string::npos) {
    size_t next = out.find(prompt, at + prompt.size());
    parts.push_back(out.substr(at + prompt.size(), next == std::string::npos
                                                       ? std::string::npos
                                                       : next - at - prompt.size()));
    at = next;
  }
  return parts;
}

TEST(RecordsTexts, ListReverseShowsTheBestResultFirst) {
  scratch_t scratch;
  const std::string& dir = scratch.dir;
  write_file(dir + "/players.dat", "Bea 1 1 0\nCy 0 2 0\nAl 3 1 0\n");
  std::vector<std::string> a = answers(dir, "list reverse\nlist\n");
  ASSERT_GE(a.size(), 2u);
  EXPECT_EQ(a[0], "Al 75% 3 1 0\nBea 50% 1 1 0\nCy  0% 0 2 0\n");
  EXPECT_EQ(a[1], "Bea 50% 1 1 0\nCy  0% 0 2 0\nAl 75% 3 1 0\n");
}

TEST(RecordsTexts, FailedLoadsSayWhatFailedInOrder) {
  scratch_t scratch;
  const std::string& dir = scratch.dir;
  write_file(dir + "/one.epd", "4k3/8/8/8/8/8/4P3/4K3 w - - bm e4; id \"one\";\n");
  std::vector<std::string> a =
      answers(dir,
              "show board\nload missing.epd\nepdload missing.epd 3\nload one.epd 2\n"
              "load next\n");
  ASSERT_GE(a.size(), 5u);
  const std::string& board = a[0];
  ASSERT_NE(board.find("\nwhite  KQkq\n"), std::string::npos) << board;
  // A missing file: the open error of the first look and of the read, the unchanged board,
  // and the read error.
  const std::string open_error = "Error opening file missing.epd\n";
  EXPECT_EQ(a[1], open_error + open_error + board + "Error reading file 'missing.epd'\n");
  EXPECT_EQ(a[2], open_error + open_error +
                      "File position exceeded\nError reading file 'missing.epd 3'\n");
  // A position past the end of the file shows no board and changes nothing.
  EXPECT_EQ(a[3], "File position exceeded\nError reading file 'one.epd 2'\n");
  // No file is open, so `next` is taken as a file name.
  EXPECT_EQ(a[4], "Error opening file next\n" + board + "Error reading file 'next'\n");
}

// A game saved without a result ends with "*" on a move-text line that keeps within the
// line length; 41 half-moves fill the last line to its limit before the result.
TEST(RecordsTexts, ClosingResultKeepsTheLineLength) {
  scratch_t scratch;
  const std::string& dir = scratch.dir;
  const char* shuffle[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
  std::string pgn = "[Event \"shuffle\"]\n\n";
  for (int i = 0; i < 41; i++) {
    if (i % 2 == 0) pgn += std::to_string(i / 2 + 1) + ". ";
    pgn += std::string(shuffle[i % 4]) + " ";
  }
  write_file(dir + "/in.pgn", pgn + "\n");
  std::string out;
  ASSERT_EQ(harness_run({"-q", "-m"}, "pgnload in.pgn\npgnsave out.pgn\nquit\n", out, 20000, dir),
            0)
      << out;
  std::string text = read_file(dir + "/out.pgn");
  EXPECT_NE(text.find("[Result \"*\"]\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" 21. Nf3\n*\n\n"), std::string::npos) << text;
  std::vector<std::string> lines;
  size_t start = 0, nl;
  while ((nl = text.find('\n', start)) != std::string::npos) {
    EXPECT_LE(nl - start, 80u) << text.substr(start, nl - start);
    start = nl + 1;
  }
}

}  // namespace

// Programs sharing a directory each count their result in players.dat, however large the
// file and however close together the results come.
TEST(RecordsShared, EveryResultIsCountedInTheSharedPlayerFile) {
  scratch_t scratch;
  const std::string& dir = scratch.dir;
  const int RECORDS = 50000, PROGRAMS = 8;
  std::string players;
  for (int i = 0; i < RECORDS; i++) {
    char line[32];
    snprintf(line, sizeof line, "P%d 0 1 0\n", i);
    players += line;
  }
  write_file(dir + "/players.dat", players);
  std::vector<proc_t> procs;
  for (int i = 0; i < PROGRAMS; i++) procs.push_back(harness_start({"-q", "-e"}, false, dir));
  for (proc_t& p : procs) {
    ASSERT_TRUE(harness_expect(p, "White (1) : ")) << p.out;
    harness_send(p, "name Rival\n");
    ASSERT_TRUE(harness_expect(p, "White (1) : ")) << p.out;
  }
  // The program plays Black, so 0-1 is a win for it.
  for (proc_t& p : procs) harness_send(p, "result 0-1\nquit\n");
  for (proc_t& p : procs) {
    EXPECT_EQ(harness_wait(p, 30000), 0) << p.out;
    harness_kill(p);
  }
  std::string text = read_file(dir + "/players.dat");
  char expected[32];
  snprintf(expected, sizeof expected, "Rival %d 0 0\n", PROGRAMS);
  EXPECT_EQ(text.rfind(expected, 0), 0u) << text.substr(0, 80);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), RECORDS + 1);
}

// The comments of a replayed game survive the legality tests made while stepping through
// it, and replaying the game again and again frees what the last replay held (in the
// sanitizer build a leak fails the program's exit status).
TEST(RecordsComments, ReplaysKeepEveryCommentAndLeakNone) {
  scratch_t scratch;
  const std::string& dir = scratch.dir;
  std::string big(100000, 'x');
  write_file(dir + "/c.pgn", "[Event \"c\"]\n\n{before} 1. e4 {" + big +
                                 "} e5 2. Nf3 $1 Nc6 (2... d6 {v}) 3. Bb5 {pin} a6 *\n");
  std::string input;
  for (int i = 0; i < 20; i++) input += "pgnreplay c.pgn\nshow capture\nKe2\nnext\nKe2\nfirst\n";
  input += "last\npgnsave out.pgn\n";
  // A move of the player's own replaces the replayed future and its comments.
  input += "first\nd4\npgnsave mine.pgn\n";
  std::string out;
  ASSERT_EQ(harness_run({"-q", "-m"}, input + "quit\n", out, 60000, dir), 0)
      << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
  std::string text = read_file(dir + "/out.pgn");
  EXPECT_NE(text.find("\n{before}\n\n1. e4 \n{" + big +
                      "}\ne5 2. Nf3 \n$1\nNc6 \n(2... d6 {v})\n"
                      "3. Bb5 \n{pin}\na6 *\n"),
            std::string::npos)
      << text.substr(0, 200);
  std::string mine = read_file(dir + "/mine.pgn");
  EXPECT_NE(mine.find("\n1. d4 *\n"), std::string::npos) << mine;
  EXPECT_EQ(mine.find("xxx"), std::string::npos);
}

// Counts at their limit are not increased, and counts no game could give are refused;
// neither wraps round, and the lines stay as they were.
TEST(RecordsPlayers, CountsNeverWrap) {
  scratch_t scratch;
  const std::string& dir = scratch.dir;
  write_file(dir + "/players.dat",
             "Max 2147483647 0 0\nOk 1 0 0\nNeg -1 0 0\nBig 99999999999 0 0\nSum 2147483647 0 1\n");
  // The program plays Black: 0-1 is a win for it.
  std::string out;
  ASSERT_EQ(
      harness_run({"-q", "-m"},
                  "name Max\nresult 0-1\nname Neg\nresult 0-1\nname Ok\nresult 0-1\nlist\nquit\n",
                  out, 20000, dir),
      0)
      << out;
  EXPECT_NE(out.find("The result against Max is not counted: the record is full.\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("The result against Neg is not counted: the record is out of range.\n"),
            std::string::npos);
  for (const char* name : {"Neg", "Big", "Sum"})
    EXPECT_NE(out.find(std::string("players.dat: the counts of ") + name +
                       " are out of range; the record is left as it stands.\n"),
              std::string::npos)
        << name;
  EXPECT_NE(out.find("\nMax 100% 2147483647 0 0\nOk 100% 2 0 0\n"), std::string::npos) << out;
  EXPECT_EQ(read_file(dir + "/players.dat"),
            "Max 2147483647 0 0\nOk 2 0 0\nNeg -1 0 0\nBig 99999999999 0 0\nSum 2147483647 0 1\n");
}

// A game with 200,000 tags loads and saves back whole (it once took minutes: every tag
// measured the whole text gathered so far).
TEST(RecordsTags, ManyTagsLoadAndSaveBack) {
  scratch_t scratch;
  const std::string& dir = scratch.dir;
  const int TAGS = 200000;
  std::string tags;
  for (int i = 0; i < TAGS; i++) {
    char line[48];
    snprintf(line, sizeof line, "[Tag%d \"value %d\"]\n", i, i);
    tags += line;
  }
  write_file(dir + "/tags.pgn", "[Event \"t\"]\n" + tags + "\n1. e4 e5 *\n");
  std::string out;
  ASSERT_EQ(harness_run({"-q", "-m"}, "pgnload tags.pgn\npgnsave out.pgn\nquit\n", out, 20000, dir),
            0)
      << out.substr(0, 2000);
  std::string text = read_file(dir + "/out.pgn");
  EXPECT_NE(text.find("[Result \"*\"]\n" + tags + "\n1. e4 e5 *\n"), std::string::npos)
      << text.substr(0, 400);
}
