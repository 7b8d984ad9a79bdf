// The book as the xboard channel sees it: "bk", "book ...", the opening of the book file and
// the book's messages to the front end.
#pragma once

namespace adapter {

// "bk": the book moves of the position.
void cmd_bk(char* line);
// "book WORD [FILE]" (the word and file in Star[0]).
void cmd_book(char* line);
// Opens the book named by BookFile. A failure switches the book off (a read-only book:
// learning off) and says why: on standard error `at_start`, else to the front end.
bool open_book(bool at_start);
// The book maker's messages, as lines to the front end.
void send_book_message(const char* text);

}  // namespace adapter
