// The manual as built: the help text of `name` points to the manual's file sections, and
// they, the manual page's FILES section and the UCI chapter describe what the program
// really has.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "game_support.h"
#include "harness/harness.h"

using namespace game_test;

namespace {

const std::string MAN_PAGE = ZELVAN_BUILD_DIR "/doc/zelvanchess.6";
const std::string INFO_FILE = ZELVAN_BUILD_DIR "/doc/zelvanchess.info";

// The text of one section of the manual page, from its heading to the next.
std::string man_section(const std::string& page, const std::string& heading) {
  size_t at = page.find(".SH " + heading + "\n");
  if (at == std::string::npos) return "";
  size_t end = page.find("\n.SH ", at + 1);
  return page.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

TEST(RecordsManual, HelpNamePointsToTheFileSections) {
  std::string out;
  ASSERT_EQ(harness_run({"-q", "-m"}, "help name\nquit\n", out), 0) << out;
  EXPECT_NE(out.find("name NAME\n Lets you input your name. Also writes the log.nnn and\n"
                     " corresponding game.nnn files. For details please see\n"
                     " the auxiliary file format sections.\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("info zelvanchess Files"), std::string::npos) << out;
}

TEST(RecordsManual, ManPageFilesSectionDescribesEveryFile) {
  std::string page = read_file(MAN_PAGE);
  ASSERT_FALSE(page.empty()) << MAN_PAGE;
  std::string files = man_section(page, "FILES");
  for (const char* text : {"info zelvanchess Files", ".I zelvanchess.ini\n", "book.bin",
                           ".I log.nnn\n", ".I game.nnn\n", ".I players.dat\n", ".I EPD files\n",
                           "bm 1; id 1;", "name wins losses draws", "lock on the file"})
    EXPECT_NE(files.find(text), std::string::npos) << text << " in\n" << files;
  // The hint comes from the book, else from the engine.
  EXPECT_EQ(page.find("the move the program would play"), std::string::npos);
  EXPECT_NE(page.find(".B hint\nA move for the side to move: the book's move"), std::string::npos);
}

TEST(RecordsManual, InfoManualHasTheFileSectionsAndTheUciInterface) {
  if (access(INFO_FILE.c_str(), R_OK) != 0)
    GTEST_SKIP() << "no Info manual built: makeinfo (Debian package texinfo) was not "
                    "found when the build was configured";
  std::string info = read_file(INFO_FILE);
  for (const char* node : {"Configuration file", "Book files", "Game log files",
                           "Player database file", "EPD files", "Other files"})
    EXPECT_NE(info.find(std::string("Node: ") + node + ","), std::string::npos) << node;
  EXPECT_NE(info.find("Node: Files,"), std::string::npos);
  EXPECT_NE(info.find("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm 1; id 1;"),
            std::string::npos);

  // Every go parameter and every option the engine announces is described.
  size_t uci = info.find("Node: UCI,");
  ASSERT_NE(uci, std::string::npos);
  std::string chapter = info.substr(uci, info.find("Node: Files,") - uci);
  for (const char* word :
       {"wtime", "btime", "winc", "binc", "movestogo", "movetime", "depth", "nodes", "mate",
        "searchmoves", "infinite", "ponder", "MultiPV", "Threads", "Clear Hash", "Move Overhead",
        "UCI_AnalyseMode", "UCI_Chess960"})
    EXPECT_NE(chapter.find(word), std::string::npos) << word;
  std::string out;
  ASSERT_EQ(harness_run({"-u"}, "uci\nquit\n", out), 0) << out;
  size_t at = 0;
  int options = 0;
  while ((at = out.find("option name ", at)) != std::string::npos) {
    at += 12;
    std::string name = out.substr(at, out.find(" type ", at) - at);
    EXPECT_NE(info.find(name), std::string::npos) << "option " << name;
    options++;
  }
  EXPECT_GE(options, 20);
}

}  // namespace
