// The adapter's option store: an ordered table of text name/value pairs.
#pragma once

namespace adapter {

struct option_t {
  const char* name;
  const char* value;
};

extern option_t Option[];  // ended by an entry with a null name

void option_init();
bool option_set(const char* name, const char* value);
bool option_exists(const char* name);
const char* option_get(const char* name);
const char* option_get_string(const char* name);
bool option_get_bool(const char* name);
int option_get_int(const char* name);
double option_get_double(const char* name);

}  // namespace adapter
