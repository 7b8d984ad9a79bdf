// The adapter's UCI client: handshake, option table, engine-line parser and stop bookkeeping.
#include "adapter/uci.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "adapter/fen.h"
#include "adapter/line.h"
#include "adapter/move.h"
#include "adapter/move_do.h"
#include "adapter/move_legal.h"
#include "adapter/option.h"
#include "adapter/parse.h"
#include "adapter/util.h"

namespace adapter {

// Keeps one engine's state in step with the lines it sends. uci_parse splits a line into command
// and argument, the parse functions store the values, and the returned event bits tell the caller
// what changed; wait_for_event repeats this until a wanted event arrives. `searching` and
// `pending_nb` together decide whose answer a line belongs to: after a stop, late info lines are
// dropped and the owed bestmove merely lowers the count. Moves are read against uci->board, so
// that board must hold the searched position while lines are parsed.
uci_t Uci[1];

// Marks a text the engine has not supplied, which an empty string could not tell from an empty
// value.
static const char Empty[] = "<empty>";

static void free_strings(uci_t* uci);
static int parse_bestmove(uci_t* uci, const char* argument);
static void parse_id(uci_t* uci, const char* argument);
static int parse_info(uci_t* uci, const char* argument);
static void parse_declared_option(uci_t* uci, const char* argument);
static void parse_score(uci_t* uci, const char* argument);
static int read_move(const char* string, const board_t* board);
static void send_setoption(uci_t* uci, uci_option_t* opt);
static bool option_may_go(uci_t* uci, const uci_option_t* opt, bool releasing);
static void log_unknown_option(const char* option, const char* command);
static int wait_for_event(uci_t* uci, int wanted, int* last);

void uci_open(uci_t* uci, engine_t* engine) {
  uci->engine = engine;
  free_strings(uci);
  my_string_set(&uci->name, Empty);
  my_string_set(&uci->author, Empty);
  uci->ready = false;
  uci->ready_nb = 0;
  uci->costly_sent = false;
  uci->searching = false;
  uci->pending_nb = 0;
  board_start(&uci->board);
  uci_clear(uci);

  engine_send(uci->engine, "uci");
  int last;
  wait_for_event(uci, EVENT_UCI, &last);
}

// The identity and option texts; the record is a zeroed global before its first opening.
static void free_strings(uci_t* uci) {
  my_string_clear(&uci->name);
  my_string_clear(&uci->author);
  for (int i = 0; i < uci->option_nb; i++) {
    my_string_clear(&uci->option[i].name);
    my_string_clear(&uci->option[i].value);
    my_string_clear(&uci->option[i].sent);
    my_string_clear(&uci->option[i].type);
    my_string_clear(&uci->option[i].vars);
  }
  uci->option_nb = 0;
}

void uci_clear(uci_t* uci) {
  uci->best_move = MoveNone;
  uci->ponder_move = MoveNone;
  uci->score = 0;
  uci->depth = 0;
  uci->sel_depth = 0;
  line_clear(uci->pv);
  uci->best_score = 0;
  uci->best_depth = 0;
  uci->best_sel_depth = 0;
  line_clear(uci->best_pv);
  uci->node_nb = 0;
  uci->time = 0.0;
  uci->speed = 0.0;
  uci->cpu = 0.0;
  uci->hash = 0.0;
  line_clear(uci->current_line);
  uci->root_move = MoveNone;
  uci->root_move_pos = 0;
  // Taken from uci->board, so a new position must be in place before uci_clear is called.
  uci->root_move_nb = board_mobility(&uci->board);
}

void uci_send_isready(uci_t* uci) {
  engine_send(uci->engine, "isready");
  uci->ready_nb++;
  uci->costly_sent = false;  // its "readyok" will say that the engine is done with it
}

void uci_send_stop(uci_t* uci) {
  engine_send(uci->engine, "stop");
  // Cleared at once so that info lines of the stopped search are ignored, while pending_nb stays
  // up until its bestmove comes.
  uci->searching = false;
}

int uci_send_stop_sync(uci_t* uci) {
  uci_send_stop(uci);
  // With no bestmove owed, EVENT_STOP could not arrive and the wait would not end.
  if (uci->pending_nb == 0) return 0;
  int last;
  int events = wait_for_event(uci, EVENT_STOP, &last);
  return events | (last & ~EVENT_STOP);
}

void uci_send_ucinewgame(uci_t* uci) {
  if (option_get_int("UCIVersion") >= 2) engine_send(uci->engine, "ucinewgame");
}

const uci_option_t* uci_option_find(const uci_t* uci, const char* name) {
  for (int i = 0; i < uci->option_nb; i++) {
    if (my_string_case_equal(uci->option[i].name, name)) return &uci->option[i];
  }
  return nullptr;
}

bool uci_option_exist(const uci_t* uci, const char* name) {
  return uci_option_find(uci, name) != nullptr;
}

bool uci_plays_chess960(const uci_t* uci) {
  const uci_option_t* opt = uci_option_find(uci, "UCI_Chess960");
  return opt != nullptr && my_string_equal(opt->type, "check");
}

// An option changed during a search would be ignored by the engine, so it is held back and
// sent once no search is running. A costly one is held back too, for uci_release_options.
// A value changed back to the one the engine has needs nothing sent.
void uci_send_option(uci_t* uci, const char* name, const char* format, ...) {
  char value[UCI_STRING_SIZE];
  va_list ap;
  va_start(ap, format);
  vsnprintf(value, sizeof value, format, ap);
  va_end(ap);

  for (int i = 0; i < uci->option_nb; i++) {
    uci_option_t* opt = &uci->option[i];
    if (!my_string_case_equal(opt->name, name) || my_string_equal(opt->value, value)) continue;
    my_string_set(&opt->value, value);
    opt->pending = !my_string_equal(opt->value, opt->sent);
    if (!opt->pending) continue;
    if (option_may_go(uci, opt, false)) {
      send_setoption(uci, opt);
    } else {
      my_log("VANTOR option \"%s\" held back\n", opt->name);
    }
  }
}

void uci_flush_options(uci_t* uci) {
  if (uci->searching) return;
  for (int i = 0; i < uci->option_nb; i++) {
    // send_setoption clears `pending`, so a second flush does not repeat the command.
    if (uci->option[i].pending) send_setoption(uci, &uci->option[i]);
  }
}

void uci_release_options(uci_t* uci) {
  for (int i = 0; i < uci->option_nb; i++) {
    uci_option_t* opt = &uci->option[i];
    if (opt->pending && option_may_go(uci, opt, true)) send_setoption(uci, opt);
  }
}

int uci_hash_size(const uci_t* uci, long long size) {
  const uci_option_t* hash = uci_option_find(uci, "Hash");
  if (hash != nullptr && hash->has_range) {
    if (size < hash->min) size = hash->min;
    if (size > hash->max) size = hash->max;
  }
  if (size < 0) size = 0;
  if (size > 1 << 20) size = 1 << 20;
  return static_cast<int>(size);
}

// Returns EVENT_NONE for an empty line, an unknown command and lines that only store data. An
// argument longer than UCI_STRING_SIZE - 1 characters is cut.
int uci_parse(uci_t* uci, const char* line) {
  parse_t parse[1];
  char command[UCI_STRING_SIZE];
  char argument[UCI_STRING_SIZE];
  int event = EVENT_NONE;

  parse_open(parse, line);
  if (parse_get_word(parse, command, sizeof command)) {
    // The rest of the line, spaces and all, is the argument.
    const char* rest = line + parse->pos;
    while (*rest == ' ') rest++;
    snprintf(argument, sizeof argument, "%s", rest);

    if (my_string_equal(command, "bestmove")) {
      event = parse_bestmove(uci, argument);
    } else if (my_string_equal(command, "id")) {
      parse_id(uci, argument);
    } else if (my_string_equal(command, "info")) {
      event = parse_info(uci, argument);
    } else if (my_string_equal(command, "option")) {
      parse_declared_option(uci, argument);
    } else if (my_string_equal(command, "readyok")) {
      // A readyok nobody asked for must not push the count below 0.
      if (uci->ready_nb > 0) {
        uci->ready_nb--;
        if (uci->ready_nb == 0) event = EVENT_READY;
      }
    } else if (my_string_equal(command, "uciok")) {
      event = EVENT_UCI;
    }
  }
  parse_close(parse);
  return event;
}

int uci_mate_score(int mate) {
  long long mate_score = option_get_int("MateScore");
  long long score = 0;
  if (mate > 0) score = mate_score - 2LL * mate + 1;
  if (mate < 0) score = -mate_score - 2LL * mate;
  if (score > INT_MAX) return INT_MAX;
  if (score < INT_MIN) return INT_MIN;
  return static_cast<int>(score);
}

// Options whose change keeps the engine busy for a while (the table is allocated anew).
static bool option_is_costly(const uci_option_t* opt) {
  return my_string_case_equal(opt->name, "Hash");
}

static void send_setoption(uci_t* uci, uci_option_t* opt) {
  engine_send(uci->engine, "setoption name %s value %s", opt->name, opt->value);
  my_string_set(&opt->sent, opt->value);
  opt->pending = false;
  // Only an engine that has set itself up (its first "readyok") pays for a change.
  if (option_is_costly(opt) && uci->ready) uci->costly_sent = true;
}

// Whether the option may be sent now. A costly change goes out only when the held-back
// options are released, once the lines that came with it have been read (so that a burst
// comes to its last value), and not right behind another: an "isready" goes out in its place
// and the next change waits for its answer, merging the ones that arrive meanwhile.
static bool option_may_go(uci_t* uci, const uci_option_t* opt, bool releasing) {
  if (uci->searching) return false;
  if (!option_is_costly(opt)) return true;
  // Before its first "isready" the engine has built nothing that a change could cost.
  if (!uci->ready && uci->ready_nb == 0) return true;
  if (!releasing || uci->ready_nb != 0) return false;
  if (uci->costly_sent) {
    uci_send_isready(uci);
    return false;
  }
  return true;
}

static int parse_bestmove(uci_t* uci, const char* argument) {
  // A bestmove is taken as the current answer when exactly one is owed and its search still runs.
  // With pending_nb at 2 after a stop and a new search, the first bestmove lowers it to 1 and
  // gives no event, and the second is the real answer.
  if (!uci->searching || uci->pending_nb != 1) {
    // The answer of a search that was stopped.
    if (uci->pending_nb > 0) {
      uci->pending_nb--;
      if (uci->pending_nb == 0) return EVENT_STOP;
    }
    return EVENT_NONE;
  }
  uci->searching = false;
  uci->pending_nb = 0;

  parse_t parse[1];
  char word[UCI_STRING_SIZE];
  parse_open(parse, argument);
  if (!parse_get_word(parse, word, sizeof word)) my_fatal("parse_bestmove(): missing argument\n");
  uci->best_move = read_move(word, &uci->board);
  uci->ponder_move = MoveNone;

  while (parse_get_word(parse, word, sizeof word)) {
    if (my_string_equal(word, "ponder")) {
      if (!parse_get_word(parse, word, sizeof word)) break;
      // The ponder move belongs to the position after best_move, so that move is played on a copy,
      // leaving uci->board alone; it must be legal before move_do is tried. A ponder move that
      // does not fit is dropped silently.
      if (uci->best_move != MoveNone && move_is_legal(uci->best_move, &uci->board)) {
        board_t board[1];
        board_copy(board, &uci->board);
        move_do(board, uci->best_move);
        int move = move_from_can(word, board);
        if (move != MoveNone && move_is_legal(move, board)) uci->ponder_move = move;
      }
    } else {
      log_unknown_option(word, "bestmove");
    }
  }
  parse_close(parse);
  return EVENT_MOVE;
}

// The null move ("0000", also "(none)" and the engine's "a1a1") means the engine had no move.
static int read_move(const char* string, const board_t* board) {
  if (my_string_equal(string, "0000") || my_string_equal(string, "(none)") ||
      my_string_equal(string, "a1a1")) {
    return MoveNone;
  }
  int move = move_from_can(string, board);
  // A best move that cannot be read is fatal, whereas a bad ponder word is merely dropped.
  if (move == MoveNone) my_fatal("parse_bestmove(): not a move \"%s\"\n", string);
  return move;
}

// Reads and parses the engine's lines until one gives an event of `wanted`; returns the
// events of the lines before it, and that line's own events in *last.
static int wait_for_event(uci_t* uci, int wanted, int* last) {
  // The loop ends on a wanted event, so the request that causes it must have been sent before.
  int events = 0;
  char string[UCI_STRING_SIZE];
  for (;;) {
    engine_get(uci->engine, string, sizeof string);
    *last = uci_parse(uci, string);
    if ((*last & wanted) != 0) return events;
    events |= *last;
  }
}

static void log_unknown_option(const char* option, const char* command) {
  my_log("VANTOR unknown option \"%s\" for command \"%s\"\n", option, command);
}

// Reads the "keyword value" pairs of a command's argument, a value running up to the next
// keyword. `handle` (keyword, value, found: a value was there; else the value is empty)
// returns false for a word it does not know, which is logged under the command's name.
template <typename Handler>
static void parse_pairs(const char* argument, const char* command,
                        std::initializer_list<const char*> keywords, Handler handle) {
  parse_t parse[1];
  char option[UCI_STRING_SIZE];
  char value[UCI_STRING_SIZE];
  parse_open(parse, argument);
  // Keywords have to be registered before the first read, as they mark where a value ends.
  for (const char* keyword : keywords) parse_add_keyword(parse, keyword);
  while (parse_get_word(parse, option, sizeof option)) {
    bool found = parse_get_string(parse, value, sizeof value);
    // Handlers may use the value without looking at `found`: the one in parse_info passes it to
    // my_atoi in each case.
    if (!found) value[0] = '\0';
    if (!handle(option, value, found)) log_unknown_option(option, command);
  }
  parse_close(parse);
}

static void parse_id(uci_t* uci, const char* argument) {
  parse_pairs(argument, "id", {"author", "name"},
              [uci](const char* option, const char* value, bool found) {
                if (my_string_equal(option, "author")) {
                  if (found) my_string_set(&uci->author, value);
                } else if (my_string_equal(option, "name")) {
                  if (found) my_string_set(&uci->name, value);
                } else {
                  return false;
                }
                return true;
              });
}

static int parse_info(uci_t* uci, const char* argument) {
  if (!uci->searching || uci->pending_nb != 1) return EVENT_NONE;  // an older search's line

  int event = EVENT_NONE;
  bool has_pv = false;
  auto handle = [uci, &event, &has_pv](const char* option, const char* value, bool) {
    // Computed for text values too, but used in the numeric branches alone, where negative numbers
    // are discarded.
    int n = my_atoi(value);
    if (my_string_equal(option, "cpuload")) {
      if (n >= 0) uci->cpu = n / 1000.0;
    } else if (my_string_equal(option, "currline")) {
      line_from_can(uci->current_line, &uci->board, value, UCI_LINE_SIZE);
    } else if (my_string_equal(option, "currmove")) {
      uci->root_move = move_from_can(value, &uci->board);
    } else if (my_string_equal(option, "currmovenumber")) {
      // The engine counts from 1, root_move_pos from 0; numbers above root_move_nb are ignored.
      if (n > 0 && n <= uci->root_move_nb) uci->root_move_pos = n - 1;
    } else if (my_string_equal(option, "depth")) {
      if (n >= 0) {
        // Raised for a deeper iteration only, so repeated lines of one depth give a single event.
        if (n > uci->depth) event |= EVENT_DEPTH;
        uci->depth = n;
      }
    } else if (my_string_equal(option, "hashfull")) {
      if (n >= 0) uci->hash = n / 1000.0;
    } else if (my_string_equal(option, "nodes")) {
      int64_t nodes = my_atoll(value);
      if (nodes >= 0) uci->node_nb = nodes;
    } else if (my_string_equal(option, "nps")) {
      if (n >= 0) uci->speed = n;
    } else if (my_string_equal(option, "pv")) {
      line_from_can(uci->pv, &uci->board, value, UCI_LINE_SIZE);
      has_pv = true;
      event |= EVENT_PV;
    } else if (my_string_equal(option, "score")) {
      // For "score cp 35 nodes 9000" the value is "cp 35", because cp is not a keyword at this
      // level; parse_score splits it again.
      parse_score(uci, value);
    } else if (my_string_equal(option, "seldepth")) {
      if (n >= 0) uci->sel_depth = n;
    } else if (my_string_equal(option, "time")) {
      if (n >= 0) uci->time = n / 1000.0;
    } else if (my_string_equal(option, "multipv") || my_string_equal(option, "refutation") ||
               my_string_equal(option, "string") || my_string_equal(option, "tbhits")) {
      // read and ignored
    } else {
      return false;
    }
    return true;
  };
  parse_pairs(argument, "info",
              {"cpuload", "currline", "currmove", "currmovenumber", "depth", "hashfull", "multipv",
               "nodes", "nps", "pv", "refutation", "score", "seldepth", "string", "tbhits", "time"},
              handle);

  // Done after the whole line is read, since score or depth may follow pv. Lines without pv leave
  // the best_ fields alone, so those stay with the line held in best_pv.
  if (has_pv) {
    uci->best_score = uci->score;
    uci->best_depth = uci->depth;
    uci->best_sel_depth = uci->sel_depth;
    line_copy(uci->best_pv, uci->pv);
  }
  return event;
}

static void parse_score(uci_t* uci, const char* argument) {
  parse_pairs(
      argument, "score", {"cp", "lowerbound", "mate", "upperbound"},
      [uci](const char* option, const char* value, bool found) {
        if (my_string_equal(option, "cp")) {
          if (found) uci->score = my_atoi(value);
        } else if (my_string_equal(option, "mate")) {
          if (found) uci->score = uci_mate_score(my_atoi(value));
        } else if (my_string_equal(option, "lowerbound") || my_string_equal(option, "upperbound")) {
          // bounds are accepted and ignored
        } else {
          return false;
        }
        return true;
      });
}

static void parse_declared_option(uci_t* uci, const char* argument) {
  if (uci->option_nb >= UCI_OPTION_NB) return;
  uci_option_t* opt = &uci->option[uci->option_nb++];
  opt->name = nullptr;
  my_string_set(&opt->name, Empty);
  opt->value = nullptr;
  my_string_set(&opt->value, Empty);
  opt->sent = nullptr;
  opt->type = nullptr;
  my_string_set(&opt->type, Empty);
  opt->vars = nullptr;
  my_string_set(&opt->vars, "");
  opt->pending = false;
  opt->has_range = false;
  opt->min = 0;
  opt->max = 0;
  bool has_min = false;
  bool has_max = false;

  auto handle = [opt, &has_min, &has_max](const char* option, const char* value, bool found) {
    if (my_string_equal(option, "name")) {
      if (found) my_string_set(&opt->name, value);
    } else if (my_string_equal(option, "default")) {
      if (found) my_string_set(&opt->value, value);
    } else if (my_string_equal(option, "min")) {
      if (found) opt->min = my_atoi(value), has_min = true;
    } else if (my_string_equal(option, "max")) {
      if (found) opt->max = my_atoi(value), has_max = true;
    } else if (my_string_equal(option, "type")) {
      if (found) my_string_set(&opt->type, value);
    } else if (my_string_equal(option, "var")) {
      // Kept for the interfaces the adapter announces the option to.
      if (found) {
        std::string vars = opt->vars;
        vars += value;
        vars += '\n';
        my_string_set(&opt->vars, vars.c_str());
      }
    } else {
      return false;
    }
    return true;
  };
  parse_pairs(argument, "option", {"default", "max", "min", "name", "type", "var"}, handle);
  opt->has_range = has_min && has_max;
  my_string_set(&opt->sent, opt->value);
  if (my_string_equal(opt->name, "Hash") && !my_string_equal(opt->value, Empty)) {
    sscanf(opt->value, "%d", &HashSize);
  }
}

}  // namespace adapter
