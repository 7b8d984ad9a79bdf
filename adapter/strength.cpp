// The playing strength as the console and the configuration file set it: a skill level, a
// rating, or full strength, passed to the engine as its strength options.
#include "adapter/strength.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "adapter/util.h"

namespace adapter {

constexpr int LEVEL_FULL = 20;
constexpr int ELO_MAX = 10000;

static bool read_number(const char* text, long min, long max, long* number);
static const char* option_value(const uci_t* uci, const char* name);

// What a strength text asks for: full strength, a rating or a level (with its number);
// false for text that is none of them.
enum strength_kind_t { STRENGTH_FULL, STRENGTH_ELO, STRENGTH_LEVEL };

static bool strength_read(const char* text, strength_kind_t* kind, long* number) {
  while (*text == ' ') text++;
  *number = 0;
  if (my_string_case_equal(text, "full")) {
    *kind = STRENGTH_FULL;
  } else if (strncasecmp(text, "elo", 3) == 0) {
    if (!read_number(text + 3, 1, ELO_MAX, number)) return false;
    *kind = STRENGTH_ELO;
  } else if (read_number(text, 0, LEVEL_FULL, number)) {
    *kind = STRENGTH_LEVEL;
  } else {
    return false;
  }
  return true;
}

bool strength_is_valid(const char* text) {
  strength_kind_t kind;
  long number;
  return strength_read(text, &kind, &number);
}

bool strength_set(uci_t* uci, const char* text) {
  strength_kind_t kind;
  long number;
  if (!strength_read(text, &kind, &number)) return false;
  if (kind == STRENGTH_FULL) {
    uci_send_option(uci, "UCI_LimitStrength", "%s", "false");
    uci_send_option(uci, "Skill Level", "%d", LEVEL_FULL);
  } else if (kind == STRENGTH_ELO) {
    // The engine holds the rating inside its declared range; so does what is shown.
    const uci_option_t* elo = uci_option_find(uci, "UCI_Elo");
    if (elo != nullptr && elo->has_range) {
      number = number < elo->min ? elo->min : (number > elo->max ? elo->max : number);
    }
    uci_send_option(uci, "UCI_Elo", "%ld", number);
    uci_send_option(uci, "UCI_LimitStrength", "%s", "true");
  } else {
    uci_send_option(uci, "UCI_LimitStrength", "%s", "false");
    uci_send_option(uci, "Skill Level", "%ld", number);
  }
  return true;
}

void strength_describe(const uci_t* uci, char* text, size_t size) {
  const char* limit = option_value(uci, "UCI_LimitStrength");
  const char* elo = option_value(uci, "UCI_Elo");
  const char* level = option_value(uci, "Skill Level");
  if (limit != nullptr && my_string_case_equal(limit, "true") && elo != nullptr) {
    snprintf(text, size, "%d Elo", atoi(elo));
  } else if (level != nullptr && atoi(level) < LEVEL_FULL) {
    snprintf(text, size, "level %d", atoi(level));
  } else {
    snprintf(text, size, "full");
  }
}

// A whole number from min to max, blanks around it allowed.
static bool read_number(const char* text, long min, long max, long* number) {
  while (*text == ' ') text++;
  char* end;
  long value = strtol(text, &end, 10);
  if (end == text || !isdigit(static_cast<unsigned char>(*text))) return false;
  while (*end == ' ') end++;
  if (*end != '\0' || value < min || value > max) return false;
  *number = value;
  return true;
}

static const char* option_value(const uci_t* uci, const char* name) {
  const uci_option_t* opt = uci_option_find(uci, name);
  return opt != nullptr ? opt->value : nullptr;
}

}  // namespace adapter
