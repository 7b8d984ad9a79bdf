// The engine's UCI options, kept as text and converted when read.
#include "engine/option.h"

#include <strings.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/util.h"

namespace engine {

// Looks up named settings in one fixed table and gives callers typed access to them. option_init
// stores the defaults, option_set replaces a value, and the getters search the table and convert
// again on each call, so a change is seen by the next read. option_set itself does no validation:
// option_check is a separate question, to be asked before storing. Lookups go through option_find,
// whose result points into the table itself.
struct option_t {
  const char* name;
  bool declare;
  const char* init;
  const char* type;
  const char* extra;
  const char* value;
};

// Row order is the order in which option_list announces the options. Names must differ, since
// option_find stops at the first match. The extra text is parsed as well as printed: option_clamp
// reads "min N max M" for a spin, and option_check splits a combo at " var ", so a new row must
// keep these forms.
static option_t Option[] = {
    {"Hash", true, "16", "spin", "min 4 max 1024", nullptr},
    {"Ponder", true, "false", "check", "", nullptr},
    {"OwnBook", true, "true", "check", "", nullptr},
    {"BookFile", true, "book_small.bin", "string", "", nullptr},
    {"NullMove Pruning", true, "Fail High", "combo", "var Always var Fail High var Never", nullptr},
    {"NullMove Reduction", true, "3", "spin", "min 1 max 3", nullptr},
    {"Verification Search", true, "Endgame", "combo", "var Always var Endgame var Never", nullptr},
    {"Verification Reduction", true, "5", "spin", "min 1 max 6", nullptr},
    {"History Pruning", true, "true", "check", "", nullptr},
    {"History Threshold", true, "60", "spin", "min 0 max 100", nullptr},
    {"Futility Pruning", true, "false", "check", "", nullptr},
    {"Futility Margin", true, "100", "spin", "min 0 max 500", nullptr},
    {"Delta Pruning", true, "false", "check", "", nullptr},
    {"Delta Margin", true, "50", "spin", "min 0 max 500", nullptr},
    {"Quiescence Check Plies", true, "1", "spin", "min 0 max 2", nullptr},
    {"Material", true, "100", "spin", "min 0 max 400", nullptr},
    {"Piece Activity", true, "100", "spin", "min 0 max 400", nullptr},
    {"King Safety", true, "100", "spin", "min 0 max 400", nullptr},
    {"Pawn Structure", true, "100", "spin", "min 0 max 400", nullptr},
    {"Passed Pawns", true, "100", "spin", "min 0 max 400", nullptr},
    {"Move Overhead", true, "10", "spin", "min 0 max 5000", nullptr},
    {"UCI_AnalyseMode", true, "false", "check", "", nullptr},
    {"UCI_Chess960", true, "false", "check", "", nullptr},
    {"Clear Hash", true, "", "button", "", nullptr},
    {"MultiPV", true, "1", "spin", "min 1 max 64", nullptr},
    {"Threads", true, "1", "spin", "min 1 max 64", nullptr},
    {"Skill Level", true, "20", "spin", "min 0 max 20", nullptr},
    {"UCI_LimitStrength", true, "false", "check", "", nullptr},
    {"UCI_Elo", true, "1500", "spin", "min 250 max 1950", nullptr},
    {"Search", true, "Classic", "combo", "var Classic var Modern", nullptr},
    // Letters of the modern search's parts to leave out, for measuring them (not listed).
    {"Search Parts Off", false, "", "string", "", nullptr},
};

constexpr int OPTION_NB = (int)(sizeof Option / sizeof Option[0]);

static option_t* option_find(const char name[]);
static int option_clamp(const option_t* opt, int value);
static bool text_is_integer(const char text[]);

// A second call puts the defaults back over whatever option_set stored.
void option_init() {
  for (int i = 0; i < OPTION_NB; i++) {
    option_t* opt = option_find(Option[i].name);
    my_string_set(&opt->value, opt->init);
  }
}

void option_list() {
  for (int i = 0; i < OPTION_NB; i++) {
    const option_t* opt = &Option[i];
    if (!opt->declare) continue;
    // The value is null until option_init has run; the default stands in for it.
    const char* value = opt->value != nullptr ? opt->value : opt->init;
    if (strcmp(opt->type, "button") == 0) {
      // A button has no value.
      send("option name %s type %s", opt->name, opt->type);
    } else if (opt->extra[0] != '\0') {
      send("option name %s type %s default %s %s", opt->name, opt->type, value, opt->extra);
    } else {
      // An empty extra gets its own format, so that the line does not end in a stray blank.
      send("option name %s type %s default %s", opt->name, opt->type, value);
    }
  }
}

// Stores the text as given and returns false only for an unknown name. With "5000" set for "Hash",
// option_get returns "5000" while option_get_int returns 1024.
bool option_set(const char name[], const char value[]) {
  option_t* opt = option_find(name);
  if (opt == nullptr) return false;
  my_string_set(&opt->value, value);
  return true;
}

const char* option_get(const char name[]) {
  option_t* opt = option_find(name);
  // The next line dereferences opt, so this relies on my_fatal not returning.
  if (opt == nullptr) my_fatal("option_get(): unknown option \"%s\"\n", name);
  return opt->value != nullptr ? opt->value : opt->init;
}

const char* option_get_string(const char name[]) {
  return option_get(name);
}

int option_get_int(const char name[]) {
  option_t* opt = option_find(name);
  if (opt == nullptr) my_fatal("option_get(): unknown option \"%s\"\n", name);
  // Text without a leading number parses to 0 before the clamp, so "abc" stored under "Hash" reads
  // as 4, its minimum.
  return option_clamp(opt, option_parse_int(opt->value != nullptr ? opt->value : opt->init));
}

const char* option_name(const char name[]) {
  const option_t* opt = option_find(name);
  return opt != nullptr ? opt->name : nullptr;
}

const char* option_type(const char name[]) {
  const option_t* opt = option_find(name);
  return opt != nullptr ? opt->type : "";
}

const char* option_extra(const char name[]) {
  const option_t* opt = option_find(name);
  if (opt == nullptr) return "";
  // A check's row has an empty extra, so the wording for messages is supplied here.
  if (strcmp(opt->type, "check") == 0) return "true or false";
  return opt->extra;
}

int option_check(const char name[], const char value[]) {
  const option_t* opt = option_find(name);
  if (opt == nullptr) return OPTION_VALUE_BAD;
  if (strcmp(opt->type, "spin") == 0) {
    if (!text_is_integer(value)) return OPTION_VALUE_BAD;
    int read = option_parse_int(value);
    // A value the clamp changes was outside the range: 2000 for "Hash" comes back as 1024. Digits
    // too long for an int have already saturated, so they cannot wrap round to a number that looks
    // valid.
    return option_clamp(opt, read) == read ? OPTION_VALUE_OK : OPTION_VALUE_OUT_OF_RANGE;
  }
  if (strcmp(opt->type, "check") == 0) {
    static const char* const WORDS[] = {"true", "false", "yes", "no", "1", "0"};
    for (const char* word : WORDS) {
      if (my_string_equal(value, word)) return OPTION_VALUE_OK;
    }
    return OPTION_VALUE_BAD;
  }
  if (strcmp(opt->type, "combo") == 0) {
    // The choices are the texts after each "var ", up to the next one.
    for (const char* var = strstr(opt->extra, "var "); var != nullptr;) {
      // In "var Always var Fail High var Never" the first choice starts at "Always" and ends 6
      // characters on, at the next " var ". Continuing from next + 1 lands on that "var ", and a
      // choice such as "Fail High" may contain a blank.
      const char* choice = var + 4;
      const char* next = strstr(choice, " var ");
      size_t len = next != nullptr ? (size_t)(next - choice) : strlen(choice);
      // The lengths must agree because strncasecmp compares just len characters; otherwise "Never
      // mind" would pass as "Never".
      if (strlen(value) == len && strncasecmp(value, choice, len) == 0) return OPTION_VALUE_OK;
      var = next != nullptr ? next + 1 : nullptr;
    }
    return OPTION_VALUE_BAD;
  }
  // Strings and buttons end up here and accept any text.
  return OPTION_VALUE_OK;
}

int option_parse_int(const char text[]) {
  // The wider type lets the limits be tested before narrowing. strtoll gives 0 when there are no
  // digits and saturates at its own limits.
  long long value = strtoll(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return (int)value;
}

bool option_get_bool(const char name[]) {
  const char* value = option_get(name);
  // Any other text, a misspelt word included, reads as false.
  return my_string_equal(value, "true") || my_string_equal(value, "yes") ||
         my_string_equal(value, "1");
}

// A spin option is read within its declared range, whatever text was set: every caller may
// compute with it without overflowing.
static int option_clamp(const option_t* opt, int value) {
  if (strcmp(opt->type, "spin") != 0) return value;
  int min, max;
  // Without two readable bounds the value passes through unchanged.
  if (sscanf(opt->extra, "min %d max %d", &min, &max) != 2) return value;
  if (value < min) return min;
  if (value > max) return max;
  return value;
}

// An optional sign and at least one digit, blanks around them allowed.
static bool text_is_integer(const char text[]) {
  while (*text == ' ') text++;
  if (*text == '-' || *text == '+') text++;
  // Refuses an empty text or a lone sign.
  if (*text < '0' || *text > '9') return false;
  while (*text >= '0' && *text <= '9') text++;
  while (*text == ' ') text++;
  // "12abc" is refused here, although option_parse_int would read it as 12.
  return *text == '\0';
}

static option_t* option_find(const char name[]) {
  for (int i = 0; i < OPTION_NB; i++) {
    if (my_string_equal(Option[i].name, name)) return &Option[i];
  }
  return nullptr;
}

}  // namespace engine
