// The PGN writer's layout of comments that come before the first move.
#include <gtest/gtest.h>

#include <string>

#include "pgn_fixture.h"

using namespace frontend;

namespace {

class AuditRecordsPgn : public RecordsTest {};

// The initial comment stands between blank lines: one before it, one between it and the
// first move, whether or not the stored text ends with its own newline.
TEST_F(AuditRecordsPgn, InitialCommentIsFollowedByABlankLine) {
  struct {
    const char* movetext;
    const char* written;
  } cases[] = {
      {"{intro} 1. e4 *", "\n{intro}\n\n1. e4 *\n\n"},
      {"; line\n1. e4 *", "\n; line\n\n1. e4 *\n\n"},
  };
  for (const auto& c : cases) {
    write_file("in.pgn", std::string("[Event \"E\"]\n\n") + c.movetext);
    output_of([] { PGNReadFromFile("in.pgn", 0); });
    ASSERT_NE(PGNTags.initial_comments, nullptr) << c.movetext;
    ASSERT_EQ(PGNSaveToFile("out.pgn", "*"), 1);
    std::string text = read_file("out.pgn");
    size_t tags_end = text.find("\n\n");
    ASSERT_NE(tags_end, std::string::npos) << text;
    EXPECT_EQ(text.substr(tags_end + 2), c.written) << c.movetext;
    unlink("out.pgn");
  }
}

}  // namespace
