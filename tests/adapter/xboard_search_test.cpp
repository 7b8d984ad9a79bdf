// The search state machine against a scripted engine: position and go commands with the
// clocks, thinking output, pondering with hits and misses, stale answers, "?", book moves,
// resignation and the end of the game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adapter/adapter.h"
#include "adapter/fen.h"
#include "adapter/game.h"
#include "adapter/move.h"
#include "adapter/move_do.h"
#include "adapter/option.h"
#include "adapter/search_control.h"
#include "adapter/uci.h"
#include "xboard_fixture.h"

using namespace adapter;
using adapter_test::AdapterTest;
using strings = std::vector<std::string>;

namespace {

// compare cuts the range at the end of s, so a string shorter than the prefix is simply unequal
// and needs no length check.
bool starts_with(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}
// The milliseconds after a word of a go line.
long field(const std::string& go, const std::string& word) {
  // The spaces on both sides make only whole words match. In "go wtime 300000 btime 299990" the
  // match for btime starts at the space before it, and skipping the word's 5 letters plus 2 spaces
  // lands on the first digit. An absent word gives -1.
  size_t at = go.find(" " + word + " ");
  return at == std::string::npos ? -1 : std::stol(go.substr(at + word.size() + 2));
}

// The length is tested first because the unsigned subtraction would wrap for a string shorter than
// the suffix.
bool ends_with(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() &&
         s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

class SearchTest : public AdapterTest {
 protected:
  // e2e4 from the user; the engine (Black) answers e7e5 predicting g1f3 and then ponders.
  void reach_ponder() {
    start();
    xb("e2e4");
    // Pondering is on unless "easy" was sent, so the Ponder option goes out ahead of the first
    // search. Tests that send "easy" first see no such line.
    ASSERT_EQ(to_engine(),
              (strings{"setoption name Ponder value true", "position startpos moves e2e4",
                       "go wtime 300000 btime 300000"}));
    ASSERT_EQ(State->state, THINK);
    eng("info depth 3 seldepth 5 score cp 20 time 150 nodes 1234 pv e7e5 g1f3");
    eng("bestmove e7e5 ponder g1f3");
    ASSERT_EQ(to_xboard(), strings{"move e7e5"});
    strings e = to_engine();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0], "position startpos moves e2e4 e7e5 g1f3");
    // The engine's clock was charged with its thinking time; the ponder search is on it.
    EXPECT_TRUE(starts_with(e[1], "go wtime 300000 btime ")) << e[1];
    // The charge is not fixed, so the two bounds accept a loss of 0 to 999 ms.
    EXPECT_LE(field(e[1], "btime"), 300000);
    EXPECT_GT(field(e[1], "btime"), 299000);
    EXPECT_TRUE(ends_with(e[1], " ponder")) << e[1];
    ASSERT_EQ(State->state, PONDER);
  }
};

}  // namespace

// The user plays the predicted g1f3, so the running search becomes the real one: the state turns
// to THINK and neither a position nor a go is sent.
TEST_F(SearchTest, PonderHitSendsOnlyPonderhit) {
  reach_ponder();
  xb("post");
  xb("g1f3");
  EXPECT_EQ(to_engine(), strings{"ponderhit"});
  EXPECT_EQ(State->state, THINK);
  eng("info depth 7 seldepth 9 score cp -15 time 2000 nodes 50000 pv b8c6 f1b5");
  // Time is shown in hundredths of a second, so 2000 ms becomes 200, and the moves change from
  // coordinates to short algebraic notation.
  EXPECT_EQ(to_xboard(), strings{"7 -15 200 50000 Nc6 Bb5"});
  eng("bestmove b8c6");
  // The previous check has already drained the first copy, so this is a second one: the last
  // thinking line is repeated just before the move.
  EXPECT_EQ(to_xboard(), (strings{"7 -15 200 50000 Nc6 Bb5", "move b8c6"}));
  // No predicted reply: no pondering.
  EXPECT_EQ(to_engine(), strings{});
  EXPECT_EQ(State->state, WAIT);
}

TEST_F(SearchTest, PonderMissStopsAndSearchesAnew) {
  reach_ponder();
  // The prediction was g1f3, so this move makes the ponder search useless.
  xb("d2d4");
  strings e = to_engine();
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0], "stop");
  EXPECT_EQ(e[1], "position startpos moves e2e4 e7e5 d2d4");
  EXPECT_TRUE(starts_with(e[2], "go wtime 300000 btime ")) << e[2];
  EXPECT_GT(field(e[2], "btime"), 299000);
  EXPECT_FALSE(ends_with(e[2], " ponder"));
  // The stopped ponder search's answer is absorbed; the new one is played.
  eng("bestmove b8c6 ponder d4d5");
  EXPECT_EQ(to_xboard(), strings{});
  // Two searches were started, so two answers arrive. They are matched by order, and this second
  // one belongs to the position after d2d4.
  eng("bestmove e5d4");
  EXPECT_EQ(to_xboard(), strings{"move e5d4"});
}

TEST_F(SearchTest, PonderMissWithSyncStopWaitsForTheStaleAnswer) {
  reach_ponder();
  option_set("SyncStop", "true");
  // With SyncStop the stale answer is read while d2d4 is still being handled, so both lines must
  // be in the pipe before that move is sent.
  eng_queue("info depth 9 score cp 3 pv b8c6");
  eng_queue("bestmove b8c6");
  xb("d2d4");
  strings e = to_engine();
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0], "stop");
  EXPECT_EQ(e[1], "position startpos moves e2e4 e7e5 d2d4");
  // Only the new search is still owed an answer. The ponder search's bestmove has already been
  // consumed.
  EXPECT_EQ(Uci->pending_nb, 1);
  eng("bestmove e5d4");
  EXPECT_EQ(to_xboard(), strings{"move e5d4"});
}

TEST_F(SearchTest, EasyModeDoesNotPonder) {
  start();
  xb("easy");
  xb("e2e4");
  EXPECT_EQ(to_engine(), (strings{"position startpos moves e2e4", "go wtime 300000 btime 300000"}));
  // The engine still offers a move to ponder on, but after "easy" it is ignored and the adapter
  // goes back to WAIT.
  eng("bestmove e7e5 ponder g1f3");
  EXPECT_EQ(to_xboard(), strings{"move e7e5"});
  EXPECT_EQ(to_engine(), strings{});
  EXPECT_EQ(State->state, WAIT);
}

TEST_F(SearchTest, MoveNowPlaysTheCurrentSearchsMove) {
  start();
  xb("easy");
  xb("?");  // waiting: nothing to stop
  EXPECT_EQ(to_engine(), strings{});
  xb("e2e4");
  to_engine();
  // Sends the same "stop" as "force" does, but the search stays current, so the bestmove that
  // follows is played instead of absorbed.
  xb("?");
  EXPECT_EQ(to_engine(), strings{"stop"});
  eng("bestmove c7c5");
  EXPECT_EQ(to_xboard(), strings{"move c7c5"});
}

TEST_F(SearchTest, ForceDuringSearchAbsorbsTheAnswer) {
  start();
  xb("easy");
  xb("e2e4");
  to_engine();
  xb("force");
  EXPECT_EQ(to_engine(), strings{"stop"});
  eng("bestmove e7e5");
  EXPECT_EQ(to_xboard(), strings{});
  EXPECT_EQ(State->state, WAIT);
  // In force mode moves of both sides are recorded without searches.
  xb("e7e5");
  xb("g1f3");
  EXPECT_EQ(to_engine(), strings{});
  // The plies are e2e4, e7e5 and g1f3. The engine's own e7e5 was absorbed and is not counted.
  EXPECT_EQ(game_pos(Game), 3);
  // go: the engine takes the side to move.
  xb("go");
  EXPECT_EQ(to_engine(),
            (strings{"position startpos moves e2e4 e7e5 g1f3", "go wtime 300000 btime 300000"}));
}

TEST_F(SearchTest, ThinkingOutputAndMateScores) {
  start();
  xb("easy");
  xb("post");
  xb("e2e4");
  eng("info depth 1");  // no pv: nothing to show
  eng("info depth 5 seldepth 7 score mate 3 time 10 nodes 100 pv g8f6");
  eng("info depth 6 score cp 31 lowerbound time 1234 nodes 98765 pv d7d5 e4d5 d8d5");
  eng("bestmove d7d5");
  // A mate in 3 takes 5 plies, and 10000 - 5 gives +9995. Times are cut to whole hundredths: 1234
  // ms becomes 123. A lowerbound score is shown like an exact one, and only the last line is
  // repeated before the move.
  EXPECT_EQ(to_xboard(), (strings{"5 +9995 1 100 Nf6", "6 +31 123 98765 d5 exd5 Qxd5",
                                  "6 +31 123 98765 d5 exd5 Qxd5", "move d7d5"}));
}

TEST_F(SearchTest, PonderingThinkingShowsThePredictedMove) {
  reach_ponder();
  xb("post");
  eng("info depth 4 score cp 11 time 500 nodes 777 pv b8c6 f1b5");
  // The engine's line starts after the predicted move, so that move is put in front in brackets to
  // make the line readable from the board the user sees.
  EXPECT_EQ(to_xboard(), strings{"4 +11 50 777 (Nf3) Nc6 Bb5"});
  // "post" is still on, so this option alone silences the output during pondering.
  option_set("ShowPonder", "false");
  eng("info depth 5 score cp 12 time 600 nodes 888 pv b8c6 f1b5");
  EXPECT_EQ(to_xboard(), strings{});
}

TEST_F(SearchTest, KibitzOfTheFinalLine) {
  start();
  xb("easy");
  option_set("KibitzMove", "true");
  xb("e2e4");
  eng("info depth 3 score cp -20 time 150 nodes 1234 nps 8000 pv e7e5 g1f3");
  eng("bestmove e7e5");
  // Here time is in seconds and the score in pawns: 150 ms becomes 0.15 and -20 becomes -0.20. The
  // line is sent although "post" was never given, and it comes before the move.
  EXPECT_EQ(to_xboard(), (strings{"tellall depth=3 time=0.15 node=1234 speed=8000 score=-0.20 "
                                  "pv=\"e5 Nf3\"",
                                  "move e7e5"}));
}

TEST_F(SearchTest, KibitzDuringTheSearchAfterTheDelay) {
  start();
  xb("easy");
  option_set("KibitzPV", "true");
  xb("e2e4");
  eng("info depth 3 score cp 5 time 4000 nodes 10 pv e7e5");
  EXPECT_EQ(to_xboard(), strings{});
  // The report at 4000 ms stayed silent and this one at 5000 ms is told. It carries no nps, hence
  // speed=0 below.
  eng("info depth 4 score cp 6 time 5000 nodes 20 pv e7e5");
  EXPECT_EQ(to_xboard(),
            strings{"tellall depth=4 time=5.00 node=20 speed=0 score=+0.06 pv=\"e5\""});
}

TEST_F(SearchTest, ClockSettingsInTheGoCommand) {
  start();
  xb("easy");
  xb("force");
  // The cases share one game and build on each other, so their order matters: "time -5" still
  // shows btime 123450 and movestogo 40 from the case before, and depth 6 stays once "sd 6" is
  // given. The engine has White, so "time" sets wtime, in hundredths: 33000 becomes 330000 ms.
  // "st" yields 97 percent of its value, so 1.5 s becomes 1455 ms, and negative times become 0. A
  // new "level" ends the fixed move time.
  struct {
    std::vector<std::string> commands;
    std::string go;
  } cases[] = {
      {{"level 40 5 0"}, "go wtime 300000 btime 300000 movestogo 40"},
      {{"level 0 2 12"}, "go wtime 120000 btime 120000 winc 12000 binc 12000"},
      {{"level 40 5:30 0", "time 33000", "otim 12345"},
       "go wtime 330000 btime 123450 movestogo 40"},
      {{"time -5"}, "go wtime 0 btime 123450 movestogo 40"},
      {{"st -3"}, "go movetime 0"},
      {{"st 10"}, "go movetime 9700"},
      {{"st 1"}, "go movetime 970"},
      {{"st 0"}, "go movetime 0"},
      {{"st 10", "sd 6"}, "go movetime 9700 depth 6"},
      {{"st 1.5"}, "go movetime 1455 depth 6"},
      {{"level 0 5 0", "time 30000", "otim 30000"}, "go wtime 300000 btime 300000 depth 6"},
      // Fractions of minutes and of seconds, as the console sends them.
      {{"level 40 2.5 0"}, "go wtime 150000 btime 150000 movestogo 40 depth 6"},
      {{"level 0 0:7.5 0.5"}, "go wtime 7500 btime 7500 winc 500 binc 500 depth 6"},
  };
  for (const auto& c : cases) {
    for (const auto& command : c.commands) xb(command);
    xb("go");  // White to move
    strings e = to_engine();
    ASSERT_EQ(e.size(), 2u) << c.go;
    EXPECT_EQ(e[1], c.go);
    // Abandons the search, so the bestmove below counts as stale and the board is still at the
    // start position for the next case.
    xb("force");
    eng("bestmove e2e4");  // the stopped search's answer
    EXPECT_EQ(to_xboard(), strings{});
    // Removes the "stop" from the pipe, which would otherwise break the next case's count of two
    // lines.
    to_engine();
  }
}

TEST_F(SearchTest, MovesToGoAtTheEndOfTheControl) {
  start();
  xb("easy");
  xb("level 40 5 0");
  // Black is to make move 40, the last one of a 40-move control, hence movestogo 1.
  xb("setboard rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 40");
  xb("go");
  strings e = to_engine();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0], "position fen rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 40");
  EXPECT_EQ(e[1], "go wtime 300000 btime 300000 movestogo 1");
  // The move that completes the control adds the base time to the engine's clock.
  eng("bestmove e7e5");
  xb("d2d4");
  e = to_engine();
  ASSERT_EQ(e.size(), 2u);
  // What is left of the first 300000 ms plus another 300000 gives at most 600000. Black's next
  // move is number 41, so the count starts again at 40.
  EXPECT_GT(field(e[1], "btime"), 599000) << e[1];
  EXPECT_LE(field(e[1], "btime"), 600000) << e[1];
  EXPECT_TRUE(ends_with(e[1], " movestogo 40")) << e[1];
}

TEST_F(SearchTest, ResignAfterThreeLosingMoves) {
  start();
  option_set("Resign", "true");
  xb("easy");
  const char* user[] = {"e2e4", "d2d4", "g1f3", "b1c3"};
  const char* engine[] = {"bestmove e7e5", "bestmove d7d6", "bestmove g8f6", "bestmove b8c6"};
  for (int i = 0; i < 3; i++) {
    xb(user[i]);
    // The offset 9 skips "bestmove ", leaving the bare move for the pv.
    eng("info depth 4 score cp -650 time 10 nodes 10 pv " + std::string(engine[i] + 9));
    eng(engine[i]);
    strings out = to_xboard();
    std::string played = std::string("move ") + (engine[i] + 9);
    if (i < 2) {
      EXPECT_EQ(out, strings{played}) << i;
    } else {
      // The third bad score in a row triggers the resignation, which follows the move rather than
      // replacing it.
      EXPECT_EQ(out, (strings{played, "resign"}));
    }
  }
}

TEST_F(SearchTest, ResignCountResetByABetterScore) {
  start();
  option_set("Resign", "true");
  xb("easy");
  const char* user[] = {"e2e4", "d2d4", "g1f3", "b1c3"};
  const char* reply[] = {"e7e5", "d7d6", "g8f6", "b8c6"};
  // Three of the four scores are bad, but -100 restarts the count, so only two in a row are
  // reached. A count that was never reset would resign in the last round.
  const int score[] = {-700, -100, -700, -700};
  for (int i = 0; i < 4; i++) {
    xb(user[i]);
    eng("info depth 4 score cp " + std::to_string(score[i]) + " time 10 nodes 10 pv " + reply[i]);
    eng(std::string("bestmove ") + reply[i]);
    EXPECT_EQ(to_xboard(), strings{std::string("move ") + reply[i]}) << i;
  }
}

TEST_F(SearchTest, EngineMoveEndingTheGameSendsTheResult) {
  start();
  xb("easy");
  xb("setboard rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2");
  xb("go");
  to_engine();
  // The queen on h4 mates the king behind the advanced f and g pawns, so the result has to follow
  // the move.
  eng("bestmove d8h4");
  EXPECT_EQ(to_xboard(), (strings{"move d8h4", "0-1 {Black mates}"}));
  EXPECT_EQ(State->state, WAIT);
  // A finished game starts nothing.
  xb("go");
  EXPECT_EQ(to_engine(), strings{});
}

TEST_F(SearchTest, EngineWithoutAMoveIsNoCrash) {
  start();
  xb("easy");
  xb("e2e4");
  to_engine();
  eng("bestmove 0000");
  EXPECT_EQ(to_xboard(), strings{});
  EXPECT_EQ(State->state, WAIT);
  // Only e2e4 is in the game: the null move was neither recorded nor sent to the front end.
  EXPECT_EQ(game_pos(Game), 1);
}

TEST_F(SearchTest, UserMoveForTheThinkingSideRestartsTheStateMachine) {
  start();
  xb("easy");
  xb("e2e4");
  to_engine();
  xb("e7e5");  // the user moves for the engine's side
  EXPECT_EQ(to_engine(), strings{"stop"});
  EXPECT_EQ(State->state, WAIT);
  // Answers the search that e7e5 cut short. Playing it would add a second Black move.
  eng("bestmove d7d5");
  EXPECT_EQ(to_xboard(), strings{});
  xb("g1f3");
  EXPECT_EQ(to_engine(),
            (strings{"position startpos moves e2e4 e7e5 g1f3", "go wtime 300000 btime 300000"}));
}

TEST_F(SearchTest, AnalysisSearchesEveryPosition) {
  start();
  xb("analyze");
  EXPECT_EQ(to_engine(),
            (strings{"setoption name Ponder value true", "position startpos", "go infinite"}));
  EXPECT_EQ(State->state, ANALYSE);
  eng("info depth 2 score cp 10 time 20 nodes 300 pv e2e4");
  eng("info currmove d2d4 currmovenumber 2");
  xb(".");
  // The fields are 20 ms as 2 hundredths, 300 nodes, depth 2, 20 - 2 = 18 moves left, 20 moves in
  // all, and the current move. The count of 20 comes from the position, as the engine sent only
  // the number 2.
  EXPECT_EQ(to_xboard(), strings{"stat01: 2 300 2 18 20 d4"});
  xb("e2e4");
  // The next search starts at once, without waiting for the stopped one's bestmove.
  EXPECT_EQ(to_engine(), (strings{"stop", "position startpos moves e2e4", "go infinite"}));
  eng("bestmove e2e4");  // stale
  xb("undo");
  EXPECT_EQ(to_engine(), (strings{"stop", "position startpos", "go infinite"}));
  xb("exit");
  EXPECT_EQ(to_engine(), strings{"stop"});
  EXPECT_EQ(State->state, WAIT);
  // Outside analysis there is no search to report on, so the request gets no reply.
  xb(".");
  EXPECT_EQ(to_xboard(), strings{});
}

TEST_F(SearchTest, QuitStopsTheSearchAndTheEngine) {
  start();
  xb("e2e4");
  to_engine();
  xb("quit");
  // The running search is stopped before the engine is told to quit. With no search running, as in
  // the next test, only "quit" is sent.
  EXPECT_EQ(to_engine(), (strings{"stop", "quit"}));
  EXPECT_TRUE(adapter_has_quit());
}

TEST_F(SearchTest, EndOfFrontEndInputQuits) {
  start();
  // Closing the only write end makes the adapter's next read report end of file.
  close(pipefd_f2a[1]);
  // Keeps TearDown from closing the same number again, which might by then belong to another
  // descriptor.
  pipefd_f2a[1] = -1;
  EXPECT_FALSE(adapter_step(false));
  EXPECT_EQ(to_engine(), strings{"quit"});
}

TEST_F(SearchTest, LongGamesStartThePositionAtTheLastIrreversibleMove) {
  start();
  xb("easy");
  xb("force");
  // 2100 plies: a pawn move, then knights shuffling (recorded directly: the rules would
  // have drawn the game long before).
  xb("e2e4");
  const char* shuffle[] = {"g8f6", "g1f3", "f6g8", "f3g1"};
  for (int i = 0; i < 2099; i++) {
    int move = move_from_can(shuffle[i % 4], &Game->board);
    ASSERT_NE(move, MoveNone);
    game_add_move(Game, move);
  }
  // The moves went straight into the game, past the command handling, so the engine's side, the
  // state and the call to search_update are set up by hand to start a search for the side to move.
  State->computer[colour_opp(game_turn(Game))] = false;
  State->computer[game_turn(Game)] = true;
  XB->new_hack = false;
  State->state = THINK;
  search_update();
  strings e = to_engine();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].rfind("position fen ", 0), 0u) << e[0].substr(0, 100);
  EXPECT_LT(e[0].size(), 16382u);
  // The command's start position and moves lead to the game's position.
  size_t moves = e[0].find(" moves ");
  ASSERT_NE(moves, std::string::npos);
  board_t board[1];
  // "position fen " is 13 characters long, so the FEN runs from there to the start of " moves ".
  ASSERT_TRUE(board_from_fen(board, e[0].substr(13, moves - 13).c_str()));
  // Skips the 7 characters of " moves ". The added space ends the last move too, so the loop below
  // does not miss it.
  std::string list = e[0].substr(moves + 7) + " ";
  int count = 0;
  for (size_t at = 0, next; (next = list.find(' ', at)) != std::string::npos; at = next + 1) {
    int move = move_from_can(list.substr(at, next - at).c_str(), board);
    ASSERT_NE(move, MoveNone);
    move_do(board, move);
    count++;
  }
  // The game has 2100 plies, so at least 100 of them must be folded into the start position.
  EXPECT_LE(count, 2000);
  EXPECT_TRUE(board_equal(board, &Game->board));
}
