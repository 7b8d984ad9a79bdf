// The adapter's option store: an ordered table of text name/value pairs.
#include "adapter/option.h"

#include <cstdio>
#include <cstdlib>

#include "adapter/util.h"

namespace adapter {

// Keeps the settings as text in one global table, filled from these defaults by option_init, which
// must run before a value is read. Lookups scan the table in order and ignore the case of the
// name. Values are converted at each read, so option_set accepts text of any form. An unknown name
// is refused quietly when set but is fatal when read.
static const char* const OptionDefault[][2] = {
    {"OptionFile", "zelvanchess.ini"},
    {"EngineName", "Zelvan Chess"},
    {"EngineDir", "."},
    {"EngineCommand", "<empty>"},
    {"Log", "false"},
    {"LogFile", "adapter.log"},
    {"Chess960", "false"},
    {"Resign", "false"},
    {"ResignMoves", "3"},
    {"ResignScore", "600"},
    {"MateScore", "10000"},
    {"Book", "false"},
    {"BookFile", "book.bin"},
    {"BookRandom", "true"},
    {"BookWorst", "false"},
    {"BookLearn", "false"},
    {"KibitzMove", "false"},
    {"KibitzPV", "false"},
    {"KibitzCommand", "tellall"},
    {"KibitzDelay", "5"},
    {"ShowPonder", "true"},
    {"UCIVersion", "2"},
    {"CanPonder", "false"},
    {"SyncStop", "false"},
    {"PromoteWorkAround", "false"},
    {"Strength", "full"},
};

// Counted from the defaults, so a new row needs no other change here.
constexpr int OPTION_NB = sizeof OptionDefault / sizeof OptionDefault[0];

option_t Option[OPTION_NB + 1];

static option_t* option_find(const char* name) {
  for (option_t* opt = Option; opt->name != nullptr; opt++) {
    if (my_string_case_equal(opt->name, name)) return opt;
  }
  return nullptr;
}

// Returns the store's own pointer, so fetch it again after option_set on the same name.
// option_exists is the test for a name that may be unknown.
static const char* option_value(const char* name) {
  const option_t* opt = option_find(name);
  if (opt == nullptr) my_fatal("option_get(): unknown option \"%s\"\n", name);
  return opt->value;
}

void option_init() {
  for (int i = 0; i < OPTION_NB; i++) {
    Option[i].name = OptionDefault[i][0];
    my_string_set(&Option[i].value, OptionDefault[i][1]);
  }
  Option[OPTION_NB].name = nullptr;
  Option[OPTION_NB].value = nullptr;

  // The configuration file of the current directory wins over the package's. So does a
  // special file of that name there, so that its refusal names it.
  const char* reason;
  // Opened just to learn whether it can be; the contents are read later, through the OptionFile
  // option.
  FILE* file = my_file_open("zelvanchess.ini", "r", 0, &reason);
  if (file != nullptr) {
    fclose(file);
  } else if (my_file_special("zelvanchess.ini") == nullptr) {
    char path[MAX_FILE_NAME_SIZE + 1];
    // If no path can be built, OptionFile keeps its default.
    if (my_path_join(path, sizeof path, compute_pkgdatadir(), "zelvanchess.ini")) {
      option_set("OptionFile", path);
    }
  }
}

// False means that no such option exists and nothing was changed; read_config ignores this, so
// unknown names in the file are passed over.
bool option_set(const char* name, const char* value) {
  option_t* opt = option_find(name);
  if (opt == nullptr) return false;
  my_string_set(&opt->value, value);
  return true;
}

bool option_exists(const char* name) {
  return option_find(name) != nullptr;
}

const char* option_get(const char* name) {
  return option_value(name);
}

const char* option_get_string(const char* name) {
  return option_value(name);
}

// Any other text, "on" included, counts as false.
bool option_get_bool(const char* name) {
  const char* value = option_value(name);
  return my_string_case_equal(value, "true") || my_string_case_equal(value, "yes") ||
         my_string_equal(value, "1");
}

// Text with no leading number gives 0, and what follows the number is ignored: "3x" gives 3.
int option_get_int(const char* name) {
  return atoi(option_value(name));
}

double option_get_double(const char* name) {
  return atof(option_value(name));
}

}  // namespace adapter
