// The adapter's two entries: the adapter thread (tables and options, the configuration file,
// the engine hand-shake, the book, the ready signal to the front end, the main loop) and the
// run that only builds a book from a PGN file, with no engine and no channels.
#include "adapter/main.h"

#include <signal.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "adapter/adapter.h"
#include "adapter/attack.h"
#include "adapter/book.h"
#include "adapter/engine.h"
#include "adapter/hash.h"
#include "adapter/option.h"
#include "adapter/piece.h"
#include "adapter/square.h"
#include "adapter/strength.h"
#include "adapter/uci.h"
#include "adapter/util.h"
#include "adapter/xboard_book.h"

namespace adapter {

pthread_mutex_t adapter_init_mutex;
pthread_cond_t adapter_init_cond;
bool adapter_ready = false;

static void start_engine(const channels_t* channels);
static void read_config(const channels_t* channels);

// The tables, the options and the process-wide settings both entries need.
static void adapter_start() {
  Init = false;
  util_init();
  option_init();
  square_init();
  piece_init();
  attack_init();
  hash_init();
  my_random_init();
  my_fatal_hook(quit_fatal);
  // A peer that has gone must not kill the process on the next write.
  signal(SIGPIPE, SIG_IGN);
}

int main_adapter(const channels_t* channels) {
  pthread_setname_np(pthread_self(), "adapter");
  adapter_start();
  parse_option(channels);

  book_clear();
  if (option_get_bool("Book")) open_book(BOOK_REPORT_START);

  pthread_mutex_lock(&adapter_init_mutex);
  adapter_ready = true;
  pthread_cond_signal(&adapter_init_cond);
  pthread_mutex_unlock(&adapter_init_mutex);

  adapter_loop(channels);
  // Every line queued for the front end and the engine ("quit" among them) goes out first.
  io_finish(XBoard);
  io_finish(Engine->io);
  return 0;
}

int main_book_add(const char* file_name) {
  adapter_start();
  my_fatal_hook(nullptr);  // no engine to stop, no channel to empty
  read_config(nullptr);
  book_clear();
  if (option_get_bool("Book")) open_book(BOOK_REPORT_START);

  // The name as the xboard channel would have passed it on in "book add NAME": carriage
  // returns dropped, cut at a line feed, without surrounding spaces; none builds nothing.
  std::string name;
  for (const char* p = file_name; *p != '\0' && *p != '\n'; p++) {
    if (*p != '\r') name += *p;
  }
  size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return 0;
  name = name.substr(first, name.find_last_not_of(' ') + 1 - first);
  bool built = book_add(name.c_str(), BOOK_REPORT_STANDALONE);
  my_log("VANTOR *** QUIT ***\n");
  fflush(stdout);
  return built ? 0 : 1;
}

void parse_option(const channels_t* channels) {
  read_config(channels);
}

// The configuration file; `channels` null: a run with no engine, whose section is checked
// but not sent.
static void read_config(const channels_t* channels) {
  const char* file_name = option_get_string("OptionFile");
  char line[CONFIG_LINE_SIZE];
  char name[CONFIG_LINE_SIZE];
  char value[CONFIG_LINE_SIZE];

  const char* reason;
  FILE* file = my_file_open(file_name, "r", CONFIG_FILE_MAX, &reason);
  if (file == nullptr) {
    fprintf(stderr, "Can't open file \"%s\": %s - using defaults\n", file_name, reason);
    start_engine(channels);
  } else {
    bool engine_section = false;
    while (my_file_read_line(file, line, sizeof line)) {
      if (my_string_case_equal(line, "[engine]")) {
        engine_section = true;
        break;
      }
      if (parse_line(line, name, value)) option_set(name, value);
    }
    if (!engine_section) {
      fclose(file);
      my_fatal("parse_option(): missing [Engine] section\n");
    }

    start_engine(channels);

    while (my_file_read_line(file, line, sizeof line)) {
      if (line[0] == '[') {
        fclose(file);
        my_fatal("parse_option(): unknown section %s\n", line);
      }
      if (!parse_line(line, name, value) || channels == nullptr) continue;
      int size;
      if (my_string_case_equal(name, "Hash") && sscanf(value, "%d", &size) == 1) {
        // Held inside the engine's range, as "memory" holds it, so that the size reported
        // is the size in use.
        HashSize = uci_hash_size(Uci, size);
        uci_send_option(Uci, name, "%d", HashSize);
        continue;
      }
      uci_send_option(Uci, name, "%s", value);
    }
    fclose(file);
  }

  // A strength of the adapter's section, set after the engine's options (a "full" one leaves
  // them as the engine section put them).
  const char* strength = option_get_string("Strength");
  bool strength_ok =
      channels == nullptr ? strength_is_valid(strength) : strength_set(Uci, strength);
  if (!my_string_case_equal(strength, "full") && !strength_ok) {
    fprintf(stderr, "Strength \"%s\" is not a level from 0 to 20, elo N or full - ignored\n",
            strength);
    my_log("VANTOR strength \"%s\" ignored\n", strength);
  }
  if (channels == nullptr) return;

  uci_send_isready(Uci);

  if (my_string_equal(option_get_string("EngineName"), "<empty>")) {
    option_set("EngineName", Uci->name);
  }
  // Chess960 castling needs an engine that declares it.
  if (option_get_bool("Chess960") && !uci_plays_chess960(Uci)) {
    my_log("VANTOR Chess960 switched off: the engine does not declare UCI_Chess960\n");
    option_set("Chess960", "false");
  }
}

bool parse_line(const char* line, char* name, char* value) {
  char text[CONFIG_LINE_SIZE];
  snprintf(text, sizeof text, "%s", line);
  char* comment = strpbrk(text, ";#");
  if (comment != nullptr) *comment = '\0';

  char* equal = strchr(text, '=');
  if (equal == nullptr) return false;
  *equal = '\0';

  // Both sides lose their surrounding spaces (the space character only).
  char* parts[2] = {text, equal + 1};
  char* outs[2] = {name, value};
  for (int i = 0; i < 2; i++) {
    char* start = parts[i];
    while (*start == ' ') start++;
    char* end = start + strlen(start);
    while (end > start && end[-1] == ' ') end--;
    *end = '\0';
    if (*start == '\0') return false;
    snprintf(outs[i], CONFIG_LINE_SIZE, "%s", start);
  }
  return true;
}

// Opens the log once the adapter's own options are read, then the engine's channel and the
// UCI hand-shake; with no channels only the log.
static void start_engine(const channels_t* channels) {
  if (option_get_bool("Log")) my_log_open(option_get_string("LogFile"));
  my_log("VANTOR *** START ***\n");
  my_log("VANTOR INI file \"%s\"\n", option_get_string("OptionFile"));
  if (channels == nullptr) return;
  engine_open(Engine, channels);
  Init = true;
  uci_open(Uci, Engine);
}

}  // namespace adapter
