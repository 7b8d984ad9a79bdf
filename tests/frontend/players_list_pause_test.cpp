// `list` pauses after every tenth record, the last one included.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "frontend/players.h"
#include "pgn_fixture.h"

using namespace frontend;

namespace {

using AuditRecordsPlayers = RecordsTest;

TEST_F(AuditRecordsPlayers, ListPausesAfterEveryTenthRecord) {
  struct {
    int records;
    int pauses;
  } cases[] = {{9, 0}, {10, 1}, {20, 2}, {25, 2}};
  for (const auto& c : cases) {
    std::string players;
    for (int i = 0; i < c.records; i++) {
      char line[32];
      snprintf(line, sizeof line, "P%d 1 0 0\n", 100 + i);
      players += line;
    }
    write_file("players.dat", players);
    // Enough answers for every pause, read from a file put in place of standard input.
    write_file("answers", "x\nx\nx\nx\n");
    int saved = dup(0);
    int answers = open("answers", O_RDONLY);
    ASSERT_GE(answers, 0);
    ASSERT_EQ(dup2(answers, 0), 0);
    close(answers);
    clearerr(stdin);
    std::string out = output_of([] { ListCommand(""); });
    dup2(saved, 0);
    close(saved);
    clearerr(stdin);

    int pauses = 0;
    for (size_t at = 0;
         (at = out.find("[Type a character to continue.]\n", at)) != std::string::npos; at++)
      pauses++;
    EXPECT_EQ(pauses, c.pauses) << c.records << " records:\n" << out;
    EXPECT_EQ(lines_of(out).size(), (size_t)(c.records + c.pauses)) << out;
  }
}

}  // namespace
