// The PGN writer and reader together: games written and read back move by move, the tag
// roster, wrapping, set-up games, the log slots of `name` and `result`, and the replay
// commands with what the adapter is told.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "frontend/players.h"
#include "pgn_fixture.h"

using namespace frontend;

namespace {

// Plays or loads a game, saves it, reads the file back and compares moves, positions and text;
// further tests drive the load, replay, name and result commands and check the lines left in
// cmd.to_adapter. The game lives in the global Game array, where GameCnt is the index of the last
// move made and -1 means the start position. Files have bare names because the base fixture makes
// a scratch directory current. Its SetUp also clears cmd, the ratings and the player name, so a
// test sets just what it needs.
class Pgn : public RecordsTest {
 protected:
  // The position after every move of the game, the start included.
  static std::vector<std::string> positions_of_game() {
    // Unmaking moves lowers GameCnt but leaves the records in Game, so the second loop can replay
    // them from Game[GameCnt + 1]. The board and GameCnt end where they began. A game of n moves
    // gives n + 1 entries, without the move counters, as epd() has just the four position fields.
    std::vector<std::string> seen;
    int end = GameCnt;
    while (GameCnt >= 0) UnmakeMove(board.side, &Game[GameCnt].move);
    seen.push_back(epd());
    while (GameCnt < end) {
      MakeMove(board.side, &Game[GameCnt + 1].move);
      seen.push_back(epd());
    }
    return seen;
  }

  static std::vector<std::string> sans() {
    std::vector<std::string> v;
    for (int i = 0; i <= GameCnt; i++) v.push_back(Game[i].san);
    return v;
  }

  // Printed text is captured and returned, which keeps it out of the test log when the caller
  // ignores it.
  std::string load(const std::string& file, int show = 0) {
    return output_of([&] { PGNReadFromFile(file.c_str(), show); });
  }
};

TEST_F(Pgn, GameSurvivesARoundTrip) {
  ASSERT_TRUE(
      PlayMoves({"e4", "e5",   "Nf3",  "Nc6", "Bb5", "a6",   "Bxc6", "dxc6", "O-O", "f6",
                 "d4", "exd4", "Nxd4", "c5",  "Nb3", "Qxd1", "Rxd1", "Bg4",  "f3",  "Be6"}));
  std::vector<std::string> before = positions_of_game();
  std::vector<std::string> moves = sans();
  ASSERT_EQ(PGNSaveToFile("game.pgn", "1-0 {White mates}"), 1);

  std::string text = read_file("game.pgn");
  // The tag takes the bare result, while the move text ends with the whole string, comment
  // included.
  EXPECT_NE(text.find("[Result \"1-0\"]\n"), std::string::npos) << text;
  const std::string ending = "Be6 1-0 {White mates}\n\n";
  ASSERT_GT(text.size(), ending.size());
  EXPECT_EQ(text.substr(text.size() - ending.size()), ending) << text;
  EXPECT_EQ(text.find(".tmp"), std::string::npos);

  // Start from a new game, so that the moves and positions compared below come from the file.
  InitVars();
  load("game.pgn");
  EXPECT_EQ(sans(), moves);
  EXPECT_EQ(positions_of_game(), before);
}

TEST_F(Pgn, TagRosterWithoutNamesOrRatings) {
  ASSERT_TRUE(PlayMoves({"d4"}));
  ASSERT_EQ(PGNSaveToFile("game.pgn", ""), 1);
  std::vector<std::string> lines = lines_of(read_file("game.pgn"));
  ASSERT_GE(lines.size(), 11u);
  EXPECT_EQ(lines[0], "[Event \"\"]");
  EXPECT_EQ(lines[1], "[Site \"\"]");
  EXPECT_EQ(lines[2].substr(0, 7), "[Date \"");
  // Seven characters up to the quote, ten for a date such as 2001.02.03 and two to close make 19;
  // the date itself is not compared.
  EXPECT_EQ(lines[2].size(), 19u);
  EXPECT_EQ(lines[3], "[Round \"\"]");
  EXPECT_EQ(lines[4], "[White \"\"]");
  EXPECT_EQ(lines[5], std::string("[Black \"Zelvan Chess ") + ZELVAN_VERSION + "\"]");
  EXPECT_EQ(lines[6], "[WhiteELO \"0\"]");
  EXPECT_EQ(lines[7], "[BlackELO \"0\"]");
  // A game without a result is marked unfinished.
  EXPECT_EQ(lines[8], "[Result \"*\"]");
  EXPECT_EQ(lines[9], "");
  EXPECT_EQ(lines[10], "1. d4 *");

  // The program as White, with ratings and a name that needs escaping.
  Settings.computer = 0;
  // The ratings follow the players, not the colours: myrating is the program's, so it lands in
  // WhiteELO once the program has White.
  Settings.myrating = 2000;
  Settings.opprating = 1500;
  snprintf(GameLog.name, sizeof GameLog.name, "Jo \"Q\" \\x");
  ASSERT_EQ(PGNSaveToFile("white.pgn", "0-1"), 1);
  lines = lines_of(read_file("white.pgn"));
  EXPECT_EQ(lines[4], std::string("[White \"Zelvan Chess ") + ZELVAN_VERSION + "\"]");
  // Each quote and each backslash in the name gains a backslash in front, as PGN strings require.
  EXPECT_EQ(lines[5], "[Black \"Jo \\\"Q\\\" \\\\x\"]");
  EXPECT_EQ(lines[6], "[WhiteELO \"2000\"]");
  EXPECT_EQ(lines[7], "[BlackELO \"1500\"]");
  EXPECT_EQ(lines[8], "[Result \"0-1\"]");
}

TEST_F(Pgn, LoadedTagsAndCommentsAreWrittenBack) {
  write_file("in.pgn",
             "[Event \"Open\"]\n[Site \"Here\"]\n[Date \"2001.02.03\"]\n[Round \"4\"]\n"
             "[White \"Ann\"]\n[Black \"Bob\"]\n[Result \"0-1\"]\n[WhiteElo \"2100\"]\n"
             "[BlackElo \"2200\"]\n[ECO \"C20\"]\n\n{Opening notes}\n1. e4 e5 {solid} (2... c5) "
             "2. Qh5 $2 Nc6 0-1\n");
  load("in.pgn");
  ASSERT_EQ(PGNSaveToFile("out.pgn", "0-1"), 1);
  // The writer has its own layout. The rating tags become WhiteELO and BlackELO and move ahead of
  // Result, and a tag it has no field for, ECO, comes last. The comment and the variation after e5
  // are joined without the blank between them, and $2 is kept like a comment, on a line of its
  // own.
  EXPECT_EQ(read_file("out.pgn"),
            "[Event \"Open\"]\n[Site \"Here\"]\n[Date \"2001.02.03\"]\n[Round \"4\"]\n"
            "[White \"Ann\"]\n[Black \"Bob\"]\n[WhiteELO \"2100\"]\n[BlackELO \"2200\"]\n"
            "[Result \"0-1\"]\n[ECO \"C20\"]\n\n\n{Opening notes}\n\n1. e4 e5 \n{solid}(2... c5)\n"
            "2. Qh5 \n$2\nNc6 0-1\n\n");
  // And what was written reads back the same.
  std::string first = read_file("out.pgn");
  load("out.pgn");
  ASSERT_EQ(PGNSaveToFile("again.pgn", "0-1"), 1);
  // The layout changes happen on the first save only; a second pass has to reproduce the file byte
  // for byte.
  EXPECT_EQ(read_file("again.pgn"), first);
}

TEST_F(Pgn, MoveTextIsWrappedBetweenTokens) {
  // The first game of the sample has 47 moves.
  load(std::string(ZELVAN_TEST_DATA) + "/sample-2000.pgn");
  // White makes the last move, so there are 46 * 2 + 1 = 93 half-moves, and the last index is 92.
  ASSERT_EQ(GameCnt, 92);
  std::vector<std::string> before = positions_of_game();
  ASSERT_EQ(PGNSaveToFile("wrapped.pgn", "1-0"), 1);
  std::string text = read_file("wrapped.pgn");
  int movelines = 0;
  for (const std::string& line : lines_of(text)) {
    EXPECT_LE(line.size(), 80u) << line;
    if (!line.empty() && line[0] != '[') movelines++;
  }
  EXPECT_GE(movelines, 7);
  EXPECT_NE(text.find("47. Qxc5 1-0\n\n"), std::string::npos) << text;
  InitVars();
  load("wrapped.pgn");
  EXPECT_EQ(positions_of_game(), before);
}

TEST_F(Pgn, SetUpGameCarriesItsPositionAndMoveNumbers) {
  // An array and not a literal, because ParseEPD takes a pointer to writable text.
  char fen[] = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 4 31";
  ASSERT_EQ(ParseEPD(fen), 0);
  NewPosition();
  ASSERT_TRUE(PlayMoves({"O-O", "O-O-O", "Ra7", "Rh2"}));
  std::vector<std::string> before = positions_of_game();
  ASSERT_EQ(PGNSaveToFile("setup.pgn", "*"), 1);
  std::string text = read_file("setup.pgn");
  EXPECT_NE(text.find("[SetUp \"1\"]\n[FEN \"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 4 31\"]\n"),
            std::string::npos)
      << text;
  // Black moves first at move 31, so the number is written with three dots, and White's reply
  // opens move 32.
  EXPECT_NE(text.find("\n31... O-O 32. O-O-O Ra7 33. Rh2 *\n"), std::string::npos) << text;

  InitVars();
  load("setup.pgn");
  EXPECT_EQ(sans(), (std::vector<std::string>{"O-O", "O-O-O", "Ra7", "Rh2"}));
  EXPECT_EQ(positions_of_game(), before);
  // Written again, it is the same file.
  ASSERT_EQ(PGNSaveToFile("setup2.pgn", "*"), 1);
  EXPECT_EQ(read_file("setup2.pgn"), text);
}

TEST_F(Pgn, AdapterLearnsTheLoadedHistory) {
  write_file("in.pgn",
             "1. e4 d5 2. exd5 Qxd5 3. Nc3 Qa5 4. d4 c6 5. Nf3 Bg4 6. Bf4 e6 "
             "7. h3 Bxf3 8. Qxf3 Bb4 9. Be2 Nd7 10. a3 O-O-O *");
  output_of([&] { PGNLoadCommand(&cmd, "in.pgn"); });
  // The adapter gets the whole game in one string: force, the start position, then the moves in
  // coordinate form. Castling is given as the king's move, e8c8, and no newline follows the last
  // line.
  EXPECT_EQ(cmd.to_adapter,
            "force\nsetboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n"
            "e2e4\nd7d5\ne4d5\nd8d5\nb1c3\nd5a5\nd2d4\nc7c6\ng1f3\nc8g4\nc1f4\ne7e6\n"
            "h2h3\ng4f3\nd1f3\nf8b4\nf1e2\nb8d7\na2a3\ne8c8");
  EXPECT_EQ(cmd.auto_go, AUTO_GO_ON);
  EXPECT_EQ(Replay.pgnloaded, 0);
  EXPECT_EQ(GameCnt, 19);

  // A promotion goes in lower case; a game from a FEN tag starts with that position.
  write_file("promo.pgn", "[FEN \"4k3/1P6/8/8/8/8/8/4K3 w - - 0 60\"]\n60. b8=N Kf7 *");
  output_of([&] { PGNLoadCommand(&cmd, "promo.pgn"); });
  EXPECT_EQ(cmd.to_adapter, "force\nsetboard 4k3/1P6/8/8/8/8/8/4K3 w - - 0 60\nb7b8n\ne8f7");

  // A file that cannot be read changes nothing and tells the adapter nothing.
  cmd = command_result_t();
  std::string out = output_of([&] { PGNLoadCommand(&cmd, "missing.pgn"); });
  EXPECT_EQ(out, "Cannot open file missing.pgn\n");
  EXPECT_EQ(cmd.to_adapter, "");
  EXPECT_EQ(GameCnt, 1);

  // Nor does a game whose FEN tag is a position the engine cannot take.
  write_file("bad.pgn", "[FEN \"4k3/8/8/8/8/8/8/4K2p w - - 0 1\"]\n1. Kd2 *");
  output_of([&] { PGNLoadCommand(&cmd, "bad.pgn"); });
  EXPECT_EQ(cmd.to_adapter, "");
}

TEST_F(Pgn, LongestGameFitsTheAdapterLine) {
  std::string pgn;
  // The loop runs 150 times with four half-moves each, 600 in all. The knights return home each
  // time, so the moves stay legal for any length.
  for (int n = 1; n <= 300; n += 2)
    pgn += std::to_string(n) + ". Nf3 Nf6 " + std::to_string(n + 1) + ". Ng1 Ng8 ";
  write_file("long.pgn", pgn + "*");
  output_of([&] { PGNLoadCommand(&cmd, "long.pgn"); });
  EXPECT_EQ(GameCnt, MAXGAMEDEPTH - 1);
  std::string sent = cmd.to_adapter;
  // force, setboard and MAXGAMEDEPTH moves are MAXGAMEDEPTH + 2 lines, with one newline fewer
  // because the last line has none.
  EXPECT_EQ(std::count(sent.begin(), sent.end(), '\n'), 1 + MAXGAMEDEPTH);
  EXPECT_EQ(sent.substr(sent.size() - 5), "\nf6g8");
}

TEST_F(Pgn, ReplaySteppingBothWays) {
  write_file("in.pgn", "[White \"Ann\"]\n\n1. e4 e5 2. Nf3 {good} Nc6 3. Bb5 1-0");
  std::string out = output_of([&] { PGNReplayCommand(&cmd, "in.pgn"); });
  EXPECT_NE(out.find("Ann (Unknown) x Unknown (Unknown) - Unknown"), std::string::npos) << out;
  EXPECT_EQ(Replay.pgnloaded, 1);
  // The five moves are loaded and then taken back: pgncnt keeps the index of the last one, while
  // GameCnt is at the start.
  EXPECT_EQ(Replay.pgncnt, 4);
  EXPECT_EQ(GameCnt, -1);
  EXPECT_EQ(epd(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
  const std::string start =
      "force\nsetboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  EXPECT_EQ(cmd.to_adapter, start);

  out = output_of([&] { ReplayPrevious(&cmd); });
  EXPECT_EQ(out, "Initial position reached. There are no earlier moves.\n");

  out = output_of([&] { ReplayNext(&cmd); });
  EXPECT_EQ(out.substr(0, 6), "1. e4\n");
  // A step sends the full history from the start position again, not just the new move, so
  // stepping back needs no undo command.
  EXPECT_EQ(cmd.to_adapter, start + "\ne2e4");
  output_of([&] { ReplayNext(&cmd); });
  out = output_of([&] { ReplayNext(&cmd); });
  EXPECT_EQ(out.substr(0, 7), "2. Nf3\n");
  EXPECT_EQ(epd(), "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq -");
  EXPECT_EQ(cmd.to_adapter, start + "\ne2e4\ne7e5\ng1f3");

  out = output_of([&] { ReplayPrevious(&cmd); });
  // Stepping back shows the move that is now the last on the board, not the one taken back.
  EXPECT_EQ(out.substr(0, 6), "1. e5\n");
  EXPECT_EQ(cmd.to_adapter, start + "\ne2e4\ne7e5");

  out = output_of([&] { ReplayLast(&cmd); });
  EXPECT_EQ(out.substr(0, 7), "3. Bb5\n");
  EXPECT_EQ(GameCnt, 4);
  EXPECT_EQ(cmd.to_adapter, start + "\ne2e4\ne7e5\ng1f3\nb8c6\nf1b5");
  out = output_of([&] { ReplayNext(&cmd); });
  EXPECT_EQ(out, "No more moves. Game reached the end.\n");

  // Stepping keeps the comments, so the game can still be saved whole.
  EXPECT_STREQ(Game[2].comments, "{good}");
  output_of([&] { ReplayFirst(&cmd); });
  EXPECT_EQ(GameCnt, -1);
  EXPECT_EQ(cmd.to_adapter, start);
  out = output_of([&] { ReplayNext(&cmd); });
  out = output_of([&] { ReplayPrevious(&cmd); });
  // Arriving at the start prints this text; the message about no earlier moves appears when a step
  // back is tried from there.
  EXPECT_EQ(out.substr(0, 18), "Initial position.\n");
  ReplayLast(&cmd);
  EXPECT_STREQ(Game[2].comments, "{good}");

  Replay.pgnloaded = 0;
  for (auto step : {ReplayNext, ReplayPrevious, ReplayFirst, ReplayLast})
    EXPECT_EQ(output_of([&] { step(&cmd); }), "Error: PGN file not loaded!\n");
}

TEST_F(Pgn, SaveRefusalsLeaveTheFileAlone) {
  EXPECT_EQ(output_of([] { PGNSaveCommand(""); }), "Invalid filename.\n");
  std::string out = output_of([] { EXPECT_EQ(PGNSaveToFile("no/such/dir/g.pgn", "*"), 0); });
  EXPECT_EQ(out, "Cannot write to file no/such/dir/g.pgn\n");

  // The overwrite question is not asked of a graphical interface: the file is replaced.
  write_file("old.pgn", "old");
  SET(XBOARD);
  EXPECT_EQ(PGNSaveToFile("old.pgn", "*"), 1);
  // The flag is global and TearDown leaves it alone. The check above is an EXPECT, which does not
  // end the test, so this line is reached even if the save fails.
  CLEAR(XBOARD);
  EXPECT_NE(read_file("old.pgn"), "old");
}

TEST_F(Pgn, NameTakesTheFirstFreeSlotAndResultWritesItsGame) {
  write_file("log.000", "");
  write_file("log.001", "");
  NameCommand(&cmd, "name Jane Doe", "Jane Doe");
  EXPECT_EQ(cmd.to_adapter, "name Jane Doe");
  // Slots 000 and 001 are taken, and the game file shares the number of the log.
  EXPECT_STREQ(GameLog.logfile, "log.002");
  EXPECT_STREQ(GameLog.gamefile, "game.002");
  ASSERT_NE(ofp, stdout);
  ASSERT_TRUE(PlayMoves({"f3", "e5", "g4"}));
  fprintf(ofp, "a move\n");

  std::string out =
      output_of([&] { ResultCommand(&cmd, "result 0-1 {Black mates}", "0-1 {Black mates}"); });
  EXPECT_EQ(out, "Save to game.002\n");
  EXPECT_EQ(ofp, stdout);
  EXPECT_EQ(cmd.to_adapter, "result 0-1 {Black mates}");
  // The result command adds its line and closes the log, so the text is on disk by the time it is
  // read here.
  EXPECT_EQ(read_file("log.002"), "a move\nresult: 0-1 {Black mates}\n");
  std::string game = read_file("game.002");
  EXPECT_NE(game.find("[White \"Jane Doe\"]"), std::string::npos) << game;
  EXPECT_NE(game.find("1. f3 e5 2. g4 0-1 {Black mates}\n\n"), std::string::npos) << game;
  // The program played Black and won.
  EXPECT_EQ(read_file("players.dat"), "JaneDoe 1 0 0\n");

  // Without an open log only the adapter is told.
  out = output_of([&] { ResultCommand(&cmd, "result 1-0", "1-0"); });
  EXPECT_EQ(out, "");
  EXPECT_EQ(cmd.to_adapter, "result 1-0");
  EXPECT_EQ(read_file("players.dat"), "JaneDoe 1 0 0\n");

  // A second name closes the first log and takes the next slot.
  NameCommand(&cmd, "name A", "A");
  NameCommand(&cmd, "name B", "B");
  // log.002 still exists, so A gets 003 and B gets 004.
  EXPECT_STREQ(GameLog.logfile, "log.004");
  EXPECT_TRUE(exists("log.003"));
}

TEST_F(Pgn, NoFreeSlotLeavesTheLogOnTheTerminal) {
  // The slot number has three digits, so log.000 to log.999 are all the names there are.
  for (int slot = 0; slot < 1000; slot++) {
    char file[16];
    snprintf(file, sizeof file, "log.%03d", slot);
    write_file(file, "");
  }
  testing::internal::CaptureStderr();
  NameCommand(&cmd, "name X", "X");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "Could not create logfile, all slots occupied.\n"
            "You may consider deleting or renaming your existing logfiles.\n");
  EXPECT_EQ(ofp, stdout);
  // The name still reaches the adapter although no log could be opened.
  EXPECT_EQ(cmd.to_adapter, "name X");
}

TEST_F(Pgn, NewGameForgetsTheLoadedTagsAndStart) {
  write_file("in.pgn",
             "[Event \"E\"]\n[ECO \"A00\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 9\"]\n"
             "{intro} 9. e4 *");
  load("in.pgn");
  ASSERT_NE(PGNTags.pgn_event, nullptr);
  ASSERT_NE(PGNTags.initial_comments, nullptr);
  EXPECT_FALSE(StartIsStandard());
  InitVars();
  for (char* text :
       {PGNTags.pgn_event, PGNTags.pgn_site, PGNTags.pgn_date, PGNTags.pgn_round, PGNTags.pgn_white,
        PGNTags.pgn_black, PGNTags.pgn_whiteELO, PGNTags.pgn_blackELO, PGNTags.pgn_result,
        PGNTags.pgn_othertags, PGNTags.initial_comments})
    EXPECT_EQ(text, nullptr);
  // The loaded game began from its own position at move 9; both the position and the number must
  // be back to the standard start.
  EXPECT_TRUE(StartIsStandard());
  EXPECT_EQ(StartMoveNumber(), 1);
  EXPECT_EQ(StartSide(), WHITE);
}

}  // namespace
