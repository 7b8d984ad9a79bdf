// The engine's options offered to an xboard (CECP) interface: announced as "feature option"
// lines, and set from its "option NAME=VALUE" commands.
#include "adapter/xboard_option.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "adapter/adapter.h"
#include "adapter/engine.h"
#include "adapter/util.h"

namespace adapter {

// Options the adapter sets itself from the interface's own commands ("memory", "hard" and
// "easy", "book", "analyze", "variant", "computer") or that name a file of its own: offered
// twice they would fight.
static const char* const AdapterDriven[] = {
    "Hash",
    "Ponder",
    "OwnBook",
    "BookFile",
    "UCI_AnalyseMode",
    "UCI_Chess960",
    "UCI_Opponent",
    "UCI_ShowCurrLine",
    "UCI_ShowRefutations",
    "UCI_EngineAbout",
};

static bool option_offered(const uci_t* uci, int index);
static bool value_is_true(const char* value);

void xboard_option_features(io_t* xboard, const uci_t* uci) {
  for (int i = 0; i < uci->option_nb; i++) {
    if (!option_offered(uci, i)) continue;
    const uci_option_t* opt = &uci->option[i];
    const char* value = my_string_equal(opt->value, "<empty>") ? "" : opt->value;
    if (my_string_case_equal(opt->type, "spin")) {
      xboard_send(xboard, "feature option=\"%s -spin %d %d %d\"", opt->name, atoi(value), opt->min,
                  opt->max);
    } else if (my_string_case_equal(opt->type, "check")) {
      xboard_send(xboard, "feature option=\"%s -check %d\"", opt->name,
                  value_is_true(value) ? 1 : 0);
    } else if (my_string_case_equal(opt->type, "combo")) {
      // The choices parted by " /// ", the current one marked with a '*'.
      std::string choices;
      for (const char* var = opt->vars; *var != '\0';) {
        const char* end = strchr(var, '\n');
        std::string choice(var, end - var);
        if (!choices.empty()) choices += " /// ";
        if (choice == value) choices += '*';
        choices += choice;
        var = end + 1;
      }
      xboard_send(xboard, "feature option=\"%s -combo %s\"", opt->name, choices.c_str());
    } else if (my_string_case_equal(opt->type, "button")) {
      xboard_send(xboard, "feature option=\"%s -button\"", opt->name);
    } else if (my_string_case_equal(opt->type, "string")) {
      xboard_send(xboard, "feature option=\"%s -string %s\"", opt->name, value);
    }
  }
}

bool xboard_option_set(uci_t* uci, const char* text) {
  const char* equal = strchr(text, '=');
  std::string name = equal != nullptr ? std::string(text, equal - text) : std::string(text);
  const char* value = equal != nullptr ? equal + 1 : "";
  while (!name.empty() && name.back() == ' ') name.pop_back();

  int index = -1;
  for (int i = 0; i < uci->option_nb && index < 0; i++) {
    if (my_string_case_equal(uci->option[i].name, name.c_str()) && option_offered(uci, i))
      index = i;
  }
  if (index < 0) return false;
  const uci_option_t* opt = &uci->option[index];

  if (my_string_case_equal(opt->type, "button")) {
    // A button carries no value: it is pressed every time.
    engine_send(uci->engine, "setoption name %s", opt->name);
    return true;
  }
  if (equal == nullptr) return false;
  if (my_string_case_equal(opt->type, "check")) {
    if (strcmp(value, "0") != 0 && strcmp(value, "1") != 0) return false;
    uci_send_option(uci, opt->name, "%s", value[0] == '1' ? "true" : "false");
  } else if (my_string_case_equal(opt->type, "spin")) {
    char* end;
    long n = strtol(value, &end, 10);
    if (end == value || *end != '\0') return false;
    if (opt->has_range) n = n < opt->min ? opt->min : (n > opt->max ? opt->max : n);
    uci_send_option(uci, opt->name, "%ld", n);
  } else if (my_string_case_equal(opt->type, "combo")) {
    // Only one of the declared choices.
    bool known = false;
    for (const char* var = opt->vars; *var != '\0' && !known;) {
      const char* end = strchr(var, '\n');
      known =
          static_cast<size_t>(end - var) == strlen(value) && strncmp(var, value, end - var) == 0;
      var = end + 1;
    }
    if (!known) return false;
    uci_send_option(uci, opt->name, "%s", value);
  } else {
    uci_send_option(uci, opt->name, "%s", value);
  }
  return true;
}

// Declared by the engine, of a kind CECP knows, not driven by the adapter, and the first
// entry of its name (an engine that lists its options again adds them twice).
static bool option_offered(const uci_t* uci, int index) {
  const uci_option_t* opt = &uci->option[index];
  if (my_string_equal(opt->name, "<empty>")) return false;
  for (const char* driven : AdapterDriven) {
    if (my_string_case_equal(opt->name, driven)) return false;
  }
  for (int i = 0; i < index; i++) {
    if (my_string_case_equal(uci->option[i].name, opt->name)) return false;
  }
  if (my_string_case_equal(opt->type, "spin")) return opt->has_range;
  return my_string_case_equal(opt->type, "check") || my_string_case_equal(opt->type, "combo") ||
         my_string_case_equal(opt->type, "button") || my_string_case_equal(opt->type, "string");
}

static bool value_is_true(const char* value) {
  return my_string_case_equal(value, "true");
}

}  // namespace adapter
