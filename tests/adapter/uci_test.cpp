// The UCI client: handshake and option table, engine-line events, info fields, mate scores,
// stale answers of stopped searches, and option setting without redundant commands.
#include "adapter/uci.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adapter/adapter.h"
#include "adapter/move.h"
#include "adapter/move_do.h"
#include "adapter/option.h"
#include "adapter/util.h"
#include "xboard_fixture.h"

using namespace adapter;
using adapter_test::AdapterTest;
using strings = std::vector<std::string>;

namespace {

// Feeds single engine lines to uci_parse and checks three things: the event bits it returns, the
// fields it leaves in the shared Uci, and the exact commands sent to the engine. Every test calls
// start() first, which runs the handshake that fills the option table. begin_search() then stands
// in for the real search control, so that a later bestmove has a search to answer. to_engine()
// hands over the commands sent since its last call, so the order of the checks matters and an
// unread command shows up in the next one.
class UciTest : public AdapterTest {
 protected:
  // A search as the search control starts one.
  void begin_search() {
    // Counts the answers the engine still owes; a bestmove takes one off, and a stopped search
    // stays counted until its answer comes.
    Uci->pending_nb++;
    Uci->searching = true;
    uci_clear(Uci);
  }
  // Reads the move against Uci->board, so it suits moves of the current position but not a ponder
  // move, which belongs one move later. The "?" makes a comparison fail without reading an
  // unfilled buffer.
  std::string move_text(int move) {
    char text[16];
    if (!move_to_can(move, &Uci->board, text, sizeof text)) return "?";
    return text;
  }
};

}  // namespace

TEST_F(UciTest, HandshakeRecordsIdentityAndOptions) {
  start();
  EXPECT_STREQ(Uci->name, "Fake Engine 1.0");
  EXPECT_STREQ(Uci->author, "Test");
  ASSERT_EQ(Uci->option_nb, 4);
  EXPECT_STREQ(Uci->option[0].name, "Hash");
  EXPECT_STREQ(Uci->option[0].value, "16");
  EXPECT_STREQ(Uci->option[3].name, "NullMove Pruning");
  EXPECT_STREQ(Uci->option[3].value, "Fail High");
  EXPECT_EQ(HashSize, 16);
  EXPECT_TRUE(uci_option_exist(Uci, "hash"));
  EXPECT_FALSE(uci_option_exist(Uci, "UCI_Chess960"));
  EXPECT_TRUE(Uci->ready);
}

TEST_F(UciTest, OptionLineWithRange) {
  start();
  uci_parse(Uci, "option name Hash type spin default 32 min 1 max 1024");
  // The handshake already declared Hash at index 0; the repeated declaration is expected as a new
  // last entry, and HashSize follows it from 16 to 32.
  const uci_option_t* opt = &Uci->option[Uci->option_nb - 1];
  EXPECT_STREQ(opt->name, "Hash");
  EXPECT_STREQ(opt->value, "32");
  EXPECT_TRUE(opt->has_range);
  EXPECT_EQ(opt->min, 1);
  EXPECT_EQ(opt->max, 1024);
  EXPECT_EQ(HashSize, 32);
}

TEST_F(UciTest, SendOptionOnlyWhenDeclaredAndChanged) {
  start();
  uci_send_option(Uci, "Hash", "%d", 16);
  uci_send_option(Uci, "Unknown Option", "%s", "1");
  // Hash is held back until released, so without this call the empty result would not show that
  // the unchanged 16 was dropped.
  uci_release_options(Uci);
  EXPECT_EQ(to_engine(), strings{});
  uci_send_option(Uci, "NullMove Pruning", "%s", "Never");
  uci_send_option(Uci, "NullMove Pruning", "%s", "Never");
  EXPECT_EQ(to_engine(), strings{"setoption name NullMove Pruning value Never"});
}

// The table size costs the engine time: it goes out when released, and the next one only
// after the engine has answered an "isready" behind it; the sizes asked for in between come
// to the last.
TEST_F(UciTest, CostlyOptionsArePacedAndMerged) {
  start();
  uci_send_option(Uci, "Hash", "%d", 64);
  uci_send_option(Uci, "Hash", "%d", 32);
  EXPECT_EQ(to_engine(), strings{});
  uci_release_options(Uci);
  EXPECT_EQ(to_engine(), strings{"setoption name Hash value 32"});
  uci_send_option(Uci, "Hash", "%d", 128);
  // The engine has not yet confirmed the 32, so this release sends "isready" instead of 128. 256
  // and 512 then overwrite the waiting value, and the next release adds no second "isready".
  uci_release_options(Uci);
  uci_send_option(Uci, "Hash", "%d", 256);
  uci_send_option(Uci, "Hash", "%d", 512);
  uci_release_options(Uci);
  EXPECT_EQ(to_engine(), strings{"isready"});
  EXPECT_EQ(uci_parse(Uci, "readyok"), EVENT_READY);
  uci_release_options(Uci);
  EXPECT_EQ(to_engine(), strings{"setoption name Hash value 512"});
  // Asked back to the size the engine has, nothing is sent.
  uci_send_option(Uci, "Hash", "%d", 4);
  uci_release_options(Uci);
  uci_send_option(Uci, "Hash", "%d", 512);
  // The 4 was never sent, only the "isready" ahead of it. By the time the answer comes the wanted
  // size is 512 again, which the engine already has.
  EXPECT_EQ(uci_parse(Uci, "readyok"), EVENT_READY);
  uci_release_options(Uci);
  EXPECT_EQ(to_engine(), strings{"isready"});
  // Before a search everything held back goes out.
  uci_send_option(Uci, "Hash", "%d", 8);
  uci_release_options(Uci);
  uci_send_option(Uci, "Hash", "%d", 16);
  uci_release_options(Uci);
  // 8 went out at once because the previous "isready" was answered. 16 waits behind a new one, and
  // the flush sends it without waiting for "readyok".
  uci_flush_options(Uci);
  EXPECT_EQ(to_engine(),
            (strings{"setoption name Hash value 8", "isready", "setoption name Hash value 16"}));
}

TEST_F(UciTest, OptionChangedDuringSearchIsSentAfterIt) {
  start();
  begin_search();
  uci_send_option(Uci, "Hash", "%d", 128);
  EXPECT_EQ(to_engine(), strings{});
  uci_send_stop(Uci);
  uci_flush_options(Uci);
  EXPECT_EQ(to_engine(), (strings{"stop", "setoption name Hash value 128"}));
}

TEST_F(UciTest, BestmoveWithPonder) {
  start();
  begin_search();
  EXPECT_EQ(uci_parse(Uci, "bestmove e2e4 ponder e7e5"), EVENT_MOVE);
  EXPECT_EQ(move_text(Uci->best_move), "e2e4");
  ASSERT_NE(Uci->ponder_move, MoveNone);
  // The ponder move is a reply to best_move, so it must be read on a copy with that move made;
  // Uci->board itself stays at the searched position.
  board_t after = Uci->board;
  move_do(&after, Uci->best_move);
  char text[16];
  ASSERT_TRUE(move_to_can(Uci->ponder_move, &after, text, sizeof text));
  EXPECT_STREQ(text, "e7e5");
  EXPECT_FALSE(Uci->searching);
  EXPECT_EQ(Uci->pending_nb, 0);
}

TEST_F(UciTest, NullBestmoveIsNoMove) {
  start();
  // The last line names real squares but no legal move. All three still end the search with
  // EVENT_MOVE, so the caller must check best_move for MoveNone.
  for (const char* line : {"bestmove 0000", "bestmove (none)", "bestmove a1a1"}) {
    begin_search();
    EXPECT_EQ(uci_parse(Uci, line), EVENT_MOVE) << line;
    EXPECT_EQ(Uci->best_move, MoveNone) << line;
  }
}

TEST_F(UciTest, StoppedSearchAnswerIsAbsorbed) {
  start();
  begin_search();
  uci_send_stop(Uci);
  begin_search();  // a new search before the old answer came
  // Two answers are owed here, and they come in the order of the searches: the first belongs to
  // the stopped one and is swallowed, the second counts.
  EXPECT_EQ(uci_parse(Uci, "bestmove d2d4"), EVENT_NONE);
  EXPECT_EQ(Uci->best_move, MoveNone);
  EXPECT_EQ(uci_parse(Uci, "bestmove e2e4"), EVENT_MOVE);
  EXPECT_EQ(move_text(Uci->best_move), "e2e4");

  // A single stopped search: its answer is the stop event.
  begin_search();
  uci_send_stop(Uci);
  EXPECT_EQ(uci_parse(Uci, "info depth 3 score cp 5 pv e2e4"), EVENT_NONE);
  EXPECT_EQ(uci_parse(Uci, "bestmove e2e4"), EVENT_STOP);
  EXPECT_EQ(uci_parse(Uci, "bestmove e2e4"), EVENT_NONE);
}

TEST_F(UciTest, InfoFieldsAndEvents) {
  start();
  begin_search();
  // Sets a lower depth first, so that the 5 in the next line is a change and raises EVENT_DEPTH.
  Uci->depth = 4;
  int event = uci_parse(Uci, "info depth 5 seldepth 9 score mate -2 nodes 1234 time 250 pv d2d4");
  EXPECT_EQ(event, EVENT_PV | EVENT_DEPTH);
  // Mated in 2 moves is 4 plies away: -10000 + 4 = -9996.
  EXPECT_EQ(Uci->score, -option_get_int("MateScore") + 4);
  EXPECT_EQ(Uci->best_score, -10000 + 4);
  EXPECT_EQ(Uci->best_depth, 5);
  EXPECT_EQ(Uci->best_sel_depth, 9);
  EXPECT_EQ(Uci->node_nb, 1234);
  EXPECT_DOUBLE_EQ(Uci->time, 0.25);
  EXPECT_EQ(move_text(Uci->best_pv[0]), "d2d4");
  EXPECT_EQ(Uci->best_pv[1], MoveNone);

  // Same depth: no depth event; no pv: the best line stays.
  EXPECT_EQ(uci_parse(Uci, "info depth 5 score cp 12"), EVENT_NONE);
  EXPECT_EQ(Uci->score, 12);
  EXPECT_EQ(Uci->best_score, -9996);

  // The engine gives load and hash use in thousandths, so 500 becomes 0.5. It counts root moves
  // from 1 while root_move_pos counts from 0, so 3 becomes 2.
  EXPECT_EQ(uci_parse(Uci,
                      "info nps 5000 cpuload 500 hashfull 250 currmove g1f3 "
                      "currmovenumber 3"),
            EVENT_NONE);
  EXPECT_DOUBLE_EQ(Uci->speed, 5000);
  EXPECT_DOUBLE_EQ(Uci->cpu, 0.5);
  EXPECT_DOUBLE_EQ(Uci->hash, 0.25);
  EXPECT_EQ(move_text(Uci->root_move), "g1f3");
  EXPECT_EQ(Uci->root_move_pos, 2);
  // A move number beyond the root moves is ignored.
  uci_parse(Uci, "info currmovenumber 21");
  EXPECT_EQ(Uci->root_move_pos, 2);

  // Free text after "string" leaves the other fields alone.
  uci_parse(Uci, "info string hello world");
  EXPECT_EQ(Uci->node_nb, 1234);
  EXPECT_EQ(Uci->score, 12);
}

TEST_F(UciTest, PvStopsAtFirstIllegalMove) {
  start();
  begin_search();
  // Each move is read in the position after the one before it. The king cannot go from e1 to e3,
  // so the line ends there and g8f6 is dropped too.
  EXPECT_EQ(uci_parse(Uci, "info depth 2 score cp 1 pv e2e4 e7e5 e1e3 g8f6"),
            EVENT_PV | EVENT_DEPTH);
  EXPECT_NE(Uci->best_pv[1], MoveNone);
  EXPECT_EQ(Uci->best_pv[2], MoveNone);
}

TEST_F(UciTest, MateScores) {
  start();
  // A mate for the engine in n moves is 2n - 1 plies away, so 3 gives 10000 - 5 = 9995. Being
  // mated in n takes 2n plies, so -3 gives -10000 + 6 = -9994.
  struct {
    int mate, score;
  } cases[] = {{3, 9995}, {1, 9999}, {-3, -9994}, {-1, -9998}, {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(uci_mate_score(c.mate), c.score) << c.mate;
  option_set("MateScore", "30000");
  EXPECT_EQ(uci_mate_score(2), 29997);
}

TEST_F(UciTest, InfoOfStaleSearchIgnored) {
  start();
  begin_search();
  uci_send_stop(Uci);
  EXPECT_EQ(uci_parse(Uci, "info depth 9 score cp 77 pv e2e4"), EVENT_NONE);
  EXPECT_EQ(Uci->best_depth, 0);
}

TEST_F(UciTest, ReadyokCountsOutstandingIsready) {
  start();
  uci_send_isready(Uci);
  uci_send_isready(Uci);
  // One of the two requests is still open, so the engine is not yet reported ready; the event
  // comes with the last answer.
  EXPECT_EQ(uci_parse(Uci, "readyok"), EVENT_NONE);
  EXPECT_EQ(uci_parse(Uci, "readyok"), EVENT_READY);
  EXPECT_EQ(uci_parse(Uci, "readyok"), EVENT_NONE);  // nothing outstanding
}

TEST_F(UciTest, UnknownLinesAndWordsChangeNothing) {
  start();
  begin_search();
  EXPECT_EQ(uci_parse(Uci, "copyprotection ok"), EVENT_NONE);
  EXPECT_EQ(uci_parse(Uci, ""), EVENT_NONE);
  // The unknown word and its argument are skipped, and reading resumes at "depth".
  EXPECT_EQ(uci_parse(Uci, "info foo 3 depth 2"), EVENT_DEPTH);
  EXPECT_EQ(Uci->depth, 2);
  EXPECT_EQ(uci_parse(Uci, "bestmove e2e4 extra"), EVENT_MOVE);
  EXPECT_EQ(Uci->ponder_move, MoveNone);
}
