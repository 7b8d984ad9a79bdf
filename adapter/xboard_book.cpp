// The book as the xboard channel sees it: "bk", "book on|off|best|worst|random|add FILE",
// the opening of the book file and the book's messages to the front end.
#include "adapter/xboard_book.h"

#include <sched.h>
#include <sys/select.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "adapter/adapter.h"
#include "adapter/board.h"
#include "adapter/book.h"
#include "adapter/book_make.h"
#include "adapter/engine.h"
#include "adapter/fen.h"
#include "adapter/line.h"
#include "adapter/move.h"
#include "adapter/move_do.h"
#include "adapter/move_legal.h"
#include "adapter/option.h"
#include "adapter/parse.h"
#include "adapter/san.h"
#include "adapter/search_control.h"
#include "adapter/strength.h"
#include "adapter/uci.h"
#include "adapter/xboard_option.h"

namespace adapter {

static void send_book_list();

// The listing, as interfaces read a "bk" answer: lines that begin with a blank, then an
// empty line. With the book off, or no book move for the position, one line says so.
void cmd_bk(char*) {
  if (option_get_bool("Book") && !chess960()) {
    send_book_list();
  } else {
    xboard_send(XBoard, "%s", " Book is off.");
    xboard_send(XBoard, "%s", "");
  }
}

// Where one message of the book goes.
static void book_report(book_report_t report, const char* message) {
  if (report == BOOK_REPORT_XBOARD) {
    xboard_send(XBoard, "%s", message);
  } else {
    fprintf(report == BOOK_REPORT_START ? stderr : stdout, "%s\n", message);
  }
}

bool book_add(const char* file_name, book_report_t report) {
  // The book file is rebuilt in place: close it first and reopen the new one.
  bool reopen = book_is_open();
  if (reopen) book_close();
  book_make_info_t info;
  bool built = book_make(file_name, BookMakeFile, nullptr, &info);
  fflush(stdout);
  // The progress went to standard output; the channel gets the failure as an answer, a run
  // with no channel shows the reason alone on standard error.
  if (!built) {
    my_string_first_line(info.error);
    if (report == BOOK_REPORT_XBOARD) {
      xboard_send(XBoard, "Error (book add failed): %s", info.error);
    } else {
      fprintf(stderr, "%s\n", info.error);
    }
  }
  if (reopen || option_get_bool("Book")) {
    book_clear();
    if (option_get_bool("Book")) open_book(report);
  }
  return built;
}

// "book WORD [FILE]"
void cmd_book(char*) {
  char* argument = Star[0];
  char word[256];
  int len = 0;
  while (argument[len] != '\0' && argument[len] != ' ') len++;
  snprintf(word, sizeof word, "%.*s", len, argument);
  const char* rest = argument + len;
  while (*rest == ' ') rest++;

  if (my_string_equal(word, "add")) {
    if (*rest != '\0') book_add(rest, BOOK_REPORT_XBOARD);
  } else if (my_string_equal(word, "on")) {
    option_set("Book", "true");
    // A book that cannot be opened leaves the book off, the engine's own book included.
    if (open_book(BOOK_REPORT_XBOARD)) uci_send_option(Uci, "OwnBook", "%s", "true");
  } else if (my_string_equal(word, "off")) {
    option_set("Book", "false");
    uci_send_option(Uci, "OwnBook", "%s", "false");
  } else if (my_string_equal(word, "best")) {
    option_set("BookRandom", "false");
    option_set("BookWorst", "false");
  } else if (my_string_equal(word, "worst")) {
    option_set("BookWorst", "true");
  } else if (my_string_equal(word, "random")) {
    option_set("BookRandom", "true");
    option_set("BookWorst", "false");
  }
}

// Opens the book named by BookFile; a book that cannot be opened switches the book off with
// a message instead of ending the program, and a read-only one switches learning off.
bool open_book(book_report_t report) {
  if (book_is_open()) book_close();
  book_clear();
  const char* name = option_get_string("BookFile");
  bool learn = option_get_bool("BookLearn");
  char error[1024];
  char message[1200];
  message[0] = '\0';
  bool ok = book_try_open(name, learn ? BOOK_READ_WRITE : BOOK_READ, error, sizeof error);
  if (!ok && learn) {
    char error_2[1024];
    if (book_try_open(name, BOOK_READ, error_2, sizeof error_2)) {
      ok = true;
      option_set("BookLearn", "false");
      my_string_first_line(error);
      snprintf(message, sizeof message, "Error (book is read only, learning off): %s", error);
    }
  }
  if (!ok) {
    option_set("Book", "false");
    my_string_first_line(error);
    snprintf(message, sizeof message, "Error (cannot open book): %s", error);
  }
  if (message[0] != '\0') {
    my_log("VANTOR %s\n", message);
    book_report(report, message);
  }
  return ok;
}

void send_book_message(const char* text) {
  xboard_send(XBoard, "%s", text);
}

static void send_book_list() {
  char list[FORMAT_BUFFER_SIZE * 4];
  if (!book_list(&Game->board, list, sizeof list)) return;
  if (list[0] == '\0') snprintf(list, sizeof list, "%s", " No book move for this position.");
  // One channel line per listing line, so that the front end prints them whole.
  char* line = list;
  while (*line != '\0') {
    char* end = strchr(line, '\n');
    if (end != nullptr) *end = '\0';
    xboard_send(XBoard, "%s", line);
    if (end == nullptr) break;
    line = end + 1;
  }
  xboard_send(XBoard, "%s", "");
}

}  // namespace adapter
