// The book as the xboard channel sees it: "bk", "book ...", the opening of the book file and
// the book's messages to the front end.
#pragma once

namespace adapter {

// "bk": the book moves of the position.
void cmd_bk(char* line);
// "book WORD [FILE]" (the word and file in Star[0]).
void cmd_book(char* line);
// Where the book's messages go: to the front end; at start-up to standard error; in a run
// that only builds a book (no front-end channel) to standard output, and the reason of a
// failed build to standard error.
enum book_report_t { BOOK_REPORT_XBOARD, BOOK_REPORT_START, BOOK_REPORT_STANDALONE };

// Opens the book named by BookFile. A failure switches the book off (a read-only book:
// learning off) and says why.
bool open_book(book_report_t report);
// "book add FILE": builds BookMakeFile from the PGN file (progress on standard output), then
// opens the book again when it was open or is on; false when the build failed.
bool book_add(const char* file_name, book_report_t report);
// A failed read or write of the book during play (book_message_hook), told to the front end.
void send_book_message(const char* text);

}  // namespace adapter
