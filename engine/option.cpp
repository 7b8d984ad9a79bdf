// The engine's UCI options, kept as text and converted when read.
#include "engine/option.h"

#include <cstdlib>

#include "engine/util.h"

namespace engine {

struct option_t {
  const char* name;
  bool declare;
  const char* init;
  const char* type;
  const char* extra;
  const char* value;
};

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
};

constexpr int OPTION_NB = (int)(sizeof Option / sizeof Option[0]);

static option_t* option_find(const char name[]);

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
    const char* value = opt->value != nullptr ? opt->value : opt->init;
    if (opt->extra[0] != '\0') {
      send("option name %s type %s default %s %s", opt->name, opt->type, value, opt->extra);
    } else {
      send("option name %s type %s default %s", opt->name, opt->type, value);
    }
  }
}

bool option_set(const char name[], const char value[]) {
  option_t* opt = option_find(name);
  if (opt == nullptr) return false;
  my_string_set(&opt->value, value);
  return true;
}

const char* option_get(const char name[]) {
  option_t* opt = option_find(name);
  if (opt == nullptr) my_fatal("option_get(): unknown option \"%s\"\n", name);
  return opt->value != nullptr ? opt->value : opt->init;
}

const char* option_get_string(const char name[]) {
  return option_get(name);
}

int option_get_int(const char name[]) {
  return atoi(option_get(name));
}

bool option_get_bool(const char name[]) {
  const char* value = option_get(name);
  return my_string_equal(value, "true") || my_string_equal(value, "yes") ||
         my_string_equal(value, "1");
}

static option_t* option_find(const char name[]) {
  for (int i = 0; i < OPTION_NB; i++) {
    if (my_string_equal(Option[i].name, name)) return &Option[i];
  }
  return nullptr;
}

}  // namespace engine
