// Solve mode: judging the engine's move against the best moves, and whole runs against a
// scripted adapter on the front end's real pipes.
#include "frontend/solve.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frontend/cmd.h"
#include "frontend/common.h"
#include "frontend/components.h"
#include "frontend/engine.h"
#include "frontend/epd.h"
#include "frontend/init.h"
#include "frontend/output.h"
#include "frontend/prompt.h"

using namespace frontend;

namespace {

// Checks how a move is judged against the suite's best moves, then runs the solver against a
// scripted adapter. The adapter is a thread that reads the front end's pipe, records each line and
// writes back whatever the test's reply function returns. The fixture resets the global game
// state, and its helpers solve either a single EPD line or a whole file while capturing standard
// output. Tests then compare that output, the recorded requests and the game state left behind.
// The pipes exist only once the adapter has started, so a test starts it before solving, and
// teardown stops it.
TEST(SolveJudging, MarksAtTheEndDoNotCountButTheMoveMustBeWhole) {
  struct {
    const char* move;
    const char* solution;
    bool correct;
  } cases[] = {
      {"Qxf7", "Qxf7+", true},  // the best move written with its check mark
      {"Qxf7+", "Qxf7", true},  // the same move; the suite left the mark out
      {"Qxf7#", "Qxf7#", true},     {"Rd8", "Qxf7 Rd8", true},  // either of two moves
      {"Qxf7", "Rd8  Qxf7+", true}, {"Nf3", "Nf3!", true},
      {"Nf3", "Nf3?!", true},       {"O-O", "O-O-O", false},  // short castling is not long castling
      {"O-O-O", "O-O", false},      {"Qxf", "Qxf7", false},   // a part of the move is no move
      {"Qxf7", "Qxf", false},       {"Rd8", "Rd", false},
      {"", "Qxf7", false},          {"Qxf7", "", false},  // no best move given
      {"Qxf7", "   ", false},       {"e4", "e5 d4", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SolveMoveMatches(c.move, c.solution) != 0, c.correct)
        << "<" << c.move << "> against '" << c.solution << "'";
}

TEST(SolveJudging, WaitLimitGrowsWithTheSearchTime) {
  // The limit is in milliseconds, and a search time of zero still leaves five seconds.
  EXPECT_EQ(SolveWaitLimit(0), 5000);
  EXPECT_EQ(SolveWaitLimit(5), 20000);
}

// Stands in for the adapter: reads the front end's lines from pipefd_f2a and answers each
// through pipefd_a2f with what `answer` returns for it.
struct FakeAdapter {
  // Runs on the adapter thread. An empty reply sends nothing, and one reply may hold several
  // lines.
  std::function<std::string(const std::string&)> answer;
  // Filled by the adapter thread and read by the test, so access goes through lock.
  std::vector<std::string> lines;
  std::mutex lock;
  std::condition_variable arrived;
  std::thread thread;

  void start() {
    ASSERT_EQ(pipe(pipefd_f2a), 0);
    ASSERT_EQ(pipe(pipefd_a2f), 0);
    thread = std::thread([this] { run(); });
  }

  void stop() {
    // Closing the write end gives the thread's read an end of file, which ends run. The ends the
    // thread uses are closed only after the join.
    close(pipefd_f2a[1]);
    thread.join();
    close(pipefd_f2a[0]);
    close(pipefd_a2f[0]);
    close(pipefd_a2f[1]);
  }

  std::vector<std::string> received() {
    std::lock_guard<std::mutex> guard(lock);
    return lines;
  }

  // Waits until the last line received is `line`; false after ten seconds without it.
  bool wait_for_last(const std::string& line) {
    std::unique_lock<std::mutex> guard(lock);
    // The condition is tested before sleeping too, so a line that came earlier is found at once.
    return arrived.wait_for(guard, std::chrono::seconds(10),
                            [&] { return !lines.empty() && lines.back() == line; });
  }

  void run() {
    // Keeps an unfinished line between reads, as a read can end anywhere: "ping 3\nset" yields
    // "ping 3" and leaves "set" for the next round.
    std::string pending;
    char buf[4096];
    for (;;) {
      ssize_t n = read(pipefd_f2a[0], buf, sizeof buf);
      // Zero means that stop closed the write end; a negative count is a read error.
      if (n <= 0) return;
      pending.append(buf, (size_t)n);
      size_t nl;
      while ((nl = pending.find('\n')) != std::string::npos) {
        std::string line = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        {
          // The line is recorded before it is answered, so a test that has seen the reply also
          // finds the line in received(). The lock is dropped before answer runs.
          std::lock_guard<std::mutex> guard(lock);
          lines.push_back(line);
        }
        arrived.notify_all();
        std::string reply = answer ? answer(line) : "";
        if (!reply.empty() && write(pipefd_a2f[1], reply.data(), reply.size()) < 0) return;
      }
    }
  }
};

// A well-behaved adapter: answers pings and plays the move scripted for each position
// (keyed by the position's board field) when it is told to go.
std::function<std::string(const std::string&)> scripted(std::map<std::string, std::string> moves) {
  // std::function copies the lambda, and the lambda's call operator is const; the shared pointer
  // lets all copies update one remembered position.
  auto current = std::make_shared<std::string>();
  return [moves, current](const std::string& line) -> std::string {
    if (line.rfind("ping ", 0) == 0) return "pong " + line.substr(5) + "\n";
    // The board field starts after the nine characters of "setboard " and ends at the next space:
    // "setboard 7k/8 w" stores "7k/8".
    if (line.rfind("setboard ", 0) == 0) *current = line.substr(9, line.find(' ', 9) - 9);
    if (line == "go") {
      // A position without a script gets no reply to go, so the solver would wait for its time
      // limit.
      auto it = moves.find(*current);
      if (it != moves.end()) return it->second;
    }
    return "";
  };
}

// The queen on h5 takes f7 with mate, covered by the bishop on c4.
const char* const MATE_BOARD = "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR";
// The rook on d2 has an open file to the undefended queen on d5.
const char* const CAPTURE_BOARD = "4k3/8/8/3q4/8/8/3R4/4K3";
// Rg7 would leave the king on h8 without a move: the rook covers g8 and h7, and the king on f6
// guards the rook.
const char* const QUIET_BOARD = "7k/8/5K2/8/8/8/8/6R1";

class Solving : public ::testing::Test {
 protected:
  // The tables are built once for the suite; the variables are reset before each test in SetUp.
  static void SetUpTestSuite() { Initialize(); }

  void SetUp() override {
    flags = 0;
    ofp = stdout;
    InitVars();
    NewPosition();
    // A test that ends on a finished game would otherwise pass that state on to the next.
    SetGameOver(0);
    Display.graphicmodeoutput = 0;
    Display.coords = 0;
    Pending.engineinputbuf[0] = '\0';
    // Read after InitVars, which sets five seconds; this default is where the "st 5" in the
    // requests comes from.
    saved_search_time = Settings.SearchTime;
    // mkdtemp replaces the X characters in place, so this must be a writable array.
    char dir_template[] = "/tmp/solve_test_XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    dir = dir_template;
  }

  void TearDown() override {
    // Without a start there is no thread, and joining one that never ran would throw.
    if (started) adapter.stop();
    Settings.SearchTime = saved_search_time;
    SolveClock = saved_clock;
    std::string command = "rm -rf '" + dir + "'";
    EXPECT_EQ(system(command.c_str()), 0);
  }

  void start(std::function<std::string(const std::string&)> answer) {
    // Set before the thread is created, so the thread can read it without the lock.
    adapter.answer = std::move(answer);
    adapter.start();
    started = true;
  }

  std::string write_file(const std::string& name, const std::string& text) {
    std::string path = dir + "/" + name;
    FILE* fp = fopen(path.c_str(), "w");
    EXPECT_NE(fp, nullptr);
    fputs(text.c_str(), fp);
    fclose(fp);
    return path;
  }

  // Runs the whole suite of the file; returns what the user saw.
  static std::string solve(const std::string& path) {
    // Flushed before the capture begins, so text buffered earlier does not count as the solver's
    // output.
    fflush(stdout);
    testing::internal::CaptureStdout();
    Solve(path.c_str());
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }

  // Solves one position given as an EPD line; `out` receives what the user saw.
  int solve_position(const std::string& epd, std::string& move, std::string& out) {
    char line[128];
    // An EPD line of more than 126 characters would be cut here and lose its newline.
    snprintf(line, sizeof line, "%s\n", epd.c_str());
    EXPECT_EQ(ParseEPD(line), 0);
    // Puts the game count back to -1, so the engine's move becomes entry 0 of the game record.
    NewPosition();
    char buf[16];
    fflush(stdout);
    testing::internal::CaptureStdout();
    // The buffer is not initialised here, so the empty move expected after a failure has to be
    // written by SolvePosition itself.
    int played = SolvePosition(buf, sizeof buf, line);
    fflush(stdout);
    out = testing::internal::GetCapturedStdout();
    move = buf;
    return played;
  }

  // Renders the board as it stands at the call. gtest allows only one capture of standard output
  // at a time, so the caller's own capture must have ended.
  static std::string board_text() {
    fflush(stdout);
    testing::internal::CaptureStdout();
    ShowBoard();
    return testing::internal::GetCapturedStdout();
  }

  FakeAdapter adapter;
  bool started = false;
  std::string dir;
  float saved_search_time = 0.0f;
  // Taken when the fixture is constructed, before a test body can install its own clock.
  long (*saved_clock)() = SolveClock;
};

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // The search resumes one character after each hit, so overlapping matches count: "aa" occurs
  // twice in "aaa".
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

TEST_F(Solving, RequestIsPositionTimeAndGoAndTheMoveIsPlayed) {
  start(scripted({{MATE_BOARD, "move h5f7\n"}}));
  std::string epd = std::string(MATE_BOARD) + " w KQkq - bm Qxf7#; id \"mate\";";
  std::string move, out;
  ASSERT_EQ(solve_position(epd, move, out), 1) << out;
  EXPECT_EQ(move, "Qxf7#");
  // The count went from -1 to 0, so exactly one move was recorded.
  EXPECT_EQ(GameCnt, 0);
  EXPECT_STREQ(Game[0].san, "Qxf7#");
  EXPECT_EQ(board.side, BLACK);
  EXPECT_EQ(Settings.computer, WHITE);
  // rfind from position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(out.rfind("\nSolve position:\n\t" + epd + "\n\n", 0), 0u) << out;
  // board_text runs after the move was played, so the board printed above the announcement must
  // already show the queen on f7.
  EXPECT_NE(out.find(board_text() + "\nMy move is : Qxf7#\n"), std::string::npos) << out;

  // Before its answer the adapter is told the position as the line stands, then st 5, go.
  std::vector<std::string> lines = adapter.received();
  // No waiting is needed: the move came in reply to go, the last of the four lines, and each line
  // is recorded before its reply.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].rfind("ping ", 0), 0u);
  EXPECT_EQ(lines[1], "setboard " + epd);
  EXPECT_EQ(lines[2], "st 5");
  EXPECT_EQ(lines[3], "go");
}

TEST_F(Solving, SearchTimeIsRoundedToWholeSeconds) {
  start(scripted({{CAPTURE_BOARD, "move d2d5\n"}}));
  // The helper adds a newline after this carriage return, so the request is checked for both line
  // ends.
  std::string epd = std::string(CAPTURE_BOARD) + " w - - bm Rxd5;\r";
  // A half rounds up, 2.5 to 3, while 0.4 and the negative time both go out as 0.
  struct {
    float seconds;
    const char* sent;
  } cases[] = {{9.0f, "st 9"}, {2.5f, "st 3"}, {0.4f, "st 0"}, {-3.0f, "st 0"}};
  // One adapter serves all the cases and its record keeps growing by four lines each: ping,
  // setboard, st and go. This index marks where the current request begins.
  size_t seen = 0;
  for (const auto& c : cases) {
    Settings.SearchTime = c.seconds;
    std::string move, out;
    ASSERT_EQ(solve_position(epd, move, out), 1) << out;
    EXPECT_EQ(move, "Rxd5");
    std::vector<std::string> lines = adapter.received();
    ASSERT_EQ(lines.size(), seen + 4);
    EXPECT_EQ(lines[seen + 1], "setboard " + std::string(CAPTURE_BOARD) + " w - - bm Rxd5;")
        << "the line ends are not sent";
    EXPECT_EQ(lines[seen + 2], c.sent) << c.seconds;
    seen = lines.size();
  }
}

TEST_F(Solving, AdapterOutputIsShownWithAnEmptyLineAfterEachLine) {
  start([](const std::string& line) -> std::string {
    if (line.rfind("ping ", 0) == 0) return "pong " + line.substr(5) + "\n";
    // All three lines arrive in one write, so the solver has to split them itself and pick out the
    // move.
    if (line == "go") return "1 +900 0 12 Rxd5\n2 +905 1 80 Rxd5 Kf7\nmove d2d5\n";
    return "";
  });
  std::string move, out;
  ASSERT_EQ(solve_position(std::string(CAPTURE_BOARD) + " w - - bm Rxd5;", move, out), 1);
  EXPECT_NE(out.find("1 +900 0 12 Rxd5\n\n2 +905 1 80 Rxd5 Kf7\n\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("pong"), std::string::npos) << "the hand-shake is not shown";
}

TEST_F(Solving, LeftoversFromEarlierWorkAreNotTakenForTheAnswer) {
  // A result line and a move still on their way from before the request, as after a
  // mating move of the previous position.
  std::string late = "1-0 {White mates}\nmove e2e4\n";
  bool first = true;
  start([&](const std::string& line) -> std::string {
    if (line.rfind("ping ", 0) == 0) {
      // The old lines go out ahead of the first pong. Whatever arrives before that pong predates
      // the request and must be dropped.
      std::string reply = (first ? late : "") + "pong " + line.substr(5) + "\n";
      first = false;
      return reply;
    }
    if (line == "go") return "move d2d5\n";
    return "";
  });
  std::string move, out;
  ASSERT_EQ(solve_position(std::string(CAPTURE_BOARD) + " w - - bm Rxd5;", move, out), 1) << out;
  EXPECT_EQ(move, "Rxd5");
  // Only d2d5 was recorded; had the late e2e4 or the old result been accepted, the count or the
  // game-over state would differ.
  EXPECT_EQ(GameCnt, 0);
  EXPECT_FALSE(GameOver());
  EXPECT_EQ(out.find("1-0"), std::string::npos) << "the old result is not shown: " << out;
}

TEST_F(Solving, PositionWithoutAMoveEndsWithoutWaiting) {
  // Black is mated: the adapter names the result at setboard and plays nothing on go.
  const char* mated = "r1bqkb1r/pppp1Qpp/2n2n2/4p3/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq -";
  // Go is left unanswered, so only the result line sent at setboard can end the wait.
  start([](const std::string& line) -> std::string {
    if (line.rfind("ping ", 0) == 0) return "pong " + line.substr(5) + "\n";
    if (line.rfind("setboard ", 0) == 0) return "1-0 {White mates}\n";
    return "";
  });
  std::string move, out;
  auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(solve_position(std::string(mated) + " bm Ke7;", move, out), 0);
  // With the default five seconds of search the wait limit is 20 seconds, so finishing within
  // three shows that the limit was not what ended it.
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(3));
  EXPECT_EQ(move, "");
  EXPECT_EQ(GameCnt, -1);
  EXPECT_TRUE(GameOver());
  EXPECT_NE(out.find("1-0 {White mates}\n\nNo move: the game is over in this position.\n"),
            std::string::npos)
      << out;
}

TEST_F(Solving, RefusedPositionEndsWithoutWaiting) {
  start([](const std::string& line) -> std::string {
    if (line.rfind("ping ", 0) == 0) return "pong " + line.substr(5) + "\n";
    // The refusal comes at setboard and go gets no reply, so the error line alone must end the
    // wait.
    if (line.rfind("setboard ", 0) == 0) return "Error (illegal position): x\n";
    return "";
  });
  std::string move, out;
  EXPECT_EQ(solve_position(std::string(CAPTURE_BOARD) + " w - - bm Rxd5;", move, out), 0);
  EXPECT_NE(out.find("No move: the position was refused.\n"), std::string::npos) << out;
}

TEST_F(Solving, MoveThatCannotBePlayedIsNoMove) {
  start([](const std::string& line) -> std::string {
    if (line.rfind("ping ", 0) == 0) return "pong " + line.substr(5) + "\n";
    // There is no piece on e2 in this position, so the front end cannot play the reply.
    if (line == "go") return "move e2e4\n";
    return "";
  });
  std::string move, out;
  EXPECT_EQ(solve_position(std::string(CAPTURE_BOARD) + " w - - bm Rxd5;", move, out), 0);
  EXPECT_EQ(move, "");
  // Still -1: the refused move left no entry in the game record.
  EXPECT_EQ(GameCnt, -1);
  EXPECT_NE(out.find("No move: the engine's move cannot be played"), std::string::npos) << out;
}

TEST_F(Solving, SilentAdapterRunsOutOfTimeAndIsToldToStop) {
  Settings.SearchTime = 0.0f;
  start([](const std::string& line) -> std::string {
    if (line.rfind("ping ", 0) == 0) return "pong " + line.substr(5) + "\n";
    return "";
  });
  // A clock that runs a hundred times faster than the real one: the five seconds pass in
  // about fifty milliseconds.
  static long fake_ms;
  // The variable is static, so it keeps its value if the test is repeated in one process.
  fake_ms = 0;
  // SolveClock is a plain function pointer, so the lambda cannot capture anything; that is why
  // fake_ms is static. Each reading moves the time on by 100 ms.
  SolveClock = [] { return fake_ms += 100; };
  std::string move, out;
  EXPECT_EQ(solve_position(std::string(CAPTURE_BOARD) + " w - - bm Rxd5;", move, out), 0);
  EXPECT_GT(fake_ms, SolveWaitLimit(0));
  // The limit is 5000 ms, so the last reading may be at most 5300, which leaves room for three
  // more readings.
  EXPECT_LE(fake_ms, SolveWaitLimit(0) + 300) << "the wait ends once the limit has passed";
  EXPECT_NE(out.find("No move from the engine within 5 seconds.\n"), std::string::npos) << out;
  // Force gets no reply, so it may reach the adapter thread only after SolvePosition has returned;
  // hence the wait instead of a direct look at the record.
  EXPECT_TRUE(adapter.wait_for_last("force"));
}

TEST_F(Solving, SuiteOfThreePositionsKeepsScore) {
  // The mating move is followed by a result line, which must not be taken as the answer for the
  // second position.
  start(scripted({{MATE_BOARD, "move h5f7\n1-0 {White mates}\n"},
                  {CAPTURE_BOARD, "move d2d5\n"},
                  {QUIET_BOARD, "move g1g7\n"}}));
  // The remark and the empty line must be passed over without being scored, so the total stays at
  // three.
  std::string path =
      write_file("three.epd", "# a remark\n" + std::string(MATE_BOARD) +
                                  " w KQkq - bm Qxf7#; id \"mate\";\n"
                                  "\n" +
                                  CAPTURE_BOARD + " w - - bm Rxd5; id \"capture\";\n" +
                                  QUIET_BOARD + " w - - bm Kf7; id \"quiet\";\n");
  std::string out = solve(path);
  EXPECT_NE(out.find("id: \"mate\" : Correct:  <Qxf7#> Qxf7#\nCorrect=1 Total=1\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("id: \"capture\" : Correct:  <Rxd5> Rxd5\nCorrect=2 Total=2\n"),
            std::string::npos)
      << out;
  // Rg7 stalemates; the scripted engine plays it and scores nothing.
  EXPECT_NE(out.find("id: \"quiet\" : Incorrect:  <Rg7> Kf7\nCorrect=2 Total=3\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(count(out, "Correct="), 3u);
  EXPECT_EQ(count(out, "\nSolve position:\n"), 3u);
  // Each position is announced with its best move and its board before the search.
  size_t head = out.find("\n\"capture\" : Best move = Rxd5\n");
  ASSERT_NE(head, std::string::npos) << out;
  // The board has to begin directly where the heading ends, with nothing printed between them.
  EXPECT_EQ(out.find("\nwhite  \n", head), head + strlen("\n\"capture\" : Best move = Rxd5\n"));
  EXPECT_FALSE(FLAG(SOLVE));
  // The run ends on the last position with the engine's move played.
  EXPECT_STREQ(Game[GameCnt].san, "Rg7");
  // Each position starts a new record, so only the last position's single move is left, not three.
  EXPECT_EQ(GameCnt, 0);
  EXPECT_EQ(PromptSide(), BLACK);
}

TEST_F(Solving, BestMoveWithTwoMovesAndPositionWithoutBestMove) {
  start(scripted({{CAPTURE_BOARD, "move d2d5\n"}}));
  std::string path =
      write_file("two.epd", std::string(CAPTURE_BOARD) + " w - - bm Kd1 Rxd5; id \"two\";\n" +
                                CAPTURE_BOARD + " w - - id \"none\";\n");
  std::string out = solve(path);
  EXPECT_NE(out.find("id: \"two\" : Correct:  <Rxd5> Kd1 Rxd5\nCorrect=1 Total=1\n"),
            std::string::npos)
      << out;
  // Without a best move the solution is empty and matches no move, but the position still adds to
  // the total.
  EXPECT_NE(out.find("id: \"none\" : Incorrect:  <Rxd5> \nCorrect=1 Total=2\n"), std::string::npos)
      << out;
}

TEST_F(Solving, PositionThatCannotBeSetUpIsSkipped) {
  start(scripted({{CAPTURE_BOARD, "move d2d5\n"}}));
  // No black king, then a pawn on the last rank: neither is sent nor scored.
  const std::string no_king = "8/8/8/3q4/8/8/3R4/4K3 w - - bm Rxd5; id \"bad\";\n";
  const std::string last_rank = "3Pk3/8/8/3q4/8/8/3R4/4K3 w - - bm Rxd5; id \"pawn\";\n";
  std::string path = write_file("bad.epd", no_king + last_rank + std::string(CAPTURE_BOARD) +
                                               " w - - bm Rxd5; id \"good\";\n");
  std::string out = solve(path);
  EXPECT_NE(
      out.find("\n\"bad\" : Best move = Rxd5\nBoard is wrong!\nPosition skipped: " + no_king +
               "\n\"pawn\" : Best move = Rxd5\nBoard is wrong!\nPosition skipped: " + last_rank),
      std::string::npos)
      << out;
  // Total=1 shows that the two skipped positions were left out of the score altogether.
  EXPECT_NE(out.find("id: \"good\" : Correct:  <Rxd5> Rxd5\nCorrect=1 Total=1\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("Incorrect"), std::string::npos) << out;
  for (const std::string& line : adapter.received()) {
    // The valid board has only two empty ranks above 3q4, so this text can match nothing but the
    // board without a black king.
    EXPECT_EQ(line.find("8/8/8/3q4"), std::string::npos) << line;
    EXPECT_EQ(line.find("3Pk3"), std::string::npos) << line;
  }
}

TEST_F(Solving, MissingFilePrintsTheOpenErrorAndNoScore) {
  start(scripted({}));
  std::string path = dir + "/missing.epd";
  std::string out = solve(path);
  // The whole output is compared, so a score line or any further message would fail the test.
  EXPECT_EQ(out, "Error opening file " + path + "\n");
  // Not even a ping goes out when the file cannot be opened.
  EXPECT_TRUE(adapter.received().empty());
  EXPECT_FALSE(FLAG(SOLVE));
}

TEST_F(Solving, RunStartsAtTheFirstLineEvenWhenAnotherFileIsOpen) {
  start(scripted({{CAPTURE_BOARD, "move d2d5\n"}}));
  // `load` leaves its file open after the first position.
  std::string other = write_file("other.epd", std::string(CAPTURE_BOARD) + " w - - id \"o1\";\n" +
                                                  CAPTURE_BOARD + " w - - id \"o2\";\n");
  fflush(stdout);
  testing::internal::CaptureStdout();
  // Reads only the first position, which leaves "o2" as the next line of the open file.
  ASSERT_EQ(ReadEPDFile(other.c_str(), 0), 1);
  // Ends this capture and discards its text, so that solve can begin its own.
  testing::internal::GetCapturedStdout();
  std::string path =
      write_file("suite.epd", std::string(CAPTURE_BOARD) + " w - - bm Rxd5; id \"s1\";\n");
  std::string out = solve(path);
  EXPECT_NE(out.find("id: \"s1\" : Correct:  <Rxd5> Rxd5\nCorrect=1 Total=1\n"), std::string::npos)
      << out;
  // Carrying on with the file already open would have brought up "o2" here.
  EXPECT_EQ(out.find("o2"), std::string::npos) << out;
}

}  // namespace
