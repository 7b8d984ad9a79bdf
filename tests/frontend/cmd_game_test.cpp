// The move input path and the game, book, option and display commands.
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "cmd_fixture.h"
#include "frontend/input.h"
#include "frontend/prompt.h"

using namespace frontend;

// Stand-in for the input thread start, which the test program does not link.
__attribute__((weak)) void InitInputThread() {}

namespace {

TEST_F(Cmd, MoveIsPlayedEchoedAndSentInCoordinates) {
  std::string before = board_text();
  EXPECT_EQ(run("e4"), "e2e4");
  EXPECT_TRUE(res.is_move);
  EXPECT_TRUE(res.expects_answer);
  EXPECT_TRUE(FLAG(THINK));
  EXPECT_EQ(GameCnt, 0);
  EXPECT_STREQ(Game[0].san, "e4");
  EXPECT_EQ(board.side, BLACK);
  // The echo shows the move as typed, then the new board.
  std::string after = board_text();
  EXPECT_NE(before, after);
  EXPECT_EQ(out, "1. e4\n" + after);

  EXPECT_EQ(run("e7e5"), "e7e5");
  EXPECT_STREQ(Game[1].san, "e5");
  EXPECT_EQ(out.rfind("1. e7e5\n", 0), 0u);
  EXPECT_EQ(run("Nf3"), "g1f3");
  EXPECT_EQ(out.rfind("2. Nf3\n", 0), 0u);
}

TEST_F(Cmd, EveryAcceptedNotationReachesTheAdapterAsCoordinates) {
  SET(MANUAL);
  ASSERT_TRUE(play({"e4", "e5", "Nf3", "Nc6", "Bc4", "Bc5"}));
  // Castling typed with zeros is sent as the king's own step, e1 to g1, and recorded with capital
  // letters O.
  EXPECT_EQ(run("0-0"), "e1g1");
  EXPECT_STREQ(Game[GameCnt].san, "O-O");
  EXPECT_EQ(run("Pd6"), "d7d6");
  // With the usermove keyword the line goes on whole; it is not reduced to the bare coordinates as
  // a typed SAN move is. Eight half-moves precede it, so c2c3 opens move 5.
  EXPECT_EQ(run("usermove c2c3"), "usermove c2c3");
  EXPECT_EQ(out.rfind("5. c2c3\n", 0), 0u) << "the echo shows the usermove argument";
}

TEST_F(Cmd, PromotionIsSentWithALowerCaseLetter) {
  SET(MANUAL);
  // The a-pawn captures its way to b7, and Nc6 then empties b8. The square is free, so the missing
  // letter is what gets b7b8 refused.
  ASSERT_TRUE(play({"a4", "b5", "axb5", "a6", "bxa6", "Bb7", "axb7", "Nc6"}));
  EXPECT_EQ(run("b7b8"), "") << "a promotion needs its letter";
  EXPECT_EQ(out, "Invalid move: b7b8\n");
  EXPECT_EQ(run("bxa8=Q"), "b7a8q");
  EXPECT_STREQ(Game[GameCnt].san, "bxa8=Q");
  // Ordinary moves after the promotion must go out as four characters again, with no promotion
  // letter carried over.
  EXPECT_EQ(run("h6"), "h7h6");
  EXPECT_EQ(run("c2c4"), "c2c4");
}

TEST_F(Cmd, RefusedMoveChangesNothingAtTheConsole) {
  struct {
    const char* line;
    const char* shown;
  } cases[] = {{"e5", "Invalid move: e5\n"},
               {"Go", "Invalid move: Go\n"},
               {"gox", "Invalid move: gox\n"},
               {"e2-e4", "Invalid move: e2-e4\n"},
               {"usermove e2e5", "Invalid move: e2e5\n"}};
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.line), "") << c.line;
    EXPECT_EQ(out, c.shown);
    EXPECT_FALSE(res.is_move);
    EXPECT_EQ(GameCnt, -1);
    EXPECT_FALSE(FLAG(THINK));
  }
}

// This reverses the console rule: a line the front end can't use is passed on instead of being
// reported. Even the unplayable e2e5 is forwarded, but it isn't recorded, so the e2e4 that follows
// is still move 1.
TEST_F(Cmd, InXboardModeUnknownLinesGoToTheAdapter) {
  SET(XBOARD);
  EXPECT_EQ(run("playother"), "playother");
  EXPECT_EQ(out, "");
  EXPECT_EQ(run("usermove e2e5"), "usermove e2e5");
  EXPECT_EQ(GameCnt, -1);
  // An accepted move shows only the echo line.
  EXPECT_EQ(run("usermove e2e4"), "usermove e2e4");
  EXPECT_EQ(out, "1. e2e4\n");
}

TEST_F(Cmd, MoveEchoAlsoGoesToAnOpenLog) {
  FILE* log = tmpfile();
  ASSERT_NE(log, nullptr);
  // With ofp pointing at a file, the echo is written twice, once to the terminal and once to the
  // log, while the board is written through ofp alone.
  ofp = log;
  run("d4");
  EXPECT_EQ(out, "1. d4\n") << "the board goes to the log, not the terminal";
  // C requires a repositioning call between writing and reading the same stream; it also brings
  // the reader back to the first line.
  rewind(log);
  char line[64] = {0};
  ASSERT_NE(fgets(line, sizeof line, log), nullptr);
  EXPECT_STREQ(line, "1. d4\n");
  // ofp has to leave the log before fclose, or later output would go through a closed stream.
  ofp = stdout;
  fclose(log);
}

TEST_F(Cmd, NoAnswerIsAwaitedOnceTheGameIsOverOrWhileAnalysing) {
  SetGameOver(1);
  run("e4");
  EXPECT_TRUE(res.is_move);
  EXPECT_FALSE(res.expects_answer);
  EXPECT_EQ(run("go"), "go");
  EXPECT_FALSE(res.expects_answer);
  run("new");
  EXPECT_EQ(GameOver(), 0);
  run("analyze");
  run("e4");
  EXPECT_FALSE(res.expects_answer);
}

TEST_F(Cmd, AdapterRefusalTakesTheMoveBack) {
  std::string start = board_text();
  ASSERT_TRUE(play({"Pe4"}));
  // Another move's refusal, or another line, changes nothing.
  CheckAdapterReply("Illegal move: d2d4\n");
  CheckAdapterReply("Hint: e5\n");
  EXPECT_EQ(GameCnt, 0);
  fflush(stdout);
  testing::internal::CaptureStdout();
  CheckAdapterReply("Illegal move: e2e4\n");
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(GameCnt, -1);
  EXPECT_EQ(out, start);
  EXPECT_EQ(PromptMoveCount(), -1);
  EXPECT_EQ(PromptSide(), WHITE);
  // Only once, and only the move on top of the game.
  CheckAdapterReply("Illegal move: e2e4\n");
  EXPECT_EQ(GameCnt, -1);
  SET(MANUAL | XBOARD);
  ASSERT_TRUE(play({"usermove e2e4", "e5"}));
  CheckAdapterReply("Illegal move: e2e4\n");
  EXPECT_EQ(GameCnt, 1);
  CheckAdapterReply("Error (unknown command): e7e5\n");
  EXPECT_EQ(GameCnt, 0);
  EXPECT_STREQ(Game[0].san, "e4");
}

TEST_F(Cmd, ResultLineEndsTheWait) {
  for (const char* line : {"1-0 {White mates}\n", "0-1 {Black mates}\n", "1/2-1/2 {Stalemate}\n"}) {
    // Cleared in each round, so a result recognised earlier can't make a later line pass.
    SetGameOver(0);
    CheckAdapterReply(line);
    EXPECT_EQ(GameOver(), 1) << line;
  }
  SetGameOver(0);
  // A bare score without the comment in braces is not taken as a result line.
  CheckAdapterReply("1-0\n");
  EXPECT_EQ(GameOver(), 0);
  // The flag is raised before the moves, which are still accepted, so the undo is tested on a game
  // that was already marked as over.
  SetGameOver(1);
  SET(MANUAL);
  ASSERT_TRUE(play({"e4", "e5"}));
  run("undo");
  EXPECT_EQ(GameOver(), 0) << "taking a move back reopens the game";
}

TEST_F(Cmd, GameIsLimitedToItsRecord) {
  SET(MANUAL);
  // Four half-moves bring both knights home, so the cycle can fill the record without running out
  // of legal moves.
  const char* shuffle[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
  for (int i = 0; i < MAXGAMEDEPTH; i++) ASSERT_TRUE(play({shuffle[i % 4]})) << i;
  EXPECT_EQ(GameCnt, MAXGAMEDEPTH - 1);
  // With the limit of 600, a multiple of 4, the starting position is back and Nf3 is legal. The
  // refusal therefore comes from the full record, whose last index is 599.
  EXPECT_EQ(run("Nf3"), "");
  EXPECT_EQ(out, "Game too long: no more than 600 moves can be recorded.\n");
  EXPECT_EQ(GameCnt, MAXGAMEDEPTH - 1);
  // The undo frees index 599, which held Ng8. The same knight move then fits again, from f6.
  run("undo");
  EXPECT_EQ(run("Ng8"), "f6g8");
}

TEST_F(Cmd, GoOnAWrongBoardIsRefused) {
  SET(MANUAL | BOARD_WRONG);
  EXPECT_EQ(run("go"), "");
  EXPECT_EQ(out, "Board is wrong!\n");
  EXPECT_TRUE(FLAG(MANUAL));
  EXPECT_TRUE(FLAG(BOARD_WRONG));
  EXPECT_FALSE(FLAG(THINK));
  EXPECT_FALSE(res.expects_answer);
}

TEST_F(Cmd, MoveOnAWrongBoardIsRefused) {
  SET(BOARD_WRONG);
  EXPECT_EQ(run("e4"), "");
  EXPECT_EQ(out, "Board is wrong!\n");
  EXPECT_EQ(GameCnt, -1);
  // The xboard wording names the move so the GUI can tell which one failed. Nothing is forwarded,
  // unlike an unplayable usermove on a sound board, which does reach the adapter.
  SET(XBOARD);
  EXPECT_EQ(run("usermove e2e4"), "");
  EXPECT_EQ(out, "Illegal move (board is wrong): e2e4\n");
  CLEAR(XBOARD);
}

TEST_F(Cmd, OnAWrongBoardInterfaceWordsStillReachTheAdapter) {
  SET(BOARD_WRONG | XBOARD);
  // "computer" starts with c, which is also a file letter, so the first letter is not enough to
  // take a line for a move. The three lines below do have the shape of moves and are held back.
  EXPECT_EQ(run("computer"), "computer");
  EXPECT_EQ(run("e2e4"), "");
  EXPECT_EQ(out, "Illegal move (board is wrong): e2e4\n");
  EXPECT_EQ(run("Nf3"), "");
  EXPECT_EQ(run("O-O"), "");
  CLEAR(XBOARD);
}

TEST_F(Cmd, NewAndForceDropAPendingAutomaticGo) {
  for (const char* line : {"new", "force", "manual"}) {
    SetAutoGo(true);
    run(line);
    EXPECT_FALSE(GetAutoGo()) << line;
  }
}

TEST_F(Cmd, GoTakesTheSideToMove) {
  SET(MANUAL);
  Replay.pgnloaded = 1;
  ASSERT_TRUE(play({"e4"}));
  Replay.pgnloaded = 1;
  EXPECT_EQ(run("go"), "go");
  EXPECT_EQ(Settings.computer, BLACK);
  EXPECT_FALSE(FLAG(MANUAL));
  EXPECT_TRUE(FLAG(THINK));
  EXPECT_TRUE(res.side_changes);
  EXPECT_TRUE(res.expects_answer);
  EXPECT_EQ(Replay.pgnloaded, 0);
}

TEST_F(Cmd, NewStartsAgain) {
  SET(MANUAL | THINK);
  ASSERT_TRUE(play({"e4", "e5"}));
  run("rating 2100 1800");
  EXPECT_EQ(run("new"), "new");
  EXPECT_EQ(GameCnt, -1);
  EXPECT_EQ(board.side, WHITE);
  EXPECT_FALSE(FLAG(MANUAL));
  EXPECT_FALSE(FLAG(THINK));
  EXPECT_EQ(Settings.myrating, 0);
  EXPECT_EQ(Settings.opprating, 0);
  // Analysis keeps force mode.
  SET(MANUAL | ANALYZE);
  run("new");
  EXPECT_TRUE(FLAG(MANUAL));
}

TEST_F(Cmd, UndoTakesBackOneMove) {
  EXPECT_EQ(run("undo"), "force\nundo");
  EXPECT_EQ(out, "No moves to undo!\n" + board_text());
  EXPECT_TRUE(GetAutoGo());
  EXPECT_TRUE(res.side_changes);

  SET(MANUAL);
  std::string start = board_text();
  ASSERT_TRUE(play({"e4"}));
  std::string after_e4 = board_text();
  ASSERT_TRUE(play({"c5"}));
  EXPECT_EQ(run("undo"), "force\nundo");
  EXPECT_FALSE(GetAutoGo()) << "force mode: no automatic go";
  EXPECT_EQ(GameCnt, 0);
  EXPECT_EQ(out, after_e4);
  SET(XBOARD);
  run("undo");
  EXPECT_EQ(GameCnt, -1);
  EXPECT_EQ(out, "") << "no board in xboard mode";
  CLEAR(XBOARD);
  EXPECT_EQ(board_text(), start);
}

TEST_F(Cmd, RemoveTakesBackTwoMovesOrNone) {
  EXPECT_EQ(run("remove"), "remove");
  EXPECT_EQ(out, "No moves to undo!\n");

  SET(MANUAL);
  std::string start = board_text();
  ASSERT_TRUE(play({"e4"}));
  // With one move the adapter takes back that move, so the front end does too, showing no
  // board.
  EXPECT_EQ(run("remove"), "remove");
  EXPECT_EQ(out, "");
  EXPECT_EQ(GameCnt, -1);
  EXPECT_EQ(board_text(), start);

  // Three half-moves less two leave e4 alone, at index 0. The wrong-board mark is set first to
  // show that taking moves back clears it.
  ASSERT_TRUE(play({"e4", "e5", "Nf3"}));
  SET(BOARD_WRONG);
  EXPECT_EQ(run("remove"), "remove");
  EXPECT_EQ(GameCnt, 0);
  EXPECT_FALSE(FLAG(BOARD_WRONG));
  EXPECT_EQ(out, board_text());
  // The game so far is kept in game.log.
  FILE* fp = fopen("game.log", "r");
  ASSERT_NE(fp, nullptr);
  // One byte is kept free for the terminator that strstr needs. The newline in the searched text
  // ties "1. e4 " to the start of a line.
  char text[4096];
  size_t n = fread(text, 1, sizeof text - 1, fp);
  fclose(fp);
  text[n] = '\0';
  EXPECT_NE(strstr(text, "\n1. e4 "), nullptr) << text;
  run("undo");
  EXPECT_EQ(board_text(), start);

  // Not in xboard mode, where no question can be asked.
  unlink("game.log");
  // The file from the earlier remove is deleted first, so its absence below shows that this remove
  // wrote none.
  SET(XBOARD);
  ASSERT_TRUE(play({"d4", "d5"}));
  run("remove");
  EXPECT_EQ(GameCnt, -1);
  EXPECT_NE(access("game.log", F_OK), 0);
}

TEST_F(Cmd, AnalyzeThenExitRestoresTheFlags) {
  SET(XBOARD | MANUAL | POST);
  int before = flags;
  EXPECT_EQ(run("analyze"), "hard\npost\nanalyze");
  EXPECT_TRUE(FLAG(ANALYZE));
  EXPECT_EQ(preanalyze_flags, before);
  CLEAR(MANUAL);
  EXPECT_EQ(run("exit"), "exit\npost");
  EXPECT_EQ(flags, before);
  EXPECT_FALSE(FLAG(QUIT));
  EXPECT_FALSE(GetAutoGo()) << "force mode kept: no automatic go";

  flags = USEHASH;
  run("analyze");
  // At the console a fence follows, whose pong brings the prompt back once the analysis
  // has stopped.
  EXPECT_EQ(run("exit").rfind("exit\nnopost\nping zelvanchess-fence-", 0), 0u)
      << "thinking output was off before the analysis";
  EXPECT_NE(PromptFenceId(), 0);
  PromptReset();
  EXPECT_EQ(flags, USEHASH);
  EXPECT_TRUE(GetAutoGo()) << "the adapter plays neither side now: the next move brings go";
  EXPECT_FALSE(res.expects_answer);

  // A GUI decides itself what follows the analysis.
  SetAutoGo(false);
  flags = XBOARD;
  run("analyze");
  run("exit");
  EXPECT_EQ(flags, XBOARD);
  EXPECT_FALSE(GetAutoGo());

  EXPECT_EQ(run("exit"), "");
  EXPECT_TRUE(FLAG(QUIT));
}

TEST_F(Cmd, LevelReportsTheTimeControl) {
  EXPECT_EQ(run("level 40 5 0"), "level 40 5 0");
  EXPECT_EQ(out, "Time Control: 40 moves in 300.00 secs\nFischer increment of 0 seconds\n");
  EXPECT_EQ(Settings.TCMove, 40);
  EXPECT_FLOAT_EQ(Settings.TCTime, 5.0f);

  // An incremental clock only: the solve time is half the increment.
  EXPECT_EQ(run("level 0 0 12"), "level 0 0 12");
  EXPECT_EQ(out, "Fischer increment of 12 seconds\n");
  EXPECT_EQ(Settings.TCMove, 0);
  EXPECT_FLOAT_EQ(Settings.SearchTime, 6.0f);

  // What is shown is what the adapter is sent: fractions, minutes and seconds, the whole
  // game for no moves.
  const struct {
    const char* line;
    const char* sent;
    const char* shown;
  } cases[] = {
      {"level 0 1 0.5", "level 0 1 0.5",
       "Time Control: whole game in 60.00 secs\nFischer increment of 0.5 seconds\n"},
      {"level 40 0:30 0", "level 40 0:30 0",
       "Time Control: 40 moves in 30.00 secs\nFischer increment of 0 seconds\n"},
      {"level 40 2.5 1.25", "level 40 2:30 1.25",
       "Time Control: 40 moves in 150.00 secs\nFischer increment of 1.25 seconds\n"},
      {"level 40 0:7.5 0", "level 40 0:7.5 0",
       "Time Control: 40 moves in 7.50 secs\nFischer increment of 0 seconds\n"},
      {"level -3 -1 -2", "level 0 0 0", "Fischer increment of 0 seconds\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.line), c.sent) << c.line;
    EXPECT_EQ(out, c.shown) << c.line;
  }

  // Moves already played count against the control, as the adapter counts them; past the
  // first control the next one counts.
  SET(MANUAL);
  ASSERT_TRUE(play({"e4", "e5", "d4"}));
  run("level 40 2.5 3");
  EXPECT_EQ(out, "Time Control: 39 moves in 150.00 secs\nFischer increment of 3 seconds\n");
  run("level 2 2.5 3");
  EXPECT_EQ(out, "Time Control: 1 moves in 150.00 secs\nFischer increment of 3 seconds\n");

  // Fields that do not read keep their values, and the adapter is sent them all.
  EXPECT_EQ(run("level 30 x"), "level 30 2:30 3");
  EXPECT_EQ(Settings.TCMove, 30);
  EXPECT_FLOAT_EQ(Settings.TCTime, 2.5f);
  EXPECT_FLOAT_EQ(Settings.TCinc, 3.0f);
  // No number at all: the adapter has its say, nothing changes here.
  EXPECT_EQ(run("level x"), "level x");
  EXPECT_EQ(out, "");
  EXPECT_EQ(Settings.TCMove, 30);

  SET(XBOARD);
  run("level 40 5 0");
  EXPECT_EQ(out, "");
  run("level 0 0 8");
  EXPECT_EQ(out, "Fischer increment of 8 seconds\n");
}

TEST_F(Cmd, StSetsTheTimePerMove) {
  EXPECT_EQ(run("st 10"), "st 10");
  EXPECT_EQ(out, "Search time set to 10 seconds.\n");
  EXPECT_FLOAT_EQ(Settings.SearchTime, 9.0f);
  EXPECT_EQ(run("st 1.5"), "st 1.5");
  EXPECT_EQ(out, "Search time set to 1.5 seconds.\n");
  EXPECT_FLOAT_EQ(Settings.SearchTime, 1.35f);
  // No number, or a negative one, is no time: the engine answers at once.
  EXPECT_EQ(run("st"), "st 0");
  EXPECT_EQ(out, "Search time set to 0 seconds.\n");
  EXPECT_EQ(run("st -4"), "st 0");
  // The increment `level` reports is its own, not the time per move.
  run("level 40 5");
  EXPECT_EQ(out, "Time Control: 40 moves in 300.00 secs\nFischer increment of 0 seconds\n");
  SET(XBOARD);
  EXPECT_EQ(run("st 2"), "st 2");
  EXPECT_EQ(out, "");
}

// The rows run in order on shared state: a bare "hash" reports what the row before it left. "hash
// offx" isn't the word off, so it changes nothing and reports too.
TEST_F(Cmd, HashAndNullSwitches) {
  struct {
    const char* line;
    const char* sent;
    const char* shown;
  } cases[] = {
      {"hash", "", "Hashing is on.\n"},
      {"hash off", "hashoff", "Hashing is off.\n"},
      {"hash", "", "Hashing is off.\n"},
      {"hash offx", "", "Hashing is off.\n"},
      {"hash on", "hashon", "Hashing is on.\n"},
      {"null off", "nulloff", "Null-move heuristic is off.\n"},
      {"null", "", "Null-move heuristic is off.\n"},
      {"null on", "nullon", "Null-move heuristic is on.\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.line), c.sent) << c.line;
    EXPECT_EQ(out, c.shown) << c.line;
  }
}

TEST_F(Cmd, XboardSwitch) {
  EXPECT_EQ(run("xboard"), "xboard");
  EXPECT_TRUE(FLAG(XBOARD));
  // The adapter gets the plain word xboard even when the mode is switched off; the argument acts
  // on the front end's flag alone.
  EXPECT_EQ(run("xboard off"), "xboard");
  EXPECT_FALSE(FLAG(XBOARD));
  EXPECT_EQ(run("xboard on"), "xboard");
  EXPECT_TRUE(FLAG(XBOARD));
}

TEST_F(Cmd, RatingGoesToTheLog) {
  EXPECT_EQ(run("rating 2100 1850"), "");
  EXPECT_EQ(out, "my rating = 2100, opponent rating = 1850\n");
  run("show rating");
  EXPECT_EQ(out, "My rating = 2100\nOpponent rating = 1850\n");
  run("rating");
  EXPECT_EQ(Settings.myrating, 0);
  EXPECT_EQ(Settings.opprating, 0);
}

// "prefer" is another word for on and is translated before sending. An add without a file name and
// one whose file doesn't exist get the same syntax text, and neither reaches the adapter.
TEST_F(Cmd, BookOptions) {
  struct {
    const char* line;
    const char* sent;
    const char* shown;
  } cases[] = {
      {"book on", "book on", "book is now on\n"},
      {"book prefer", "book on", "book is now on\n"},
      {"book off", "book off", "book is now off\n"},
      {"book best", "book best", "book is now best\n"},
      {"book worst", "book worst", "book is now worst\n"},
      {"book random", "book random", "book is now random\n"},
      {"book", "", "Incorrect book option\n"},
      {"book onx", "", "Incorrect book option\n"},
      {"book add", "", "The syntax to add a new book is:\n\n\tbook add file.pgn\n"},
      {"book add /nonexistent/none.pgn", "",
       "The syntax to add a new book is:\n\n\tbook add file.pgn\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.line), c.sent) << c.line;
    EXPECT_EQ(out, c.shown) << c.line;
  }
  std::string pgn = std::string(ZELVAN_TEST_DATA) + "/sample-2000.pgn";
  // With an existing file the whole line is forwarded, path included, and the front end prints
  // nothing of its own.
  EXPECT_EQ(run("book add " + pgn), "book add " + pgn);
  EXPECT_EQ(out, "");
}

TEST_F(Cmd, ShowDisplays) {
  EXPECT_EQ(run("show board"), "");
  EXPECT_EQ(out, board_text());
  run("show moves");
  // The start position has 16 pawn moves and 4 knight moves. None is a capture, so the noncapture
  // list has 20 as well and the capture list is empty.
  EXPECT_NE(out.find("No. of moves generated = 20\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Nf3"), std::string::npos);
  run("show noncapture");
  EXPECT_NE(out.find("No. of moves generated = 20\n"), std::string::npos);
  run("show capture");
  EXPECT_EQ(out, "\nNo. of moves generated = 0\n");
  run("show escape");
  EXPECT_EQ(out, "\nNo. of moves generated = 0\n");
  run("show time");
  EXPECT_EQ(out.find("Time control: "), 0u) << out;
  run("show eval");
  EXPECT_EQ(out, "Command 'show eval/score' is currently not supported.\n");
  run("show score");
  EXPECT_EQ(out, "Command 'show eval/score' is currently not supported.\n");
  run("show pin");
  EXPECT_EQ(out, "Command 'show pin' is currently not supported.\n");
  run("show nothing");
  EXPECT_EQ(out, "");
  run("show game");
  EXPECT_EQ(out, "") << "no moves yet";

  SET(MANUAL);
  ASSERT_TRUE(play({"e4", "e5", "Nf3"}));
  run("show game");
  // Columns are padded to a fixed width, so the blank after Nf3 stands for Black's reply, which
  // hasn't been played.
  EXPECT_EQ(out, "      White   Black\n  1.  e4      e5     \n  2.  Nf3            \n\n");
}

TEST_F(Cmd, ShowEscapeListsTheReplies) {
  SET(MANUAL);
  // f5 opens the diagonal from h5 to e8, so the queen gives check. f7 lies on that diagonal too,
  // and Black's own men fill the other squares around the king.
  ASSERT_TRUE(play({"e4", "f5", "Qh5"}));
  run("show escape");
  // g6 blocks; the king cannot move out of check.
  EXPECT_NE(out.find("g6"), std::string::npos) << out;
  EXPECT_NE(out.find("No. of moves generated = 1\n"), std::string::npos) << out;
}

TEST_F(Cmd, DisplaySwitches) {
  run("graphic");
  EXPECT_EQ(out, "Graphic mode is enabled.\n");
  EXPECT_EQ(Display.graphicmodeoutput, 1);
  run("nographic");
  EXPECT_EQ(out, "Graphic mode is disabled.\n");
  EXPECT_EQ(Display.graphicmodeoutput, 0);
  run("coords");
  EXPECT_EQ(out, "Coordinate display enabled.\n");
  EXPECT_EQ(Display.coords, 1);
  run("nocoords");
  EXPECT_EQ(out, "Coordinate display disabled.\n");
  EXPECT_EQ(Display.coords, 0);
}

// What NextUserCmd writes to the adapter's pipe, read back from a pipe of the test's own.
class Channel : public Cmd {
 protected:
  void SetUp() override {
    Cmd::SetUp();
    ASSERT_EQ(pipe(fds), 0);
    saved[0] = pipefd_f2a[0];
    saved[1] = pipefd_f2a[1];
    pipefd_f2a[0] = fds[0];
    pipefd_f2a[1] = fds[1];
    Pending.userinputbuf[0] = '\0';
  }
  void TearDown() override {
    pipefd_f2a[0] = saved[0];
    pipefd_f2a[1] = saved[1];
    close(fds[0]);
    close(fds[1]);
    Cmd::TearDown();
  }
  std::string user_line(const char* line) {
    snprintf(Pending.userinputbuf, BUF_SIZE, "%s", line);
    fflush(stdout);
    testing::internal::CaptureStdout();
    res = NextUserCmd();
    out = testing::internal::GetCapturedStdout();
    return sent();
  }
  std::string sent() {
    char buf[BUF_SIZE];
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fds[0], &set);
    struct timeval tv = {0, 0};
    if (select(fds[0] + 1, &set, nullptr, nullptr, &tv) <= 0) return "";
    ssize_t n = read(fds[0], buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, (size_t)n) : "";
  }
  int fds[2];
  int saved[2];
};

TEST_F(Channel, LinesReachTheAdapter) {
  EXPECT_EQ(user_line("O-O\n"), "") << "not legal at the start";
  EXPECT_EQ(user_line("e4\n"), "e2e4\n");
  EXPECT_EQ(user_line("hash off\n"), "hashoff\n");
  EXPECT_EQ(user_line("level 40 5 0\n"), "level 40 5 0\n");
  EXPECT_EQ(user_line("analyze\n"), "hard\npost\nanalyze\n");
  EXPECT_EQ(user_line("version\n"), "");
}

TEST_F(Channel, MoveAfterUndoBringsGo) {
  ASSERT_EQ(user_line("e4\n"), "e2e4\n");
  EXPECT_EQ(user_line("undo\n"), "force\nundo\n");
  EXPECT_EQ(GameCnt, -1);
  EXPECT_EQ(user_line("d4\n"), "d2d4\n");
  EXPECT_STREQ(Pending.userinputbuf, "go\n");
  NextUserCmd();
  EXPECT_EQ(sent(), "go\n");
}

// When the prompt does not wait for the adapter, the notice must come before it, not race
// with it from the main loop.
TEST_F(Channel, ThinkingNoticeComesBeforeAPromptThatDoesNotWait) {
  // In analysis the move gets no reply, only new thinking.
  SET(ANALYZE);
  EXPECT_EQ(user_line("e4\n"), "e2e4\n");
  EXPECT_FALSE(res.expects_answer);
  EXPECT_TRUE(out.ends_with("\nThinking...\n")) << out;
  EXPECT_FALSE(FLAG(THINK));
  CLEAR(ANALYZE);
  // In force mode there is no notice at all.
  SET(MANUAL);
  user_line("e5\n");
  EXPECT_EQ(out.find("Thinking..."), std::string::npos) << out;
}

// Once the game is over nothing is thought about: no notice after a move or go, and the
// prompt names the side to move.
TEST_F(Channel, NoThinkingAfterTheGameIsOver) {
  SetGameOver(1);
  EXPECT_EQ(user_line("e4\n"), "e2e4\n");
  EXPECT_FALSE(res.expects_answer);
  EXPECT_EQ(out.find("Thinking..."), std::string::npos) << out;
  EXPECT_EQ(PromptSide(), BLACK);
  EXPECT_EQ(PromptMoveCount(), 0);
  user_line("go\n");
  EXPECT_EQ(out.find("Thinking..."), std::string::npos) << out;
  EXPECT_FALSE(FLAG(THINK));
}

// The move that mates ends the game at once: no notice, the mated side named at the
// prompt, and the adapter's result line (not a move) is what the prompt waits for.
TEST_F(Channel, MatingMoveBringsNoThinking) {
  SET(MANUAL);
  ASSERT_EQ(user_line("f3\n"), "f2f3\n");
  user_line("e5\n");
  user_line("g4\n");
  CLEAR(MANUAL);
  user_line("Qh4\n");
  EXPECT_EQ(out.find("Thinking..."), std::string::npos) << out;
  EXPECT_EQ(PromptSide(), WHITE);
  EXPECT_EQ(PromptMoveCount(), 3);
  EXPECT_TRUE(res.expects_answer);
}

// A draw offer at the console: the offer and a fence go to the adapter; "offer draw" before
// the fence's pong is an acceptance, which ends the game drawn; the pong alone a refusal.
TEST_F(Channel, ConsoleDrawOfferGetsAnAnswerEitherWay) {
  std::string offer = user_line("draw\n");
  ASSERT_EQ(offer.rfind("draw\nping zelvanchess-fence-", 0), 0u) << offer;
  std::string pong = "pong " + offer.substr(offer.find("ping ") + 5);
  auto adapter_says = [&](const std::string& lines) {
    snprintf(Pending.engineinputbuf, BUF_SIZE, "%s", lines.c_str());
    fflush(stdout);
    testing::internal::CaptureStdout();
    while (strchr(Pending.engineinputbuf, '\n') != nullptr) NextEngineCmd();
    out = testing::internal::GetCapturedStdout();
  };
  adapter_says(pong);
  EXPECT_EQ(out, "Draw offer declined.\n");
  EXPECT_EQ(sent(), "");
  EXPECT_FALSE(GameOver());

  offer = user_line("draw\n");
  pong = "pong " + offer.substr(offer.find("ping ") + 5);
  adapter_says("offer draw\n" + pong);
  EXPECT_EQ(out, "Draw offer accepted.\n");
  EXPECT_EQ(sent(), "result 1/2-1/2 {Draw agreed}\n");
  EXPECT_TRUE(GameOver());
  SetGameOver(0);

  // In xboard mode the offer goes on alone and the adapter's answer is the GUI's.
  SET(XBOARD);
  EXPECT_EQ(user_line("draw\n"), "draw\n");
  adapter_says("offer draw\n");
  EXPECT_EQ(out, "offer draw\n");
  CLEAR(XBOARD);
}

// A hint the adapter gives in coordinates is shown in SAN at the console.
TEST_F(Channel, ConsoleHintIsShownInSan) {
  std::string sent_text = user_line("hint\n");
  std::string pong = "pong " + sent_text.substr(sent_text.find("ping ") + 5);
  snprintf(Pending.engineinputbuf, BUF_SIZE, "Hint: g1f3\n%s", pong.c_str());
  fflush(stdout);
  testing::internal::CaptureStdout();
  while (strchr(Pending.engineinputbuf, '\n') != nullptr) NextEngineCmd();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Hint: Nf3\n");
}

}  // namespace
